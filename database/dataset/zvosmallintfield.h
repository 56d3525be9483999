#pragma once
#include "database/dataset/zvointegerfield.h"

// The application's small integer field: the integer field's options on a 16-bit column.
class TZvoSmallIntField : public TZvoIntegerField {
    Q_OBJECT
public:
    TZvoSmallIntField() : TZvoIntegerField(ftSmallint) {}

protected:
    void Range(int64_t &low, int64_t &high) const override
    {
        low = -32768;
        high = 32767;
    }
};
