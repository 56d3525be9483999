#pragma once
#include "base/core/zvoclassesbase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TZvoToken;
class TZvoTokenList;
class TZvoTokenType;

// Attribute bits of a token.
constexpr uint32_t zvoTokenReserved = 1;  // a reserved word
constexpr uint32_t zvoTokenKeyword = 2;   // a keyword

// The owner of a run of tokens: a token list, or a token type's own store.
class TZvoTokenCollection {
public:
    TZvoTokenCollection() = default;
    TZvoTokenCollection(const TZvoTokenCollection &) = delete;
    TZvoTokenCollection &operator=(const TZvoTokenCollection &) = delete;
    virtual ~TZvoTokenCollection();

    int Count() const { return static_cast<int>(items_.size()); }
    // The token at Index; EZvoParser outside 0..Count-1.
    TZvoToken *Item(int index) const;
    // Appends and returns an empty token.
    virtual TZvoToken *NewToken();
    void Clear();

protected:
    std::vector<std::unique_ptr<TZvoToken>> items_;
};

// One token: the text consumed from the input, what searches compare, and where it stands.
class TZvoToken {
public:
    explicit TZvoToken(TZvoTokenCollection *collection);
    virtual ~TZvoToken();
    TZvoToken(const TZvoToken &) = delete;
    TZvoToken &operator=(const TZvoToken &) = delete;

    TZvoTokenCollection *Collection() const { return collection_; }
    // The collection when it is a token list, else null.
    TZvoTokenList *TokenList() const { return tokenList_; }
    int Index() const { return index_; }

    TZvoTokenType *TokenType = nullptr;  // not owned
    std::string Value;                   // exactly as in the input, delimiters included
    std::string Token;                   // unescaped and case-converted
    std::string Prefix, Postfix;         // the delimiters of a delimited token
    int32_t Row = 1, Col = 1, Pos = 1;   // of the first character
    bool IsWhitespace = false;
    uint32_t Attributes = 0;

    // Opener text -> nesting level, as the list's LevelAdjust set them. Kept compact and made
    // into a list only when asked for: a long statement has many tokens.
    const TZvoVarSL &Vars() const;
    // The level for one opener; false when the token has none for it.
    bool Level(const std::string &opener, int32_t &level) const;
    // Free annotations (sorted, duplicates ignored, owning their objects), made on first use.
    TZvoStringList &Info();
    bool HasInfo() const { return info_ != nullptr; }

    TZvoToken *OpenToken() const { return openToken_; }
    TZvoToken *CloseToken() const { return closeToken_; }
    // Both keep the partner's back link in step; null unlinks.
    virtual void SetOpenToken(TZvoToken *value);
    virtual void SetCloseToken(TZvoToken *value);

    virtual std::string TraceString() const;
    // Copies every field; the partners as plain references.
    virtual void Assign(const TZvoToken &source);

private:
    friend class TZvoTokenCollection;
    friend class TZvoTokenList;
    // Names is kept alive by the token list; Levels has one entry per name.
    void SetLevels(const std::vector<std::string> *names, const int32_t *levels);
    int32_t LevelAt(size_t k) const { return k < 2 ? levelsInline_[k] : levelsMore_[k - 2]; }

    TZvoTokenCollection *collection_;
    TZvoTokenList *tokenList_ = nullptr;
    int index_ = -1;
    TZvoToken *openToken_ = nullptr;
    TZvoToken *closeToken_ = nullptr;
    const std::vector<std::string> *levelNames_ = nullptr;
    int32_t levelsInline_[2] = {0, 0};
    std::vector<int32_t> levelsMore_;
    mutable std::unique_ptr<TZvoVarSL> vars_;
    std::unique_ptr<TZvoStringList> info_;
};
