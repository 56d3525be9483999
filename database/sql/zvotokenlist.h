#pragma once
#include "base/text/textlists.h"
#include "base/core/zvoclassesbase.h"
#include "database/sql/zvoparsererror.h"
#include "database/sql/zvotoken.h"
#include "database/sql/zvotokensearch.h"
#include "database/sql/zvotokentype.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Nesting levels a token must have: pairs of opener text and level; empty for any level.
using TZvoTokenLevels = std::vector<std::pair<std::string, int32_t>>;

enum TZvoSearchDirection { sdForward = 0, sdBackward = 1 };

// A table-driven lexer and the tokens it cut: typed token types are tried in order at each
// position, then operators and whitespace are searched for; text that nothing matched
// becomes an UNKNOWN token. Positions count bytes of the UTF-8 input from 1.
class TZvoTokenList : public TZvoTokenCollection {
public:
    TZvoTokenList();
    // With an operator type made of these operators (comma text), whitespace characters and case.
    TZvoTokenList(const std::string &opsName, const std::string &opsCommaText, const std::string &whitespace,
                  TZvoCharCase charCase);
    ~TZvoTokenList() override;

    std::string InputString;
    std::vector<std::unique_ptr<TZvoTokenType>> TokenTypes;
    std::unique_ptr<TZvoTokenTypeOps> TokenTypeOps;
    std::unique_ptr<TZvoTokenType> TokenTypeUnknown;
    TZvoStringList LevelTokens;  // opener=closer
    bool ReturnWhitespaceTokens = false;

    const TZvoTextPos &Position() const { return pos_; }
    int32_t Row() const { return pos_.Row; }
    int32_t Col() const { return pos_.Col; }
    int32_t Pos() const { return pos_.Pos; }

    // Cuts Input into tokens appended to the list, then sets their levels. EZvoParser with the
    // position when some text matches nothing; the tokens made before stay.
    void Tokenize(const std::string &input);

    virtual std::string TraceString() const;
    virtual TZvoToken *GetToken(int index) const { return Item(index); }
    virtual void SetToken(int index, const TZvoToken &value);
    virtual TZvoTokenType *GetTokenType(int index) const;
    // Gives every token its nesting level per opener and links each closer with its opener.
    virtual void LevelAdjust();
    // The first token where the keyword sequence (comma text) is found, or null.
    virtual TZvoToken *FindToken(const std::string &commaText, const TZvoTokenLevels &levels, uint32_t attributeMask,
                                 int startIndex, int direction);
    // Fills the searches' found lists; returns the first token found, or null. Tokens after
    // LastIndex (when not negative) are not looked at.
    virtual TZvoToken *FindTokens(TZvoTokenSearchList &searches, const TZvoTokenLevels &levels,
                                  uint32_t attributeMask, int startIndex, int direction, int lastIndex = -1);
    // The input from the first byte of token From to the last byte of token To, as written.
    virtual std::string SubString(int from, int to) const;
    virtual void Assign(const TZvoTokenList &source);

    TZvoToken *NewToken() override;

private:
    void Advance(std::string_view consumed);
    bool Qualifies(const TZvoToken &t, const TZvoTokenLevels &levels) const;

    TZvoTextPos pos_;
    // The opener texts of each LevelAdjust, which the tokens' levels refer to.
    std::vector<std::unique_ptr<std::vector<std::string>>> openerSets_;
};
