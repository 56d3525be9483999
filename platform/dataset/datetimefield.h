#pragma once
#include "platform/dataset/field.h"

// A date-time column. DisplayFormat takes FormatDateTime's picture; without one a date
// shows in the short date format and a time of day follows when there is one.
class TDateTimeField : public TField {
    Q_OBJECT
public:
    explicit TDateTimeField(TFieldType type = ftDateTime) : TField(type) {}

protected:
    std::string FormatValue(const TZvoVariant &value, bool display) const override;
    void SetTextValue(const std::string &text) override;
    TZvoVariant Coerce(const TZvoVariant &value) const override;
    int DefaultWidth() const override { return 19; }
};
