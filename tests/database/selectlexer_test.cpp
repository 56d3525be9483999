#include "database/parser/parservar.h"
#include "database/parser/selectkeywords.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"
#include "database/parser/selecttoken.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The tokens of a text as "code" or "code:value" for tokens that carry a word.
std::vector<std::string> Scan(const std::string &text)
{
    std::istringstream in(text);
    TSelectLexer lexer;
    TSelectParser parser(nullptr, SelectKeywords(), &lexer, &in);
    std::vector<std::string> out;
    for (int guard = 0; guard < 100000; ++guard) {
        parser.SetTokenValue(nullptr);
        const int token = lexer.Execute();
        if (token == 0)
            break;
        std::string item = std::to_string(token);
        if (parser.TokenValue())
            item += ":" + parser.TokenValue()->Name;
        out.push_back(item);
    }
    return out;
}

std::string ScanError(const std::string &text)
{
    try {
        Scan(text);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

int Kw(const std::string &word)
{
    const auto &k = SelectKeywords();
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] == word)
            return stKeywordBase + static_cast<int>(i);
    return -1;
}

std::string T(int code, const std::string &value = "")
{
    return std::to_string(code) + (value.empty() ? "" : ":" + value);
}

using TTokens = std::vector<std::string>;

}  // namespace

TEST(TSelectLexerTest, KeywordTableCodes)
{
    ASSERT_EQ(SelectKeywords().size(), 185u);
    EXPECT_EQ(Kw("ABS"), 257);
    EXPECT_EQ(Kw("CONCATENATE"), stConcatenate);
    EXPECT_EQ(Kw("USING") + 1, Kw("UPDATE"));  // the table's own order, not alphabetical
    EXPECT_EQ(Kw("YEARDAY"), 441);
}

TEST(TSelectLexerTest, Tokens)
{
    const int sel = Kw("SELECT"), from = Kw("FROM");
    struct TCase {
        const char *text;
        TTokens tokens;
    } cases[] = {
        {"select a from t", {T(sel), T(stSymbol, "A"), T(from), T(stSymbol, "T")}},
        {"SELECT A FROM T", {T(sel), T(stSymbol, "A"), T(from), T(stSymbol, "T")}},
        {"\"Mixed Case\" :param :\"Keep Me\" my_col$2", {T(stSymbol, "Mixed Case"), T(stVariable, "PARAM"),
                                                         T(stVariable, "Keep Me"), T(stSymbol, "MY_COL$2")}},
        {"15 1.5 1e5 1.5E-3", {T(stNumber), T(stFloatNumber), T(stFloatNumber), T(stFloatNumber)}},
        {"1. .5", {T(stNumber), T('.'), T('.'), T(stNumber)}},
        {"1e 1.5e+", {T(stNumber), T(stSymbol, "E"), T(stFloatNumber), T(stSymbol, "E"), T('+')}},
        {"a || b", {T(stSymbol, "A"), T(stConcatenate), T(stSymbol, "B")}},
        {"a CONCATENATE b", {T(stSymbol, "A"), T(stConcatenate), T(stSymbol, "B")}},
        {"= <> > < >= <= !> !<", {T(stEql), T(stNeq), T(stGtr), T(stLss), T(stGeq), T(stLeq), T(stNotGtr), T(stNotLss)}},
        {"!= | / ?", {T('!'), T(stEql), T('|'), T('/'), T('?')}},
        {"'it''s' 'a'", {T(stString), T(stString)}},
        {"_UTF8 'x' _ 9", {T(stIntroducer), T(stString), T('_'), T(stNumber)}},
        {"a /* one\n two */ b /* left open", {T(stSymbol, "A"), T(stSymbol, "B")}},
        // "--" runs to the end of its line, as Firebird reads it.
        {"select a -- the total\nfrom t", {T(sel), T(stSymbol, "A"), T(from), T(stSymbol, "T")}},
        {"a - -b", {T(stSymbol, "A"), T('-'), T('-'), T(stSymbol, "B")}},
        // An unclosed quote scans as the lone character, and scanning goes on after it.
        {"'open", {T('\''), T(stSymbol, "OPEN")}},
        {"\"open", {T('"'), T(stSymbol, "OPEN")}},
        {":\"open :x", {T(':'), T('"'), T(stSymbol, "OPEN"), T(stVariable, "X")}},
        {"r\xC3\xA9", {T(stSymbol, "R"), T(0xC3), T(0xA9)}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
    // A character 0 ends the input even inside a line.
    EXPECT_EQ(Scan(std::string("a\0b", 3)), TTokens{T(stSymbol, "A")});
}

TEST(TSelectLexerTest, LimitsAndTheirMessages)
{
    const std::string id254(254, 'A'), id255(255, 'A');
    EXPECT_EQ(ScanError(id254), "");
    EXPECT_EQ(ScanError(id255), "LexLib: yytext overflow");
    EXPECT_EQ(ScanError("'" + std::string(252, 'x') + "'"), "");
    EXPECT_EQ(ScanError("'" + std::string(253, 'x') + "'"), "LexLib: yytext overflow");
    EXPECT_EQ(ScanError("'" + std::string(250, 'x') + "''" + "'"), "");  // a doubled quote counts as two

    // A line may hold 8191 characters (its line feed makes 8192); carriage returns do not count.
    std::string line;
    while (line.size() < 8191)
        line += "a ";
    line.resize(8191);
    EXPECT_EQ(ScanError(line), "");
    EXPECT_EQ(ScanError(line + "\r\n" + line), "");
    EXPECT_EQ(ScanError(line + "b"), "LexLib: input string exceeds max_chars (8192)");

    // A token that fails across a line end gives back more than its own line left room for.
    std::string tail(8191, ' ');
    tail[0] = 'c';
    tail[1] = '\0';
    EXPECT_EQ(ScanError("\"ab\n" + tail), "LexLib: input buffer overflow");
}

TEST(TSelectLexerTest, AttachStartsOver)
{
    std::istringstream first("a /* never closed");
    TSelectLexer lexer;
    TSelectParser parser(nullptr, SelectKeywords(), &lexer, &first);
    EXPECT_EQ(lexer.Execute(), stSymbol);
    EXPECT_EQ(lexer.Execute(), 0);
    EXPECT_EQ(lexer.LineNo(), 1);
    std::istringstream second("b\nc");
    lexer.Attach(&parser, &second);
    EXPECT_EQ(lexer.LineNo(), 0);
    EXPECT_EQ(lexer.Execute(), stSymbol);  // normal condition again, not inside the comment
    EXPECT_EQ(lexer.Execute(), stSymbol);
    EXPECT_EQ(lexer.LineNo(), 2);
}
