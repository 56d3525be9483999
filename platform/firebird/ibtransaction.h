#pragma once
#include "base/core/zvostringlist.h"

#include <memory>
#include <string>
#include <vector>

class TIBDatabase;
class TIBSQL;

// A transaction on one database. Params holds parameter words, one a line: read, write,
// nowait, wait, rec_version, no_rec_version, read_committed, concurrency, consistency,
// no_auto_undo, autocommit (with or without their "isc_tpb_" prefix), and lock_timeout=N.
// An empty list takes the server's defaults.
// Held by std::shared_ptr; it keeps its database alive.
class TIBTransaction : public std::enable_shared_from_this<TIBTransaction> {
public:
    TIBTransaction();
    explicit TIBTransaction(const std::shared_ptr<TIBDatabase> &database);
    ~TIBTransaction();  // rolls back when still running; never throws
    TIBTransaction(const TIBTransaction &) = delete;
    TIBTransaction &operator=(const TIBTransaction &) = delete;

    const std::shared_ptr<TIBDatabase> &DefaultDatabase() const { return database_; }
    void SetDefaultDatabase(const std::shared_ptr<TIBDatabase> &database);  // not while running

    TStringList &Params() { return params_; }
    const TStringList &Params() const { return params_; }

    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return handle_ != 0; }
    bool Active() const { return InTransaction(); }
    // true starts; false rolls back when running.
    void SetActive(bool value);

    // The client library's transaction handle (isc_tr_handle); 0 when not running.
    unsigned int *Handle() { return &handle_; }
    // Raises "Transaction is not active" when it is not running.
    void CheckInTransaction() const;

private:
    friend class TIBDatabase;
    friend class TIBSQL;
    std::vector<char> BuildTpb() const;
    void EndTransaction(bool commit, bool retaining);
    // Closes the cursors of the statements that run in it (their results end with it).
    void CloseStatements() noexcept;
    void AddStatement(TIBSQL *statement);
    void RemoveStatement(TIBSQL *statement);
    uint16_t CodePage() const;
    // The database went away: forget the handle without asking the server.
    void Forget() noexcept;

    std::shared_ptr<TIBDatabase> database_;
    TStringList params_;
    unsigned int handle_ = 0;
    std::vector<TIBSQL *> statements_;
};
