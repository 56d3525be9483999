#pragma once
#include "platform/dataset/field.h"

// A Boolean column. DisplayValues holds the true and false texts separated by ";".
class TBooleanField : public TField {
    Q_OBJECT
    Q_PROPERTY(std::string DisplayValues MEMBER DisplayValues)
public:
    TBooleanField() : TField(ftBoolean) {}
    std::string DisplayValues = "True;False";

protected:
    std::string FormatValue(const TZvoVariant &value, bool display) const override;
    void SetTextValue(const std::string &text) override;
    TZvoVariant Coerce(const TZvoVariant &value) const override { return TZvoVariant(value.AsBoolean()); }
    int DefaultWidth() const override { return 5; }
};
