/*
 * Widens the integer field's check to the full signed 64-bit range, keeps values 64-bit and uses a
 * display width of 20.
 */
#pragma once
#include "platform/dataset/integerfield.h"

#include <limits>

// A 64-bit integer column.
class TLargeintField : public TIntegerField {
    Q_OBJECT
public:
    TLargeintField() : TIntegerField(ftLargeint) {}

protected:
    void Range(int64_t &low, int64_t &high) const override
    {
        low = std::numeric_limits<int64_t>::min();
        high = std::numeric_limits<int64_t>::max();
    }
    int DefaultWidth() const override { return 20; }
};
