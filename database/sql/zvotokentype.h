#pragma once
#include "base/text/textlists.h"
#include "base/core/zvoclassesbase.h"
#include "database/sql/zvosqlmatch.h"
#include "database/sql/zvotoken.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class TZvoTokenList;

// One kind of token: a delimited form (start and end patterns with escapes inside) and/or
// a plain pattern. Patterns are stored in regular-expression form: a literal delimiter is
// kept with its metacharacters escaped.
class TZvoTokenType {
public:
    explicit TZvoTokenType(TZvoTokenList *tokenList = nullptr);
    // The type is not added to the list's TokenTypes; whoever creates it adds it there.
    TZvoTokenType(TZvoTokenList *tokenList, const std::string &name, const std::string &startPattern,
                  const std::string &endPattern, const std::string &escapesCommaText, const std::string &pattern,
                  TZvoCharCase charCase);
    virtual ~TZvoTokenType();
    TZvoTokenType(const TZvoTokenType &) = delete;
    TZvoTokenType &operator=(const TZvoTokenType &) = delete;

    TZvoTokenList *TokenList = nullptr;  // not owned
    std::string Name;
    TZvoStringList Escapes;  // escape text = replacement
    TZvoCharCase CharCase = ccNone;

    const std::string &StartPattern() const { return start_.Pattern(); }
    const std::string &EndPattern() const { return end_.Pattern(); }
    // A value longer than one character in parentheses is a regular expression (stored
    // without them); anything else is literal text.
    virtual void SetStartPattern(const std::string &value);
    virtual void SetEndPattern(const std::string &value);
    const std::string &Pattern() const { return pattern_.Pattern(); }
    virtual void SetPattern(const std::string &value) { pattern_.SetPattern(value); }

    // A new token for the text's start, or null. Whole: only when it covers all the text.
    virtual TZvoToken *Match(const std::string &text, bool whole);
    virtual TZvoToken *MatchDelimited(const std::string &text, bool whole);
    // The same at Offset of a subject that the tokeniser walks.
    virtual TZvoToken *MatchAt(TZvoMatchSubject &subject, size_t offset, bool whole);
    virtual TZvoToken *MatchDelimitedAt(TZvoMatchSubject &subject, size_t offset, bool whole);
    // The text unescaped and case-converted, as a token's Token.
    virtual std::string ConvertValue(const std::string &text) const;

    virtual void Clear();
    virtual bool IsEmpty() const;
    // Delimiters, escapes, pattern and char case; not the name.
    virtual void Assign(const TZvoTokenType &source);
    virtual std::string TraceString() const;
    // Tokens made while the type has no token list.
    const TZvoTokenCollection &OwnTokens() const { return ownTokens_; }

protected:
    TZvoToken *NewToken();
    // The escape that starts Text at Pos (index into the escape table), or -1.
    int FindEscape(std::string_view text, size_t pos) const;
    void Unescape(std::string_view text, std::string &out) const;
    const std::vector<std::pair<std::string, std::string>> &EscapeTable() const;

    TZvoPatternMatcher pattern_;

private:
    TZvoPatternMatcher start_, end_;
    TZvoTokenCollection ownTokens_;
    mutable std::vector<std::pair<std::string, std::string>> escapes_;
    mutable bool escapesDirty_ = true;
};

// Operators and whitespace: found anywhere in the rest of the input, in one pattern whose
// group 1 is the whitespace.
class TZvoTokenTypeOps : public TZvoTokenType {
public:
    explicit TZvoTokenTypeOps(TZvoTokenList *tokenList = nullptr);
    TZvoTokenTypeOps(TZvoTokenList *tokenList, const std::string &name, const std::string &opsCommaText,
                     const std::string &whitespace, TZvoCharCase charCase);
    ~TZvoTokenTypeOps() override;

    TZvoStringList Ops;         // descending, so that "<>" comes before "<"
    TZvoStringList OpsPattern;  // each operator quoted, in the order of Ops

    const std::string &WhitespacePattern() const { return whitespacePattern_; }
    virtual void SetWhitespacePattern(const std::string &value);
    virtual void BuildPattern();
    virtual void OpsChanged(TStringList *sender);

    // The first whitespace run or operator at Offset or after.
    bool Search(TZvoMatchSubject &subject, size_t offset, TZvoMatch &m);

    void Clear() override;
    void Assign(const TZvoTokenType &source) override;

private:
    void Hook();

    std::string whitespacePattern_;
    // Hand matching while the whitespace is a set of characters.
    bool whitespaceIsSet_ = true;
    std::array<bool, 256> whitespace_{};
    std::array<std::vector<std::string>, 256> opsByFirst_;
};
