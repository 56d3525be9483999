/*
 * A pool query that remembers its session, describes itself as text, runs statements that give no
 * rows and frees itself through the session. Both ways out tell the session first: the destructor
 * through ForgetQuery, which raises nothing, and Free through ReleaseQuery, so that no pool slot
 * keeps a freed query.
 */
#include "database/session/zvoquery.h"

#include "database/access/dbcomponents.h"
#include "database/session/zvodb.h"

#include "base/text/valueconversions.h"

#include <memory>

TZvoQuery::TZvoQuery(TZvoDB *session, QObject *owner) : ZvoDB(session)
{
    if (owner)
        setParent(owner);
}

TZvoQuery::~TZvoQuery()
{
    if (ZvoDB)
        ZvoDB->ForgetQuery(this);
}

std::string TZvoQuery::Description()
{
    const std::string crlf = "\r\n";
    std::string text;
    if (Prepared()) {
        text += "Parameters:" + crlf;
        TIBXSQLDA &params = Params();
        for (int i = 0; i < params.Count(); ++i)
            text += "  " + params[i].Name() + "=" + VariantToText(params[i].AsVariant(), false) + crlf;
    }
    if (Active()) {
        text += "Fields:" + crlf;
        for (int i = 0; i < FieldCount(); ++i)
            text += "  " + Fields(i)->FieldName() + "=" + VariantToText(Fields(i)->AsVariant(), false) + crlf;
    }
    return text + SQL();
}

void TZvoQuery::ExecSQL()
{
    Close();
    Prepare();
    // The statement runs through the select component, which is closed at once since there are no
    // rows to read.
    QSelect().ExecQuery();
    QSelect().Close();
}

void TZvoQuery::Free(TZvoQuery *&query)
{
    if (!query)
        return;
    if (query->ZvoDB)
        query->ZvoDB->ReleaseQuery(query);
    std::unique_ptr<TIBQuery> owned(query);
    query = nullptr;
    FreeDBComponent(owned);
}
