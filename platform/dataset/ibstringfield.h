#pragma once
#include "platform/dataset/stringfield.h"

// The component set's text field: an empty text is stored as null unless EmptyStrIsNull is off.
class TIBStringField : public TStringField {
    Q_OBJECT
    Q_PROPERTY(bool EmptyStrIsNull MEMBER EmptyStrIsNull)
public:
    TIBStringField() = default;
    bool EmptyStrIsNull = true;

protected:
    void SetTextValue(const std::string &text) override
    {
        SetValue(text.empty() && EmptyStrIsNull ? TZvoVariant::Null() : TZvoVariant(text));
    }
};
