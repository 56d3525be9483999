/*
 * Exercises conversion of text to numbers and dates. Integer parsing accepts signs, spaces and hex
 * prefixes and rejects values out of range. Float and date parsing follow the shared
 * FormatSettings, whose DecimalSeparator, ShortDateFormat and DateSeparator the tests change. The
 * fixture saves those settings before each test and puts them back afterwards.
 */
#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Puts the settings back whatever a test changed.
class FormatSettingsTest : public ::testing::Test {
protected:
    // saved is copied when the fixture is built, before the body runs, and copied back through the
    // shared reference in TearDown.
    void TearDown() override { FormatSettings() = saved; }
    TFormatSettings saved = FormatSettings();
};

TEST(StrToInt, RunTimeIntegerForms)
{
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},          {" -12", true, -12},   {"+7", true, 7},        {"$ff", true, 255},
        {"0x7FFFFFFF", true, INT_MAX}, {"-2147483648", true, INT_MIN}, {"2147483648", false, 0},
        {"", false, 0},          {"12 ", false, 0},     {"1e3", false, 0},      {"--1", false, 0},
        {"0x", false, 0},        {"99999999999999999999999", false, 0},
    };
    for (const auto &c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToInt("x"), EConvertError);
    int64_t big;
    // INT64_MIN parses, while one above INT64_MAX fails.
    ASSERT_TRUE(TryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
}

TEST_F(FormatSettingsTest, FloatsFollowTheDecimalSeparator)
{
    double v;
    ASSERT_TRUE(TryStrToFloat(" 2.5 ", v));
    EXPECT_EQ(v, 2.5);
    ASSERT_TRUE(TryStrToFloat("-1.5E3", v));
    EXPECT_EQ(v, -1500.0);
    ASSERT_TRUE(TryStrToFloat(".5", v));
    EXPECT_EQ(v, 0.5);
    // With the default '.' separator, a comma, infinities, hex floats and an overflowing exponent
    // are all rejected.
    for (const char *bad : {"", "2,5", "1.2.3", "inf", "nan", "0x1p3", "1e", "1e999", "-", "."})
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    // After the switch, the comma is accepted and the dot is refused.
    FormatSettings().DecimalSeparator = ',';
    ASSERT_TRUE(TryStrToFloat("2,5", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(TryStrToFloat("2.5", v));
    EXPECT_THROW(StrToFloat("x"), EConvertError);
}

TEST_F(FormatSettingsTest, DatesFollowTheShortDateFormat)
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    TDateTime v;
    ASSERT_TRUE(TryStrToDate("5/3/2024", v));
    EXPECT_EQ(v, EncodeDate(2024, 3, 5));
    ASSERT_TRUE(TryStrToDate("5/3", v));
    EXPECT_EQ(v, EncodeDate(y, 3, 5));
    // Two-digit years fall within the fifty years before this one and the forty-nine after.
    ASSERT_TRUE(TryStrToDate("1/1/" + std::to_string((y + 49) % 100), v));
    EXPECT_EQ(v, EncodeDate(y + 49, 1, 1));
    ASSERT_TRUE(TryStrToDate("1/1/" + std::to_string((y - 50) % 100), v));
    EXPECT_EQ(v, EncodeDate(y - 50, 1, 1));
    for (const char *bad : {"", "5", "31/2/2024", "5/3/2024/1", "a/3/2024", "5-3-2024", "5//2024", "1/1/12345"})
        EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
    // Both the field order and the separator come from the settings, so the old form must now
    // fail.
    FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    FormatSettings().DateSeparator = '-';
    ASSERT_TRUE(TryStrToDate("2024-03-05", v));
    EXPECT_EQ(v, EncodeDate(2024, 3, 5));
    EXPECT_THROW(StrToDate("5/3/2024"), EConvertError);
}

}  // namespace
