#pragma once
#include "platform/dataset/floatfield.h"

// A scaled decimal column (NUMERIC, DECIMAL); Size holds its decimals. Values are kept as
// doubles, rounded to the decimals when set.
class TBCDField : public TFloatField {
    Q_OBJECT
public:
    TBCDField() : TFloatField(ftBCD) {}

protected:
    TZvoVariant Coerce(const TZvoVariant &value) const override;
};
