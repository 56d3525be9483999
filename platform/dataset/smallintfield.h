/*
 * Limits an integer field to the signed 16-bit range, -32768 to 32767, with a display width of 6.
 */
#pragma once
#include "platform/dataset/integerfield.h"

// A 16-bit integer column.
class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    TSmallintField() : TIntegerField(ftSmallint) {}

protected:
    void Range(int64_t &low, int64_t &high) const override
    {
        low = -32768;
        high = 32767;
    }
    int DefaultWidth() const override { return 6; }
};
