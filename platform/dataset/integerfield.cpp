/*
 * Converts and range-checks the values of 32-bit integer columns, and of the narrower and wider
 * integer kinds through the virtual Range.
 */
#include "platform/dataset/integerfield.h"

#include "base/core/formatsettings.h"
#include "platform/dataset/databaseerror.h"

#include <limits>

TIntegerField::TIntegerField(TFieldType type) : TField(type) {}

void TIntegerField::Range(int64_t &low, int64_t &high) const
{
    low = std::numeric_limits<int32_t>::min();
    high = std::numeric_limits<int32_t>::max();
}

std::string TIntegerField::FormatValue(const TZvoVariant &value, bool) const { return std::to_string(value.AsInt64()); }

// Empty text sets the field to null; any text that TryStrToInt64 rejects raises EConvertError.
void TIntegerField::SetTextValue(const std::string &text)
{
    if (text.empty()) {
        SetValue(TZvoVariant::Null());
        return;
    }
    int64_t v;
    if (!TryStrToInt64(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    SetValue(TZvoVariant(v));
}

TZvoVariant TIntegerField::Coerce(const TZvoVariant &value) const
{
    int64_t v = value.AsInt64();
    // When both bounds are 0 they count as unset and the kind's Range applies. Otherwise both are
    // used as given, so MinValue 1 and MaxValue 100 reject 150.
    int64_t low = MinValue, high = MaxValue;
    if (low == 0 && high == 0)
        Range(low, high);
    if (v < low || v > high)
        throw EDatabaseError(std::to_string(v) + " is not a valid value for field '" + FieldName() +
                             "'. The allowed range is " + std::to_string(low) + " to " + std::to_string(high));
    // Only large integers stay 64-bit; all other kinds are narrowed to int after the range check.
    return DataType() == ftLargeint ? TZvoVariant(v) : TZvoVariant(static_cast<int>(v));
}
