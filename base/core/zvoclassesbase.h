#pragma once
#include "base/core/zvostringlist.h"
#include "base/core/zvovariant.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A string list that can keep its sorted order descending.
class TZvoStringList : public TStringList {
public:
    using TStringList::TStringList;

    bool SortDesc() const { return sortDesc_; }
    // A sorted list re-sorts itself in the new order; an unsorted one keeps its order.
    virtual void SetSortDesc(bool value);

protected:
    int CompareStrings(const std::string &a, const std::string &b) const override;

private:
    bool sortDesc_ = false;
};

// The value attached to an entry of a TZvoVarSL.
class TZvoVarObj : public TObject {
public:
    TZvoVarObj() = default;
    explicit TZvoVarObj(const TZvoVariant &value) : Valor(value) {}
    TZvoVariant Valor;
};

// Named variant values: each entry is a name with its value held by an attached TZvoVarObj,
// which the list owns.
class TZvoVarSL : public TStringList {
public:
    // Duplicates ignored, sorted, case-sensitive.
    TZvoVarSL();
    // Only duplicates accepted can leave the list unsorted.
    TZvoVarSL(TDuplicates duplicates, bool sorted, bool caseSensitive);

    TZvoVariant GetValor(int index) const;
    void SetValor(int index, const TZvoVariant &value);
    TZvoVariant GetValorName(const std::string &name) const;
    void SetValorName(const std::string &name, const TZvoVariant &value);
    // On a sorted list that ignores duplicates an existing name only gets the new value.
    int AddValor(const std::string &name, const TZvoVariant &value);

    // From another TZvoVarSL: its settings and entries, each value in a holder of its own.
    void Assign(const TStringList &source) override;

    // name:[value],name:[value]... for traces.
    std::string ValuesText() const;
    // True when every entry of Other is here with an equal value (one-directional); nil or
    // empty Other is always the same. EConvertError when two values cannot be compared.
    bool SameValues(const TZvoVarSL *other) const;
};

struct CPIdentifier {
    uint16_t CodePage;
    std::string_view CodePageName;
    std::string_view Identifier;  // the character set as the database server names it
};

// The database character sets this program knows; constant from the start, so that code run
// before main can use it too.
inline constexpr std::array<CPIdentifier, 3> CPIdentifiers{{
    {65001, "utf8", "UNICODE_FSS"},
    {1252, "cp1252", "WIN1252"},
    {28591, "iso88591", "ISO8859_1"},
}};

// The code page of a character set, matched exactly; EZvoError when it is not known.
uint16_t CodePageFromCPIdentifier(const std::string &identifier);
