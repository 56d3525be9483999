/*
 * A scoped query: the constructor takes the caller's transaction variable and decides from it
 * whether the transaction is borrowed or started here, then builds the query on the connection.
 * Finish commits only what this object started, and only once. The destructor finishes, rolls back
 * a transaction that a failed commit left running, and frees the query and any transaction it
 * owns.
 */
#include "database/session/zvoqueryobj.h"

#include "database/access/dbcomponents.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibtransaction.h"

TZvoQueryObj::TZvoQueryObj(const std::shared_ptr<TIBDatabase> &connection,
                           std::shared_ptr<TIBTransaction> &transaction, bool readWrite)
{
    if (!connection)
        throw EZvoError("TZvoQueryObj.Create: aCon not assigned");
    // A transaction that is given but not running counts as started here, so Finish commits it
    // even though this object does not own it.
    if (transaction) {
        OwnsTransaction = false;
        WasActive = transaction->InTransaction();
    } else {
        OwnsTransaction = true;
        WasActive = false;
    }
    if (!WasActive)
        Trace(tlTrace, "Start RWTransaction");
    std::shared_ptr<TIBDatabase> database = connection;
    Query = std::make_unique<TIBQuery>();
    CreateDBComponents("", "", "", "", database, transaction, *Query, true, readWrite, false, "");
    Transaction = transaction;
}

void TZvoQueryObj::Finish()
{
    if (finished_)
        return;
    // Set before the commit, so a commit that fails is not tried again by the destructor.
    finished_ = true;
    if (!WasActive && Transaction && Transaction->InTransaction()) {
        Trace(tlTrace, "Commit RWTransaction");
        Transaction->Commit();
    }
}

TZvoQueryObj::~TZvoQueryObj()
{
    try {
        Finish();
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("TZvoQueryObj: ") + e.what());
    }
    // A commit that failed leaves the transaction started here running: its work is undone.
    try {
        if (!WasActive && Transaction && Transaction->InTransaction())
            Transaction->Rollback();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("TZvoQueryObj: ") + e.what());
    }
    FreeDBComponent(Query);
    if (OwnsTransaction)
        FreeDBComponent(Transaction);
}
