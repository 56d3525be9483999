/*
 * Fills string lists with names read from the catalogue: triggers, tables or views, procedures,
 * indices and constraints. Each public function passes its SQL and a per-row callback to
 * ListFromQuery. ListFromQuery checks its arguments, clears the list, gets a query through
 * CreateDBComponents on the database's default transaction and runs it. It then restores that
 * transaction through one cleanup lambda on both the normal and the failing path.
 */
#include "database/access/schemalists.h"

#include "database/access/connectionstring.h"
#include "database/access/dbcomponents.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <functional>

namespace {

// Runs Sql in the database's default transaction and hands every row to AddRow.
void ListFromQuery(const std::shared_ptr<TIBDatabase> &database, TStringList *list, const std::string &sql,
                   const std::function<void(TIBSQL &)> &addRow)
{
    if (!database || !list)
        throw EZvoError("WRONG_PARAMETER");
    // Cleared before the query, so a failure part-way leaves the rows read so far.
    list->Clear();
    std::shared_ptr<TIBDatabase> db = database;
    std::shared_ptr<TIBTransaction> transaction = database->DefaultTransaction();
    // When the database had no default transaction, the one held after CreateDBComponents is freed
    // by restore.
    const bool hadTransaction = transaction != nullptr;
    std::unique_ptr<TIBSQL> query;
    // Starts true so that a failure inside CreateDBComponents never deactivates a transaction this
    // call did not look at.
    bool wasActive = true;
    // One cleanup for both paths: the query is freed first, then the transaction is set back and,
    // when made here, freed.
    const auto restore = [&]() {
        FreeDBComponent(query);
        // Only read here: a transaction that was idle goes back to idle (rolled back).
        if (!wasActive && transaction && transaction->InTransaction())
            transaction->SetActive(false);
        if (!hadTransaction)
            FreeDBComponent(transaction);
    };
    try {
        // The return value is taken as whether the transaction was already running before the
        // call.
        wasActive = CreateDBComponents("", "", "", "", db, transaction, query, true, true, false, "");
        query->SetSQL(sql);
        query->Prepare();
        for (query->ExecQuery(); !query->Eof(); query->Next())
            addRow(*query);
        query->Close();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

std::string Name(TIBSQL &query, const char *column)
{
    return QuoteIdentifier(query.FieldByName(column).AsString(), true);
}

} // namespace

void ListTriggers(const std::shared_ptr<TIBDatabase> &Database, TStringList *List, TStringList *TriggerTables)
{
    // Prepared only when the call can succeed; otherwise ListFromQuery raises and TriggerTables is
    // left alone.
    if (Database && List && TriggerTables) {
        TriggerTables->Clear();
        TriggerTables->SetSorted(true);
        TriggerTables->SetDuplicates(dupIgnore);
    }
    ListFromQuery(Database, List,
                  "select RDB$TRIGGER_NAME, RDB$RELATION_NAME from RDB$TRIGGERS where UPPER(RDB$TRIGGER_NAME) not "
                  "like 'CHECK_%' and UPPER(RDB$TRIGGER_NAME) not like 'RDB$%' and UPPER(RDB$TRIGGER_NAME) not like "
                  "'IBE$%' and (RDB$SYSTEM_FLAG is null or RDB$SYSTEM_FLAG = 0) order by RDB$TRIGGER_NAME ",
                  [&](TIBSQL &q) {
                      const std::string trigger = Name(q, "RDB$TRIGGER_NAME");
                      List->Add(trigger);
                      if (TriggerTables)
                          TriggerTables->Add(trigger + "=" + Name(q, "RDB$RELATION_NAME"));
                  });
}

void ListTables(const std::shared_ptr<TIBDatabase> &Database, TStringList *List, bool SystemTables, bool Views)
{
    const std::string head = "select RDB$RELATION_ID   as recno, ''                     as schema_name, "
                             "RDB$RELATION_NAME        as table_name, 0                        as table_type from "
                             "RDB$RELATIONS where ";
    const std::string filter =
        SystemTables ? "(RDB$SYSTEM_FLAG > 0)" : "(RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null)";
    // E.g. SystemTables false and Views true give "(RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is
    // null) and (RDB$VIEW_BLR is not null)", which selects user views; Views false gives "is
    // null", which selects plain tables.
    const std::string sql = head + filter + " and (RDB$VIEW_BLR is" + (Views ? " not " : " ") +
                            "null) order by RDB$RELATION_NAME";
    // Only table_name is used; the other selected columns are not read.
    ListFromQuery(Database, List, sql, [&](TIBSQL &q) { List->Add(Name(q, "table_name")); });
}

void ListProcedures(const std::shared_ptr<TIBDatabase> &Database, TStringList *List)
{
    // No order by, so the list comes in the order the server returns.
    ListFromQuery(Database, List,
                  "select RDB$PROCEDURE_ID         as recno, ''                     as schema_name, "
                  "RDB$PROCEDURE_NAME       as proc_name, 0                        as proc_type, "
                  "RDB$PROCEDURE_INPUTS     as in_params, RDB$PROCEDURE_OUTPUTS    as out_params from "
                  "RDB$PROCEDURES where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null)",
                  [&](TIBSQL &q) { List->Add(Name(q, "proc_name")); });
}

void ListIndices(const std::shared_ptr<TIBDatabase> &Database, TStringList *List)
{
    // The left join keeps indices without a constraint row, and the null test keeps only those;
    // distinct drops repeats.
    ListFromQuery(Database, List,
                  "select distinct a.RDB$INDEX_NAME as index_name from RDB$INDICES a left join "
                  "RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where (a.RDB$SYSTEM_FLAG = 0 "
                  "or a.RDB$SYSTEM_FLAG is null) and b.RDB$CONSTRAINT_NAME is null order by a.RDB$INDEX_NAME ",
                  [&](TIBSQL &q) { List->Add(Name(q, "index_name")); });
}

void ListConstraints(const std::shared_ptr<TIBDatabase> &Database, TStringList *List)
{
    // Unique and check constraints are left out.
    ListFromQuery(Database, List,
                  "select a.RDB$RELATION_NAME as table_name, a.RDB$CONSTRAINT_NAME as constraint_name from "
                  "RDB$RELATION_CONSTRAINTS a where (a.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' or "
                  "a.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') order by a.RDB$RELATION_NAME, a.RDB$CONSTRAINT_NAME ",
                  [&](TIBSQL &q) { List->Add(Name(q, "table_name") + ":" + Name(q, "constraint_name")); });
}
