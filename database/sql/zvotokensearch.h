#pragma once
#include "base/core/zvoclassesbase.h"

#include <memory>
#include <string>
#include <vector>

class TZvoToken;

// A keyword sequence to look for, such as GROUP,BY, and the tokens where it was found.
class TZvoTokenSearch {
public:
    TZvoTokenSearch(const std::string &commaText, bool searchAll);
    virtual ~TZvoTokenSearch() = default;
    TZvoTokenSearch(const TZvoTokenSearch &) = delete;
    TZvoTokenSearch &operator=(const TZvoTokenSearch &) = delete;

    TZvoStringList Tokens;
    std::vector<TZvoToken *> TokensFound;  // not owned
    bool SearchAll = false;

    // EZvoParser outside 0..found-1.
    virtual TZvoToken *GetTokenFound(int index) const;
    // The sequence and the flag; the found list is emptied.
    virtual void Assign(const TZvoTokenSearch &source);
};

// Searches run together by TZvoTokenList::FindTokens. Sorted: they must be found in list order.
class TZvoTokenSearchList {
public:
    TZvoTokenSearchList() = default;
    virtual ~TZvoTokenSearchList();
    TZvoTokenSearchList(const TZvoTokenSearchList &) = delete;
    TZvoTokenSearchList &operator=(const TZvoTokenSearchList &) = delete;

    bool Sorted = false;

    virtual int Count() const { return static_cast<int>(searches_.size()); }
    // EZvoParser outside 0..Count-1.
    virtual TZvoTokenSearch *GetSearch(int index) const;
    // Replaces the search at Index with a copy of Value.
    virtual void SetSearch(int index, const TZvoTokenSearch &value);
    virtual std::string TraceString() const;
    // Returns the new index.
    virtual int Add(const std::string &commaText, bool searchAll);

private:
    std::vector<std::unique_ptr<TZvoTokenSearch>> searches_;
};
