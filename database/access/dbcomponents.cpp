/*
 * Builds and tears down the connection, transaction and query components the rest of the access
 * layer works with. Both CreateDBComponents forms hand their work to the CreateComponents template
 * and differ only in the lambdas: one makes a TIBSQL when the caller has none and can drop it
 * again, the other only wires a caller's dataset. The FreeDBComponent overloads close a component
 * by its kind, swallowing most errors, and null the pointer. ProcedureExists runs through
 * CreateDBComponents with the database's default transaction and is itself called by
 * CreateComponents to decide whether a freshly connected database gets the Z_SET_CONEXION
 * registration.
 */
#include "database/access/dbcomponents.h"

#include "database/access/connectionstring.h"
#include "database/access/procedurerunner.h"
#include "database/access/serverinfo.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibserverproperties.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

namespace {

// What the two forms share; AttachQuery gives the query what it lacks (making it when the
// caller has none) and answers whether it made it, DropQuery frees a query made here.
template <class TAttach, class TDrop>
bool CreateComponents(const std::string &ConnectionString, const std::string &UserName, const std::string &Role,
                      const std::string &Password, std::shared_ptr<TIBDatabase> &Database,
                      std::shared_ptr<TIBTransaction> &Transaction, bool StartTransaction, bool ReadWrite,
                      bool Concurrency, const std::string &ConnectionInfo, TAttach AttachQuery, TDrop DropQuery)
{
    // Records what this call made; only those are freed on failure, so components the caller
    // passed in survive.
    bool createdDatabase = false, createdTransaction = false, createdQuery = false;
    bool result = false;
    try {
        if (!Database) {
            std::string server, service, folder, file, path;
            const bool local = ParseConnectionString(ConnectionString, server, service, folder, file, path);
            // Local with an embedded client: the connection string as given; otherwise server,
            // service and path joined, e.g. "srv", "3050" and "C:\db\a.fdb" give
            // "srv/3050:C:\db\a.fdb".
            const std::string name =
                local && ClientIsEmbedded() ? ConnectionString : server + "/" + service + ":" + path;
            TDBTYPE type = DBTYPE_UNKNOWN;
            std::string version, system, location;
            int major = 0, minor = 0;
            // Asked before the connection exists because the server kind and version decide the
            // character set below.
            GetServerInfo(name, UserName, Password, type, version, system, major, minor, location);

            Database = std::make_shared<TIBDatabase>();
            createdDatabase = true;
            Database->SetDatabaseName(name);
            Trace(tlAll, "CreateDBComponents new.DB(" + name + ")");
            Database->SetLoginPrompt(false);
            TStringList &params = Database->Params();
            params.Clear();
            params.Add("user_name=" + UserName);
            params.Add("password=" + Password);
            if (!Role.empty())
                params.Add("sql_role_name=" + Role);
            // Firebird 2.5 and later: 2.5 and 3.0 pass, 2.1 does not; other server kinds get no
            // lc_ctype.
            if (type == DBTYPE_FB && (major > 2 || (major == 2 && minor >= 5)))
                params.Add("lc_ctype=WIN1252");
            Database->CheckCodePage();
        }
        bool connectedHere = false;
        if (!Database->Connected()) {
            // Only a connection opened here triggers the Z_SET_CONEXION registration below.
            Database->Open();
            connectedHere = true;
        }
        if (!Transaction) {
            Transaction = std::make_shared<TIBTransaction>();
            createdTransaction = true;
            TStringList &words = Transaction->Params();
            words.Clear();
            // With ReadWrite and Concurrency both false the words are read, nowait, rec_version,
            // read_committed.
            if (!ReadWrite)
                words.Add("read");
            words.Add("nowait");
            if (Concurrency) {
                words.Add("concurrency");
            } else {
                words.Add("rec_version");
                words.Add("read_committed");
            }
            Transaction->SetDefaultDatabase(Database);
        }
        // Only a connection made here gets this transaction as its default; a caller's connection
        // keeps its own.
        if (createdDatabase)
            Database->SetDefaultTransaction(Transaction);
        // A running transaction is left as it is and reported by the true result; it is started
        // only when StartTransaction asks and it is not running.
        if (Transaction->InTransaction())
            result = true;
        else if (StartTransaction)
            Transaction->StartTransaction();
        // Attached after the transaction is settled, so the query is tied to the final pair.
        createdQuery = AttachQuery(Database, Transaction);
        // ProcedureExists works through the database's default transaction, which is the one set
        // above when the connection was made here.
        if (connectedHere && !ConnectionInfo.empty() && ProcedureExists(Database, "Z_SET_CONEXION")) {
            // The registration runs in a transaction of its own, committed at once.
            auto internal = std::make_shared<TIBTransaction>(Database);
            internal->Params().Add("nowait");
            internal->Params().Add("rec_version");
            internal->Params().Add("read_committed");
            // Six slots, indexes 0 to 5: the connection info first, the other five null.
            TZvoVariant values = TZvoVariant::Array(0, 5);
            values.At(0) = TZvoVariant(ConnectionInfo);
            for (int i = 1; i <= 5; ++i)
                values.At(i) = TZvoVariant::Null();
            ExecProcedure(internal, "Z_SET_CONEXION", values, true);
        }
    } catch (...) {
        // Query first, then transaction, then connection, so nothing is freed before what depends
        // on it.
        if (createdQuery)
            DropQuery();
        if (createdTransaction)
            FreeDBComponent(Transaction);
        if (createdDatabase)
            FreeDBComponent(Database);
        throw;
    }
    return result;
}

} // namespace

bool CreateDBComponents(const std::string &ConnectionString, const std::string &UserName, const std::string &Role,
                        const std::string &Password, std::shared_ptr<TIBDatabase> &Database,
                        std::shared_ptr<TIBTransaction> &Transaction, std::unique_ptr<TIBSQL> &Query,
                        bool StartTransaction, bool ReadWrite, bool Concurrency, const std::string &ConnectionInfo)
{
    return CreateComponents(
        ConnectionString, UserName, Role, Password, Database, Transaction, StartTransaction, ReadWrite, Concurrency,
        ConnectionInfo,
        [&Query](const std::shared_ptr<TIBDatabase> &database, const std::shared_ptr<TIBTransaction> &transaction) {
            // Only a query made here is reported as created and dropped on a later failure.
            const bool created = !Query;
            if (created)
                Query = std::make_unique<TIBSQL>();
            try {
                // A query that already has both keeps them; one missing either gets both.
                if (!Query->Database() || !Query->Transaction()) {
                    Query->SetDatabase(database);
                    Query->SetTransaction(transaction);
                }
            } catch (...) {
                // Frees the query made here when wiring it fails, since CreateComponents only
                // learns of it from the return value.
                if (created)
                    FreeDBComponent(Query);
                throw;
            }
            return created;
        },
        [&Query] { FreeDBComponent(Query); });
}

bool CreateDBComponents(const std::string &ConnectionString, const std::string &UserName, const std::string &Role,
                        const std::string &Password, std::shared_ptr<TIBDatabase> &Database,
                        std::shared_ptr<TIBTransaction> &Transaction, TIBCustomDataSet &Query, bool StartTransaction,
                        bool ReadWrite, bool Concurrency, const std::string &ConnectionInfo)
{
    return CreateComponents(
        ConnectionString, UserName, Role, Password, Database, Transaction, StartTransaction, ReadWrite, Concurrency,
        ConnectionInfo,
        [&Query](const std::shared_ptr<TIBDatabase> &database, const std::shared_ptr<TIBTransaction> &transaction) {
            if (!Query.Database() || !Query.Transaction()) {
                Query.SetDatabase(database);
                Query.SetTransaction(transaction);
            }
            // The dataset belongs to the caller, so it is never reported as made here and the drop
            // does nothing.
            return false;
        },
        [] {});
}

void FreeDBComponent(std::shared_ptr<TIBDatabase> &Component) noexcept
{
    if (!Component)
        return;
    try {
        // A failed close falls back to ForceClose so the connection is still dropped.
        if (Component->Connected())
            Component->Close();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("FreeDBComponent: ") + e.what());
        Component->ForceClose();
    }
    // Drops this reference only; other holders of the shared connection keep the object.
    Component.reset();
}

void FreeDBComponent(std::shared_ptr<TIBTransaction> &Component) noexcept
{
    if (!Component)
        return;
    try {
        // Uncommitted work of a running transaction is rolled back, never committed.
        if (Component->InTransaction())
            Component->Rollback();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("FreeDBComponent: ") + e.what());
    }
    Component.reset();
}

void FreeDBComponent(std::unique_ptr<TIBSQL> &Component) noexcept
{
    if (!Component)
        return;
    Component->Close();
    Component.reset();
}

void FreeDBComponent(std::unique_ptr<TIBQuery> &Component) noexcept
{
    if (!Component)
        return;
    try {
        Component->Close();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("FreeDBComponent: ") + e.what());
    }
    Component.reset();
}

void FreeDBComponent(std::unique_ptr<TIBServerProperties> &Component) noexcept
{
    if (!Component)
        return;
    try {
        Component->Detach();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("FreeDBComponent: ") + e.what());
    }
    Component.reset();
}

bool ProcedureExists(const std::shared_ptr<TIBDatabase> &Database, const std::string &ProcedureName)
{
    if (!Database)
        throw EZvoError("WRONG_PARAMETER");
    std::shared_ptr<TIBDatabase> database = Database;
    // Borrows the default transaction; when the database has none, one is made and freed again
    // below.
    std::shared_ptr<TIBTransaction> transaction = Database->DefaultTransaction();
    const bool hadTransaction = transaction != nullptr;
    std::unique_ptr<TIBSQL> query;
    bool wasActive = false;
    bool result = false;
    try {
        // The result says whether the transaction was already running; one not running is started
        // here and deactivated again afterwards.
        wasActive = CreateDBComponents("", "", "", "", database, transaction, query, true, true, false, "");
        query->SetSQL("select 1 as EXISTE from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :procedureName ");
        // The catalogue keeps names as SQL reads them: unquoted upper-cased, quoted as written.
        query->ParamByName("procedureName").SetAsString(UnquoteIdentifier(ProcedureName));
        query->ExecQuery();
        // Any row means the procedure exists.
        result = !query->Eof();
    } catch (...) {
        FreeDBComponent(query);
        if (!wasActive && transaction)
            transaction->SetActive(false);
        if (!hadTransaction)
            FreeDBComponent(transaction);
        throw;
    }
    FreeDBComponent(query);
    if (!wasActive)
        transaction->SetActive(false);
    if (!hadTransaction)
        FreeDBComponent(transaction);
    return result;
}
