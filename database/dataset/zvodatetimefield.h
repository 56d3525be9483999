#pragma once
#include "base/core/zvostringlist.h"
#include "platform/dataset/datetimefield.h"

#include <functional>
#include <string>

// The application's date-time field.
// Text lists are published as their text (one line each).
class TZvoDateTimeField : public TDateTimeField {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(std::string Ayuda MEMBER Ayuda)

public:
    explicit TZvoDateTimeField(TFieldType type = ftDateTime) : TDateTimeField(type) {}

    bool DelayPost = false;
    std::string Ayuda;

    // Takes over another field's settings; from a field of this class also its own options.
    void CopiaPropiedades(const TField &source);

protected:
    // Zero dates show empty.
    std::string FormatValue(const TZvoVariant &value, bool display) const override;
    // Short dates (ExpandeFecha), with a time after "," or "-".
    void SetTextValue(const std::string &text) override;
};
