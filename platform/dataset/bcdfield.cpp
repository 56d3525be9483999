/*
 * Rounds a value set into a scaled decimal column to its decimals.
 */
#include "platform/dataset/bcdfield.h"

#include <cmath>

TZvoVariant TBCDField::Coerce(const TZvoVariant &value) const
{
    double factor = std::pow(10.0, Size);
    return TZvoVariant(std::round(value.AsDouble() * factor) / factor);
}
