#pragma once
#include "base/core/zvodatetime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Type codes of a variant, with the class library's numbers, since routines and
// messages show them.
enum TVarType : uint16_t {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varQWord = 0x0015,
    varStrArg = 0x0048,
    varString = 0x0100,
    varArray = 0x2000,
};

// A value of any of the types above. Unassigned (varEmpty) and null (varNull) are two
// different states: the first means "no value given", the second the database's NULL.
class TZvoVariant {
public:
    TZvoVariant() = default;  // unassigned
    TZvoVariant(int value);
    TZvoVariant(int64_t value);
    TZvoVariant(double value);
    TZvoVariant(bool value);
    TZvoVariant(const std::string &value);
    TZvoVariant(std::string &&value);
    TZvoVariant(const char *value);

    static TZvoVariant Null();
    static TZvoVariant Unassigned() { return {}; }
    static TZvoVariant FromDate(TDateTime value);
    static TZvoVariant FromCurrency(double value);
    static TZvoVariant FromSingle(float value);
    // An integer of one of the integral types (varSmallint .. varQWord).
    static TZvoVariant FromInteger(int64_t value, TVarType type);
    // A string of type varString, varOleStr or varStrArg.
    static TZvoVariant FromString(const std::string &value, TVarType type);
    static TZvoVariant FromError(int32_t code);
    // Arrays of variants with their bounds; a 1-dimensional one, or 2-dimensional.
    static TZvoVariant Array(int low, int high);
    static TZvoVariant Array(int low1, int high1, int low2, int high2);

    // The type code; arrays answer varArray | varVariant.
    TVarType VarType() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }
    bool IsEmptyOrNull() const { return type_ == varEmpty || type_ == varNull; }
    bool IsArray() const { return (type_ & varArray) != 0; }
    bool IsString() const { return type_ == varString || type_ == varOleStr || type_ == varStrArg; }
    bool IsIntegral() const;
    bool IsFloat() const { return type_ == varSingle || type_ == varDouble || type_ == varCurrency; }
    bool IsNumeric() const { return IsIntegral() || IsFloat(); }

    // Arrays: dimensions are numbered from 1, like the class library's.
    int ArrayDimCount() const;
    int ArrayLowBound(int dim) const;
    int ArrayHighBound(int dim) const;
    const TZvoVariant &At(int i) const;
    TZvoVariant &At(int i);
    const TZvoVariant &At(int i, int j) const;
    TZvoVariant &At(int i, int j);

    // Conversions of the run time; EConvertError when the value does not convert.
    // Null and unassigned give "" as text (VarToStr) and fail as numbers.
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    // The run time's variant equality: a string that reads as a number equals that
    // number ('1' = 1), two strings compare exactly, null equals only null and
    // unassigned only unassigned. Values that cannot be compared raise EConvertError.
    bool operator==(const TZvoVariant &other) const;
    bool operator!=(const TZvoVariant &other) const { return !(*this == other); }

private:
    struct ArrayData {
        int dims = 1;
        int low[2] = {0, 0};
        int high[2] = {-1, -1};
        std::vector<TZvoVariant> items;
    };
    size_t Offset(int i, int j) const;
    void DetachArray();

    TVarType type_ = varEmpty;
    union {
        int64_t i_;
        double d_;
        bool b_;
    } v_{0};
    std::string s_;
    std::shared_ptr<ArrayData> a_;  // copied on write
};

// The run time's text of a float: shortest of up to 15 significant digits, the process's decimal
// separator (".").
std::string FloatToStr(double value);
// The run time's text of a date-time: the date in the short date format (dd/mm/yyyy), the time as
// "hh:nn:ss" when not midnight.
std::string DateTimeToStr(TDateTime value);
