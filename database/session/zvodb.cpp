/*
 * Runs one database session: a connection with a read-only and a read-write transaction, a pool of
 * queries bound to each, and lazily cached facts about the server, the catalogue and a few company
 * tables. A session is built either around a connection the caller passes in or from connection
 * parameters through CreateWithParams. OpenDB creates whatever components are missing, reads
 * CURRENT_CONNECTION as the connection identifier and fills slot 0 of each pool, which later
 * methods treat as the default query. Cached values use sentinels (-3, -1, "UNSET", an empty list
 * or string) to mean "not read yet", and InitDefaults puts all of them back. CloseDB ends the
 * transactions and the connection, while ReleaseAll frees the pooled queries and only those
 * components the session made itself; opening, closing and reading the connection identifier are
 * serialized by one process-wide lock.
 */
#include "database/session/zvodb.h"

#include "database/access/connectionstring.h"
#include "database/access/databasefacts.h"
#include "database/access/dbcomponents.h"
#include "database/access/schemalists.h"
#include "database/access/securitydb.h"
#include "database/session/zvoquery.h"
#include "database/session/zvoqueryobj.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/system/fileutils.h"
#include "base/system/processutils.h"
#include "base/text/strutils.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibtransaction.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// One lock for every session of the process, held while a session opens, closes or
// tells its connection identifier. Recursive, as the critical section it stands for.
std::recursive_mutex &SessionLock()
{
    // A function-local static is initialised once, on first use, and is shared by every session in
    // the process; being recursive, the thread that holds it may lock it again without
    // deadlocking.
    static std::recursive_mutex lock;
    return lock;
}

// The columns of TPV_DATOS_CONEXION that a reconnection carries over, and those a
// database may lack.
const char *const kConnectionColumns[] = {
    "ID_TERMINAL", "COD_EMPLEADO",  "ID_FPAGO",        "COD_FPAGO",          "NOMBRE_MAQUINA", "USUARIO",
    "ID_TURNO",    "ID_CAJA",       "COD_TARIFA",      "SIMULACION",         "SINC_FECHA",     "TIPO_APLICACION",
    "COD_DIVISA",  "VISTA_GRANULARIDAD", "FECHA_TRABAJO", "FECHA_AGENDA",    "COD_CENTRO_ACTIVIDAD", "TIPO_AGENDA"};
// These columns are looked up with FindField in Reconnect, and only those the row actually has are
// carried over.
const char *const kOptionalConnectionColumns[] = {"FECHA_AGENDA_MAX", "COD_CALENDARIO", "COD_DEPARTAMENTO"};

// True when IndexOf finds the name at any position; matching follows whatever comparison
// TStringList::IndexOf uses.
bool HasName(TStringList &list, const std::string &name) { return list.IndexOf(name) >= 0; }

// Starts the transaction when idle; answers whether it did.
bool StartIdle(const std::shared_ptr<TIBTransaction> &transaction)
{
    // A missing transaction is an error rather than a no-op, so callers never go on to commit
    // something that does not exist.
    if (!transaction)
        throw EZvoError("Internal error");
    // Returning false tells the caller that someone else started the transaction; ReadEmpresaInfo
    // and ReadTPVInfo then leave ending it to that owner.
    if (transaction->InTransaction())
        return false;
    transaction->StartTransaction();
    return true;
}

// CloseDB calls this for every pooled query; because a failing close is only traced, the remaining
// queries are still closed. A null slot is skipped.
void CloseQuietly(TZvoQuery *query) noexcept
{
    if (!query)
        return;
    try {
        if (query->Active())
            query->Close();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("CloseDB: ") + e.what());
    }
}

// The slot is taken by reference and nulled before the query is freed, so the pool never keeps a
// dangling pointer. The TZvoQuery is handed to FreeDBComponent as a unique_ptr to its TIBQuery
// base.
void FreePoolQuery(TZvoQuery *&slot) noexcept
{
    std::unique_ptr<TIBQuery> owned(slot);
    slot = nullptr;
    FreeDBComponent(owned);
}

} // namespace

// --- construction and life ---

TZvoDB::TZvoDB(TByParams) {}

// Wraps a connection the caller already has. Credentials come from its parameter list, and the
// transactions may be null, in which case OpenDB creates them and the session then owns them.
TZvoDB::TZvoDB(const std::shared_ptr<TIBDatabase> &connection, const std::shared_ptr<TIBTransaction> &roTransaction,
               const std::shared_ptr<TIBTransaction> &rwTransaction, const std::string &appCode)
{
    if (!connection)
        throw EZvoError("TZvoDB.Create: aCon not assigned");
    destroying_ = false;
    dbFullName_ = connection->DatabaseName();
    // The user name, role and password are kept because ReadServerInfo, SetDBForcedWrites and
    // CreateDBComponents pass them on again later.
    const TStringList &params = connection->Params();
    userName_ = params.Values("user_name");
    // Both names are the engine's role parameter; a connection may carry either.
    roleName_ = params.Values("sql_role_name");
    if (roleName_.empty())
        roleName_ = params.Values("role_name");
    userPwd_ = params.Values("password");
    appCode_ = appCode;
    ParseName();
    // InitDefaults clears connection_ and both transactions, so the passed components can only be
    // stored after it, at 183–185. It also leaves every owns flag false, which means ReleaseAll
    // does not free components that came from the caller.
    InitDefaults();
    try {
        if (!connection->Connected()) {
            // DBType and the version getters go through ReadServerInfo, which asks the server
            // using the name and credentials rather than this connection, so it works before the
            // connection is open. For example, engine 2.5 or 3.0 gets lc_ctype WIN1252, while 2.1
            // has the parameter removed.
            if (DBType() == DBTYPE_FB && (DBMayorVer() > 2 || (DBMayorVer() == 2 && DBMinorVer() >= 5))) {
                connection->Params().SetValues("lc_ctype", "WIN1252");
            } else {
                Trace(tlWarning, "TZvoDB.Create: quitar lc_ctype!");
                const int index = connection->Params().IndexOfName("lc_ctype");
                if (index >= 0)
                    connection->Params().Delete(index);
            }
            // The character set is only adjusted on a connection that is still closed; an open
            // connection keeps the one it was opened with.
            connection->CheckCodePage();
        }
        connection_ = connection;
        roTransaction_ = roTransaction;
        rwTransaction_ = rwTransaction;
        OpenDB();
    } catch (...) {
        // No destructor runs for an object that was never made.
        destroying_ = true;
        // ReleaseAll frees only the components this session made during the failed OpenDB; the
        // caller's own connection and transactions are merely dropped.
        ReleaseAll();
        throw;
    }
}

// The TByParams constructor sets nothing, so every field is assigned here, in the same order the
// other constructor follows.
std::unique_ptr<TZvoDB> TZvoDB::CreateWithParams(const std::string &databaseName, const std::string &userName,
                                                 const std::string &roleName, const std::string &password,
                                                 const std::string &appCode, bool open)
{
    std::unique_ptr<TZvoDB> session(new TZvoDB(TByParams{}));
    session->destroying_ = false;
    session->dbFullName_ = databaseName;
    session->userName_ = userName;
    session->roleName_ = roleName;
    session->userPwd_ = password;
    session->appCode_ = appCode;
    session->ParseName();
    // The full name is rebuilt from its parsed parts. A local protocol keeps only the path;
    // otherwise, for example, server "srv", service "3050" and path "C:\db\a.fdb" give
    // "srv/3050:C:\db\a.fdb".
    session->dbFullName_ = session->ProtocolUseLocal() ? session->dbFolderAndFile_
                                                       : session->serverName_ + "/" + session->serviceName_ + ":" +
                                                             session->dbFolderAndFile_;
    // InitDefaults has to run after ParseName because dbIsLocal_ is computed from serverName_.
    session->InitDefaults();
    // With open false, no components exist until OpenDB or EnsureOpen runs.
    if (open)
        session->OpenDB();
    return session;
}

void TZvoDB::ParseName()
{
    // ParseConnectionString fills the five name parts by reference and returns whether the local
    // protocol is preferred.
    protocolPreferLocal_ =
        ParseConnectionString(dbFullName_, serverName_, serviceName_, dbFolder_, dbFile_, dbFolderAndFile_);
    dbClientIsEmbedded_ = ClientIsEmbedded();
}

void TZvoDB::InitDefaults()
{
    // -3 means "not read"; DatabaseRevision uses -2 for "no version table" and -1 for "table
    // empty".
    revision_ = -3;
    AutoCommit = true;
    Retry = true;
    // "UNSET" is the marker ReadEmpresaInfo checks before reading the company row.
    instalationName_ = "UNSET";
    grantStrategy_ = gsNone;
    // When this is called from a constructor, these resets happen before any component is
    // assigned; calling it on a live session would drop its components without freeing them.
    connection_.reset();
    roTransaction_.reset();
    rwTransaction_.reset();
    connectionID_ = -1;
    ownsConnection_ = ownsROTransaction_ = ownsRWTransaction_ = false;
    for (TStringList *list : {&tableList_, &userTableList_, &sysTableList_, &userViewList_, &sysViewList_,
                              &procedureList_, &triggerList_, &triggerRelations_})
        list->Clear();
    indexList_.reset();
    constraintList_.reset();
    dbType_ = DBTYPE_UNKNOWN;
    dbVersion_.clear();
    dbSO_.clear();
    dbLocation_.clear();
    dbMayorVer_ = dbMinorVer_ = 0;
    // -1 marks the size as unknown, so SizeInBytes returns -1 until DBSize reads real values.
    pageCount_ = pageSize_ = -1;
    dbIsLocal_ = IsLocalIP(serverName_);
    syncClient_ = syncServer_ = false;
    // Both tri-state caches use -1 for "not read", 0 for false and 1 for true.
    tpvState_ = -1;
    forcedWritesState_ = -1;
    securityDB_.clear();
    zovraSecDB_.clear();
    securityDBChanged_ = false;
    dbConnectedUsers_.Clear();
}

// The destructor must not throw: a failure in CloseDB is traced, and ReleaseAll is noexcept.
TZvoDB::~TZvoDB()
{
    // Set before CloseDB, so that ReleaseQuery and ForgetQuery accept slot 0 while the session is
    // being torn down.
    destroying_ = true;
    try {
        CloseDB();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("TZvoDB: ") + e.what());
    }
    ReleaseAll();
}

void TZvoDB::ReleaseAll() noexcept
{
    // Pooled queries are freed first, then the scoped query objects, then the transactions, and
    // the connection last.
    for (TZvoQuery *&slot : rwQueryList_)
        if (slot)
            FreePoolQuery(slot);
    for (TZvoQuery *&slot : roQueryList_)
        if (slot)
            FreePoolQuery(slot);
    rwQueryList_.clear();
    roQueryList_.clear();
    for (auto &slot : roQueryTrList_)
        slot.reset();
    for (auto &slot : rwQueryTrList_)
        slot.reset();
    roQueryTrList_.clear();
    rwQueryTrList_.clear();
    // Only components the session created are freed through FreeDBComponent; the others are just
    // released by the resets below, and the caller's shared_ptr keeps them alive.
    if (ownsROTransaction_)
        FreeDBComponent(roTransaction_);
    if (ownsRWTransaction_)
        FreeDBComponent(rwTransaction_);
    if (ownsConnection_)
        FreeDBComponent(connection_);
    roTransaction_.reset();
    rwTransaction_.reset();
    connection_.reset();
}

// --- open and close ---

void TZvoDB::OpenDB()
{
    Trace(tlTrace, "OpenDB ...");
    {
        std::lock_guard<std::recursive_mutex> lock(SessionLock());
        std::unique_ptr<TZvoQuery> made;
        // Slot 0 is reused when it exists, so a default query handed out before a CloseDB is still
        // the same object after reopening.
        TZvoQuery *query = roQueryList_.empty() ? nullptr : roQueryList_[0];
        if (!query) {
            made = std::make_unique<TZvoQuery>(this);
            query = made.get();
        }
        // Once made here, a component stays the session's across reopenings.
        if (!connection_)
            ownsConnection_ = true;
        if (!roTransaction_)
            ownsROTransaction_ = true;
        if (!rwTransaction_)
            ownsRWTransaction_ = true;
        Trace(tlTrace, "...OpenDB crear RO componentes...");
        // CreateDBComponents fills connection_ and roTransaction_ when they are null and binds the
        // query to them. Only the RO call passes appCode_.
        CreateDBComponents(dbFullName_, userName_, roleName_, userPwd_, connection_, roTransaction_, *query, false,
                           false, false, appCode_);
        // A newly made query enters the pool only after CreateDBComponents has succeeded; if that
        // call throws, the unique_ptr deletes it.
        if (made) {
            // The list is empty on the first open; otherwise slot 0 existed but was null and is
            // replaced.
            if (roQueryList_.empty())
                roQueryList_.push_back(made.release());
            else
                roQueryList_[0] = made.release();
        }

        // The transaction is taken from the query, since CreateDBComponents is what bound the
        // query to it.
        const std::shared_ptr<TIBTransaction> transaction = query->Transaction();
        if (!transaction->InTransaction())
            transaction->StartTransaction();
        try {
            query->Close();
            query->SetSQL("select CURRENT_CONNECTION from RDB$DATABASE");
            query->Open();
            // The engine returns the identifier as a 64-bit value, and it is narrowed to int here.
            connectionID_ = static_cast<int>(query->Fields(0)->AsLargeInt());
            query->Close();
        } catch (...) {
            // On failure the transaction is still committed, so it is not left open, and the
            // original error is rethrown.
            try {
                transaction->Commit();
            } catch (const std::exception &e) {
                TraceSafe(tlWarning, std::string("OpenDB: ") + e.what());
            }
            throw;
        }
        transaction->Commit();

        // The RW side repeats the same create-or-reuse pattern for slot 0 of the RW pool, this
        // time with rwTransaction_.
        TZvoQuery *rwQuery = rwQueryList_.empty() ? nullptr : rwQueryList_[0];
        // made is already empty after its release above, or it is null if slot 0 was reused; the
        // reset makes the test at 345 start clean.
        made.reset();
        if (!rwQuery) {
            made = std::make_unique<TZvoQuery>(this);
            rwQuery = made.get();
        }
        Trace(tlTrace, "...OpenDB crear RW componentes...");
        CreateDBComponents(dbFullName_, userName_, roleName_, userPwd_, connection_, rwTransaction_, *rwQuery, false,
                           true, false, "");
        if (made) {
            if (rwQueryList_.empty())
                rwQueryList_.push_back(made.release());
            else
                rwQueryList_[0] = made.release();
        }
    }
    Trace(tlTrace, "...opened");
}

void TZvoDB::CloseDB()
{
    Trace(tlTrace, "CloseDB ...");
    {
        std::lock_guard<std::recursive_mutex> lock(SessionLock());
        // Every query in both pools is closed first, and each one that fails is only traced.
        for (TZvoQuery *query : roQueryList_)
            CloseQuietly(query);
        for (TZvoQuery *query : rwQueryList_)
            CloseQuietly(query);
        // A lost connection cannot end its transactions: they are left to the disconnect,
        // which forgets them, so that the session can be opened again.
        if (roTransaction_ && roTransaction_->InTransaction()) {
            try {
                // The RO transaction only read data, so committing it just ends it.
                roTransaction_->Commit();
            } catch (const std::exception &e) {
                Trace(tlWarning, std::string("CloseDB: commit of ROTransaction failed: ") + e.what());
            }
        }
        if (rwTransaction_ && rwTransaction_->InTransaction()) {
            Trace(tlWarning, "Rollback of RWTransaction. Probably you are using AUTOCOMMIT OFF and has forgotten to "
                             "put a COMMIT at the end.");
            try {
                // Rolling back discards any write that was not committed.
                rwTransaction_->Rollback();
            } catch (const std::exception &e) {
                Trace(tlWarning, std::string("CloseDB: rollback of RWTransaction failed: ") + e.what());
            }
        }
        if (connection_ && connection_->Connected()) {
            Trace(tlTrace, "...CloseDB cerrando conexión...");
            try {
                connection_->Close();
            } catch (const std::exception &e) {
                Trace(tlWarning, std::string("CloseDB: the connection was lost: ") + e.what());
                // When a normal close fails, ForceClose still brings the connection down, so
                // Connected() is false afterwards.
                connection_->ForceClose();
            }
            // The identifier is only reset when there was a live connection; it is always read
            // again by OpenDB.
            connectionID_ = -1;
            Trace(tlTrace, "...CloseDB conexión cerrado...");
        }
        // Clearing the list makes the next DBConnectedUsers call read it again.
        dbConnectedUsers_.Clear();
    }
    Trace(tlTrace, "...closed");
}

// Returns true when the session was already open and false when it had to open it here;
// WithSessionOpen uses that to know whether to close again.
bool TZvoDB::EnsureOpen()
{
    if (Connected())
        return true;
    OpenDB();
    return false;
}

bool TZvoDB::Connected() const { return connection_ && connection_->Connected(); }

int TZvoDB::ConnectionID() const
{
    // Reading under the same lock that OpenDB and CloseDB hold means a caller never sees the value
    // while a session is being opened or closed.
    std::lock_guard<std::recursive_mutex> lock(SessionLock());
    return connectionID_;
}

// Saves this connection's row of TPV_DATOS_CONEXION, reconnects, and writes the saved values into
// the row whose ID_CONEXION equals the new CURRENT_CONNECTION.
void TZvoDB::Reconnect()
{
    std::string statement;
    std::vector<std::pair<std::string, TZvoVariant>> kept;
    bool haveRow = false;
    try {
        if (HasName(TableList(), "TPV_DATOS_EMPRESA")) {
            statement = "update TPV_DATOS_CONEXION set ";
            bool first = true;
            for (const char *column : kConnectionColumns) {
                // This builds "update TPV_DATOS_CONEXION set ID_TERMINAL = :ID_TERMINAL,
                // COD_EMPLEADO = :COD_EMPLEADO, …", one parameter per column, named after the
                // column.
                statement += std::string(first ? "" : ", ") + column + " = :" + column;
                first = false;
            }
            statement += " ";
            TZvoQuery *query = DefaultROQuery();
            query->Close();
            query->SetSQL("select * from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION ");
            query->Open();
            if (!query->Eof()) {
                haveRow = true;
                for (const char *column : kConnectionColumns)
                    kept.emplace_back(column, query->FieldByName(column).AsVariant());
                for (const char *column : kOptionalConnectionColumns) {
                    // Each optional column adds both its assignment and its value only when the
                    // row has it, so the statement and the parameter list stay in step.
                    if (TField *field = query->FindField(column)) {
                        statement += std::string(", ") + column + " = :" + column;
                        kept.emplace_back(column, field->AsVariant());
                    }
                }
            }
            statement += " where ID_CONEXION = CURRENT_CONNECTION ";
            query->Close();
        }
    } catch (const std::exception &e) {
        // A dropped connection cannot tell its row: the reconnection goes on without it.
        Trace(tlWarning, std::string("Reconnect: the row of TPV_DATOS_CONEXION cannot be read: ") + e.what());
        // The reset matters because the failure may come after haveRow was already set.
        haveRow = false;
    }

    const auto start = std::chrono::steady_clock::now();
    CloseDB();
    // The loop sleeps in 100 ms steps until one second has passed since start, counting the time
    // CloseDB took; if CloseDB takes 300 ms, about seven sleeps follow.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    OpenDB();

    if (haveRow) {
        TZvoQuery *query = DefaultRWQuery();
        query->Close();
        query->SetSQL(statement);
        query->Prepare();
        for (const auto &[name, value] : kept)
            if (!value.IsNull())
                query->ParamByName(name).SetAsVariant(value);
        query->ExecSQL();
        // The update is committed here instead of being left to the caller.
        rwTransaction_->Commit();
    }
}

// --- pools ---

TZvoQuery *TZvoDB::GetQuery(std::vector<TZvoQuery *> &list, int index,
                            const std::shared_ptr<TIBTransaction> &transaction, bool readWrite, const char *bounds)
{
    const int count = static_cast<int>(list.size());
    // The valid range is 0..count, and index == count appends a new query. For example, with three
    // queries, index 3 adds one and index 4 throws.
    if (index < 0 || index > count)
        throw EZvoError(bounds);
    // A new query is created both for an append and for a slot that was freed to null.
    if (index == count || !list[static_cast<size_t>(index)]) {
        auto query = std::make_unique<TZvoQuery>(this);
        query->SetDatabase(connection_);
        query->SetTransaction(transaction);
        if (index == count)
            list.push_back(query.release());
        else
            list[static_cast<size_t>(index)] = query.release();
    }
    // The transaction is only started on a live connection; on a closed session the query is
    // returned with its transaction idle.
    if (connection_ && connection_->Connected() && transaction && !transaction->InTransaction()) {
        if (readWrite)
            Trace(tlTrace, "Start RWTransaction");
        transaction->StartTransaction();
    }
    return list[static_cast<size_t>(index)];
}

TZvoQuery *TZvoDB::GetROQuery(int index)
{
    return GetQuery(roQueryList_, index, roTransaction_, false, "Index out of bounds in TZvoDB.GetROQuery");
}

TZvoQuery *TZvoDB::GetRWQuery(int index)
{
    return GetQuery(rwQueryList_, index, rwTransaction_, true, "Index out of bounds in TZvoDB.GetRWQuery");
}

TZvoQuery *TZvoDB::DefaultQuery(std::vector<TZvoQuery *> &list, const std::shared_ptr<TIBTransaction> &transaction,
                                bool readWrite)
{
    // Slot 0 exists only after OpenDB, so calling this before the first open raises "Internal
    // error".
    if (list.empty() || !list[0] || !transaction)
        throw EZvoError("Internal error");
    if (!transaction->InTransaction()) {
        if (readWrite)
            Trace(tlTrace, "Start RWTransaction");
        transaction->StartTransaction();
    }
    return list[0];
}

TZvoQuery *TZvoDB::DefaultROQuery() { return DefaultQuery(roQueryList_, roTransaction_, false); }

TZvoQuery *TZvoDB::DefaultRWQuery() { return DefaultQuery(rwQueryList_, rwTransaction_, true); }

// Unlike DefaultROQuery, this starts nothing; its callers start and end the transaction themselves
// through StartIdle.
TZvoQuery *TZvoDB::ROSlot0()
{
    if (roQueryList_.empty() || !roQueryList_[0])
        throw EZvoError("Internal error");
    return roQueryList_[0];
}

void TZvoDB::SetROQuery(int index, TZvoQuery *query)
{
    const int count = ROQueryCount();
    // Index 0 is refused, so the default query cannot be replaced, and index == count appends.
    if (index <= 0 || index > count)
        throw EZvoError("Index out of bounds in TZvoDB.SetROQuery");
    if (index == count) {
        if (!query)
            throw EZvoError("Cannot add an empty query");
        roQueryList_.push_back(query);
        query->ZvoDB = this;
        return;
    }
    TZvoQuery *&slot = roQueryList_[static_cast<size_t>(index)];
    // Setting the same pointer again returns early, since the step below would otherwise free the
    // query being set.
    if (slot == query)
        return;
    // The previous occupant is freed, so the pool owns whatever is stored in it.
    if (slot)
        FreePoolQuery(slot);
    slot = query;
    if (query)
        query->ZvoDB = this;
}

TZvoQuery *TZvoDB::GetFreeROQuery()
{
    // The search starts at 1 because slot 0 is the default query. With slots [q0, q1, null], index
    // 2 is filled; with no gap, a query is appended at count.
    for (int i = 1; i < ROQueryCount(); ++i)
        if (!roQueryList_[static_cast<size_t>(i)])
            return GetROQuery(i);
    return GetROQuery(ROQueryCount());
}

void TZvoDB::FreeROQuery(TIBQuery *query)
{
    for (int i = 0; i < ROQueryCount(); ++i) {
        // A null query never matches, so it ends in the throw below. A match at slot 0 calls
        // SetROQuery(0), which rejects that index.
        if (query && roQueryList_[static_cast<size_t>(i)] == query) {
            SetROQuery(i, nullptr);
            return;
        }
    }
    throw EZvoError("FreeROQuery: The query seems not to belong to the array");
}

void TZvoDB::ReleaseQuery(TZvoQuery *query)
{
    // This only nulls the slot without freeing the query, so the caller keeps ownership. Slot 0 is
    // refused unless the session is being destroyed.
    auto release = [&](std::vector<TZvoQuery *> &list, const char *refusal) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] != query)
                continue;
            if (i == 0 && !destroying_)
                throw EZvoError(refusal);
            list[i] = nullptr;
            return true;
        }
        return false;
    };
    if (!query)
        return;
    // The RW pool is searched only when the query is not in the RO pool, and only the first match
    // is cleared.
    if (!release(roQueryList_, "You are not allowed to free the default ro query"))
        release(rwQueryList_, "You are not allowed to free the default rw query");
}

// This is the noexcept counterpart of ReleaseQuery: it clears every matching slot in both pools,
// including slot 0, which only draws a warning.
void TZvoDB::ForgetQuery(TZvoQuery *query) noexcept
{
    for (std::vector<TZvoQuery *> *list : {&roQueryList_, &rwQueryList_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i] != query)
                continue;
            if (i == 0 && !destroying_)
                TraceSafe(tlWarning, "TZvoDB: a default query was deleted while the session lives");
            (*list)[i] = nullptr;
        }
    }
}

// Each call makes a fresh TZvoQueryObj bound to the given transaction. The list owns it, and the
// caller gets only the raw query pointer.
TIBQuery *TZvoDB::GetQueryTr(std::vector<std::unique_ptr<TZvoQueryObj>> &list,
                             std::shared_ptr<TIBTransaction> &transaction, bool readWrite)
{
    auto scoped = std::make_unique<TZvoQueryObj>(connection_, transaction, readWrite);
    // The pointer is read before the move, because scoped is empty afterwards.
    TIBQuery *query = scoped->Query.get();
    // Freed slots are reused from index 1 on, and an empty list gets its first object by
    // push_back.
    for (size_t i = 1; i < list.size(); ++i) {
        if (!list[i]) {
            list[i] = std::move(scoped);
            return query;
        }
    }
    list.push_back(std::move(scoped));
    return query;
}

TIBQuery *TZvoDB::GetROQueryTr(std::shared_ptr<TIBTransaction> &transaction)
{
    return GetQueryTr(roQueryTrList_, transaction, false);
}

TIBQuery *TZvoDB::GetRWQueryTr(std::shared_ptr<TIBTransaction> &transaction)
{
    return GetQueryTr(rwQueryTrList_, transaction, true);
}

void TZvoDB::FreeQueryTr(std::vector<std::unique_ptr<TZvoQueryObj>> &list, TIBQuery *query, const char *message)
{
    for (auto &slot : list) {
        if (query && slot && slot->Query.get() == query) {
            // Moving the object out leaves a null slot that GetQueryTr can reuse, and the object
            // is destroyed when this scope ends.
            std::unique_ptr<TZvoQueryObj> scoped = std::move(slot);
            // The commit may fail: the error passes on, and the work is rolled back as the
            // object goes.
            scoped->Finish();
            return;
        }
    }
    // This is reached when the query is null or belongs to neither list.
    throw EZvoError(message);
}

void TZvoDB::FreeROQueryTr(TIBQuery *query)
{
    FreeQueryTr(roQueryTrList_, query, "FreeROQueryTr: The query seems not to belong to the array");
}

void TZvoDB::FreeRWQueryTr(TIBQuery *query)
{
    FreeQueryTr(rwQueryTrList_, query, "FreeRWQueryTr: The query seems not to belong to the array");
}

// --- credentials ---

void TZvoDB::SetUserPwd(const std::string &value)
{
    if (value == userPwd_)
        return;
    userPwd_ = value;
    // Only a connection that is not connected has its parameter updated; a connected one keeps its
    // parameters. userPwd_ itself is what CreateDBComponents and the server calls use.
    if (connection_ && !connection_->Connected())
        connection_->Params().SetValues("password", value);
}

// --- metadata lists ---

template <class TFill> void TZvoDB::WithSessionOpen(TFill fill)
{
    // fill runs on an open session, and the session is closed again only if it was opened here. On
    // failure the close is attempted quietly and the original error is rethrown.
    const bool wasOpen = EnsureOpen();
    try {
        fill();
    } catch (...) {
        if (!wasOpen) {
            try {
                CloseDB();
            } catch (const std::exception &e) {
                TraceSafe(tlWarning, std::string("TZvoDB: ") + e.what());
            }
        }
        throw;
    }
    if (!wasOpen)
        CloseDB();
}

TStringList &TZvoDB::TableList()
{
    // An empty list means "not read", so a database that lists no tables is queried again on every
    // call.
    if (tableList_.Count() == 0) {
        WithSessionOpen([this] {
            ListTables(connection_, &sysTableList_, true, false);
            ListTables(connection_, &userTableList_, false, false);
            ListTables(connection_, &sysViewList_, true, true);
            ListTables(connection_, &userViewList_, false, true);
            tableList_.Clear();
            for (TStringList *list : {&sysTableList_, &userTableList_, &sysViewList_, &userViewList_})
                tableList_.AddStrings(*list);
            Trace(tlInfo,
                  std::to_string(tableList_.Count()) + " tablas (incluido las del sistema) en la base de datos.");
        });
    }
    return tableList_;
}

TStringList &TZvoDB::UserTableList()
{
    // Called only for its effect: it fills all four sub-lists at once.
    TableList();
    return userTableList_;
}

TStringList &TZvoDB::SysTableList()
{
    TableList();
    return sysTableList_;
}

TStringList &TZvoDB::UserViewList()
{
    TableList();
    return userViewList_;
}

TStringList &TZvoDB::SysViewList()
{
    TableList();
    return sysViewList_;
}

TStringList &TZvoDB::ProcedureList()
{
    if (procedureList_.Count() == 0) {
        WithSessionOpen([this] {
            ListProcedures(connection_, &procedureList_);
            Trace(tlInfo, std::to_string(procedureList_.Count()) + " procedimientos en la base de datos.");
        });
    }
    return procedureList_;
}

TStringList &TZvoDB::TriggerList()
{
    if (triggerList_.Count() == 0) {
        WithSessionOpen([this] {
            ListTriggers(connection_, &triggerList_, &triggerRelations_);
            Trace(tlInfo, std::to_string(triggerList_.Count()) + " triggeres en la base de datos.");
        });
    }
    return triggerList_;
}

TStringList &TZvoDB::TriggerRelations()
{
    TriggerList();
    return triggerRelations_;
}

TStringList &TZvoDB::IndexList()
{
    // The list is created on first demand, and an empty list is read again on each call.
    if (!indexList_)
        indexList_ = std::make_unique<TStringList>();
    if (indexList_->Count() == 0) {
        WithSessionOpen([this] {
            ListIndices(connection_, indexList_.get());
            Trace(tlInfo, std::to_string(indexList_->Count()) + " indices en la base de datos.");
        });
    }
    return *indexList_;
}

TStringList &TZvoDB::ConstraintList()
{
    if (!constraintList_)
        constraintList_ = std::make_unique<TStringList>();
    if (constraintList_->Count() == 0) {
        WithSessionOpen([this] {
            ListConstraints(connection_, constraintList_.get());
            Trace(tlInfo, std::to_string(constraintList_->Count()) + " constraints en la base de datos.");
        });
    }
    return *constraintList_;
}

// --- server facts ---

void TZvoDB::ReadServerInfo()
{
    // A non-empty dbVersion_ means the facts were already read, either successfully or marked
    // "undefined".
    if (!dbVersion_.empty())
        return;
    if (!GetServerInfo(dbFullName_, userName_, userPwd_, dbType_, dbVersion_, dbSO_, dbMayorVer_, dbMinorVer_,
                       dbLocation_))
        dbVersion_ = "undefined";  // asked once: a server that cannot tell is not asked again
    // The security database is read on this first pass regardless of whether GetServerInfo
    // succeeded.
    GetSecurityDB(dbFullName_, userName_, userPwd_, securityDB_, zovraSecDB_, securityDBChanged_, true);
}

TDBTYPE TZvoDB::DBType()
{
    ReadServerInfo();
    return dbType_;
}

const std::string &TZvoDB::DBVersion()
{
    ReadServerInfo();
    return dbVersion_;
}

int TZvoDB::DBMayorVer()
{
    ReadServerInfo();
    return dbMayorVer_;
}

int TZvoDB::DBMinorVer()
{
    ReadServerInfo();
    return dbMinorVer_;
}

const std::string &TZvoDB::DBSO()
{
    ReadServerInfo();
    return dbSO_;
}

const std::string &TZvoDB::DBLocation()
{
    ReadServerInfo();
    return dbLocation_;
}

const std::string &TZvoDB::SecurityDB()
{
    ReadServerInfo();
    return securityDB_;
}

bool TZvoDB::SecurityDBChanged()
{
    ReadServerInfo();
    return securityDBChanged_;
}

const std::string &TZvoDB::ZovraSecDB()
{
    ReadServerInfo();
    return zovraSecDB_;
}

int64_t TZvoDB::SizeInBytes(int pages, int pageSize)
{
    if (pages < 0 || pageSize < 0)
        return -1;
    // Databases grow past 2 GiB: the product is taken in 64 bits.
    return static_cast<int64_t>(pages) * static_cast<int64_t>(pageSize);
}

int64_t TZvoDB::DBSize()
{
    // A closed session is not connected behind its back.
    if (pageCount_ == -1 && Connected()) {
        int pageSize = -1, pages = -1;
        // A failed read leaves pageCount_ at -1, so the next call tries again; a successful one is
        // cached for the life of the session.
        if (GetDatabaseSize(connection_, pageSize, pages)) {
            pageSize_ = pageSize;
            pageCount_ = pages;
        }
    }
    return SizeInBytes(pageCount_, pageSize_);
}

TStringList &TZvoDB::DBConnectedUsers()
{
    // The result is cached until CloseDB clears it, and an empty answer is asked for again.
    if (dbConnectedUsers_.Count() == 0 && Connected())
        GetConnectedUsers(connection_, &dbConnectedUsers_);
    return dbConnectedUsers_;
}

bool TZvoDB::DBForcedWrites()
{
    // Forced writes are read through the RO transaction, and the answer is cached as 0 or 1.
    if (forcedWritesState_ == -1)
        forcedWritesState_ = GetForcedWrites(roTransaction_) ? 1 : 0;
    return forcedWritesState_ == 1;
}

void TZvoDB::SetDBForcedWrites(bool value)
{
    // While the state is unknown (-1), any value is sent. With the state 1 and value true, nothing
    // happens.
    if ((value && forcedWritesState_ != 1) || (!value && forcedWritesState_ != 0)) {
        SetForcedWrites(dbFullName_, userName_, userPwd_, value);
        // Back to unknown, so the next DBForcedWrites asks the server rather than trusting the
        // value that was just set.
        forcedWritesState_ = -1;
    }
}

// --- company facts ---

int TZvoDB::DatabaseRevision()
{
    if (revision_ != -3)
        return revision_;
    TZvoQuery *query = ROSlot0();
    const std::shared_ptr<TIBTransaction> transaction = query->Transaction();
    // The result is ignored: below, the transaction is committed whenever it is active, whoever
    // started it.
    StartIdle(transaction);
    try {
        if (!HasName(TableList(), "Z_CONTROL_VERSION")) {
            revision_ = -2;
        } else {
            query->Close();
            // Sorted descending, the first row carries the greatest NOMBRE, and VersionFromName
            // turns that name into the revision.
            query->SetSQL("select * from Z_CONTROL_VERSION order by NOMBRE desc");
            query->Open();
            revision_ = query->Eof() ? -1 : VersionFromName(query->FieldByName("NOMBRE").AsString());
            query->Close();
        }
    } catch (...) {
        try {
            if (transaction->InTransaction())
                transaction->Commit();
        } catch (const std::exception &e) {
            TraceSafe(tlWarning, std::string("DatabaseRevision: ") + e.what());
        }
        throw;
    }
    if (transaction->InTransaction())
        transaction->Commit();
    return revision_;
}

void TZvoDB::ReadEmpresaInfo()
{
    if (instalationName_ != "UNSET")
        return;
    TZvoQuery *query = ROSlot0();
    const std::shared_ptr<TIBTransaction> transaction = query->Transaction();
    const bool started = StartIdle(transaction);
    try {
        // Values are collected here and stored only after both reads succeed; a failure leaves
        // "UNSET", so the next call tries again.
        std::string names[4];
        if (HasName(TableList(), "EMPRESA")) {
            query->Close();
            query->SetSQL("select CLAVE_INSTALACION, CLAVE_INSTALACION_GRUPO, NOMBRE, NOMBRE_CORTO from EMPRESA");
            query->Open();
            if (!query->Eof())
                for (int i = 0; i < 4; ++i)
                    names[i] = query->Fields(i)->AsString();
            query->Close();
        }
        // The immediate strategy wins when both flags are "S"; when neither is, or when the table
        // or its row is missing, grantStrategy_ stays at its default.
        if (HasName(TableList(), "Z_DATABASE")) {
            query->Close();
            query->SetSQL("select SC_EJEC_PROC_GRANTS_INMEDIATO, SC_EJEC_PROC_GRANTS_FINAL from Z_DATABASE rows 1");
            query->Open();
            if (!query->Eof()) {
                if (query->Fields(0)->AsString() == "S")
                    grantStrategy_ = gsImmediate;
                else if (query->Fields(1)->AsString() == "S")
                    grantStrategy_ = gsAtEnd;
            }
            query->Close();
        }
        // When the EMPRESA table or its row is missing, all four become empty, which also marks
        // the read as done.
        instalationName_ = names[0];
        instalationGroup_ = names[1];
        empNombre_ = names[2];
        empNombreCorto_ = names[3];
    } catch (...) {
        // Only a transaction started here is rolled back, so a caller's open transaction is left
        // alone.
        if (started) {
            try {
                transaction->Rollback();
            } catch (const std::exception &e) {
                TraceSafe(tlWarning, std::string("ReadEmpresaInfo: ") + e.what());
            }
        }
        throw;
    }
    if (started)
        transaction->Commit();
}

std::string TZvoDB::EmpresaText(int index)
{
    ReadEmpresaInfo();
    // Indices 0 to 3 match the column order of the EMPRESA select, and any other index gives an
    // empty string.
    switch (index) {
    case 0: return instalationName_;
    case 1: return instalationGroup_;
    case 2: return empNombre_;
    case 3: return empNombreCorto_;
    default: return "";
    }
}

TGrantStrategy TZvoDB::GrantStrategy()
{
    ReadEmpresaInfo();
    return grantStrategy_;
}

TZvoVariant TZvoDB::GetEmpresaValue(const std::string &name)
{
    static const std::vector<std::pair<std::vector<std::string>, int>> names = {
        {{"CLAVE_INST", "CLAVE_INSTAL", "CLAVE_INSTALACION"}, 0},
        {{"CLAVE_INST_GRUPO", "CLAVE_INSTAL_GRUPO", "CLAVE_INSTALACION_GRUPO", "CLAVE_GRUPO"}, 1},
        {{"NOMBRE_EMPRESA", "NOMBRE_EMP", "NOM_EMPRESA", "NOM_EMP"}, 2},
        {{"NOMBRE_EMPRESA_CORTO", "NOMBRE_EMP_CORTO", "NOM_EMPRESA_CORTO", "NOM_EMP_CORTO"}, 3},
    };
    // The alias must match exactly, since the comparison is std::string equality. For example,
    // "NOM_EMP" maps to index 2, the company name; an unknown name gives an empty TZvoVariant.
    for (const auto &entry : names)
        for (const std::string &candidate : entry.first)
            if (candidate == name)
                return TZvoVariant(EmpresaText(entry.second));
    return TZvoVariant();
}

void TZvoDB::ReadTPVInfo()
{
    if (tpvState_ != -1)
        return;
    TZvoQuery *query = ROSlot0();
    const std::shared_ptr<TIBTransaction> transaction = query->Transaction();
    const bool started = StartIdle(transaction);
    try {
        if (HasName(TableList(), "TPV_DATOS_EMPRESA")) {
            query->Close();
            query->SetSQL("select SINC_CLIENTE, SINC_SERVIDOR, ES_TPV from TPV_DATOS_EMPRESA ");
            query->Open();
            // tpvState_ stays -1 when the table or its row is missing, so the read is repeated on
            // each call and the DBIs getters throw.
            if (!query->Eof()) {
                syncClient_ = query->FieldByName("SINC_CLIENTE").AsString() == "S";
                syncServer_ = query->FieldByName("SINC_SERVIDOR").AsString() == "S";
                tpvState_ = query->FieldByName("ES_TPV").AsString() == "S" ? 1 : 0;
            }
            query->Close();
        }
    } catch (...) {
        if (started) {
            try {
                transaction->Rollback();
            } catch (const std::exception &e) {
                TraceSafe(tlWarning, std::string("ReadTPVInfo: ") + e.what());
            }
        }
        throw;
    }
    if (started)
        transaction->Commit();
}

bool TZvoDB::DBIsSyncClient()
{
    ReadTPVInfo();
    if (tpvState_ == -1)
        throw EZvoError("No se puede averiguar si se trata de una instalación de cliente de sincronización.");
    return syncClient_;
}

bool TZvoDB::DBIsSyncServer()
{
    ReadTPVInfo();
    if (tpvState_ == -1)
        throw EZvoError("No se puede averiguar si se trata de una instalación de servidor de sincronización.");
    return syncServer_;
}

bool TZvoDB::DBIsTPV()
{
    ReadTPVInfo();
    if (tpvState_ == -1)
        throw EZvoError("No se puede averiguar si se trata de una instalación de TPV.");
    return tpvState_ == 1;
}

std::string TZvoDB::TranslateFKViolation(const std::string &message)
{
    std::string result = message;
    // The prefix "violation of foreign key constraint" is 35 characters long, and it is compared
    // without regard to case.
    if (LowerCase(message.substr(0, 35)) != "violation of foreign key constraint")
        return result;
    std::string name;
    // After the prefix come a space at 35 and a quote at 36, so the name starts at 37. For
    // example, 'violation of foreign key constraint "FK_A" on …' gives "FK_A".
    if (message.size() > 37) {
        const size_t end = message.find('"', 37);
        if (end != std::string::npos)
            name = message.substr(37, end - 37);
    }
    if (name.empty())
        return result;
    TZvoQuery *query = DefaultROQuery();
    query->Close();
    // The query follows the constraint to the unique key it references and then to that key's
    // table. The left join keeps the row even when Z_DIC_TABLAS has no description for the table.
    query->SetSQL("select b.RDB$RELATION_NAME, c.DESCRIPCION from RDB$REF_CONSTRAINTS a join RDB$RELATION_CONSTRAINTS "
                  "b on a.RDB$CONST_NAME_UQ = b.RDB$CONSTRAINT_NAME left join Z_DIC_TABLAS c on b.RDB$RELATION_NAME "
                  "= c.NOMBRE where a.RDB$CONSTRAINT_NAME = :CONSTRAINT ");
    query->ParamByName("CONSTRAINT").SetAsString(name);
    query->Open();
    if (!query->Eof()) {
        std::string description = Trim(query->FieldByName("DESCRIPCION").AsString());
        if (description.empty())
            description = Trim(query->FieldByName("RDB$RELATION_NAME").AsString());
        result = "No existe el código en la tabla '" + description + "'";
    }
    query->Close();
    // The commit ends the RO transaction that DefaultROQuery started.
    roTransaction_->Commit();
    return result;
}
