#include "database/sql/zvoparsedsqlclauses.h"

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
    if (HasOpenLineComment(TokenList(), TokenFrom() + 1, TokenTo()))
        own += "\n";  // else the closing parenthesis and the items would be commented out
    return "WHERE (" + own + ") AND (" + items + ")";
}

bool TZvoParsedSQLWhere::EndsInLineComment() const
{
    bool replace;
    if (!CollectItems(ItemsOf(zvoItemWhere), "", "", "", replace).empty())
        return false;
    return TZvoParsedSQLConds::EndsInLineComment();
}

bool TZvoParsedSQLOrderBy::EndsInLineComment() const
{
    bool replace;
    if (!CollectItems(ItemsOf(zvoItemOrderBy), "", "", "", replace).empty())
        return false;
    return TZvoParsedSQLFlds::EndsInLineComment();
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
    if (TZvoParsedSQLFlds::EndsInLineComment())
        base += "\n";
    return base + "," + items;
}
