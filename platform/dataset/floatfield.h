#pragma once
#include "platform/dataset/field.h"

// A floating-point column. DisplayFormat and EditFormat take the class library's number
// pictures: "0" a digit always shown, "#" a digit when there is one, "," thousands, "." the
// decimals (for example "#,##0.00").
class TFloatField : public TField {
    Q_OBJECT
    Q_PROPERTY(int Precision MEMBER Precision)
public:
    explicit TFloatField(TFieldType type = ftFloat) : TField(type) {}
    int Precision = 15;

    // A number written with a picture; the plain text of the number when the picture is empty.
    static std::string FormatFloat(const std::string &picture, double value);

protected:
    std::string FormatValue(const TZvoVariant &value, bool display) const override;
    void SetTextValue(const std::string &text) override;
    TZvoVariant Coerce(const TZvoVariant &value) const override { return TZvoVariant(value.AsDouble()); }
    int DefaultWidth() const override { return 10; }
};
