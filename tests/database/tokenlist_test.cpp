/*
 * Checks the SQL tokenizer: how text is cut into typed tokens, how delimited tokens are unescaped,
 * how positions and nesting levels are kept, and how searches, substrings and errors behave.
 * NewSqlTokenList builds a list with its token types. Tokenize fills it with tokens that point at
 * their type and hold their raw Value, normalised Token, position and a "(" level in Vars, with
 * openers and closers linked. Searches then walk the list by level, attributes and direction.
 * Lower-level tests build token types and token collections directly.
 */
#include "database/sql/zvosqltokenlist.h"
#include "database/sql/zvosqltokentype.h"
#include "database/sql/zvotokenlist.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One expected token: type name, normalised token, raw text and 1-based byte position; a position
// of 0 or less is not checked.
struct Expected {
    const char *type;
    const char *token;
    const char *value;  // null: same as token
    int pos;
};

std::unique_ptr<TZvoTokenList> Lex(const std::string &sql)
{
    auto list = NewSqlTokenList();
    list->Tokenize(sql);
    return list;
}

void ExpectTokens(const std::string &sql, const std::vector<Expected> &expected)
{
    SCOPED_TRACE(sql);
    auto list = Lex(sql);
    // The count is asserted first so the loop below never indexes past the list.
    ASSERT_EQ(list->Count(), static_cast<int>(expected.size())) << list->TraceString();
    for (size_t i = 0; i < expected.size(); ++i) {
        const TZvoToken *t = list->GetToken(static_cast<int>(i));
        const Expected &e = expected[i];
        EXPECT_EQ(t->TokenType->Name, e.type) << i;
        EXPECT_EQ(t->Token, e.token) << i;
        EXPECT_EQ(t->Value, e.value ? e.value : e.token) << i;
        if (e.pos > 0) {
            EXPECT_EQ(t->Pos, e.pos) << i;
        }
        // Each token also knows its own index in the list.
        EXPECT_EQ(t->Index(), static_cast<int>(i));
    }
}

// Returns the parser message, filling pos with where it stopped, or "(no error)" when the text
// tokenizes.
std::string ParserError(const std::string &sql, TZvoTextPos *pos = nullptr)
{
    try {
        Lex(sql);
    } catch (const EZvoParser &e) {
        if (pos)
            *pos = e.Position();
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(TZvoTokenListTest, CutsStatementsIntoTypedTokens)
{
    // Identifiers are upper-cased in Token and keep their spelling in Value; positions count from
    // 1.
    ExpectTokens("select a, b from t", {{"IDENT", "SELECT", "select", 1},
                                        {"IDENT", "A", "a", 8},
                                        {"OP", ",", nullptr, 9},
                                        {"IDENT", "B", "b", 11},
                                        {"IDENT", "FROM", "from", 13},
                                        {"IDENT", "T", "t", 18}});
    // A sign right before a digit belongs to the number, so a-1 yields an identifier and -1 rather
    // than a subtraction.
    ExpectTokens("a-1", {{"IDENT", "A", "a", 1}, {"NUMBER", "-1", nullptr, 2}});
    // An x before a quoted string stays a separate identifier, and the string's Token drops the
    // quotes.
    ExpectTokens("x'1F'", {{"IDENT", "X", "x", 1}, {"STRING", "1F", "'1F'", 2}});
    ExpectTokens("0x1f", {{"HNUMBER", "0X1F", "0x1f", 1}});
    // A leading sign, a missing integer part and a trailing dot all still make numbers.
    ExpectTokens("1.5+.25 -3.", {{"NUMBER", "1.5", nullptr, 1}, {"NUMBER", "+.25", nullptr, 4}, {"NUMBER", "-3.", nullptr, 9}});
    // Two-character operators are taken whole, not as two single ones.
    ExpectTokens("a<>b<=c||d", {{"IDENT", "A", "a", 1},
                                {"OP", "<>", nullptr, 2},
                                {"IDENT", "B", "b", 4},
                                {"OP", "<=", nullptr, 5},
                                {"IDENT", "C", "c", 7},
                                {"OP", "||", nullptr, 8},
                                {"IDENT", "D", "d", 10}});
    // Text that no type matches becomes an UNKNOWN token when a blank follows it.
    ExpectTokens("T.$x y", {{"IDENT", "T", "T", 1}, {"OP", ".", nullptr, 2}, {"UNKNOWN", "$x", nullptr, 3}, {"IDENT", "Y", "y", 6}});
    ExpectTokens("a ! b", {{"IDENT", "A", "a", 1}, {"UNKNOWN", "!", nullptr, 3}, {"IDENT", "B", "b", 5}});
}

TEST(TZvoTokenListTest, ReservedWordsAndKeywordsAreMarked)
{
    // Index 6 is the quoted "where", after select, coalesce, the parenthesis, a and the closer,
    // and from.
    auto list = Lex("select coalesce(a) from \"where\" x");
    EXPECT_EQ(list->GetToken(6)->Token, "where");
    // SELECT is both reserved and a keyword, COALESCE only a keyword, and plain names neither.
    EXPECT_EQ(list->GetToken(0)->Attributes, zvoTokenReserved | zvoTokenKeyword);
    EXPECT_EQ(list->GetToken(1)->Attributes, zvoTokenKeyword);
    EXPECT_EQ(list->GetToken(3)->Attributes, 0u);
    EXPECT_EQ(list->GetToken(6)->Attributes, 0u);  // a quoted name is no reserved word
    EXPECT_EQ(list->GetToken(7)->Attributes, 0u);
}

TEST(TZvoTokenListTest, DelimitedTokensUnescapeTheirContent)
{
    // Value keeps the delimiters and doubled quotes, while Token holds the content with each
    // doubled quote made single.
    auto list = Lex("\"My \"\"x\"\" col\" 'it''s'");
    ASSERT_EQ(list->Count(), 2);
    const TZvoToken *ident = list->GetToken(0);
    EXPECT_EQ(ident->TokenType->Name, "IDENT");
    EXPECT_EQ(ident->Value, "\"My \"\"x\"\" col\"");
    EXPECT_EQ(ident->Token, "My \"x\" col");
    EXPECT_EQ(ident->Prefix, "\"");
    EXPECT_EQ(ident->Postfix, "\"");
    const TZvoToken *str = list->GetToken(1);
    EXPECT_EQ(str->TokenType->Name, "STRING");
    EXPECT_EQ(str->Value, "'it''s'");
    EXPECT_EQ(str->Token, "it's");
    // Pos counts bytes from 1, so the string starts after the 14 bytes of the quoted name and one
    // blank.
    EXPECT_EQ(str->Pos, 16);
}

TEST(TZvoTokenListTest, Comments)
{
    // A line comment keeps its line feed, and a block comment's Token is the text inside its
    // delimiters.
    ExpectTokens("a -- note\nb /* x\n y */ c",
                 {{"IDENT", "A", "a", 1},
                  {"COMMENT", "-- note\n", nullptr, 3},
                  {"IDENT", "B", "b", 11},
                  {"COMMENT", " x\n y ", "/* x\n y */", 13},
                  {"IDENT", "C", "c", 24}});
    // Without a line feed two hyphens are operators.
    ExpectTokens("a --", {{"IDENT", "A", "a", 1}, {"OP", "-", nullptr, 3}, {"OP", "-", nullptr, 4}});
    // The second hyphen binds to the digit as a sign.
    ExpectTokens("a --1", {{"IDENT", "A", "a", 1}, {"OP", "-", nullptr, 3}, {"NUMBER", "-1", nullptr, 4}});
}

// A division is an operator wherever it stands, so an expression may end a statement.
TEST(TZvoTokenListTest, SlashIsAnOperatorAlsoAtTheEnd)
{
    // With or without spaces the slash is an operator, and a digit after it stays an unsigned
    // number.
    ExpectTokens("a / b", {{"IDENT", "A", "a", 1}, {"OP", "/", nullptr, 3}, {"IDENT", "B", "b", 5}});
    ExpectTokens("a/b", {{"IDENT", "A", "a", 1}, {"OP", "/", nullptr, 2}, {"IDENT", "B", "b", 3}});
    ExpectTokens("SELECT x/2", {{"IDENT", "SELECT", "SELECT", 1},
                                {"IDENT", "X", "x", 8},
                                {"OP", "/", nullptr, 9},
                                {"NUMBER", "2", nullptr, 10}});
    // An unterminated block comment falls apart into operators.
    ExpectTokens("/* x", {{"OP", "/", nullptr, 1}, {"OP", "*", nullptr, 2}, {"IDENT", "X", "x", 4}});
}

TEST(TZvoTokenListTest, PositionsCountBytesAndLines)
{
    auto list = Lex("SELECT 'ñandú',\n  \"Año\" FROM t");
    ASSERT_EQ(list->Count(), 6);
    const TZvoToken *str = list->GetToken(1);
    EXPECT_EQ(str->Token, "ñandú");
    EXPECT_EQ(str->Pos, 8);
    const TZvoToken *comma = list->GetToken(2);
    EXPECT_EQ(comma->Pos, 8 + 9);  // ñ and ú are two bytes each
    // Col counts bytes as well, not characters.
    EXPECT_EQ(comma->Col, 8 + 9);
    const TZvoToken *ident = list->GetToken(3);
    EXPECT_EQ(ident->Token, "Año");
    // After the line feed Row rises to 2 and Col restarts at 1, so two blanks put the name in
    // column 3.
    EXPECT_EQ(ident->Row, 2);
    EXPECT_EQ(ident->Col, 3);
    EXPECT_EQ(ident->Pos, 8 + 9 + 1 + 1 + 2);
    // SubString returns source text, quotes included.
    EXPECT_EQ(list->SubString(3, 3), "\"Año\"");
}

TEST(TZvoTokenListTest, ErrorsCarryTheRestAndThePosition)
{
    TZvoTextPos pos;
    // The message quotes the unmatched rest, and the position points at its first byte.
    EXPECT_EQ(ParserError("a!", &pos), "No matching token found for substring \"!\"");
    EXPECT_EQ(pos.Pos, 2);
    // A long rest is cut to 17 characters and three dots; Pos also counts the 9 bytes of the first
    // line.
    EXPECT_EQ(ParserError("SELECT a\n FROM t WHERE b = 'abcdefghijklmnopqrstuvwxyz", &pos),
              "No matching token found for substring \"'abcdefghijklmnop...\"");
    EXPECT_EQ(pos.Row, 2);
    EXPECT_EQ(pos.Col, 19);
    EXPECT_EQ(pos.Pos, 9 + 19);
    // An unterminated string before a blank is skipped text, not an error.
    ExpectTokens("'ab c", {{"UNKNOWN", "'ab", nullptr, 1}, {"IDENT", "C", "c", 5}});
}

TEST(TZvoTokenListTest, TokensBeforeAnErrorStay)
{
    auto list = NewSqlTokenList();
    // Tokens cut before the error stay in the list.
    EXPECT_THROW(list->Tokenize("a b!"), EZvoParser);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetToken(1)->Token, "B");
}

TEST(TZvoTokenListTest, LevelsAndPartners)
{
    auto list = Lex("( ( x ) )");
    ASSERT_EQ(list->Count(), 5);
    // An opener carries the level outside it and the level rises after it, so each closer gets its
    // opener's level back.
    const int levels[] = {0, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->GetToken(i)->Vars().GetValorName("(").AsInteger(), levels[i]) << i;
    EXPECT_EQ(list->GetToken(4)->OpenToken(), list->GetToken(0));
    EXPECT_EQ(list->GetToken(0)->CloseToken(), list->GetToken(4));
    EXPECT_EQ(list->GetToken(3)->OpenToken(), list->GetToken(1));
    EXPECT_EQ(list->GetToken(1)->CloseToken(), list->GetToken(3));
    EXPECT_EQ(list->GetToken(2)->OpenToken(), nullptr);

    auto stray = Lex("a ) b");
    // A closer without an opener drops the level to -1, and later tokens keep it.
    EXPECT_EQ(stray->GetToken(1)->Vars().GetValorName("(").AsInteger(), -1);
    EXPECT_EQ(stray->GetToken(1)->OpenToken(), nullptr);
    EXPECT_EQ(stray->GetToken(2)->Vars().GetValorName("(").AsInteger(), -1);
}

// The opener of every closer is the one a backward search at the closer's level finds.
TEST(TZvoTokenListTest, PartnersAgreeWithTheBackwardSearch)
{
    // A fixed seed repeats the same 200 random mixes of parentheses and names.
    std::mt19937 rng(8);
    for (int round = 0; round < 200; ++round) {
        std::string sql;
        int n = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i)
            sql += "()x"[rng() % 3] + std::string(" ");
        auto list = Lex(sql);
        for (int i = 0; i < list->Count(); ++i) {
            TZvoToken *t = list->GetToken(i);
            if (t->Token != ")")
                continue;
            int level = t->Vars().GetValorName("(").AsInteger();
            // The expected opener is the nearest earlier "(" at the same level; the first token
            // can have none.
            TZvoToken *expected = i == 0 ? nullptr : list->FindToken("(", {{"(", level}}, 0, i - 1, sdBackward);
            EXPECT_EQ(t->OpenToken(), expected) << sql << " at " << i;
        }
    }
}

TEST(TZvoTokenListTest, SubStringKeepsTheTextBetweenTokens)
{
    const std::string sql = "SELECT  a /* what */,\n\tb  FROM t";
    auto list = Lex(sql);
    // SubString(first, last) is inclusive and keeps the blanks and comments between tokens, so the
    // full range rebuilds the input.
    EXPECT_EQ(list->SubString(0, list->Count() - 1), sql);
    EXPECT_EQ(list->SubString(1, 3), "a /* what */,");
    // A range whose end lies before its start is empty.
    EXPECT_EQ(list->SubString(3, 1), "");
    try {
        // Index 7 is one past the seven tokens, the comment counting as one.
        list->SubString(0, list->Count());
        ADD_FAILURE();
    } catch (const EZvoParser &e) {
        EXPECT_EQ(std::string(e.what()), "TZvoTokenList.SubString(0,7): list index out of bounds!");
    }
    EXPECT_THROW(list->SubString(-1, 0), EZvoParser);
}

TEST(TZvoTokenListTest, SortedSearchFindsOuterKeywordsOnly)
{
    auto list = Lex("SELECT a FROM t WHERE x IN (SELECT y FROM u WHERE z)");
    TZvoTokenSearchList searches;
    // With Sorted set the words are matched in the order added, and the level-0 condition keeps
    // the subquery's words out.
    searches.Sorted = true;
    searches.Add("SELECT", false);
    searches.Add("FROM", false);
    searches.Add("WHERE", false);
    // FindTokens returns the first token found.
    TZvoToken *first = list->FindTokens(searches, {{"(", 0}}, 0, 0, sdForward);
    EXPECT_EQ(first, list->GetToken(0));
    EXPECT_EQ(searches.TraceString(), "SELECT[FIRST]:[0],FROM[FIRST]:[2],WHERE[FIRST]:[4]");
}

TEST(TZvoTokenListTest, SearchesForSequencesAndAttributes)
{
    auto list = Lex("select a from t group /* x */ by a order by b, \"order\" by c");
    TZvoTokenSearchList searches;
    // Words of a sequence are separated by commas; true asks for every match and false for the
    // first only.
    searches.Add("ORDER,BY", true);
    searches.Add("GROUP,BY", true);
    list->FindTokens(searches, {}, 0, 0, sdForward);
    // GROUP and BY apart are no GROUP BY; a quoted "order" keeps its case and is no keyword.
    EXPECT_EQ(searches.TraceString(), "ORDER+BY[ALL]:[8],GROUP+BY[ALL]");
    // An attribute mask limits the search to reserved words, which FROM is and A is not.
    EXPECT_EQ(list->FindToken("A", {}, zvoTokenReserved, 0, sdForward), nullptr);
    EXPECT_EQ(list->FindToken("FROM", {}, zvoTokenReserved, 0, sdForward), list->GetToken(2));
    // A backward search from the last token finds the a nearest the end.
    EXPECT_EQ(list->FindToken("A", {}, 0, list->Count() - 1, sdBackward), list->GetToken(7));
    EXPECT_EQ(list->FindToken("NOPE", {}, 0, 0, sdForward), nullptr);
    // Two searches with one first word both match where they can.
    TZvoTokenSearchList shared;
    shared.Add("ORDER,BY", true);
    shared.Add("ORDER", true);
    // ORDER BY C never appears in sequence, so this search finds nothing.
    shared.Add("ORDER,BY,C", false);
    list->FindTokens(shared, {}, 0, 0, sdForward);
    EXPECT_EQ(shared.TraceString(), "ORDER+BY[ALL]:[8],ORDER[ALL]:[8],ORDER+BY+C[FIRST]");
    // searches holds two entries, so index 2 is out of range, and its first search found a single
    // match.
    EXPECT_THROW(searches.GetSearch(2), EZvoParser);
    EXPECT_THROW(searches.GetSearch(0)->GetTokenFound(1), EZvoParser);
}

TEST(TZvoTokenListTest, BackwardSearchSkipsGroups)
{
    auto list = Lex("a (b, a) c");
    // From c backwards at level 0: the group is jumped over, so the inner a is not seen.
    EXPECT_EQ(list->FindToken("A", {{"(", 0}}, 0, list->Count() - 1, sdBackward), list->GetToken(0));
    EXPECT_EQ(list->FindToken("A", {}, 0, list->Count() - 1, sdBackward), list->GetToken(4));
}

TEST(TZvoTokenListTest, OperatorTypeOrdersAndQuotes)
{
    auto list = NewSqlTokenList();
    // TokenTypeOps is the list's operator type.
    const TZvoTokenTypeOps &ops = *list->TokenTypeOps;
    EXPECT_EQ(ops.Name, "OP");
    EXPECT_EQ(ops.Ops.Count(), 34);
    auto at = [&](const std::string &op) { return ops.Ops.IndexOf(op); };
    // A longer operator is ordered before any operator it starts with, so it is tried first.
    EXPECT_LT(at("<>"), at("<"));
    EXPECT_LT(at("<="), at("<"));
    EXPECT_LT(at("||"), at(","));
    // Each operator's pattern escapes characters that are special in a regular expression.
    EXPECT_EQ(ops.OpsPattern[at("||")], "\\|\\|");
    EXPECT_EQ(ops.WhitespacePattern(), "[ \t\n\r]+");
    // The combined pattern begins with the whitespace group.
    EXPECT_EQ(ops.Pattern().rfind("([ \t\n\r]+)|", 0), 0u);
}

TEST(TZvoTokenListTest, TypeErrorsAndTraceStrings)
{
    auto list = Lex("a(1)");
    // Type 1 is the identifier type; type 0 is the comment type traced below.
    EXPECT_EQ(list->GetTokenType(1)->Name, "IDENT");
    try {
        list->GetTokenType(6);
        ADD_FAILURE();
    } catch (const EZvoParser &e) {
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (6)");
    }
    // A null entry throws just as an out-of-range index does.
    list->TokenTypes.push_back(nullptr);
    EXPECT_THROW(list->GetTokenType(6), EZvoParser);
    list->TokenTypes.pop_back();
    // The trace lists index, position, row, column, raw text, type name and the level variable.
    EXPECT_EQ(list->GetToken(0)->TraceString(), "A[idx:0,pos:1,row:1,col:1][a](IDENT)((:[0])");
    std::string closer = list->GetToken(3)->TraceString();
    EXPECT_NE(closer.find(" (OpenToken: ([1])"), std::string::npos) << closer;
    EXPECT_EQ(list->GetTokenType(0)->TraceString(), "COMMENT de \"/\\*\" a \"\\*/\" for \"(?-g)--.*\\n\"");
}

TEST(TZvoTokenListTest, PartnerSettersKeepBothSides)
{
    TZvoTokenCollection c;
    TZvoToken *open1 = c.NewToken(), *open2 = c.NewToken(), *close = c.NewToken();
    // Setting one side links the other, and setting another opener unlinks the first.
    close->SetOpenToken(open1);
    EXPECT_EQ(open1->CloseToken(), close);
    close->SetOpenToken(open2);
    EXPECT_EQ(open1->CloseToken(), nullptr);
    EXPECT_EQ(open2->CloseToken(), close);
    // Clearing the closer also clears the closer's link back.
    open2->SetCloseToken(nullptr);
    EXPECT_EQ(close->OpenToken(), nullptr);
    EXPECT_EQ(close->Pos, 1);  // not in a token list
    EXPECT_EQ(close->TokenList(), nullptr);
}

TEST(TZvoTokenListTest, WhitespaceTokensOnRequest)
{
    auto list = NewSqlTokenList();
    // Whitespace then comes as its own token, and rows still count its line feed.
    list->ReturnWhitespaceTokens = true;
    list->Tokenize("a \n b");
    ASSERT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->GetToken(1)->IsWhitespace);
    EXPECT_EQ(list->GetToken(1)->Value, " \n ");
    EXPECT_EQ(list->GetToken(2)->Row, 2);
}

TEST(TZvoTokenListTest, AssignCopiesTypesTokensAndPartners)
{
    auto source = Lex("select (a) from t");
    TZvoTokenList copy;
    copy.Assign(*source);
    ASSERT_EQ(copy.Count(), source->Count());
    EXPECT_EQ(copy.InputString, source->InputString);
    EXPECT_EQ(copy.TokenTypes.size(), source->TokenTypes.size());
    EXPECT_EQ(copy.GetToken(3)->OpenToken(), copy.GetToken(1));
    // The copy's tokens point at the copy's own types, and links are remapped onto copied tokens.
    EXPECT_EQ(copy.GetToken(0)->TokenType, copy.TokenTypes[1].get());
    EXPECT_EQ(copy.SubString(1, 3), "(a)");
    // The copy of the identifier type still marks keywords.
    copy.Tokenize("from");
    EXPECT_EQ(copy.GetToken(copy.Count() - 1)->Attributes, zvoTokenReserved | zvoTokenKeyword);
}

TEST(TZvoTokenTypeTest, PatternForms)
{
    // Arguments are owning list, name, start and end delimiter, escape rule, pattern and case
    // conversion; literal delimiters are escaped into the start pattern.
    TZvoTokenType literal(nullptr, "L", "[", "]", "", "", ccNone);
    EXPECT_EQ(literal.StartPattern(), "\\[");
    // The token ends at the first end delimiter, and the type keeps the token it returned.
    TZvoToken *t = literal.Match("[a]]rest", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Value, "[a]");
    EXPECT_EQ(literal.OwnTokens().Count(), 1);
    // Without an end delimiter there is no token.
    EXPECT_EQ(literal.Match("[a", false), nullptr);
    EXPECT_EQ(literal.Match("[a]x", true), nullptr);  // whole: must cover the text
    ASSERT_NE(literal.Match("[a]", true), nullptr);

    // Parenthesised delimiters are regular expressions; the pattern runs through PCRE.
    TZvoTokenType regex(nullptr, "R", "(<+)", "(>+)", "", "(?-g)#.+#", ccLower);
    EXPECT_EQ(regex.StartPattern(), "<+");
    // The matched delimiters go to Prefix and Postfix.
    t = regex.Match("<<Ab>>>x", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Prefix, "<<");
    EXPECT_EQ(t->Postfix, ">>>");
    EXPECT_EQ(t->Token, "Ab");  // a pattern is set: the content keeps its case
    // The pattern must match at the start of the text and takes the shortest run, #AB# rather than
    // #AB#CD#, and that match is lower-cased.
    t = regex.Match("#AB#CD#", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Value, "#AB#");
    EXPECT_EQ(t->Token, "#ab#");
    EXPECT_EQ(regex.Match("x#AB#", false), nullptr);
    EXPECT_FALSE(regex.IsEmpty());
    regex.Clear();
    EXPECT_TRUE(regex.IsEmpty());

    TZvoTokenType bad(nullptr, "B", "", "", "", "(unclosed", ccNone);
    // An invalid pattern only fails once a match is tried.
    EXPECT_THROW(bad.Match("x", false), EZvoParser);
}

TEST(TZvoTokenTypeTest, EscapeWithoutReplacementTakesTheNextCharacter)
{
    TZvoTokenType t(nullptr, "E", "'", "'", "\\=", "", ccNone);
    // The escape rule has no replacement after =, so the backslash is dropped and the next
    // character kept: backslash-quote gives a quote, and two backslashes give one.
    EXPECT_EQ(t.ConvertValue("a\\'b\\\\c"), "a'b\\c");
    TZvoToken *tok = t.Match("'a\\'b' x", false);
    ASSERT_NE(tok, nullptr);
    EXPECT_EQ(tok->Value, "'a\\'b'");
    EXPECT_EQ(tok->Token, "a'b");
}

// Unterminated comments, strings and quoted names, long lines of hyphens and deep nesting:
// a megabyte of each is cut once, without rescanning the rest from every position.
TEST(TZvoTokenListTest, LargeInputsStayLinear)
{
    // Each case is about one mebibyte, built by repeating a short unit.
    const size_t size = 1u << 20;
    auto repeat = [&](const std::string &unit) {
        std::string s;
        while (s.size() < size)
            s += unit;
        return s;
    };
    struct Case {
        std::string text;
        bool fails;
    } cases[] = {
        {repeat("/* "), false},
        {repeat("-- "), false},
        {"'" + repeat("a '' "), false},
        {repeat("\" "), false},
        {repeat("(") + repeat(")"), false},
        {repeat("SELECT a, b FROM t WHERE x = 'y' AND z IN (1, 2) /* c */\n"), false},
        {repeat("x!"), true},
    };
    for (const auto &c : cases) {
        auto list = NewSqlTokenList();
        if (c.fails) {
            // x! never meets a blank, so the unmatched text is an error.
            EXPECT_THROW(list->Tokenize(c.text), EZvoParser);
            continue;
        }
        list->Tokenize(c.text);
        ASSERT_GT(list->Count(), 0);
        const TZvoToken *last = list->GetToken(list->Count() - 1);
        // The last token must end inside the text and at most three bytes before its end, so the
        // whole input was cut.
        EXPECT_LE(static_cast<size_t>(last->Pos - 1 + last->Value.size()), c.text.size());
        EXPECT_GE(static_cast<size_t>(last->Pos - 1 + last->Value.size()) + 3, c.text.size());
    }
}

TEST(TZvoSQLTokenTypeTest, WordListsAreSharedUntilChanged)
{
    // Both types share the built-in word lists until one asks to change them, which gives that
    // type its own copy.
    TZvoSQLTokenType a(nullptr, "A", "", "", "", "[a-zA-Z]+", ccUpper), b(nullptr, "B", "", "", "", "[a-zA-Z]+", ccUpper);
    EXPECT_EQ(a.ReservedWords().Count(), 170);
    EXPECT_EQ(a.Keywords().Count(), 345);
    EXPECT_EQ(&a.ReservedWords(), &b.ReservedWords());
    a.ChangeReservedWords().Add("foo");
    a.ChangeKeywords().Delete(a.Keywords().IndexOf("SELECT"));
    EXPECT_NE(&a.ReservedWords(), &b.ReservedWords());
    // Only a gained the added word, so Foo is reserved there and not in b.
    EXPECT_EQ(a.Match("Foo", false)->Attributes, zvoTokenReserved);
    EXPECT_EQ(b.Match("Foo", false)->Attributes, 0u);
    // Removing SELECT from a's keywords leaves it reserved only.
    EXPECT_EQ(a.Match("select", false)->Attributes, zvoTokenReserved);
    EXPECT_EQ(b.Match("select", false)->Attributes, zvoTokenReserved | zvoTokenKeyword);
    EXPECT_EQ(b.Match("Ascii_Char", false)->Attributes, 0u);  // stops at the underscore
    EXPECT_EQ(b.Match("Coalesce", false)->Attributes, zvoTokenKeyword);
}
