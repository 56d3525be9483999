/*
 * Pins down how lc_ctype names map to code page numbers and how text converts between the system
 * encoding (the UTF-8 source literals) and client code pages. Names match regardless of case, and
 * an empty name means 1252. Unknown names and characters the code page cannot hold raise errors
 * that name the culprit. NONE (65535) and UTF8 (65001) pass bytes through untouched.
 */
#include "platform/firebird/ibcodepage.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

TEST(IBCodePage, LcCtypeNames)
{
    // With no lc_ctype given, the client code page falls back to 1252.
    EXPECT_EQ(CodePageFromLcCtype(""), 1252);
    EXPECT_EQ(CodePageFromLcCtype("none"), 65535);
    EXPECT_EQ(CodePageFromLcCtype("NONE"), 65535);
    EXPECT_EQ(CodePageFromLcCtype("win1252"), 1252);
    EXPECT_EQ(CodePageFromLcCtype("UTF8"), 65001);
    EXPECT_EQ(CodePageFromLcCtype("UNICODE_FSS"), 65001);
    EXPECT_EQ(CodePageFromLcCtype("ISO8859_1"), 28591);
    try {
        CodePageFromLcCtype("WIN1250");
        FAIL() << "WIN1250 accepted";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "El CodePage WIN1250 no está definido en zvoclasses.");
    }
}

TEST(IBCodePage, Win1252RoundTrip)
{
    const std::string text = "Año, café, €, Œ, ñ — “x”";
    std::string client = CodePageFromSys(text, 1252);
    // Each of the 24 characters becomes one byte in 1252, though the UTF-8 literal is longer.
    EXPECT_EQ(client.size(), 24u);  // one byte per character
    EXPECT_EQ(static_cast<unsigned char>(client[1]), 0xF1);  // ñ
    EXPECT_EQ(CodePageToSys(client, 1252), text);
}

TEST(IBCodePage, NoneAndUtf8PassUnchanged)
{
    // These bytes are not valid UTF-8, so NONE must pass them on without checking the encoding.
    const std::string bytes = "caf\xE9 \xFF\x81";
    EXPECT_EQ(CodePageToSys(bytes, CP_NONE), bytes);
    EXPECT_EQ(CodePageFromSys(bytes, CP_NONE), bytes);
    EXPECT_EQ(CodePageFromSys("café", CP_UTF8), "café");
}

TEST(IBCodePage, UnrepresentableTextRaisesNamingIt)
{
    try {
        CodePageFromSys("precio 5 ₽ rublos", 1252);
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_NE(std::string(e.what()).find("₽"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1252"), std::string::npos) << e.what();
    }
    // A lone UTF-8 lead byte is malformed input and raises the same error type.
    EXPECT_THROW(CodePageFromSys("bad \xC3 utf8", 1252), EConvertError);
}

TEST(IBCodePage, UndefinedWin1252BytesAreKeptNotLost)
{
    // 0x81 and 0x8D have no character in code page 1252; reading them must not fail.
    std::string sys = CodePageToSys("a\x81z\x8D", 1252);
    // Each undefined byte becomes the control character with the same value (U+0081, U+008D),
    // which takes two bytes in UTF-8.
    EXPECT_EQ(sys, "a\xC2\x81z\xC2\x8D");
}
