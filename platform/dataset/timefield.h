/*
 * A date-time field created with the time kind and an 8-character display width.
 */
#pragma once
#include "platform/dataset/datetimefield.h"

// A time-of-day column.
class TTimeField : public TDateTimeField {
    Q_OBJECT
public:
    TTimeField() : TDateTimeField(ftTime) {}

protected:
    int DefaultWidth() const override { return 8; }
};
