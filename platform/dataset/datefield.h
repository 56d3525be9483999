#pragma once
#include "platform/dataset/datetimefield.h"

// A date column: the time of day is dropped.
class TDateField : public TDateTimeField {
    Q_OBJECT
public:
    TDateField() : TDateTimeField(ftDate) {}

protected:
    int DefaultWidth() const override { return 10; }
};
