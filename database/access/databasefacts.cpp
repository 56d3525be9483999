/*
 * Reads facts about a connected Firebird or InterBase database (connected users, size,
 * forced-writes mode) and switches forced writes through a raw attach. The readers either open a
 * short-lived read-write transaction and query of their own through CreateDBComponents, or borrow
 * the caller's transaction. They probe the catalogue for the monitoring tables the server offers
 * and fall back to the connection's database information when there are none. Own components are
 * freed by FreeOwn, query before transaction, on success and failure alike. SetForcedWrites builds
 * its parameter block with ForcedWritesDpb and AddDpbText, then attaches and detaches at once.
 */
#include "database/access/databasefacts.h"

#include "database/access/dbcomponents.h"
#include "database/access/dbhelpers.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibrawattach.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

namespace {

// A new read-write transaction, started, and a query on Database.
void OpenOwnQuery(std::shared_ptr<TIBDatabase> database, std::shared_ptr<TIBTransaction> &transaction,
                  std::unique_ptr<TIBSQL> &query)
{
    // Database is given, so no connection is made here, it is only opened when closed. The
    // transaction is new (read-write, nowait, rec_version read_committed because Concurrency is
    // false) and started, and an empty ConnectionInfo skips registration.
    CreateDBComponents("", "", "", "", database, transaction, query, true, true, false, "");
}

// The query goes first because it belongs to the transaction; a transaction still running here
// (after a failure) is rolled back by FreeDBComponent.
void FreeOwn(std::shared_ptr<TIBTransaction> &transaction, std::unique_ptr<TIBSQL> &query) noexcept
{
    FreeDBComponent(query);
    FreeDBComponent(transaction);
}

// Checks the catalogue for the MON$SYSTEM_FLAG column, so the filter on it is only added where the
// server has it and the select cannot fail to prepare. Closes the shared query so the caller can
// give it new SQL.
bool HasSystemFlag(TIBSQL &query)
{
    query.SetSQL("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'MON$ATTACHMENTS' "
                 "and RDB$FIELD_NAME = 'MON$SYSTEM_FLAG' ");
    query.ExecQuery();
    const bool found = !query.Eof();
    query.Close();
    return found;
}

// Appends the item, one length byte and the text; for "SYSDBA" that is the item, 6 and the six
// bytes. The length must fit one byte, hence the 255 limit.
void AddDpbText(std::string &dpb, char item, const std::string &text, const char *what)
{
    if (text.size() > 255)
        throw EZvoError(std::string("SetForcedWrites: ") + what + " demasiado largo (más de 255 bytes).");
    dpb += item;
    dpb += static_cast<char>(text.size());
    dpb += text;
}

} // namespace

int GetConnectedUsers(const std::shared_ptr<TIBDatabase> &Database, TStringList *UserList)
{
    Trace(tlInfo, "Read connected users...");
    if (!UserList)
        throw EZvoError("GetConnectedUsers: userList not assigned");
    // Cleared first; entries added before a later failure stay in the list while -1 is returned.
    UserList->Clear();
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    int result = -1;
    try {
        OpenOwnQuery(Database, transaction, query);
        // Probes which monitoring table this server offers; with none, the connection's
        // information is used. When both exist, the first row read decides.
        query->SetSQL("select RDB$RELATION_NAME from RDB$RELATIONS where RDB$RELATION_NAME in "
                      "('TMP$ATTACHMENTS', 'MON$ATTACHMENTS') ");
        query->ExecQuery();
        if (query->Eof()) {
            query->Close();
            Trace(tlInfo, "  using TIBDatabaseInfo to get connected users.");
            for (const std::string &name : Database->UserNames())
                UserList->Add(name + "=");
        } else {
            // Catalogue names are space-padded CHAR columns, hence Trim before comparing.
            const std::string table = Trim(query->Fields(0).AsString());
            query->Close();
            Trace(tlInfo, "  using table " + table + " to get connected users.");
            std::string sql = table == "MON$ATTACHMENTS"
                                  ? "select MON$USER, MON$REMOTE_ADDRESS from MON$ATTACHMENTS "
                                  : "select TMP$USER, TMP$USER_IP_ADDR from TMP$ATTACHMENTS where TMP$USER <> 'COLLECTOR' ";
            // Firebird 3 lists its own workers (cache writer, garbage collector) there too;
            // they are nobody's connection.
            if (table == "MON$ATTACHMENTS" && HasSystemFlag(*query))
                sql += "where MON$SYSTEM_FLAG = 0 ";
            query->SetSQL(sql);
            for (query->ExecQuery(); !query->Eof(); query->Next())
                UserList->Add(Trim(query->Fields(0).AsString()) + "=" + Trim(query->Fields(1).AsString()));
            query->Close();
        }
        // The transaction only read; committing ends it before FreeOwn frees it.
        transaction->Commit();
        result = UserList->Count();
        Trace(tlInfo, "  users connected: " + UserList->CommaText());
    } catch (const std::exception &e) {
        Trace(tlError, std::string("Could not read connected users: ") + e.what());
        result = -1;
    }
    FreeOwn(transaction, query);
    return result;
}

bool GetDatabaseSize(const std::shared_ptr<TIBDatabase> &Database, int &PageSize, int &Pages)
{
    Trace(tlInfo, "Read database size...");
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    bool result = false;
    try {
        OpenOwnQuery(Database, transaction, query);
        query->SetSQL("select RDB$RELATION_NAME from RDB$RELATIONS where RDB$RELATION_NAME in ('MON$DATABASE') ");
        query->ExecQuery();
        // No MON$DATABASE: page size and allocated page count come from the database information
        // instead.
        if (query->Eof()) {
            query->Close();
            Trace(tlInfo, "  using TIBDatabaseInfo to get database size.");
            PageSize = Database->PageSize();
            Pages = Database->Allocation();
            result = true;
        } else {
            const std::string table = Trim(query->Fields(0).AsString());
            query->Close();
            Trace(tlInfo, "  using table " + table + " to get database size.");
            query->SetSQL("select MON$PAGE_SIZE, MON$PAGES from MON$DATABASE ");
            query->ExecQuery();
            // No row leaves result false and PageSize and Pages untouched, though the trace below
            // still prints them.
            if (!query->Eof()) {
                PageSize = query->Fields(0).AsInteger();
                Pages = query->Fields(1).AsInteger();
                result = true;
            }
            query->Close();
        }
        transaction->Commit();
        Trace(tlInfo, "PageSize: " + std::to_string(PageSize) + " / Pages: " + std::to_string(Pages));
    } catch (const std::exception &e) {
        Trace(tlError, std::string("Could not read database size: ") + e.what());
        result = false;
    }
    FreeOwn(transaction, query);
    return result;
}

bool GetForcedWrites(const std::shared_ptr<TIBTransaction> &Transaction)
{
    Trace(tlInfo, "Leer FORCED_WRITES para la base de datos...");
    if (!Transaction || !Transaction->DefaultDatabase())
        throw EZvoError("Transacción no asigndada o no tiene base de datos asignada.");
    std::shared_ptr<TIBDatabase> database = Transaction->DefaultDatabase();
    if (!database->Connected())
        throw EZvoError("Base de datos cerrada.");
    std::shared_ptr<TIBTransaction> transaction = Transaction;
    std::unique_ptr<TIBSQL> query;
    // Read before CreateDBComponents starts the caller's transaction, so only a transaction
    // started here is committed afterwards.
    const bool wasActive = Transaction->InTransaction();
    bool result = false;
    try {
        // Database and Transaction are both given, so only a query is made; the transaction is
        // started when it is not running.
        CreateDBComponents("", "", "", "", database, transaction, query, true, true, false, "");
        query->SetSQL("select MON$FORCED_WRITES from MON$DATABASE ");
        query->ExecQuery();
        if (query->Eof() || query->Fields(0).IsNull()) {
            query->Close();
            throw EZvoError("No se puede leer el modo 'forced-writes'.");
        }
        // Any non-zero value counts as on.
        result = query->Fields(0).AsInteger() != 0;
        query->Close();
    } catch (...) {
        FreeDBComponent(query);
        // Ends a transaction this call started before passing the error on; a commit failure is
        // only traced so the original error is the one raised.
        if (!wasActive && Transaction->InTransaction()) {
            try {
                Transaction->Commit();
            } catch (const std::exception &e) {
                TraceSafe(tlWarning, std::string("GetForcedWrites: commit: ") + e.what());
            }
        }
        throw;
    }
    FreeDBComponent(query);
    if (!wasActive)
        Transaction->Commit();
    return result;
}

std::string ForcedWritesDpb(const std::string &UserName, const std::string &Password, bool SwitchOn)
{
    // Starts with version byte 1; the password is only added together with a user name.
    std::string dpb(1, '\x01');
    if (!UserName.empty()) {
        AddDpbText(dpb, 28, UserName, "usuario");
        if (!Password.empty())
            AddDpbText(dpb, 29, Password, "contraseña");
    }
    // The force-write item, its length of 1 and the mode byte.
    dpb += '\x18';
    dpb += '\x01';
    dpb += SwitchOn ? '\x01' : '\x00';
    return dpb;
}

void SetForcedWrites(const std::string &DatabaseName, const std::string &UserName, const std::string &Password,
                     bool SwitchOn)
{
    // Exact, case-sensitive comparison: "sysdba" is refused.
    if (UserName != "SYSDBA")
        throw EZvoError("Solo el usuario SYSDBA puede cambiar esta opción.");
    Trace(tlInfo, std::string(SwitchOn ? "Encender" : "Apagar") + " FORCED_WRITES para la base de datos " +
                      DatabaseName + "...");
    const std::string dpb = ForcedWritesDpb(UserName, Password, SwitchOn);
    intptr_t status[kIBStatusLength] = {};
    unsigned int handle = 0;
    // The server applies the mode during the attach itself, so the handle is detached again at
    // once with no other work.
    if (!IBAttachWithDpb(DatabaseName, dpb, handle, status))
        RaiseStatusError("StartDatabase attach", status);
    if (!IBDetach(handle, status))
        RaiseStatusError("StartDatabase detach", status);
    Trace(tlInfo, "...set FORCED_WRITES OK");
}
