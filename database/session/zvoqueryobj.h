#pragma once
#include "base/core/zvoobject.h"

#include <memory>

class TIBDatabase;
class TIBQuery;
class TIBTransaction;

// A query with a transaction for one unit of work (a scoped query). Given a running
// transaction it only borrows it; otherwise it starts it (making it when the caller's
// variable is empty) and commits it when the work is finished.
class TZvoQueryObj : public TObject {
public:
    // A missing transaction is made (read-only: "read", "nowait", "rec_version",
    // "read_committed"; read-write without "read") and written back into the variable.
    // Raises "TZvoQueryObj.Create: aCon not assigned" without a connection.
    TZvoQueryObj(const std::shared_ptr<TIBDatabase> &connection, std::shared_ptr<TIBTransaction> &transaction,
                 bool readWrite);
    // Finishes when Finish was not called (a failed commit is traced and rolled back; a
    // destructor never throws), then frees the query and an owned transaction.
    ~TZvoQueryObj() override;
    TZvoQueryObj(const TZvoQueryObj &) = delete;
    TZvoQueryObj &operator=(const TZvoQueryObj &) = delete;

    // Commits the transaction when this object started it; a failed commit raises.
    void Finish();

    std::unique_ptr<TIBQuery> Query;
    std::shared_ptr<TIBTransaction> Transaction;
    bool OwnsTransaction = false;  // the transaction was made here
    bool WasActive = false;        // the transaction was running before

private:
    bool finished_ = false;
};
