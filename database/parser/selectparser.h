#pragma once
#include "database/parser/lexerparserbase.h"
#include "database/parser/parsernodelist.h"

#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

class TParserVar;
class TSelectExpr;
class TSelectLexer;
class TSelectParserUserData;

// The LALR(1) parser of one SELECT statement (the grammar is built by Bison). It reads only
// through its scanner, builds the parse nodes in its node list and leaves the top select
// expression in Result. Errors are EZvoError: "syntax error" at the first token that fits
// no rule, "yyparse stack overflow" past 1024 stack entries, and the scanner's own.
class TSelectParser : public TLexerParserBase {
public:
    static constexpr int kMaxDepth = 1024;

    // Keywords in table order (SelectKeywords()); the scanner is attached to this parser.
    TSelectParser(TSelectParserUserData *userData, const std::vector<std::string> &keywords, TSelectLexer *lexer,
                  std::istream *input);
    ~TSelectParser() override;

    // Frees the nodes of the previous parse and takes the next input.
    void Reset(TSelectParserUserData *userData, TSelectLexer *lexer, std::istream *input);
    // 0 when the text is accepted; otherwise raises.
    int Execute() override;
    // Frees the nodes of the last parse (Result is then absent).
    void ReleaseNodes();

    TSelectExpr *Result() const { return result_; }
    void SetResult(TSelectExpr *result) { result_ = result; }
    TSelectParserUserData *ParserUserData() const;
    TSelectLexer *Lexer() const { return lexer_; }
    TParserNodeList &Nodes() { return nodes_; }

    // The keyword's place in the table, -1 when Word (upper case) is none.
    int KeywordIndex(const std::string &word) const;
    const std::vector<std::string> &Keywords() const { return keywords_; }

    // The value of the token the scanner returned last: the word of a SYMBOL or a parameter.
    TParserVar *TokenValue() const { return tokenValue_; }
    void SetTokenValue(TParserVar *value) { tokenValue_ = value; }

private:
    TParserVar *tokenValue_ = nullptr;
    TSelectExpr *result_ = nullptr;
    TSelectLexer *lexer_;
    std::vector<std::string> keywords_;
    std::unordered_map<std::string, int> keywordIndex_;
    TParserNodeList nodes_;
};
