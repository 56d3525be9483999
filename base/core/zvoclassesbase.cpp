/*
 * Builds two string-list descendants and a lookup over the code-page table on top of TStringList.
 * TZvoStringList negates the base comparison, so sorting and binary search run in descending order
 * when asked. TZvoVarSL keeps one TZvoVariant per entry inside a TZvoVarObj attached as the
 * entry's object; the list owns those holders, so deleting or replacing an entry frees its value.
 */
#include "base/core/zvoclassesbase.h"

#include "base/text/valueconversions.h"
#include "base/core/zvoexception.h"

void TZvoStringList::SetSortDesc(bool value)
{
    if (value == sortDesc_)
        return;
    sortDesc_ = value;
    // SetSorted returns early when the flag is unchanged, so switching it off and on again is what
    // forces a re-sort with the new comparison.
    if (Sorted()) {
        SetSorted(false);
        SetSorted(true);
    }
}

int TZvoStringList::CompareStrings(const std::string &a, const std::string &b) const
{
    int c = TStringList::CompareStrings(a, b);
    // Negating reverses the order: the base gives -1 for "a" against "b", descending gives 1, so
    // "b" sorts first.
    return sortDesc_ ? -c : c;
}

// Passing true makes the list own its objects, so each TZvoVarObj holder is deleted with its
// entry.
TZvoVarSL::TZvoVarSL() : TStringList(true)
{
    SetDuplicates(dupIgnore);
    SetSorted(true);
    SetCaseSensitive(true);
}

TZvoVarSL::TZvoVarSL(TDuplicates duplicates, bool sorted, bool caseSensitive) : TZvoVarSL()
{
    SetSorted(sorted);
    SetDuplicates(duplicates);
    if (duplicates == dupIgnore || duplicates == dupError)
        SetSorted(true);
    SetCaseSensitive(caseSensitive);
}

TZvoVariant TZvoVarSL::GetValor(int index) const
{
    // A missing object, or one of another type, casts to null and yields an empty variant.
    auto *holder = dynamic_cast<TZvoVarObj *>(Objects(index));
    return holder ? holder->Valor : TZvoVariant();
}

void TZvoVarSL::SetValor(int index, const TZvoVariant &value)
{
    if (auto *holder = dynamic_cast<TZvoVarObj *>(Objects(index)))
        holder->Valor = value;
    else
        PutObject(index, new TZvoVarObj(value));
}

TZvoVariant TZvoVarSL::GetValorName(const std::string &name) const
{
    int i = IndexOf(name);
    return i < 0 ? TZvoVariant() : GetValor(i);
}

void TZvoVarSL::SetValorName(const std::string &name, const TZvoVariant &value)
{
    int i = IndexOf(name);
    if (i < 0)
        AddValor(name, value);
    else
        SetValor(i, value);
}

int TZvoVarSL::AddValor(const std::string &name, const TZvoVariant &value)
{
    int i = Add(name);
    SetValor(i, value);
    return i;
}

void TZvoVarSL::Assign(const TStringList &source)
{
    auto *other = dynamic_cast<const TZvoVarSL *>(&source);
    if (!other) {
        TStringList::Assign(source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        // Settings are copied before the entries, so each AddValor follows the source's ordering
        // and duplicate rules.
        SetSorted(other->Sorted());
        SetDuplicates(other->Duplicates());
        SetCaseSensitive(other->CaseSensitive());
        for (int i = 0; i < other->Count(); ++i)
            AddValor(other->Strings(i), other->GetValor(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TZvoVarSL::ValuesText() const
{
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            r += ',';
        r += Strings(i) + ":[" + VariantToText(GetValor(i), false) + "]";
    }
    return r;
}

bool TZvoVarSL::SameValues(const TZvoVarSL *other) const
{
    if (!other)
        return true;
    for (int i = 0; i < other->Count(); ++i) {
        int j = IndexOf(other->Strings(i));
        if (j < 0 || GetValor(j) != other->GetValor(i))
            return false;
    }
    return true;
}

uint16_t CodePageFromCPIdentifier(const std::string &identifier)
{
    // Matching is exact and case-sensitive; for example "WIN1252" gives 1252.
    for (const auto &cp : CPIdentifiers)
        if (cp.Identifier == identifier)
            return cp.CodePage;
    throw EZvoError("El CodePage " + identifier + " no está definido en zvoclasses.");
}
