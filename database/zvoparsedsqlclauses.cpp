#include "database/zvoparsedsqlclauses.h"

namespace {

// The non-empty values of a list of items, each wrapped by Before/After and joined by Sep;
// Replace is the flag of the first value taken.
std::string CollectItems(const TZvoStringList *items, const std::string &before, const std::string &after,
                         const std::string &sep, bool &replace)
{
    std::string s;
    replace = false;
    bool first = true;
    if (!items)
        return s;
    for (int i = 0; i < items->Count(); ++i) {
        std::string value = items->ValueFromIndex(i);
        if (value.empty())
            continue;
        if (first) {
            replace = items->Objects(i) != nullptr;
            first = false;
        } else {
            s += sep;
        }
        s += before + value + after;
    }
    return s;
}

}  // namespace

std::string TZvoParsedSQLWhere::GetModSql() const
{
    std::string base = TZvoParsedSQLConds::GetModSql();
    bool replace;
    std::string items =
        CollectItems(ItemsOf(zvoItemWhere), "(", ")", " AND ", replace);
    if (items.empty())
        return base;
    if (base.empty() || replace)
        return "WHERE " + items;
    // The statement's own condition: everything after the keyword.
    std::string own;
    if (TokenList() && TokenFrom() >= 0 && TokenFrom() + 1 <= TokenTo())
        own = TokenList()->SubString(TokenFrom() + 1, TokenTo());
    if (own.empty())
        return "WHERE " + items;
    return "WHERE (" + own + ") AND (" + items + ")";
}

std::string TZvoParsedSQLOrderBy::GetModSql() const
{
    std::string base = TZvoParsedSQLFlds::GetModSql();
    bool replace;
    std::string items =
        CollectItems(ItemsOf(zvoItemOrderBy), "", "", ",", replace);
    if (items.empty())
        return base;
    if (base.empty() || replace)
        return "ORDER BY " + items;
    return base + "," + items;
}
