/*
 * Holds keyword sequences to look for among tokens and the tokens where each was found. A search
 * keeps its sequence as a string list cut from comma text, a flag for finding every place or only
 * the first, and found tokens it does not own. The list owns its searches, hands them out by index
 * and throws EZvoParser outside 0..Count-1. TraceString shows each search with the indexes of the
 * tokens it found.
 */
#include "database/sql/zvotokensearch.h"

#include "base/core/trace.h"
#include "database/sql/zvoparsererror.h"
#include "database/sql/zvotoken.h"

TZvoTokenSearch::TZvoTokenSearch(const std::string &commaText, bool searchAll) : SearchAll(searchAll)
{
    Tokens.SetCommaText(commaText);
}

TZvoToken *TZvoTokenSearch::GetTokenFound(int index) const
{
    if (index < 0 || index >= static_cast<int>(TokensFound.size()))
        throw EZvoParser("TZvoTokenSearch.GetTokenFound: index out of bounds (" + std::to_string(index) + ").");
    return TokensFound[static_cast<size_t>(index)];
}

void TZvoTokenSearch::Assign(const TZvoTokenSearch &source)
{
    if (&source == this)
        return;
    Tokens.Assign(source.Tokens);
    SearchAll = source.SearchAll;
    // The found tokens came from the source's own search, so the copy starts with none.
    TokensFound.clear();
}

TZvoTokenSearchList::~TZvoTokenSearchList()
{
    if (SetTraceLevel(tlIgnore) <= tlTrace)
        TraceSafe(tlTrace, "TZvoTokenSearchList(TZvoTokenSearchList).Destroy");
}

TZvoTokenSearch *TZvoTokenSearchList::GetSearch(int index) const
{
    if (index < 0 || index >= Count())
        throw EZvoParser("TZvoTokenSearchList.GetSearch: index out of bounds (" + std::to_string(index) + ").");
    return searches_[static_cast<size_t>(index)].get();
}

void TZvoTokenSearchList::SetSearch(int index, const TZvoTokenSearch &value)
{
    GetSearch(index)->Assign(value);
}

int TZvoTokenSearchList::Add(const std::string &commaText, bool searchAll)
{
    searches_.push_back(std::make_unique<TZvoTokenSearch>(commaText, searchAll));
    return Count() - 1;
}

std::string TZvoTokenSearchList::TraceString() const
{
    std::string s;
    for (size_t i = 0; i < searches_.size(); ++i) {
        const TZvoTokenSearch &search = *searches_[i];
        if (i)
            s += ",";
        for (int k = 0; k < search.Tokens.Count(); ++k)
            s += (k ? "+" : "") + search.Tokens[k];
        // Example: sequence GROUP,BY searching all, found at tokens 3 and 9, traces as
        // "GROUP+BY[ALL]:[3,9]".
        s += search.SearchAll ? "[ALL]" : "[FIRST]";
        if (!search.TokensFound.empty()) {
            s += ":[";
            for (size_t k = 0; k < search.TokensFound.size(); ++k)
                s += (k ? "," : "") + std::to_string(search.TokensFound[k]->Index());
            s += "]";
        }
    }
    return s;
}
