#pragma once
#include "base/core/zvostringlist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIBTransaction;
class TIBSQL;

// A connection to one database. A local path opens in-process with the embedded engine,
// host:path (or host/port:path) goes to a server. Params holds name=value lines:
// user_name, password, lc_ctype, sql_role_name ("role_name" means the same), force_write
// (0 or 1, the database's forced writes), num_buffers (page cache of this attachment),
// connect_timeout (seconds), config (firebird.conf lines for this attachment; the embedded
// engine takes a database's settings from the first attachment of the process, and a local
// path gets "GCPolicy = cooperative" when none is given; a server keeps its own, set for a
// database in its databases.conf). lc_ctype sets
// the client code page every text crossing the client library is converted with.
// Held by std::shared_ptr: transactions and statements keep their database alive.
class TIBDatabase : public std::enable_shared_from_this<TIBDatabase> {
public:
    TIBDatabase();
    ~TIBDatabase();  // disconnects; never throws
    TIBDatabase(const TIBDatabase &) = delete;
    TIBDatabase &operator=(const TIBDatabase &) = delete;

    const std::string &DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string &name);  // not while connected
    // Changing the list re-reads the code page at once (an unknown lc_ctype raises).
    TStringList &Params() { return params_; }
    const TStringList &Params() const { return params_; }

    // Without a handler, connecting with LoginPrompt on raises: there is no login dialog.
    // The handler gets a copy of Params and what it leaves there becomes Params.
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool value) { loginPrompt_ = value; }
    std::function<void(TIBDatabase &, TStringList &)> OnLogin;

    bool Connected() const { return handle_ != 0; }
    void SetConnected(bool value);
    void Open();
    // Rolls back the transactions still running on it, frees its statements, detaches.
    void Close();
    // Creates the database file DatabaseName with the given default character set and
    // page size, and leaves it connected.
    void CreateDatabase(const std::string &defaultCharSet = "WIN1252", int pageSize = 8192);
    // Drops the connected database (the file is removed).
    void DropDatabase();
    // Detaches without asking the server (after the connection was lost): every handle is
    // forgotten and errors are swallowed.
    void ForceClose() noexcept;

    // Not owned: the transaction lives while its user (or a statement) holds it.
    std::shared_ptr<TIBTransaction> DefaultTransaction() const { return defaultTransaction_.lock(); }
    void SetDefaultTransaction(const std::shared_ptr<TIBTransaction> &transaction);

    // 1252 unless lc_ctype says otherwise; 65535 (NONE) converts nothing. A change of lc_ctype
    // while connected is checked at once but used from the next connect.
    uint16_t CodePage() const { return codePage_; }
    void CheckCodePage();
    std::string ConvertToSys(const std::string &text) const;
    std::string ConvertFromSys(const std::string &text) const;

    // Database information of the attachment.
    int PageSize();
    int Allocation();  // pages allocated
    int ODSMajorVersion();
    bool ForcedWrites();
    std::vector<std::string> UserNames();  // one entry per attachment

    // The attachment handle of the client library (isc_db_handle); 0 when not connected.
    unsigned int *Handle() { return &handle_; }
    // Raises "Database not connected" when it is not.
    void CheckActive() const;

private:
    friend class TIBTransaction;
    friend class TIBSQL;
    void Attach(bool create, const std::string &defaultCharSet, int pageSize);
    std::vector<uint8_t> BuildDpb(const TStringList &params, bool create, const std::string &defaultCharSet,
                                  int pageSize) const;
    std::vector<uint8_t> Info(uint8_t item);
    int IntInfo(uint8_t item);
    void AddTransaction(TIBTransaction *transaction);
    void RemoveTransaction(TIBTransaction *transaction);
    void AddStatement(TIBSQL *statement);
    void RemoveStatement(TIBSQL *statement);
    void ReleaseAll() noexcept;

    std::string databaseName_;
    TStringList params_;
    bool loginPrompt_ = true;
    bool inLogin_ = false;
    unsigned int handle_ = 0;
    uint16_t codePage_ = 1252;
    std::weak_ptr<TIBTransaction> defaultTransaction_;
    std::vector<TIBTransaction *> transactions_;
    std::vector<TIBSQL *> statements_;
};
