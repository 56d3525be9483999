/*
 * Runs one Firebird transaction on a single database, opening it from a parameter block built out
 * of the text lines in params_ and ending it by commit or rollback, either plain or retaining. The
 * transaction registers itself with its database through AddTransaction and RemoveTransaction, and
 * it tracks the statements that run in it so their cursors can be closed when it ends. If the
 * database goes away, Forget clears the handle and marks the statements closed without calling the
 * server. The destructor rolls back any transaction still running.
 */
#include "platform/firebird/ibtransaction.h"

#include "base/core/trace.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"

#include <algorithm>
#include <ibase.h>
#include <map>

namespace {

// Normalises one parameter line: trims blanks, tabs and carriage returns, lower-cases ASCII
// letters and drops a leading "isc_tpb_", so " ISC_TPB_NoWait " becomes "nowait".
std::string Word(std::string s)
{
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (s.rfind("isc_tpb_", 0) == 0)
        s = s.substr(8);
    return s;
}

// Maps the normalised words to their one-byte TPB tags; built once on first use.
const std::map<std::string, char> &TpbWords()
{
    static const std::map<std::string, char> words = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"no_auto_undo", isc_tpb_no_auto_undo},
        {"autocommit", isc_tpb_autocommit},
    };
    return words;
}

}  // namespace

TIBTransaction::TIBTransaction() = default;

TIBTransaction::TIBTransaction(const std::shared_ptr<TIBDatabase> &database)
{
    SetDefaultDatabase(database);
}

TIBTransaction::~TIBTransaction()
{
    // If Rollback throws, Forget still clears the handle and statement state, so the destructor
    // never lets an exception escape.
    if (InTransaction()) {
        try {
            Rollback();
        } catch (const std::exception &e) {
            TraceSafe(tlWarning, std::string("TIBTransaction: rollback on free failed: ") + e.what());
            Forget();
        } catch (...) {
            Forget();
        }
    }
    if (database_)
        database_->RemoveTransaction(this);
}

void TIBTransaction::SetDefaultDatabase(const std::shared_ptr<TIBDatabase> &database)
{
    // Passing the current database is a no-op, so the transaction is not removed and added again.
    if (database == database_)
        return;
    if (InTransaction())
        IBClientError("Cannot change the database of a running transaction");
    // Leaves the old database's list before joining the new one, so the transaction is registered
    // with at most one database.
    if (database_)
        database_->RemoveTransaction(this);
    database_ = database;
    if (database_)
        database_->AddTransaction(this);
}

uint16_t TIBTransaction::CodePage() const
{
    // With no database the code page falls back to this fixed value.
    return database_ ? database_->CodePage() : 65535;
}

std::vector<char> TIBTransaction::BuildTpb() const
{
    std::vector<char> tpb;
    for (int i = 0; i < params_.Count(); ++i) {
        std::string word = Word(params_.Strings(i));
        if (word.empty())
            continue;
        // The version byte opens the block only once a non-empty word is found, so an empty or
        // blank list gives an empty block and the server's defaults.
        if (tpb.empty())
            tpb.push_back(isc_tpb_version3);
        size_t eq = word.find('=');
        // Only the key before "=" is normalised again, so "lock_timeout = 10" matches; stoul skips
        // the leading blank of " 10".
        if (eq != std::string::npos && Word(word.substr(0, eq)) == "lock_timeout") {
            unsigned long seconds = 0;
            try {
                seconds = std::stoul(word.substr(eq + 1));
            } catch (const std::exception &) {
                IBClientError("Invalid transaction parameter \"" + params_.Strings(i) + "\"");
            }
            // Tag, length 4, then the value low byte first: 10 seconds gives lock_timeout, 4, 10,
            // 0, 0, 0.
            tpb.push_back(isc_tpb_lock_timeout);
            tpb.push_back(4);
            for (int b = 0; b < 4; ++b)
                tpb.push_back(static_cast<char>(seconds >> (8 * b)));
            continue;
        }
        auto it = TpbWords().find(word);
        // An unknown word raises an error and no transaction is started.
        if (it == TpbWords().end())
            IBClientError("Unknown transaction parameter \"" + params_.Strings(i) + "\"");
        tpb.push_back(it->second);
    }
    return tpb;
}

void TIBTransaction::StartTransaction()
{
    if (InTransaction())
        IBClientError("Transaction is already active");
    if (!database_)
        IBClientError("Transaction has no database");
    database_->CheckActive();
    std::vector<char> tpb = BuildTpb();
    ISC_STATUS_ARRAY status;
    // The handle is copied into handle_ only after CheckStatus passes, so a failed start leaves
    // InTransaction false.
    FB_API_HANDLE handle = 0;
    isc_start_transaction(status, &handle, 1, database_->Handle(), static_cast<unsigned short>(tpb.size()),
                          tpb.empty() ? nullptr : tpb.data());
    CheckStatus(status, CodePage());
    handle_ = handle;
}

void TIBTransaction::CheckInTransaction() const
{
    if (!InTransaction())
        IBClientError("Transaction is not active");
}

void TIBTransaction::EndTransaction(bool commit, bool retaining)
{
    CheckInTransaction();
    // Only a plain commit or rollback closes the statement cursors; the retaining forms keep the
    // transaction context, so open results stay usable.
    if (!retaining)
        CloseStatements();
    ISC_STATUS_ARRAY status;
    // When the non-retaining calls succeed, they reset the handle through &handle_, and that is
    // what makes InTransaction false.
    if (commit && retaining)
        isc_commit_retaining(status, &handle_);
    else if (commit)
        isc_commit_transaction(status, &handle_);
    else if (retaining)
        isc_rollback_retaining(status, &handle_);
    else
        isc_rollback_transaction(status, &handle_);
    if (StatusHasError(status)) {
        // A rollback that fails (the connection is gone) leaves nothing that could be ended
        // later; a failed commit stays open for the caller's rollback.
        if (!commit && !retaining)
            handle_ = 0;
        IBDataBaseError(status, CodePage());
    }
}

void TIBTransaction::Commit()
{
    EndTransaction(true, false);
}

void TIBTransaction::CommitRetaining()
{
    EndTransaction(true, true);
}

void TIBTransaction::Rollback()
{
    EndTransaction(false, false);
}

void TIBTransaction::RollbackRetaining()
{
    EndTransaction(false, true);
}

void TIBTransaction::SetActive(bool value)
{
    // Calls that ask for the current state do nothing; deactivating always rolls back and never
    // commits.
    if (value && !InTransaction())
        StartTransaction();
    else if (!value && InTransaction())
        Rollback();
}

void TIBTransaction::CloseStatements() noexcept
{
    // The loop runs over a copy, so a Close that changes statements_ does not break it.
    for (TIBSQL *statement : std::vector<TIBSQL *>(statements_))
        statement->Close();
}

void TIBTransaction::AddStatement(TIBSQL *statement)
{
    statements_.push_back(statement);
}

void TIBTransaction::RemoveStatement(TIBSQL *statement)
{
    // Removes every copy of the pointer; a pointer that is not in the list leaves it as it is.
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement), statements_.end());
}

void TIBTransaction::Forget() noexcept
{
    // Marks each statement closed without a server call, because the handle it would use is no
    // longer valid.
    for (TIBSQL *statement : std::vector<TIBSQL *>(statements_))
        statement->open_ = false;
    handle_ = 0;
}
