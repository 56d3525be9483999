#pragma once
#include "platform/dataset/field.h"

// A text column; Size is its length in characters.
class TStringField : public TField {
    Q_OBJECT
public:
    explicit TStringField(TFieldType type = ftString) : TField(type) { Size = 20; }

protected:
    TZvoVariant Coerce(const TZvoVariant &value) const override { return TZvoVariant(value.AsString()); }
};
