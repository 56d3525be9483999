/*
 * Tests the word and token scanning helpers: splitting on a character set, picking and counting
 * words, skipping SQL strings and comments, finding a matching bracket, and TokenizeStr, which
 * splits text into a TStringList by a delimiter specification and returns the text it did not
 * consume. Tokens pairs each listed token with the 1-based start position TokenStart gives it, so
 * that whole results can be compared at once, and Message turns a raised EZvoError into its text.
 */
#include "base/text/wordscan.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

const TZvoCharSet kSemi{';'};
// In a delimiter specification, quoted groups are separated by semicolons and each opens with a
// type digit and ':' or ')'. The cases show type 0 characters splitting tokens without being
// listed, type 1 characters listed as tokens of their own, and type 2 ending the scan. kBlanks has
// only a type 0 group; kBlanksParens adds a type 1 group with the parentheses and '='.
const char *const kBlanks = "\"0: = \t\n\r\"";
const char *const kBlanksParens = "\"0: = \t\n\r\";\"1)()=\"";

using TTokens = std::vector<std::pair<std::string, int>>;

TTokens Tokens(const TStringList &list)
{
    TTokens r;
    for (int i = 0; i < list.Count(); ++i)
        r.emplace_back(list[i], TokenStart(list, i));
    return r;
}

std::string Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// Each call removes the first word and its separator from text, and two separators in a row give
// an empty word. It returns false only once text is empty, so "a;" yields "a" and then stops.
TEST(WordScan, GetNextWord)
{
    std::string text = "a;;b", word;
    std::vector<std::string> words;
    while (GetNextWord(text, word, kSemi))
        words.push_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "", "b"}));

    text = "a;";
    ASSERT_TRUE(GetNextWord(text, word, kSemi));
    EXPECT_EQ(word, "a");
    EXPECT_EQ(text, "");
    EXPECT_FALSE(GetNextWord(text, word, kSemi));
}

// Word numbers are 1-based. With countEmpty false the empty words between separators are skipped,
// with true they count, so ";a;;b" has 2 or 4 words; number 0 or a number past the end gives an
// empty word.
TEST(WordScan, ExtractWordAndWordCount)
{
    struct Case {
        const char *text;
        int n;
        bool countEmpty;
        const char *word;
    } cases[] = {
        {";a;;b", 2, false, "b"}, {";a;;b", 2, true, "a"},  {";a;;b", 1, false, "a"}, {";a;;b", 1, true, ""},
        {";a;;b", 3, true, ""},   {";a;;b", 4, true, "b"},  {";a;;b", 5, true, ""},   {";a;;b", 3, false, ""},
        {"", 1, false, ""},       {"abc", 0, false, ""},    {"abc", 1, true, "abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractWord(c.text, c.n, kSemi, c.countEmpty), c.word) << c.text << " " << c.n << " " << c.countEmpty;

    EXPECT_EQ(WordCount(";a;;b", kSemi, false), 2);
    EXPECT_EQ(WordCount(";a;;b", kSemi, true), 4);
    EXPECT_EQ(WordCount("", kSemi, false), 0);
    EXPECT_EQ(WordCount("", kSemi, true), 1);
    EXPECT_EQ(WordCount(";;;", kSemi, false), 0);

    // WordIndex gives the 1-based position of a whole, case-sensitive word, or 0 if it is absent,
    // so "do" does not match "dos".
    TZvoCharSet blankComma{' ', ','};
    EXPECT_EQ(WordIndex("uno, dos  tres", "tres", blankComma), 3);
    EXPECT_EQ(WordIndex("uno, dos  tres", "TRES", blankComma), 0);
    EXPECT_EQ(WordIndex("uno dos", "do", blankComma), 0);
}

// pos is 1-based and must point at the opening character. Only the kinds enabled in flags are
// skipped; on success the kind is returned and pos moves past the closing, and otherwise skNone
// leaves pos unchanged. A doubled quote stays inside its string, and a line comment ends after its
// newline or one past the end of the text.
TEST(WordScan, SkipStringOrComment)
{
    struct Case {
        std::string text;
        int pos, flags, kind, after;
    } cases[] = {
        {"'it''s' x", 1, sfString, skString, 8},
        {"'it''s' x", 1, sfQuotedIdentifier, skNone, 1},
        {"a 'b'", 3, sfAll, skString, 6},
        {"\"Mi Tabla\".x", 1, sfAll, skQuotedIdentifier, 11},
        {"/* c */x", 1, sfBlockComment, skBlockComment, 8},
        {"/*/x", 1, sfBlockComment, skBlockComment, 4},  // the opening's '*' closes it
        {"/* 'a*/' */x", 1, sfBlockComment, skBlockComment, 12},
        {"-- c\nx", 1, sfLineComment, skLineComment, 6},
        {"-- c", 1, sfLineComment, skLineComment, 5},
        {"-x", 1, sfAll, skNone, 1},
        {"abc", 4, sfAll, skNone, 4},
        {"abc", 0, sfAll, skNone, 0},
    };
    for (const auto &c : cases) {
        int pos = c.pos;
        EXPECT_EQ(SkipStringOrComment(c.text, pos, c.flags), c.kind) << c.text;
        EXPECT_EQ(pos, c.after) << c.text;
    }

    struct Bad {
        std::string text;
        int flags;
        std::string message;
    } bad[] = {
        {"/* it's */", sfBlockComment, "String abierto en '/* it's */'"},
        {"'abc", sfString, "String abierto en ''abc'"},
        {"'ab''", sfString, "String abierto en ''ab'''"},
        {"\"abc", sfQuotedIdentifier, "Quoted string abierto en '\"abc'"},
        {"/* abc *", sfBlockComment, "Bloque de comentario abierto en '/* abc *'"},
    };
    for (const auto &b : bad) {
        int pos = 1;
        EXPECT_EQ(Message([&] { SkipStringOrComment(b.text, pos, b.flags); }), b.message);
    }
}

// Returns the 1-based position of the ')' matching the '(' at pos, or 0 when pos does not hold
// '('. The third argument lets leading blanks be skipped first, and brackets inside skipped
// strings or comments do not count. With sfString alone, the quoted ')' in "(a ')'" is skipped, so
// the bracket stays unclosed.
TEST(WordScan, FindMatchingBracket)
{
    EXPECT_EQ(FindMatchingBracket("  (a, ')' , (b))", 1, true, sfString), 16);
    EXPECT_EQ(FindMatchingBracket("  (a)", 1, false, sfString), 0);
    EXPECT_EQ(FindMatchingBracket("x(a)", 1, true, sfAll), 0);
    EXPECT_EQ(FindMatchingBracket("f(a /* ) */, \"b)\") + 1", 2, false, sfAll), 18);
    EXPECT_EQ(FindMatchingBracket("   ", 1, true, sfAll), 0);
    EXPECT_EQ(Message([] { FindMatchingBracket("(a", 1, false, sfAll); }), "Paréntesis sin cerrar en '(a'");
    EXPECT_EQ(Message([] { FindMatchingBracket("(a ')'", 1, false, sfString); }), "Paréntesis sin cerrar en '(a ')''");
}

// Tokens are upper-cased here, and strings of the kept kinds stay whole and as written. The
// returned rest is the text not yet read when the maximum count, the stop word or a type 2 mark is
// reached. The stop word is listed, but the mark is not.
TEST(WordScan, TokenizeStrFollowsTheDelimiterSpecification)
{
    struct Case {
        const char *name;
        std::string text, spec;
        int maxCount;
        std::string stop;
        bool keepEmpty;
        TTokens tokens;
        std::string rest;
    } cases[] = {
        {"type-1 parens, empty last token", "exec proc (a , b)", kBlanksParens, -1, "", true,
         {{"EXEC", 1}, {"PROC", 6}, {"(", 10}, {"A", 12}, {",", 14}, {"B", 16}, {")", 17}, {"", 18}}, ""},
        {"without keep-empty", "exec proc (a , b)", kBlanksParens, -1, "", false,
         {{"EXEC", 1}, {"PROC", 6}, {"(", 10}, {"A", 12}, {",", 14}, {"B", 16}, {")", 17}}, ""},
        {"equals", "a=b", kBlanksParens, -1, "", false, {{"A", 1}, {"=", 2}, {"B", 3}}, ""},
        {"maximum count", "a b c d", kBlanks, 3, "", false, {{"A", 1}, {"B", 3}, {"C", 5}}, "d"},
        {"stop text", "select a from t", kBlanks, -1, "FROM", false, {{"SELECT", 1}, {"A", 8}, {"FROM", 10}}, "t"},
        {"emitted comma and maximum", "p1, p2,p3", "\"0: = \t\n\r\";\"1),\"", 3, "", false,
         {{"P1", 1}, {",", 3}, {"P2", 5}}, "p3"},
        {"absorbed blanks", "a  +  b", "\"0: = \t\n\r\";\"1)+\"", -1, "", true,
         {{"A", 1}, {"+", 2}, {"", 5}, {"B", 7}}, ""},
        {"stop mark", "a b;c d", "\"0: = \t\n\r\";\"2:;\"", -1, "", false, {{"A", 1}, {"B", 3}}, "c d"},
        {"a maximum reached by an emitted delimiter ends the list", "p1, p2", "\"0: = \t\n\r\";\"1),\"", 2, "",
         true, {{"P1", 1}, {",", 3}}, "p2"},
        {"strings kept whole", "a = 'x y' b", kBlanksParens, -1, "", false,
         {{"A", 1}, {"=", 2}, {"'x y'", 5}, {"B", 11}}, ""},
        {"empty text", "", kBlanks, -1, "", true, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        // The arguments after the list are the kinds kept as tokens and the kinds dropped, then
        // the stop text and whether empty tokens are kept.
        std::string rest = TokenizeStr(c.text, c.spec, true, true, c.maxCount, list, sfString, sfBlockComment | sfLineComment,
                                       c.stop, c.keepEmpty);
        EXPECT_EQ(Tokens(list), c.tokens);
        EXPECT_EQ(rest, c.rest);
    }

    // Comments of the dropped kinds vanish; kept strings are not upper-cased.
    TStringList list;
    TokenizeStr("a /* x */ 'b' -- y\nc", kBlanks, true, true, -1, list, sfString, sfBlockComment | sfLineComment, "",
                false);
    EXPECT_EQ(Tokens(list), (TTokens{{"A", 1}, {"'b'", 11}, {"C", 15}}));  // a token starts right after its delimiter
}

// A malformed specification raises before any token is read, leaving the list empty, and every
// message is prefixed with "TokenizeStr exception: ".
TEST(WordScan, TokenizeStrErrors)
{
    TStringList list;
    list.Add("old");
    std::string rest = "unchanged";
    EXPECT_EQ(Message([&] { rest = TokenizeStr("a b", "\"0x \"", false, false, -1, list, 0, 0, "", false); }),
              "TokenizeStr exception: TokenizeStr: syntax error for parameter '0x ', missing ':' or ')' at position 2 "
              "(\"0x \")");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Message([&] { TokenizeStr("a b", "\"0: \";\"x: \"", false, false, -1, list, 0, 0, "", false); }),
              "TokenizeStr exception: TokenizeStr: wrong delimiter type for delimiter 'x: '");
    // An unclosed string fails, and the tokens read before it stay in the list.
    EXPECT_EQ(Message([&] { TokenizeStr("a b 'c", kBlanks, false, false, -1, list, sfString, 0, "", false); }),
              "TokenizeStr exception: String abierto en 'a b 'c'");
    EXPECT_EQ(list.Count(), 2);
}

// GetOriginalString returns the source text from the start of token from up to the start of token
// to, or to the end when to equals the count; the last argument trims trailing blanks. Equal
// indexes give an empty string.
TEST(WordScan, GetOriginalStringAndIndexOfFrom)
{
    TStringList list;
    std::string text = "a=b";
    TokenizeStr(text, kBlanksParens, true, true, -1, list, 0, 0, "", false);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(GetOriginalString(list, text, 0, 2, false), "a=");
    EXPECT_EQ(GetOriginalString(list, text, 1, 3, false), "=b");
    EXPECT_EQ(GetOriginalString(list, text, 0, 3, false), "a=b");
    EXPECT_EQ(GetOriginalString(list, text, 2, 2, false), "");
    EXPECT_EQ(GetOriginalString(list, text, 5, 5, false), "");

    std::string sql = "select  a ,  b  from t";
    TokenizeStr(sql, kBlanks, true, true, -1, list, 0, 0, "", false);
    EXPECT_EQ(GetOriginalString(list, sql, 1, 4, true), "a ,  b");
    EXPECT_EQ(GetOriginalString(list, sql, 1, 4, false), "a ,  b  ");

    // With the six tokens of the SQL text, a negative index, a start past the end, an end past the
    // count and a negative end each raise an error that names both indexes.
    for (const auto &c : {std::pair{-1, 2}, std::pair{3 + 3, 2}, std::pair{0, 7}, std::pair{0, -1}}) {
        const int from = c.first, to = c.second;  // no structured binding: the lambda captures these
        EXPECT_EQ(Message([&] { GetOriginalString(list, "t", from, to, false); }),
                  "GetOriginalString list index out of bounds (fromIdx:" + std::to_string(from) +
                      "/toIdx:" + std::to_string(to) + ") for 't'");
    }

    TStringList l;
    l.SetCommaText("a,b,A,b");
    // IndexOfFrom finds the first case-sensitive match at or after start: a negative start
    // searches from 0, and a start past the end gives -1.
    EXPECT_EQ(IndexOfFrom(l, "b", 0), 1);
    EXPECT_EQ(IndexOfFrom(l, "b", 2), 3);
    EXPECT_EQ(IndexOfFrom(l, "a", 1), -1);
    EXPECT_EQ(IndexOfFrom(l, "a", -5), 0);
    EXPECT_EQ(IndexOfFrom(l, "b", 9), -1);
}
