#pragma once
#include "database/access/serverinfo.h"

#include "base/core/zvoobject.h"
#include "base/core/zvostringlist.h"
#include "base/core/zvovariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIBDatabase;
class TIBQuery;
class TIBTransaction;
class TZvoQuery;
class TZvoQueryObj;

// When the grants of procedures are applied: never, at once, or at the end of an update.
enum TGrantStrategy { gsNone = 0, gsImmediate = 1, gsAtEnd = 2 };

// The session of one company database: one connection, a read-only and a read-write side,
// each with its transaction and a pool of queries (slot 0 is the side's default query, a
// slot may be empty), lists of scoped queries that carry a transaction of their own, and
// the metadata, server and company facts, each read once and kept.
//
// Opening, closing and reading the connection identifier of every session of the process
// go under one process-wide lock. Everything else is used from the main thread.
//
// The constructors run this class's own InitDefaults and OpenDB, as a class deriving from
// it is not whole yet while they run.
class TZvoDB : public TObject {
public:
    // The session over an existing connection and two transactions (a null transaction is
    // made by OpenDB and owned); opens at once. The credentials come from the connection's
    // parameters; the role from "sql_role_name", else "role_name".
    TZvoDB(const std::shared_ptr<TIBDatabase> &connection, const std::shared_ptr<TIBTransaction> &roTransaction,
           const std::shared_ptr<TIBTransaction> &rwTransaction, const std::string &appCode);
    // The session by parameters: OpenDB makes the connection and both transactions, and the
    // session owns them.
    static std::unique_ptr<TZvoDB> CreateWithParams(const std::string &databaseName, const std::string &userName,
                                                    const std::string &roleName, const std::string &password,
                                                    const std::string &appCode, bool open);
    // Closes, then frees the pools, the scoped queries and what the session owns.
    ~TZvoDB() override;
    TZvoDB(const TZvoDB &) = delete;
    TZvoDB &operator=(const TZvoDB &) = delete;

    // --- open and close ---
    virtual void OpenDB();
    // Closes the pool queries (they stay in the pools), commits the read-only transaction,
    // rolls back the read-write one and disconnects. A connection that was lost is closed
    // all the same (what cannot be ended is forgotten, with a warning), so that the session
    // can be opened again.
    virtual void CloseDB();
    // True when it was connected already; otherwise opens and answers false.
    virtual bool EnsureOpen();
    // Closes, waits one second and opens again, keeping this connection's row of
    // TPV_DATOS_CONEXION when the database has TPV_DATOS_EMPRESA.
    virtual void Reconnect();
    void Open() { EnsureOpen(); }
    void Close() { CloseDB(); }
    bool Connected() const;

    // --- pools: the session owns every query they hold ---
    TZvoQuery *DefaultROQuery();
    TZvoQuery *DefaultRWQuery();
    // Slot i, made when empty or when i is the count (appended); 0 <= i <= count.
    TZvoQuery *GetROQuery(int index);
    TZvoQuery *GetRWQuery(int index);
    // Puts a query into read-only slot i (1 <= i <= count; the count appends), freeing the one
    // that was there. The session takes the query over.
    void SetROQuery(int index, TZvoQuery *query);
    int ROQueryCount() const { return static_cast<int>(roQueryList_.size()); }
    TZvoQuery *GetFreeROQuery();
    void FreeROQuery(TIBQuery *query);
    const std::vector<TZvoQuery *> &ROQueryList() const { return roQueryList_; }
    const std::vector<TZvoQuery *> &RWQueryList() const { return rwQueryList_; }

    // Scoped queries: a new one on the connection with the caller's transaction variable,
    // given back with the matching Free, which commits when it started the transaction.
    TIBQuery *GetROQueryTr(std::shared_ptr<TIBTransaction> &transaction);
    TIBQuery *GetRWQueryTr(std::shared_ptr<TIBTransaction> &transaction);
    void FreeROQueryTr(TIBQuery *query);
    void FreeRWQueryTr(TIBQuery *query);
    const std::vector<std::unique_ptr<TZvoQueryObj>> &ROQueryTrList() const { return roQueryTrList_; }
    const std::vector<std::unique_ptr<TZvoQueryObj>> &RWQueryTrList() const { return rwQueryTrList_; }

    // A pool query leaves its pool before it is freed: the default query of either side
    // cannot (while the session is not being destroyed); any other slot is emptied.
    void ReleaseQuery(TZvoQuery *query);
    // The destructor's road: every slot holding the query is emptied, raising nothing.
    void ForgetQuery(TZvoQuery *query) noexcept;

    // --- connection and credentials ---
    const std::string &DBFullName() const { return dbFullName_; }
    const std::string &UserName() const { return userName_; }
    const std::string &RoleName() const { return roleName_; }
    const std::string &UserPwd() const { return userPwd_; }
    // A new password also goes into the parameters of a connection that is not connected.
    void SetUserPwd(const std::string &value);
    const std::string &AppCode() const { return appCode_; }
    const std::string &ServerName() const { return serverName_; }
    const std::string &ServiceName() const { return serviceName_; }
    const std::string &DBFolder() const { return dbFolder_; }
    const std::string &DBFile() const { return dbFile_; }
    const std::string &DBFolderAndFile() const { return dbFolderAndFile_; }
    const std::shared_ptr<TIBDatabase> &Connection() const { return connection_; }
    const std::shared_ptr<TIBTransaction> &ROTransaction() const { return roTransaction_; }
    const std::shared_ptr<TIBTransaction> &RWTransaction() const { return rwTransaction_; }
    // The server's number of this connection (CURRENT_CONNECTION); -1 while closed.
    int ConnectionID() const;
    bool AutoCommit = true;  // kept for the callers; the session does not consult them
    bool Retry = true;
    bool OwnsConnection() const { return ownsConnection_; }
    bool OwnsROTransaction() const { return ownsROTransaction_; }
    bool OwnsRWTransaction() const { return ownsRWTransaction_; }
    bool Destroying() const { return destroying_; }

    // --- metadata lists, each read once (opening the session for it when closed) ---
    TStringList &TableList();  // system tables, user tables, system views, user views
    TStringList &UserTableList();
    TStringList &SysTableList();
    TStringList &UserViewList();
    TStringList &SysViewList();
    TStringList &ProcedureList();
    TStringList &TriggerList();
    TStringList &TriggerRelations();
    TStringList &IndexList();
    TStringList &ConstraintList();

    // --- server facts, read once ---
    TDBTYPE DBType();
    const std::string &DBVersion();  // "undefined" when the server could not tell
    int DBMayorVer();
    int DBMinorVer();
    const std::string &DBSO();
    const std::string &DBLocation();
    const std::string &SecurityDB();
    bool SecurityDBChanged();
    const std::string &ZovraSecDB();
    // Bytes, page count times page size in 64 bits; -1 while they cannot be read (asked
    // again at every call until they can).
    int64_t DBSize();
    static int64_t SizeInBytes(int pages, int pageSize);
    TStringList &DBConnectedUsers();  // read while empty; CloseDB clears it
    bool DBForcedWrites();
    void SetDBForcedWrites(bool value);
    bool DBIsLocal() const { return dbIsLocal_; }
    bool DBClientIsEmbedded() const { return dbClientIsEmbedded_; }
    bool ProtocolPreferLocal() const { return protocolPreferLocal_; }
    bool ProtocolUseLocal() const { return dbClientIsEmbedded_ && protocolPreferLocal_; }

    // --- company facts ---
    // The applied version of the database: -2 without Z_CONTROL_VERSION, -1 with no row.
    int DatabaseRevision();
    // 0 InstalationName, 1 InstalationGroup, 2 EmpNombre, 3 EmpNombreCorto.
    std::string EmpresaText(int index);
    std::string InstalationName() { return EmpresaText(0); }
    std::string InstalationGroup() { return EmpresaText(1); }
    std::string EmpNombre() { return EmpresaText(2); }
    std::string EmpNombreCorto() { return EmpresaText(3); }
    TGrantStrategy GrantStrategy();
    // The company text named so ("CLAVE_INST", "NOM_EMP"...); unassigned for any other name.
    TZvoVariant GetEmpresaValue(const std::string &name);
    // Raise their message while TPV_DATOS_EMPRESA cannot tell.
    bool DBIsSyncClient();
    bool DBIsSyncServer();
    bool DBIsTPV();
    // A foreign-key violation told as the table whose code is missing; any other message as
    // it stands.
    std::string TranslateFKViolation(const std::string &message);

protected:
    struct TByParams {};
    explicit TZvoDB(TByParams);
    virtual void InitDefaults();
    virtual void ReadServerInfo();
    virtual void ReadTPVInfo();
    void ReadEmpresaInfo();

private:
    void ParseName();
    // Slot 0 of the read-only pool; raises "Internal error" when there is none.
    TZvoQuery *ROSlot0();
    TZvoQuery *GetQuery(std::vector<TZvoQuery *> &list, int index, const std::shared_ptr<TIBTransaction> &transaction,
                        bool readWrite, const char *bounds);
    TZvoQuery *DefaultQuery(std::vector<TZvoQuery *> &list, const std::shared_ptr<TIBTransaction> &transaction,
                            bool readWrite);
    TIBQuery *GetQueryTr(std::vector<std::unique_ptr<TZvoQueryObj>> &list, std::shared_ptr<TIBTransaction> &transaction,
                         bool readWrite);
    void FreeQueryTr(std::vector<std::unique_ptr<TZvoQueryObj>> &list, TIBQuery *query, const char *message);
    // Runs Fill with the session open, closing it again when it was closed before.
    template <class TFill> void WithSessionOpen(TFill fill);
    void ReleaseAll() noexcept;

    std::string dbFullName_, userName_, roleName_, userPwd_, appCode_;
    std::string serverName_, serviceName_, dbFolder_, dbFile_, dbFolderAndFile_;
    int revision_ = -3;
    std::string instalationName_ = "UNSET", instalationGroup_, empNombre_, empNombreCorto_;
    TGrantStrategy grantStrategy_ = gsNone;
    std::shared_ptr<TIBDatabase> connection_;
    int connectionID_ = -1;
    std::shared_ptr<TIBTransaction> rwTransaction_, roTransaction_;
    std::vector<TZvoQuery *> rwQueryList_, roQueryList_;
    std::vector<std::unique_ptr<TZvoQueryObj>> rwQueryTrList_, roQueryTrList_;
    TStringList tableList_, userTableList_, sysTableList_, userViewList_, sysViewList_;
    TStringList procedureList_, triggerList_, triggerRelations_;
    std::unique_ptr<TStringList> indexList_, constraintList_;
    TDBTYPE dbType_ = DBTYPE_UNKNOWN;
    std::string dbVersion_;
    int dbMayorVer_ = 0, dbMinorVer_ = 0;
    std::string dbSO_, dbLocation_;
    int pageCount_ = -1, pageSize_ = -1;
    bool dbIsLocal_ = false;
    bool syncClient_ = false, syncServer_ = false;
    int16_t tpvState_ = -1;
    int16_t forcedWritesState_ = -1;
    std::string securityDB_;
    bool securityDBChanged_ = false;
    std::string zovraSecDB_;
    TStringList dbConnectedUsers_;
    bool dbClientIsEmbedded_ = false;
    bool protocolPreferLocal_ = false;
    bool destroying_ = false;
    bool ownsConnection_ = false, ownsROTransaction_ = false, ownsRWTransaction_ = false;
};
