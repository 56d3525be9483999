/*
 * Checks the variant value type TZvoVariant through its public behaviour: unassigned versus null
 * values, equality between strings and numbers, conversions and the errors they raise, text
 * formatting of numbers and dates, and bounded multi-dimensional arrays. Number text follows the
 * decimal separator in the program's FormatSettings and not the C locale. Two tests change
 * process-wide state (LC_NUMERIC with LOCPATH, and the shared FormatSettings) and put it back
 * before they check their results.
 */
#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/core/zvovariant.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

namespace {

TEST(ZvoVariant, UnassignedAndNullStayApart)
{
    // An empty variant and Null() are two separate states. Empty is not null, and the two never
    // compare equal.
    const TZvoVariant empty, null = TZvoVariant::Null();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(empty == TZvoVariant());
    EXPECT_TRUE(null == TZvoVariant::Null());
    EXPECT_FALSE(empty == null);
    // Null compares unequal to a number instead of raising, while AsInteger on null throws;
    // AsString is the conversion that still gives a value, an empty text.
    EXPECT_FALSE(null == 0);
    EXPECT_FALSE(empty == "");
    EXPECT_EQ(null.AsString(), "");
    EXPECT_THROW(null.AsInteger(), EConvertError);
    EXPECT_THROW(empty.AsDouble(), EConvertError);
}

TEST(ZvoVariant, EqualityAcrossTypes)
{
    // Each case is checked as a == b. The first two rows swap sides to show the string/number rule
    // holds with either operand on the left.
    struct Case {
        TZvoVariant a, b;
        bool equal;
    } cases[] = {
        {"1", 1, true},
        {1, "1", true},
        {" 1 ", 1, true},
        {"1.0", 1, true},
        {"1.5", 1.5, true},
        {"01", "1", false},  // two strings compare as text
        {"a", "A", false},
        {TZvoVariant::FromInteger(7, varSmallint), TZvoVariant(int64_t{7}), true},
        {2.0, 2, true},
        {true, true, true},
        {TZvoVariant::FromDate(45000.5), 45000.5, true},
    };
    // The streamed AsString texts name the failing pair in the gtest message.
    for (const auto &c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.AsString() << " / " << c.b.AsString();
    // A string that does not read as a number raises EConvertError when compared with a number,
    // instead of answering false; arrays cannot be compared at all.
    EXPECT_THROW((void)(TZvoVariant("abc") == TZvoVariant(1)), EConvertError);
    EXPECT_THROW((void)(TZvoVariant::Array(0, 0) == TZvoVariant::Array(0, 0)), EConvertError);
}

TEST(ZvoVariant, Conversions)
{
    // A leading $ marks hexadecimal text, so $10 reads as 16.
    EXPECT_EQ(TZvoVariant("$10").AsInteger(), 16);
    EXPECT_EQ(TZvoVariant("2.5").AsDouble(), 2.5);
    EXPECT_EQ(TZvoVariant(2.5).AsInteger(), 2);  // to nearest, halves to even
    EXPECT_EQ(TZvoVariant(3.5).AsInteger(), 4);
    // True converts to -1 (all bits set), not 1.
    EXPECT_EQ(TZvoVariant(true).AsInteger(), -1);
    EXPECT_TRUE(TZvoVariant(" TRUE ").AsBoolean());
    EXPECT_FALSE(TZvoVariant("0").AsBoolean());
    // 4000000000 is past the 32-bit signed maximum of 2147483647, so it raises rather than
    // wrapping.
    EXPECT_THROW(TZvoVariant("4000000000").AsInteger(), EConvertError);
    // With the default settings the separator is '.', so a comma makes the text unreadable;
    // infinity text is refused too.
    EXPECT_THROW(TZvoVariant("1,5").AsDouble(), EConvertError);
    EXPECT_THROW(TZvoVariant("inf").AsDouble(), EConvertError);
    // The smallint tag keeps only 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(TZvoVariant::FromInteger(70000, varSmallint).AsInteger(), 4464);  // wraps like the 16-bit type
    // Currency keeps four decimals: 1.23456 rounds to 1.2346.
    EXPECT_EQ(TZvoVariant::FromCurrency(1.23456).AsDouble(), 1.2346);
    // FromInteger accepts only integer type tags; a string tag raises EZvoError.
    EXPECT_THROW(TZvoVariant::FromInteger(1, varString), EZvoError);

    EXPECT_EQ(TZvoVariant(0.1).AsString(), "0.1");
    // Large and tiny doubles switch to exponent form with an upper-case E, no plus sign and no
    // zero padding.
    EXPECT_EQ(TZvoVariant(1e20).AsString(), "1E20");
    EXPECT_EQ(TZvoVariant(1.5e-7).AsString(), "1.5E-7");
    // Only 15 significant digits are kept: 123456789012345678 prints as 1.23456789012346E17.
    EXPECT_EQ(TZvoVariant(123456789012345678.0).AsString(), "1.23456789012346E17");
    EXPECT_EQ(TZvoVariant(false).AsString(), "False");
    // Dates print as day/month/year with a zero-padded 24-hour time.
    EXPECT_EQ(TZvoVariant::FromDate(EncodeDate(2024, 1, 15) + EncodeTime(8, 5, 0, 0)).AsString(), "15/01/2024 08:05:00");
}

// Qt's start-up takes the locale from the environment; numbers must not follow it. A Spanish
// locale (decimal comma) is built for the test when the machine has none installed.
TEST(ZvoVariant, NumbersIgnoreTheMachineLocale)
{
    // The locale name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by later calls.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    QTemporaryDir dir;
    // An installed Spanish locale is tried first. Otherwise one is compiled with localedef into
    // the temporary folder, and LOCPATH is pointed at it so that setlocale can find it.
    bool set = std::setlocale(LC_NUMERIC, "es_ES.UTF-8") != nullptr;
    if (!set && QFile::exists("/usr/share/i18n/locales/es_ES")) {
        const std::string target = dir.filePath("es_ES.UTF-8").toStdString();
        const std::string cmd = "localedef -i es_ES -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
            set = std::setlocale(LC_NUMERIC, "es_ES.UTF-8") != nullptr;
        }
    }
    if (!set)
        GTEST_SKIP() << "no locale with a decimal comma";
    // Precondition: the C library now really uses a comma, so the checks below would fail if the
    // variant followed it.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    std::string text = TZvoVariant(2.5).AsString();
    double back = TZvoVariant("2.5").AsDouble();
    // Both results are taken before the locale and LOCPATH are restored, so the restore runs
    // before any expectation is checked.
    std::setlocale(LC_NUMERIC, old.c_str());
    unsetenv("LOCPATH");
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(back, 2.5);
}

TEST(ZvoVariant, DecimalSeparatorComesFromTheFormatSettings)
{
    // FormatSettings() is a shared, writable object. It is copied here and assigned back before
    // the checks, so later tests see the default '.'.
    TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = ',';
    std::string text = TZvoVariant(2.5).AsString();
    // Both directions follow the setting: formatting writes a comma and parsing accepts one.
    double back = TZvoVariant("2,5").AsDouble();
    FormatSettings() = saved;
    EXPECT_EQ(text, "2,5");
    EXPECT_EQ(back, 2.5);
}

TEST(ZvoVariant, ArraysKeepBoundsAndCopyOnWrite)
{
    // Array(low, high) makes one dimension with inclusive bounds, here elements 1..3, all starting
    // empty.
    TZvoVariant a = TZvoVariant::Array(1, 3);
    EXPECT_TRUE(a.IsArray());
    EXPECT_EQ(a.ArrayDimCount(), 1);
    EXPECT_EQ(a.ArrayLowBound(1), 1);
    EXPECT_EQ(a.ArrayHighBound(1), 3);
    EXPECT_TRUE(a.At(2).IsEmpty());
    a.At(2) = "x";
    // The copy is independent once written: the write through b leaves a's element as it was.
    TZvoVariant b = a;
    b.At(2) = "y";
    EXPECT_EQ(a.At(2).AsString(), "x");
    EXPECT_EQ(b.At(2).AsString(), "y");
    // Indexes outside the bounds, and a dimension number past the count, raise EZvoError.
    EXPECT_THROW(a.At(0), EZvoError);
    EXPECT_THROW(a.At(4), EZvoError);
    EXPECT_THROW(a.ArrayLowBound(2), EZvoError);

    // Bounds come in pairs, one pair per dimension: rows 0..1 and columns 10..12.
    TZvoVariant m = TZvoVariant::Array(0, 1, 10, 12);
    EXPECT_EQ(m.ArrayDimCount(), 2);
    m.At(1, 12) = 5;
    EXPECT_EQ(m.At(1, 12).AsInteger(), 5);
    EXPECT_TRUE(m.At(0, 12).IsEmpty());
    EXPECT_THROW(m.At(1, 13), EZvoError);
    // At on a value that is not an array also raises.
    EXPECT_THROW(TZvoVariant(1).At(0), EZvoError);
}

}  // namespace
