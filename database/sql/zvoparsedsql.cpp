/*
 * Analyses a whole statement: it frees earlier pieces and builds a single select piece over every
 * token, but only when the first token is WITH or SELECT. Setting items goes to that piece.
 */
#include "database/sql/zvoparsedsql.h"

TZvoParsedSQL::TZvoParsedSQL(const std::string &sql, TZvoParsedSQLBase *owner) : TZvoParsedSQLBase(owner, sql)
{
    Analyze();
}

void TZvoParsedSQL::Analyze()
{
    FreeChildren();
    selectSql_ = nullptr;
    TZvoTokenList *list = TokenList();
    // Empty text leaves no select piece, so SetItem returns an empty string.
    if (!list || list->Count() == 0)
        return;
    const std::string &first = list->GetToken(0)->Token;
    if (first == "WITH" || first == "SELECT")
        selectSql_ = new TZvoParsedSQLSelect(this, list, 0, list->Count() - 1);
}

std::string TZvoParsedSQL::SetItem(int kind, const std::string &name, const std::string &value, bool replace)
{
    if (TZvoParsedSQLSelect *s = SqlObject())
        return s->SetItem(kind, name, value, replace);
    return std::string();
}
