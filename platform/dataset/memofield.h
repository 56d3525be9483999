#pragma once
#include "platform/dataset/field.h"

// A blob column: text (memo, ftMemo) or bytes (ftBlob). A grid shows "(MEMO)" or "(BLOB)"
// for it, as the class library does; Text and AsString give the content.
class TMemoField : public TField {
    Q_OBJECT
public:
    explicit TMemoField(TFieldType type = ftMemo) : TField(type) {}

protected:
    std::string FormatValue(const TZvoVariant &value, bool display) const override
    {
        if (display)
            return DataType() == ftMemo ? "(MEMO)" : "(BLOB)";
        return value.AsString();
    }
    TZvoVariant Coerce(const TZvoVariant &value) const override { return TZvoVariant(value.AsString()); }
};

// The component set's memo field is the same class here.
using TIBMemoField = TMemoField;
using TBlobField = TMemoField;
