/*
 * Checks the text and value conversion helpers: date and time formatting and parsing, the relative
 * date forms of ParseFecha, ASCII folding, hex dumps, variant comparison and conversion to and
 * from text, identifier checking, SQL date literal rewriting and decimal rounding. Expected dates
 * that depend on the clock are built from ThisCentury and Today, so the results do not depend on
 * the run date. ErrorOf turns a raised EZvoError into its message so exact error texts can be
 * compared. The tests share no state and call each function directly.
 */
#include "base/text/valueconversions.h"
#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Returns the current year rounded down to its century, for example 2025 gives 2000, which is how
// the expectations below expand a two-digit year such as 24.
int ThisCentury()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y / 100 * 100;
}

// The date with no time part, for cases whose text holds no date fields and so lands on the
// current day.
TDateTime Today()
{
    return Date();
}

// Runs f and returns the message of the EZvoError it raises, or "(no error)" if it returns
// normally; any other exception type passes through and fails the test.
std::string ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "(no error)";
}

// The time is written only when it is not zero, and milliseconds only when they are not zero:
// 10:05:00.250 keeps ".250", while 00:00:01 stops at the seconds.
TEST(DateTimeToISOStr, DateThenTimeThenMilliseconds)
{
    EXPECT_EQ(DateTimeToISOStr(EncodeDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(DateTimeToISOStr(EncodeDate(2024, 3, 5) + EncodeTime(10, 5, 0, 250)), "2024-03-05 10:05:00.250");
    EXPECT_EQ(DateTimeToISOStr(EncodeDate(1900, 12, 31) + EncodeTime(0, 0, 1, 0)), "1900-12-31 00:00:01");
}

// Separated fields take as many digits as the text gives, such as one digit for d in "5/3/24",
// while a format with no separators such as yyyymmdd reads fixed widths.
TEST(StringToDateTime, ReadsFieldsBySeparators)
{
    EXPECT_EQ(StringToDateTime("5/3/24", "d/m/yy"), EncodeDate(ThisCentury() + 24, 3, 5));
    EXPECT_EQ(StringToDateTime("2024-03-05 10:30", "yyyy-mm-dd hh:nn"), EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0));
    EXPECT_EQ(StringToDateTime("20240305", "yyyymmdd"), EncodeDate(2024, 3, 5));
    // With only time fields in the format, the date part comes from today.
    EXPECT_EQ(StringToDateTime("12:30", "h:n"), Today() + EncodeTime(12, 30, 0, 0));
    // Fields beyond the text keep their start values.
    int y, m, d;
    DecodeDate(Today(), y, m, d);
    EXPECT_EQ(StringToDateTime("7", "d"), EncodeDate(y, m, 7));
}

TEST(StringToDateTime, MismatchRaisesTheFormatError)
{
    // The message names the format before the text; here the text has no year field for "yy".
    EXPECT_EQ(ErrorOf([] { StringToDateTime("5/3", "d/m/yy"); }),
              "StringToDateTime: el formato d/m/yy y la fecha 5/3 no coinciden.");
    // Out-of-range fields (month 13, 31 February, hour 25), empty text, a non-digit, an extra
    // field, a five-digit year and a seconds-only format all raise EZvoError.
    for (auto [text, format] : std::vector<std::pair<const char *, const char *>>{
             {"2024-13-01", "yyyy-mm-dd"}, {"", "d/m/y"}, {"1/2/3", "d/m"}, {"12345/1/1", "y/m/d"},
             {"a/1/1", "d/m/y"}, {"30", "s"}, {"31/2/2024", "d/m/y"}, {"25:00", "h:n"}})
        EXPECT_THROW(StringToDateTime(text, format), EZvoError) << text << " " << format;
}

// ParseDateTime chooses a form from the text alone: eight digits are yyyymmdd, ten digits add the
// hour, four digits are hhnn, and a date with / or . separators may be followed by a time.
TEST(ParseDateTime, DateAndTimeForms)
{
    EXPECT_EQ(ParseDateTime("20240115"), EncodeDate(2024, 1, 15));
    EXPECT_EQ(ParseDateTime("15/01/2024 10:30"), EncodeDate(2024, 1, 15) + EncodeTime(10, 30, 0, 0));
    // The two-digit year 24 expands into the current century, as with StringToDateTime.
    EXPECT_EQ(ParseDateTime("15.01.24 10:30:15"), EncodeDate(ThisCentury() + 24, 1, 15) + EncodeTime(10, 30, 15, 0));
    EXPECT_EQ(ParseDateTime("1030"), EncodeTime(10, 30, 0, 0));
    EXPECT_EQ(ParseDateTime("2024011508"), EncodeDate(2024, 1, 15) + EncodeTime(8, 0, 0, 0));
    EXPECT_EQ(ParseDateTime("0"), 0.0);
    // Letters, or a time part that cannot be read after a valid date, raise EZvoError.
    EXPECT_THROW(ParseDateTime("ab"), EZvoError);
    EXPECT_THROW(ParseDateTime("15/01/2024 xx"), EZvoError);
}

// Inside PREFIX(...) up to three slash-separated fields d/m/y each hold an absolute value or a
// signed offset from the base, and a lone signed number moves by days; for example, FE(1/+1) from
// 2025-03-14 sets day 1 and moves one month, giving 2025-04-01.
TEST(ParseFecha, RelativeForms)
{
    // The base carries 09:00 so that the cases show the time being dropped from the result.
    const TDateTime midMarch = EncodeDate(2025, 3, 14) + EncodeTime(9, 0, 0, 0);
    struct Case {
        const char *text;
        TDateTime base;
        const char *expected;
    } cases[] = {
        {"FE(1/+1)", midMarch, "2025-04-01"},
        {"FE(+1/)", EncodeDate(2025, 1, 31), "2025-02-01"},
        {"FE(+7)", midMarch, "2025-03-21"},
        {"FE(-1)", EncodeDate(2025, 3, 1), "2025-02-28"},
        {"FE(31/12)", midMarch, "2025-12-31"},
        {"FE()", midMarch, "2025-03-14"},
        {"fe( 1 / 1 / +1 )", midMarch, "2026-01-01"},
        {"FE(31/+1)", midMarch, "2025-04-30"},  // the month move clamps the day
        {"FE(0/0/2020)", midMarch, "2020-03-14"},
    };
    for (const auto &c : cases) {
        TDateTime work = 0;
        // The returned ISO text and the date written to work must agree.
        EXPECT_EQ(ParseFecha(c.text, work, "FE", c.base), c.expected) << c.text;
        EXPECT_EQ(DateTimeToISOStr(work), c.expected) << c.text;
    }
    TDateTime work = 0;
    // Non-numeric fields, impossible dates and offsets past the year range or int range raise
    // EConvertError, not EZvoError.
    EXPECT_THROW(ParseFecha("FE(x)", work, "FE", midMarch), EConvertError);
    EXPECT_THROW(ParseFecha("FE(31/2)", work, "FE", midMarch), EConvertError);
    EXPECT_THROW(ParseFecha("FE(1/1/+99999)", work, "FE", midMarch), EConvertError);
    EXPECT_THROW(ParseFecha("FE(+2147483647)", work, "FE", midMarch), EConvertError);
    EXPECT_THROW(ParseFecha("FE(/+2147483647)", work, "FE", midMarch), EConvertError);
}

// Without the prefix, a full d/m/yyyy date is still parsed, while any other text comes back
// unchanged and work keeps its value.
TEST(ParseFecha, AbsoluteFormOrTextUnchanged)
{
    TDateTime work = 1.0;
    EXPECT_EQ(ParseFecha("3/4/2025", work, "FE", 0), "2025-04-03");
    EXPECT_EQ(work, EncodeDate(2025, 4, 3));
    work = 1.0;
    EXPECT_EQ(ParseFecha("3/4", work, "FE", 0), "3/4");
    EXPECT_EQ(ParseFecha("hoy", work, "FE", 0), "hoy");
    EXPECT_EQ(work, 1.0);
}

// The three flags select accent folding, reading the input as UTF-8 rather than as single bytes,
// and writing control characters as hex. Each case traces one combination, for example "ñ" folds
// to "n" but becomes one replacement character when folding is off.
TEST(StringToASCII, FoldingAndReplacement)
{
    struct Case {
        std::string s, replacement;
        bool fold, utf8, printable;
        std::string expected;
    } cases[] = {
        {"Año Niño ÜÉ", "?", true, true, false, "Ano Nino UE"},
        {"Año", "?", false, true, false, "A?o"},
        {"Año", "", false, true, false, "AC3o"},
        {"€", "_", true, true, false, "_"},
        {"a\xFF" "b", "?", true, true, false, "a?b"},
        {"A\xF1o \xC1\x80", "?", true, false, false, "Ano A?"},
        {"a\tb\x7F", "", false, false, true, "a09b7F"},
        {"a\tb", "", false, false, false, "a\tb"},
        {"", "?", true, true, true, ""},
    };
    // With utf8 false each byte is one character, so \xF1 folds to n and \xC1 to A, while \x80 has
    // no folded form and takes the replacement.
    for (const auto &c : cases)
        EXPECT_EQ(StringToASCII(c.s, c.replacement, c.fold, c.utf8, c.printable), c.expected) << c.s;
}

// A byte that is not UTF-8 logs a warning with its 1-based position, 17 here for the byte after
// sixteen characters, and the text starting a little before it.
TEST(StringToASCII, WarnsWhereTheTextIsNotUTF8)
{
    TTraceCapture capture(tlWarning);
    StringToASCII("0123456789abcdef\xFFtail", "?", true, true, false);
    EXPECT_TRUE(capture.Contains("StringToASCII non UTF-8 found at 17 56789abcdef\xFFtail"));
}

// At trace level ParseFecha logs the base date and the text on entry, and the resulting date on
// exit.
TEST(ParseFecha, TracesStartAndEnd)
{
    TTraceCapture capture(tlTrace);
    TDateTime work = 0;
    ParseFecha("FE(+1)", work, "FE", EncodeDate(2025, 3, 14));
    EXPECT_TRUE(capture.Contains("ParseFecha(2025-03-14, FE(+1))..."));
    EXPECT_TRUE(capture.Contains("...ParseFecha(workFecha=2025-03-15: 2025-03-15"));
}

// Each byte becomes two upper-case hex digits, and CRLF follows every full line of lineWidth
// digits, including the last one: "AB" at width 4 ends with CRLF. A width of 1 raises EZvoError.
TEST(StrToHexDump, LinesOfLineWidthDigits)
{
    EXPECT_EQ(StrToHexDump("ABC", 4), "4142\r\n43");
    EXPECT_EQ(StrToHexDump("AB", 4), "4142\r\n");
    EXPECT_EQ(StrToHexDump("\x01\xFF", 80), "01FF");
    EXPECT_EQ(StrToHexDump("", 80), "");
    EXPECT_THROW(StrToHexDump("A", 1), EZvoError);
}

// Builds a one-dimensional variant array with bounds low to low+size-1 and fills it in order, so
// that arrays with the same items but different low bounds can be compared.
TZvoVariant Array1(int low, std::vector<TZvoVariant> items)
{
    TZvoVariant a = TZvoVariant::Array(low, low + static_cast<int>(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i)
        a.At(low + static_cast<int>(i)) = items[i];
    return a;
}

// Unassigned and Null differ from each other and from every scalar tested here; scalars of
// different types can match, as "1" and 1 do, but string comparison is case-sensitive.
TEST(SameVariant, UnassignedNullScalarsAndArrays)
{
    const TZvoVariant empty, null = TZvoVariant::Null();
    EXPECT_TRUE(SameVariant(empty, empty));
    EXPECT_TRUE(SameVariant(null, null));
    EXPECT_FALSE(SameVariant(null, empty));
    EXPECT_FALSE(SameVariant(empty, 0));
    EXPECT_FALSE(SameVariant(null, ""));
    EXPECT_TRUE(SameVariant("1", 1));
    EXPECT_FALSE(SameVariant("a", "A"));

    // Arrays are compared item by item whatever their low bound, nested arrays the same way, and
    // an array never matches a scalar.
    EXPECT_TRUE(SameVariant(Array1(0, {1, "x"}), Array1(5, {"1", "x"})));
    EXPECT_FALSE(SameVariant(Array1(0, {1, "x"}), Array1(0, {1})));
    EXPECT_FALSE(SameVariant(Array1(0, {1, null}), Array1(0, {1, empty})));
    EXPECT_FALSE(SameVariant(Array1(0, {1}), 1));
    EXPECT_TRUE(SameVariant(Array1(0, {Array1(1, {2})}), Array1(0, {Array1(3, {2})})));
    // A two-dimensional array is reported as different even from itself.
    TZvoVariant two = TZvoVariant::Array(0, 0, 0, 0);
    EXPECT_FALSE(SameVariant(two, two));
}

TEST(TextToVariant, TypedConversions)
{
    // With a boolean template, "S", "yes" and "1" read as true, while "no" and empty text read as
    // false.
    EXPECT_TRUE(TextToVariant("S", false, false).AsBoolean());
    EXPECT_TRUE(TextToVariant("yes", false, false).AsBoolean());
    EXPECT_TRUE(TextToVariant("1", true, false).AsBoolean());
    EXPECT_FALSE(TextToVariant("no", true, false).AsBoolean());
    EXPECT_FALSE(TextToVariant("", true, false).AsBoolean());

    // A Smallint template still yields varInteger, and a leading blank is accepted.
    TZvoVariant i = TextToVariant(" 42", TZvoVariant::FromInteger(0, varSmallint), false);
    EXPECT_EQ(i.VarType(), varInteger);
    EXPECT_EQ(i.AsInteger(), 42);
    EXPECT_EQ(ErrorOf([] { TextToVariant("abc", 0, false); }), "Error al convertir \"abc\" en un número entero.");
    // With the third argument true, a failed conversion returns an empty variant instead of
    // raising; 2147483648, one past the int range, counts as failed.
    EXPECT_TRUE(TextToVariant("abc", 0, true).IsEmpty());
    EXPECT_TRUE(TextToVariant("2147483648", 0, true).IsEmpty());

    // A comma is read as the decimal point, and the error text shows the comma already turned into
    // a dot.
    TZvoVariant f = TextToVariant("1,5", 0.0, false);
    EXPECT_EQ(f.VarType(), varDouble);
    EXPECT_EQ(f.AsDouble(), 1.5);
    EXPECT_EQ(ErrorOf([] { TextToVariant("a,b", 0.0, false); }), "Error al convertir \"a.b\" en un número.");
    EXPECT_TRUE(TextToVariant("1.5.5", TZvoVariant::FromCurrency(0), true).IsEmpty());

    TZvoVariant d = TextToVariant("15/01/2024", TZvoVariant::FromDate(0), false);
    EXPECT_EQ(d.VarType(), varDate);
    EXPECT_EQ(d.AsDateTime(), EncodeDate(2024, 1, 15));
    // "0" is rejected for a date template even though ParseDateTime reads it as 0.0.
    EXPECT_EQ(ErrorOf([] { TextToVariant("0", TZvoVariant::FromDate(0), false); }),
              "Error al convertir \"0\" en una fecha/hora.");
    EXPECT_THROW(TextToVariant("xx/yy", TZvoVariant::FromDate(0), false), EZvoError);
    EXPECT_TRUE(TextToVariant("xx/yy", TZvoVariant::FromDate(0), true).IsEmpty());

    // A string template keeps the text as it is, so leading zeros survive.
    EXPECT_EQ(TextToVariant("0042", "", false).VarType(), varString);
}

// With an unassigned or Null template the type is guessed in the order of the test name: "5" reads
// as the time 05:00 and becomes a date, "0" and "00" fall through to integer, and 2147483648 is
// too big for an int and becomes double.
TEST(TextToVariant, UntypedGuessesDateThenIntegerThenFloatThenText)
{
    struct Case {
        const char *text;
        TVarType type;
    } cases[] = {
        {"5", varDate},  {"0", varInteger},     {"00", varInteger}, {"1234567", varInteger},
        {"1.5", varDouble}, {"2147483648", varDouble}, {"abc", varString}, {"15/01/2024", varDate},
        {"", varString},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextToVariant(c.text, TZvoVariant(), false).VarType(), c.type) << c.text;
        EXPECT_EQ(TextToVariant(c.text, TZvoVariant::Null(), true).VarType(), c.type) << c.text;
    }
    EXPECT_EQ(TextToVariant("5", TZvoVariant(), false).AsDateTime(), EncodeTime(5, 0, 0, 0));
}

// The second argument drops the "(String)" tag at the top level and cuts long strings: 200
// characters give 120 followed by "...(80 more)". Control characters are written as 0x followed by
// two hex digits.
TEST(VariantToText, EveryKind)
{
    EXPECT_EQ(VariantToText(TZvoVariant(), false), "<unassigned>");
    EXPECT_EQ(VariantToText(TZvoVariant::Null(), true), "<null>");
    EXPECT_EQ(VariantToText(12, false), "12");
    EXPECT_EQ(VariantToText(2.5, false), "2.5");
    EXPECT_EQ(VariantToText(true, false), "True");
    EXPECT_EQ(VariantToText(TZvoVariant::FromDate(EncodeDate(2024, 1, 15)), false), "15/01/2024");
    EXPECT_EQ(VariantToText("a\tb", false), "(String) a0x09b");
    EXPECT_EQ(VariantToText("a", true), "a");
    EXPECT_EQ(VariantToText(TZvoVariant::FromString("w", varOleStr), false), "(OleStr) w");
    EXPECT_EQ(VariantToText(TZvoVariant::FromString("w", varStrArg), false), "(StrArg) w");
    EXPECT_EQ(VariantToText(std::string(200, 'x'), true), std::string(120, 'x') + "...(80 more)");
    EXPECT_EQ(VariantToText(TZvoVariant::FromError(5), false), "Error: 5");

    // Arrays print their bounds and then each item tagged with its index; array items keep their
    // type tags either way. A two-dimensional array prints one line for each value of the second
    // index, with the first index varying along the line and CRLF between lines.
    EXPECT_EQ(VariantToText(Array1(1, {1, "x"}), true), "Array: [1, 2]\r\n[1]: 1\t[2]: (String) x");
    TZvoVariant two = TZvoVariant::Array(0, 1, 5, 6);
    two.At(0, 5) = 1;
    two.At(1, 6) = TZvoVariant::Null();
    EXPECT_EQ(VariantToText(two, false),
              "Array: [0, 1][5, 6]\r\n[0,5]: 1\t[1,5]: <unassigned>\r\n[0,6]: <unassigned>\t[1,6]: <null>");
}

// Covers plain numbers, numbers with a leading letter, company codes ending in a digit or a
// letter, and foreign codes with two leading letters.
TEST(CheckNIF, ValidAndInvalidIdentifiers)
{
    struct Case {
        const char *nif;
        bool valid;
        const char *given, *normalised;
    } cases[] = {
        {"12345678Z", true, "12345678Z", "12345678Z"},
        {"12.345.678-z", true, "12345678Z", "12345678Z"},
        {" 12345678 Z ", true, "12345678Z", "12345678Z"},
        {"12345678A", false, "12345678A", "12345678Z"},
        {"123456S", false, "123456S", "0123456S"},
        {"1234567L", true, "1234567L", "1234567L"},
        {"x1234567l", true, "X1234567L", "X1234567L"},
        {"Y1234567X", true, "Y1234567X", "Y1234567X"},
        {"Z1234567X", false, "Z1234567X", "Z1234567R"},
        {"B12345674", true, "B12345674", "B12345674"},
        {"B-1234567-4", true, "B12345674", "B12345674"},
        {"B1234567D", true, "B1234567D", "B1234567D"},  // a letter given is checked as a letter
        {"B12345670", false, "B12345670", "B12345674"},
        {"P1234567D", true, "P1234567D", "P1234567D"},
        {"ES12345678", true, "ES12345678", "ES12345678"},
    };
    // nif comes back without separators and in upper case; normalised receives the identifier with
    // the expected check character even when the given one is wrong, and "123456S" is zero-padded
    // to "0123456S".
    for (const auto &c : cases) {
        std::string nif = c.nif, normalised = "keep";
        EXPECT_EQ(CheckNIF(nif, normalised), c.valid) << c.nif;
        EXPECT_EQ(nif, c.given) << c.nif;
        EXPECT_EQ(normalised, c.normalised) << c.nif;
    }
}

// Text that is empty, too short, too long or has an unknown leading letter gives false without
// raising, is only upper-cased and stripped in place, and leaves normalised untouched.
TEST(CheckNIF, UncheckableTextIsNotValidAndKeepsNormalised)
{
    struct Case {
        const char *nif, *after;
    } cases[] = {
        {"", ""}, {"x", "X"}, {"--", "--"}, {"y", "Y"}, {"Ñ", "Ñ"}, {"b123", "B123"},
        {"123456789Z", "123456789Z"}, {"T1234567", "T1234567"}, {"XX", nullptr},
    };
    for (const auto &c : cases) {
        std::string nif = c.nif, normalised = "keep";
        if (!c.after) {  // two leading letters: foreign, always valid
            EXPECT_TRUE(CheckNIF(nif, normalised));
            continue;
        }
        EXPECT_NO_THROW(EXPECT_FALSE(CheckNIF(nif, normalised)) << c.nif);
        EXPECT_EQ(nif, c.after) << c.nif;
        EXPECT_EQ(normalised, "keep") << c.nif;
    }
}

// Only quoted day/month/year literals are rewritten: true gives ISO, false swaps the day and month
// and keeps the original padding and year width. Two-digit years expand to 2024 for 24 but 1975
// for 75. Unquoted division, impossible dates, letters and an unclosed quote are left as they are.
TEST(ConvertSQLDates, RewritesOnlyDateLiterals)
{
    struct Case {
        const char *in, *iso, *us;
    } cases[] = {
        {"FECHA = '5/3/2024'", "FECHA = '2024-03-05'", "FECHA = '3/5/2024'"},
        {"F >= '05/03/24' AND F < '1/1/75'", "F >= '2024-03-05' AND F < '1975-01-01'", "F >= '03/05/24' AND F < '1/1/75'"},
        {"F LIKE '5/3/2024%'", "F LIKE '2024-03-05%'", "F LIKE '3/5/2024%'"},
        {"N = 'a/b' AND X = 10/2", "N = 'a/b' AND X = 10/2", "N = 'a/b' AND X = 10/2"},
        {"N = '31/2/2024'", "N = '31/2/2024'", "N = '31/2/2024'"},
        {"N = 'ab/2/2024'", "N = 'ab/2/2024'", "N = 'ab/2/2024'"},
        {"'5/3/2024' / 2", "'2024-03-05' / 2", "'3/5/2024' / 2"},
        {"X = '5/3/2024", "X = '5/3/2024", "X = '5/3/2024"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ConvertSQLDates(c.in, true), c.iso) << c.in;
        EXPECT_EQ(ConvertSQLDates(c.in, false), c.us) << c.in;
    }
}

// Halves round away from zero in both signs, and values such as 1.005 and 2.675, which binary
// doubles hold slightly below the half, still round up. Negative decimals behave like 0, and 1e20
// is returned unchanged.
TEST(RoundDecimals, HalvesAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.5, 0, 3.0},     {3.5, 0, 4.0},    {-2.5, 0, -3.0},    {-1.25, 1, -1.3},   {1.005, 2, 1.01},
        {2.675, 2, 2.68},  {0.125, 2, 0.13}, {1.2344, 3, 1.234}, {99.995, 2, 100.0}, {10.0, 2, 10.0},
        {123.456, -1, 123.0}, {1e20, 2, 1e20}, {-0.4, 0, 0.0},  {0.1 + 0.2, 2, 0.3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundDecimals(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
    // Rounding -0.4 gives positive zero, not negative zero, and NaN passes through.
    EXPECT_FALSE(std::signbit(RoundDecimals(-0.4, 0)));
    EXPECT_TRUE(std::isnan(RoundDecimals(NAN, 2)));
}

}  // namespace
