/*
 * Implements a tagged variant value. type_ selects where the value lives: the union v_ (integers,
 * error codes, floats, dates, booleans), the string s_, or the shared array block a_. The named
 * factories build a value with a plain constructor and then retag it. Conversions dispatch on
 * type_ and end in CannotConvert, which raises EConvertError naming both types. Copies of an array
 * share their ArrayData until a non-const At detaches it, so a write through one copy never shows
 * in another.
 */
#include "base/core/zvovariant.h"
#include "base/text/strutils.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the names used in conversion messages; an unlisted code that carries the varArray bit
// reads as "Array of Variant".
std::string TypeName(TVarType t)
{
    switch (t) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varQWord: return "QWord";
    case varStrArg: return "StrArg";
    case varString: return "String";
    default: return (t & varArray) ? "Array of Variant" : "Unknown";
    }
}

[[noreturn]] void CannotConvert(TVarType from, const char *to)
{
    throw EConvertError("Could not convert variant of type (" + TypeName(from) + ") into type (" + to + ")");
}

// Accepts decimal, or hexadecimal after a leading "$", so "$FF" gives 255; a lone "$" takes the
// decimal branch and fails. Overflow (errno ERANGE) or any character left after the number gives
// false, so "12abc" and "1.5" are rejected.
bool ParseInt64(const std::string &text, int64_t &out)
{
    std::string t = Trim(text);
    if (t.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    long long v;
    if (t.size() > 1 && t[0] == '$')
        v = std::strtoll(t.c_str() + 1, &end, 16);
    else
        v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string &text, double &out)
{
    // The run time's conversion, under the process's decimal separator and never the locale's.
    return TryStrToFloat(text, out);
}

}  // namespace

TZvoVariant::TZvoVariant(int value) : type_(varInteger) { v_.i_ = value; }
TZvoVariant::TZvoVariant(int64_t value) : type_(varInt64) { v_.i_ = value; }
TZvoVariant::TZvoVariant(double value) : type_(varDouble) { v_.d_ = value; }
TZvoVariant::TZvoVariant(bool value) : type_(varBoolean) { v_.b_ = value; }
TZvoVariant::TZvoVariant(const std::string &value) : type_(varString), s_(value) {}
TZvoVariant::TZvoVariant(std::string &&value) : type_(varString), s_(std::move(value)) {}
TZvoVariant::TZvoVariant(const char *value) : type_(varString), s_(value ? value : "") {}

TZvoVariant TZvoVariant::Null()
{
    TZvoVariant v;
    v.type_ = varNull;
    return v;
}

TZvoVariant TZvoVariant::FromDate(TDateTime value)
{
    TZvoVariant v(value);
    v.type_ = varDate;
    return v;
}

// Rounds to four decimals before retagging: 1.23456 becomes 12345.6, then 12346, then 1.2346,
// still held as a double.
TZvoVariant TZvoVariant::FromCurrency(double value)
{
    // Currency keeps four decimals.
    TZvoVariant v(std::round(value * 10000.0) / 10000.0);
    v.type_ = varCurrency;
    return v;
}

// The float is widened to double, so its rounding stays; 0.1f later prints through FloatToStr as
// 0.100000001490116.
TZvoVariant TZvoVariant::FromSingle(float value)
{
    TZvoVariant v(static_cast<double>(value));
    v.type_ = varSingle;
    return v;
}

// Narrows through the cast, so out-of-range values wrap instead of failing: 300 as varByte keeps
// 44, and 40000 as varSmallint keeps -25536. varInt64 and varQWord keep all 64 bits, and any other
// type throws EZvoError.
TZvoVariant TZvoVariant::FromInteger(int64_t value, TVarType type)
{
    TZvoVariant v(value);
    switch (type) {
    case varSmallint: v.v_.i_ = static_cast<int16_t>(value); break;
    case varInteger: v.v_.i_ = static_cast<int32_t>(value); break;
    case varShortInt: v.v_.i_ = static_cast<int8_t>(value); break;
    case varByte: v.v_.i_ = static_cast<uint8_t>(value); break;
    case varWord: v.v_.i_ = static_cast<uint16_t>(value); break;
    case varLongWord: v.v_.i_ = static_cast<uint32_t>(value); break;
    case varInt64:
    case varQWord: break;
    default: throw EZvoError("TZvoVariant::FromInteger: " + TypeName(type) + " is not an integer type");
    }
    v.type_ = type;
    return v;
}

TZvoVariant TZvoVariant::FromString(const std::string &value, TVarType type)
{
    if (type != varString && type != varOleStr && type != varStrArg)
        throw EZvoError("TZvoVariant::FromString: " + TypeName(type) + " is not a string type");
    TZvoVariant v(value);
    v.type_ = type;
    return v;
}

TZvoVariant TZvoVariant::FromError(int32_t code)
{
    TZvoVariant v(static_cast<int64_t>(code));
    v.type_ = varError;
    return v;
}

// Bounds are inclusive; high < low gives an empty array with those bounds, on which every At is
// out of bounds.
TZvoVariant TZvoVariant::Array(int low, int high)
{
    TZvoVariant v;
    v.type_ = static_cast<TVarType>(varArray | varVariant);
    v.a_ = std::make_shared<ArrayData>();
    v.a_->dims = 1;
    v.a_->low[0] = low;
    v.a_->high[0] = high;
    v.a_->items.resize(high >= low ? static_cast<size_t>(high - low + 1) : 0);
    return v;
}

// The element count is the product of both extents, so one empty extent empties the whole array.
TZvoVariant TZvoVariant::Array(int low1, int high1, int low2, int high2)
{
    TZvoVariant v;
    v.type_ = static_cast<TVarType>(varArray | varVariant);
    v.a_ = std::make_shared<ArrayData>();
    v.a_->dims = 2;
    v.a_->low[0] = low1;
    v.a_->high[0] = high1;
    v.a_->low[1] = low2;
    v.a_->high[1] = high2;
    size_t n1 = high1 >= low1 ? static_cast<size_t>(high1 - low1 + 1) : 0;
    size_t n2 = high2 >= low2 ? static_cast<size_t>(high2 - low2 + 1) : 0;
    v.a_->items.resize(n1 * n2);
    return v;
}

bool TZvoVariant::IsIntegral() const
{
    switch (type_) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varQWord:
        return true;
    default:
        return false;
    }
}

int TZvoVariant::ArrayDimCount() const
{
    return IsArray() ? a_->dims : 0;
}

// dim counts from 1; a non-array or a dim outside 1..dims throws EZvoError, as in ArrayHighBound.
int TZvoVariant::ArrayLowBound(int dim) const
{
    if (!IsArray() || dim < 1 || dim > a_->dims)
        throw EZvoError("Variant array: dimension " + std::to_string(dim) + " out of range");
    return a_->low[dim - 1];
}

int TZvoVariant::ArrayHighBound(int dim) const
{
    if (!IsArray() || dim < 1 || dim > a_->dims)
        throw EZvoError("Variant array: dimension " + std::to_string(dim) + " out of range");
    return a_->high[dim - 1];
}

// Checks the bounds, then maps (i, j) to a flat index with i varying fastest. In Array(1, 3, 0,
// 1), n1 is 3 and (2, 1) lands at (1 - 0) * 3 + (2 - 1) = 4. With one dimension, j is ignored.
size_t TZvoVariant::Offset(int i, int j) const
{
    if (!IsArray())
        throw EZvoError("Variant is not an array");
    const ArrayData &a = *a_;
    if (i < a.low[0] || i > a.high[0] || (a.dims == 2 && (j < a.low[1] || j > a.high[1])))
        throw EZvoError("Variant array index out of bounds");
    size_t n1 = static_cast<size_t>(a.high[0] - a.low[0] + 1);
    return a.dims == 2 ? static_cast<size_t>(j - a.low[1]) * n1 + static_cast<size_t>(i - a.low[0])
                       : static_cast<size_t>(i - a.low[0]);
}

// Copies the ArrayData, and with it every element, only when another variant shares it; a sole
// owner is written in place.
void TZvoVariant::DetachArray()
{
    if (a_ && a_.use_count() > 1)
        a_ = std::make_shared<ArrayData>(*a_);
}

const TZvoVariant &TZvoVariant::At(int i) const { return a_->items[Offset(i, 0)]; }
// Offset runs before DetachArray, so a non-array or a bad index throws before any copy is made.
TZvoVariant &TZvoVariant::At(int i)
{
    size_t o = Offset(i, 0);
    DetachArray();
    return a_->items[o];
}
const TZvoVariant &TZvoVariant::At(int i, int j) const { return a_->items[Offset(i, j)]; }
TZvoVariant &TZvoVariant::At(int i, int j)
{
    size_t o = Offset(i, j);
    DetachArray();
    return a_->items[o];
}

// 1e20 comes from to_chars as "1e+20" and leaves as "1E20", and 1.5e-05 becomes "1.5E-5". A plain
// 0.5 keeps its point, which is then replaced by the decimal separator.
std::string FloatToStr(double value)
{
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // to_chars, unlike printf, ignores the locale that Qt's start-up takes from the environment.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    // The run time writes exponents as E5 and E-5, where to_chars writes e+05.
    size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        bool neg = exp[0] == '-';
        size_t k = (exp[0] == '+' || exp[0] == '-') ? 1 : 0;
        // Skips the exponent's leading zeros but always keeps its last digit.
        while (k + 1 < exp.size() && exp[k] == '0')
            ++k;
        s = mant + "E" + (neg ? "-" : "") + exp.substr(k);
    }
    size_t point = s.find('.');
    if (point != std::string::npos)
        s[point] = FormatSettings().DecimalSeparator;
    return s;
}

// Only a value whose TimeOf is exactly 0.0 shows the date alone; any other time adds hh:nn:ss
// after the short date format.
std::string DateTimeToStr(TDateTime value)
{
    const std::string &date = FormatSettings().ShortDateFormat;
    if (TimeOf(value) == 0.0)
        return FormatDateTime(date, value);
    return FormatDateTime(date + " hh:nn:ss", value);
}

// Integral types and error codes print as plain decimals. Empty and null give "", while the
// numeric conversions throw on them; arrays and unknown types throw.
std::string TZvoVariant::AsString() const
{
    if (IsIntegral())
        return std::to_string(v_.i_);
    switch (type_) {
    case varEmpty:
    case varNull: return "";
    case varSingle:
    case varDouble:
    case varCurrency: return FloatToStr(v_.d_);
    case varDate: return DateTimeToStr(v_.d_);
    case varBoolean: return v_.b_ ? "True" : "False";
    case varString:
    case varOleStr:
    case varStrArg: return s_;
    case varError: return std::to_string(v_.i_);
    default: CannotConvert(type_, "String");
    }
}

// Booleans give -1 for true. Floats and dates round with std::nearbyint under the current rounding
// mode, which is half-to-even by default, so 2.5 gives 2 and 3.5 gives 4. The 9.2e18 limit keeps
// that cast inside int64 range, and non-finite values throw.
int64_t TZvoVariant::AsInt64() const
{
    if (IsIntegral() || type_ == varError)
        return v_.i_;
    switch (type_) {
    case varBoolean: return v_.b_ ? -1 : 0;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        if (!std::isfinite(v_.d_) || std::fabs(v_.d_) > 9.2e18)
            CannotConvert(type_, "Int64");
        return static_cast<int64_t>(std::nearbyint(v_.d_));
    // The exact integer parse comes first, so "9007199254740993" keeps every digit; only then is a
    // float such as "2.5" tried and rounded as above.
    case varString:
    case varOleStr:
    case varStrArg: {
        int64_t r;
        if (ParseInt64(s_, r))
            return r;
        double d;
        if (ParseDouble(s_, d) && std::fabs(d) < 9.2e18)
            return static_cast<int64_t>(std::nearbyint(d));
        CannotConvert(type_, "Int64");
    }
    default: CannotConvert(type_, "Int64");
    }
}

// The error names the source type, so 3000000000 held as Int64 raises "(Int64) into type
// (Integer)".
int32_t TZvoVariant::AsInteger() const
{
    int64_t v = AsInt64();
    if (v < INT32_MIN || v > INT32_MAX)
        CannotConvert(type_, "Integer");
    return static_cast<int32_t>(v);
}

double TZvoVariant::AsDouble() const
{
    if (IsIntegral())
        return static_cast<double>(v_.i_);
    switch (type_) {
    case varBoolean: return v_.b_ ? -1.0 : 0.0;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate: return v_.d_;
    case varString:
    case varOleStr:
    case varStrArg: {
        double d;
        if (ParseDouble(s_, d))
            return d;
        CannotConvert(type_, "Double");
    }
    default: CannotConvert(type_, "Double");
    }
}

// Only "true" and "false", in any case and after trimming, are read as words. Every other value,
// strings included, goes through AsDouble: "1" is true, "0.0" is false, and "abc", empty or null
// throw.
bool TZvoVariant::AsBoolean() const
{
    if (type_ == varBoolean)
        return v_.b_;
    if (IsString()) {
        std::string t = Trim(s_);
        for (auto &c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t == "true")
            return true;
        if (t == "false")
            return false;
    }
    return AsDouble() != 0.0;
}

// A date is just the number AsDouble gives, so an integer 2 or the string "2.5" become day values
// directly.
TDateTime TZvoVariant::AsDateTime() const
{
    return AsDouble();
}

// The order of checks matters. Empty and null are settled first and never throw, arrays throw
// next, and only then do mixed types convert. A boolean against anything else compares truth
// values, so True equals 1 and 5 even though AsInt64 of True is -1. A string against an integer
// tries the exact integer parse and otherwise falls to AsDouble, so '1.0' equals 1 and 'abc'
// against 1 raises EConvertError.
bool TZvoVariant::operator==(const TZvoVariant &o) const
{
    if (type_ == varEmpty || o.type_ == varEmpty)
        return type_ == o.type_;
    if (type_ == varNull || o.type_ == varNull)
        return type_ == o.type_;
    if (IsArray() || o.IsArray())
        throw EConvertError("Invalid variant operation: arrays cannot be compared");
    if (IsString() && o.IsString())
        return s_ == o.s_;
    if (type_ == varBoolean && o.type_ == varBoolean)
        return v_.b_ == o.v_.b_;
    if (IsIntegral() && o.IsIntegral())
        return v_.i_ == o.v_.i_;
    if (type_ == varBoolean || o.type_ == varBoolean)
        return AsBoolean() == o.AsBoolean();
    // A number (or a date) against a number or a string that reads as one.
    if ((IsIntegral() && o.IsString()) || (IsString() && o.IsIntegral())) {
        int64_t a, b;
        const TZvoVariant &s = IsString() ? *this : o;
        const TZvoVariant &n = IsString() ? o : *this;
        if (ParseInt64(s.s_, a)) {
            b = n.v_.i_;
            return a == b;
        }
    }
    return AsDouble() == o.AsDouble();
}
