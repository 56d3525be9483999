/*
 * Tests the text-list routines: StringToList, which splits delimited text into a string list, the
 * name/value helpers, quoting, tokenizing with GetTokenS and GetTokenS2, token joining and a few
 * small string routines. Parse and ErrorOf wrap StringToList with semicolon and line feed as
 * delimiters, the double quote as quote and '=' as the name/value separator. Parse returns the
 * list contents and ErrorOf returns the exception text. Table tests pair short inputs with their
 * expected entries. The last test checks that StringToList traces its arguments and each item only
 * at tlAll.
 */
#include "base/text/textlists.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Strings = std::vector<std::string>;

// In traces this set prints as 0A3B: the members are listed in byte order, so the line feed comes
// before the semicolon.
const TZvoCharSet kSemiLf{';', '\n'};
const TZvoCharSet kDq{'"'};

// The defaults give the usual delimiters and quote, so most cases pass only the text and the two
// flags under test.
Strings Parse(const std::string &text, bool addAlways, bool trim, const TZvoCharSet &delims = kSemiLf,
              const TZvoCharSet &quotes = kDq)
{
    TStringList l;
    // addAlways, delims, quotes, '=' and trim fill the positions after the list and a true flag.
    StringToList(text, &l, true, addAlways, delims, quotes, '=', trim);
    return l.ToVector();
}

// Returns the exception text so the tests can compare messages exactly. "(no error)" makes an
// unexpected success show up as a mismatch.
std::string ErrorOf(const std::string &text)
{
    TStringList l;
    try {
        StringToList(text, &l, true, false, kSemiLf, kDq, '=', true);
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "(no error)";
}

TEST(CharSet, MembersAndHex)
{
    // ToHex lists members in ascending byte order whatever order they were given in. So '\n' (0A),
    // ';' (3B) and '\xFF' (FF) give 0A3BFF, and subtracting a set removes its members.
    TZvoCharSet s{';', '\n', '\xFF'};
    EXPECT_TRUE(s.Contains('\xFF'));
    EXPECT_FALSE(s.Contains(','));
    EXPECT_EQ(s.ToHex(), "0A3BFF");
    EXPECT_EQ((s - TZvoCharSet{';'}).ToHex(), "0AFF");
    EXPECT_TRUE(TZvoCharSet().Empty());
    // Of builds a set from the characters of a string, so "ba" equals {'a','b'}.
    EXPECT_EQ(TZvoCharSet::Of("ba"), (TZvoCharSet{'a', 'b'}));
}

TEST(StringToList, WorkedExampleReplacesRepeatedNameInPlace)
{
    // Trace: "a=1" adds a. " b = \"x;y\" " is trimmed and unquoted, and the semicolon inside it is
    // kept. "c" has no value. "a=2" then replaces a's value where a already stands, instead of
    // appending a fourth entry.
    EXPECT_EQ(Parse("a=1; b = \"x;y\" ; c\na=2", false, true), (Strings{"a=2", "b=x;y", "c"}));
}

TEST(StringToList, ParsesTable)
{
    struct Case {
        const char *text;
        bool addAlways, trim;
        Strings expected;
    } cases[] = {
        {";;a;;b;", false, true, {"a", "b"}},                   // no empty entries
        {" a ; b ", false, false, {" a ", " b "}},              // blanks stay without Trim
        {" a ; \" b \" ", false, true, {"a", " b "}},           // ...and inside quotes with Trim
        {"a\r\nb\r\n", false, false, {"a", "b"}},               // CR before LF dropped, Trim off too
        {"\"a\"\r\nb", false, false, {"a", "b"}},               // the same after a quoted part
        {"x;x;x", false, true, {"x"}},                          // a plain item is added once
        {"x;x", true, true, {"x", "x"}},                        // ...unless AddAlways
        {"a=", false, true, {"a="}},                            // empty value keeps the entry
        {"a=", true, true, {"a"}},                              // ...AddAlways appends the bare name
        {"a=1;a=2", true, true, {"a=1", "a=2"}},
        {"\"q\"\"d\"", false, true, {"q\"d"}},                  // doubled quote inside
        {"k=a\"b", false, true, {"k=a\"b"}},                    // quotes inside an unquoted part are ordinary
        {"k=a=b", false, true, {"k=a=b"}},                      // separator inside an unquoted value
        {"\"n=m\"=v", false, true, {"n=m=v"}},
        {"  ", false, true, {}},
    };
    // Each failing case prints its input text, so the row that failed can be found.
    for (const auto &c : cases)
        EXPECT_EQ(Parse(c.text, c.addAlways, c.trim), c.expected) << c.text;
}

TEST(StringToList, MalformedTextRaisesItsMessage)
{
    // The three messages cover an unclosed quote, text right after a closing quote with no
    // delimiter, and a quoted value followed by another separator. Each message ends with the
    // whole input in parentheses.
    EXPECT_EQ(ErrorOf("a;\"open"), "StringToList: Cadena citada sin \" de cierre (a;\"open).");
    EXPECT_EQ(ErrorOf("\"q\"x"), "StringToList: Cadena citada sin separador detrás (\"q\"x).");
    EXPECT_EQ(ErrorOf("a=\"1\"=2"), "StringToList: Cadena errónea nombre=valor¿=valor? (a=\"1\"=2).");
}

TEST(StringToList, KeepsWhatWasAddedBeforeAnErrorAndClosesTheUpdate)
{
    TStringList l;
    // With the flag false the list is not emptied first. Entries parsed before the unclosed quote
    // stay, and UpdateCount back at 0 shows the update begun for the parse was ended despite the
    // exception.
    EXPECT_THROW(StringToList("a;b;\"c", &l, false, false, kSemiLf, kDq, '=', true), EZvoError);
    EXPECT_EQ(l.ToVector(), (Strings{"a", "b"}));
    EXPECT_EQ(l.UpdateCount(), 0);
}

TEST(StringToList, NulAsDelimiterOrQuoteIsRefused)
{
    TStringList l;
    // A NUL in either set is refused, even for text that needs neither delimiters nor quotes.
    EXPECT_THROW(StringToList("a", &l, false, false, TZvoCharSet{'\0'}, kDq, '=', true), EZvoError);
    EXPECT_THROW(StringToList("a", &l, false, false, kSemiLf, TZvoCharSet{'\0'}, '=', true), EZvoError);
}

TEST(StringToList, EmptyTextOrNoListDoesNothing)
{
    TStringList l;
    l.Add("keep");
    // Empty text changes nothing, not even the separator asked for (':'). A null list is accepted
    // without an error.
    StringToList("", &l, true, false, kSemiLf, kDq, ':', true);
    EXPECT_EQ(l.ToVector(), Strings{"keep"});
    EXPECT_EQ(l.NameValueSeparator(), '=');
    StringToList("a", nullptr, true, false, kSemiLf, kDq, '=', true);
}

TEST(StringToList, NameValueSeparatorChangesOnlyOnAnEmptyList)
{
    TStringList l;
    l.Add("x=1");
    try {
        // The list already holds "x=1" with '=' and the flag is false, so switching to ':' is
        // refused. The message names both separators.
        StringToList("a:1", &l, false, false, kSemiLf, kDq, ':', true);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()), "StringToList: no se puede cambiar el delimitador nombre/valor a : porque ya está en =");
    }
    // With the flag true the same change succeeds, and the repeated name a keeps its last value.
    StringToList("a:1;a:2", &l, true, false, kSemiLf, kDq, ':', true);
    EXPECT_EQ(l.NameValueSeparator(), ':');
    EXPECT_EQ(l.Values("a"), "2");
}

TEST(NameValueParts, SplitWithAndWithoutQuotedNames)
{
    struct Case {
        const char *entry, *name, *value;
    } cases[] = {
        {"abc", "abc", ""},
        {"a=b=c", "a", "b=c"},
        {"\"x=y\"=z", "x=y", "z"},
        {"\"x=y\" =z", "\"x=y\" =z", ""},  // quoted name not directly followed by "="
        {"'it''s'='v'", "it's", "v"},
        {"=v", "", "v"},
    };
    // Either quote character can wrap a name, and a doubled quote inside it stands for one quote,
    // as in 'it''s'.
    TZvoCharSet q{'"', '\''};
    for (const auto &c : cases) {
        EXPECT_EQ(GetNamePart(c.entry, q), c.name) << c.entry;
        EXPECT_EQ(GetValuePart(c.entry, q), c.value) << c.entry;
    }
    // With an empty quote set the quote is an ordinary character, so the name ends at the first
    // '='.
    EXPECT_EQ(GetNamePart("\"x=y\"=z", TZvoCharSet()), "\"x");
}

TEST(Quotes, UnquoteAndStrip)
{
    TZvoCharSet q{'"'};
    // UnquoteStr turns doubled quotes into single ones and drops whatever follows the closing
    // quote. A lone quote, or a quote not in the set, is returned unchanged.
    EXPECT_EQ(UnquoteStr("\"a\"\"b\"", q), "a\"b");
    EXPECT_EQ(UnquoteStr("\"a\"tail\"", q), "a");  // after the closing quote is dropped
    EXPECT_EQ(UnquoteStr("\"", q), "\"");
    EXPECT_EQ(UnquoteStr("'a'", q), "'a'");
    // StripQuotes removes a matching pair of outer single or double quotes and leaves doubled
    // quotes inside as they are. Mismatched quotes or a single character stay unchanged.
    EXPECT_EQ(StripQuotes("'a''b'"), "a''b");
    EXPECT_EQ(StripQuotes("\"a\""), "a");
    EXPECT_EQ(StripQuotes("'a\""), "'a\"");
    EXPECT_EQ(StripQuotes("'"), "'");
}

// GetTokenS removes each token from text, so the loop ends once nothing is left. For that reason
// text is taken by value.
Strings AllTokens(std::string text, const std::string &delim, char quote)
{
    Strings r;
    std::string t;
    while (GetTokenS(text, t, delim, quote))
        r.push_back(t);
    return r;
}

TEST(GetTokenS, CutsTokensOneAtATime)
{
    EXPECT_EQ(AllTokens("a;b;c", ";", '"'), (Strings{"a", "b", "c"}));
    // A delimiter can be several characters long. Inside quotes, both the delimiter and a doubled
    // quote are kept as data.
    EXPECT_EQ(AllTokens("\"x\"\"y;\"::z", "::", '"'), (Strings{"x\"y;", "z"}));
    EXPECT_EQ(AllTokens("a\"b;c", ";", '"'), (Strings{"a\"b", "c"}));
    // A trailing delimiter yields no final empty token.
    EXPECT_EQ(AllTokens("a;", ";", '"'), (Strings{"a"}));
    std::string empty, t = "junk";
    // On empty text the output token is cleared and false is returned.
    EXPECT_FALSE(GetTokenS(empty, t, ";", '"'));
    EXPECT_EQ(t, "");
}

TEST(GetTokenS, UnterminatedTokenRaises)
{
    std::string t, text = "\"abc";
    try {
        // The message shows the text and the delimiter, then the content of the unfinished token.
        GetTokenS(text, t, ";", '"');
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()), "GetTokenS(\"abc,;): token sin terminar(abc)");
    }
    text = "\"abc\"x;y";
    EXPECT_THROW(GetTokenS(text, t, ";", '"'), EZvoError);
    text = "abc";
    // An empty delimiter raises even on text that has no quotes.
    EXPECT_THROW(GetTokenS(text, t, "", '"'), EZvoError);
}

TEST(GetTokenS2, SeveralDelimitersAndQuotes)
{
    std::string text = "a,b;'c,d'||e", t;
    Strings got;
    // Any of the listed delimiters ends a token, and either quote character may quote one.
    while (GetTokenS2(text, t, {",", ";", "||"}, TZvoCharSet{'\'', '"'}))
        got.push_back(t);
    EXPECT_EQ(got, (Strings{"a", "b", "c,d", "e"}));

    text = "x;y";
    // Even with an empty delimiter list and no quotes, "x;y" is cut at the semicolon: x is
    // returned and text keeps the rest.
    ASSERT_TRUE(GetTokenS2(text, t, {}, TZvoCharSet()));
    EXPECT_EQ(t, "x");
    EXPECT_EQ(text, "y");

    // List order decides between overlapping delimiters.
    text = "a||b";
    // Because "|" comes first in the list, "a||b" is cut at the first bar and leaves "|b".
    ASSERT_TRUE(GetTokenS2(text, t, {"|", "||"}, TZvoCharSet()));
    EXPECT_EQ(text, "|b");
}

TEST(GetTokenS2, ErrorsNameTheDelimiters)
{
    std::string t, text = "'abc";
    try {
        // The message lists each delimiter quoted inside brackets, followed by the quote set in
        // hex, which is 27 for the apostrophe as ToHex prints it.
        GetTokenS2(text, t, {";", "a;b"}, TZvoCharSet{'\''});
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_EQ(std::string(e.what()), "GetTokenS2('abc,[\";\";\"a;b\"],27): token sin terminar(abc)");
    }
    text = "abc";
    // An empty string among the delimiters raises as well.
    EXPECT_THROW(GetTokenS2(text, t, {";", ""}, TZvoCharSet()), EZvoError);
}

TEST(Tokens, AddAndJoinQuoteOnlyWhenNeeded)
{
    struct Case {
        const char *list, *token, *expected;
    } cases[] = {
        {"a", "", "a"},
        {"", "b", "b"},
        {"a", "b", "a;b"},
        {"a", "x;y", "a;\"x;y\""},
        {"a", "say \"hi\"", "a;\"say \"\"hi\"\"\""},
        {"a", "\"q;\"", "a;\"q;\""},  // already quoted stays as it is
    };
    // AddToken quotes only a token that contains the delimiter or the quote, and doubles any inner
    // quotes. An empty token adds nothing, and an empty list takes the token bare.
    for (const auto &c : cases)
        EXPECT_EQ(AddToken(c.list, c.token, ";", '"'), c.expected) << c.token;
    // With '\0' as the quote nothing is quoted, so the token's delimiter is written bare.
    EXPECT_EQ(AddToken("a", "x;y", ";", '\0'), "a;x;y");
    // JoinTokens quotes the first part here because it contains the delimiter. Two empty parts
    // give an empty string.
    EXPECT_EQ(JoinTokens("a;b", "c", ";", '"'), "\"a;b\";c");
    EXPECT_EQ(JoinTokens("", "", ";", '"'), "");
}

TEST(SmallRoutines, TruncStripCaseInteger)
{
    // Width 20 keeps 17 characters plus the three-character ellipsis. A width smaller than the
    // ellipsis gives a cut ellipsis (".."), and a negative width gives an empty string.
    EXPECT_EQ(TruncStr(std::string(30, 'x'), 20, "..."), std::string(17, 'x') + "...");
    EXPECT_EQ(TruncStr("short", 20, "..."), "short");
    EXPECT_EQ(TruncStr("abcdef", 2, "..."), "..");
    EXPECT_EQ(TruncStr("abcdef", -1, "..."), "");

    // Only a trailing number after one of the given separator characters is removed, and the
    // surrounding blanks are trimmed. " Data Mod -3" with "_-" gives "Data Mod", while "Data_x"
    // has no number to remove.
    EXPECT_EQ(StripNumSuffixUnderscore("Form_Main_12"), "Form_Main");
    EXPECT_EQ(StripNumSuffixUnderscore("Form_Main"), "Form_Main");
    EXPECT_EQ(StripNumSuffix(" Data Mod -3", "_-"), "Data Mod");
    EXPECT_EQ(StripNumSuffix("Data_x", "_"), "Data_x");

    // ccUpper changes the ASCII letters and passes the multi-byte 'ñ' through unchanged.
    EXPECT_EQ(ApplyCharCase("aZ-ñ", ccUpper), "AZ-ñ");
    EXPECT_EQ(ApplyCharCase("aZ", ccLower), "az");
    EXPECT_EQ(ApplyCharCase("aZ", ccNone), "aZ");

    // The accepted range is exactly that of a 32-bit signed integer. A leading sign or blank and
    // hex with $ or 0x are accepted. Trailing blanks, decimals, a bare sign and a bare prefix are
    // rejected.
    for (const char *yes : {"0", "-2147483648", "2147483647", "+7", " 12", "$FF", "0x1f"})
        EXPECT_TRUE(IsInteger(yes)) << yes;
    for (const char *no : {"", "-", "2147483648", "-2147483649", "12 ", "1.0", "x1", "$"})
        EXPECT_FALSE(IsInteger(no)) << no;
}

}  // namespace

namespace {

TEST(StringToList, TracesEachItemAtTheDetailLevelOnly)
{
    {
        // At tlAll, StringToList traces its call with the delimiters in hex, the whitespace set
        // and each Values assignment or Add.
        TTraceCapture capture(tlAll);
        TStringList l;
        StringToList("a=1;b", &l, true, false, kSemiLf, kDq, '=', true);
        EXPECT_TRUE(capture.Contains("StringToList(delims: 0A3B, nombreValorDelim: =, >a=1;b<"));
        EXPECT_TRUE(capture.Contains("Whitespaces: 090D20"));
        EXPECT_TRUE(capture.Contains("Values[a] := 1"));
        EXPECT_TRUE(capture.Contains("Add(b)"));
    }
    // At tlTrace the same call records nothing from StringToList.
    TTraceCapture capture(tlTrace);
    TStringList l;
    StringToList("a=1;b", &l, true, false, kSemiLf, kDq, '=', true);
    EXPECT_FALSE(capture.Contains("StringToList"));
}

}  // namespace
