#pragma once
#include <memory>
#include <string>

class TIBDatabase;
class TIBTransaction;
class TIBSQL;
class TIBServerProperties;
class TIBCustomDataSet;
class TIBQuery;

// Creates what the caller lacks of a connection, a transaction and a query, ties them
// together and connects. Database null: a connection to ConnectionString is made with
// UserName, Role and Password (lc_ctype WIN1252 for Firebird 2.5 and later). Transaction null:
// one is made with "read" (unless ReadWrite), "nowait" and either "concurrency" or
// "rec_version", "read_committed". A query lacking a database or a transaction gets both.
// The transaction is started when StartTransaction asks for it. When this call connected the
// database and ConnectionInfo is given, Z_SET_CONEXION (when it exists) registers it.
// True when the transaction was already running. On failure the components this call made
// are freed (the pointers are null again) and the error passes on.
bool CreateDBComponents(const std::string &ConnectionString, const std::string &UserName, const std::string &Role,
                        const std::string &Password, std::shared_ptr<TIBDatabase> &Database,
                        std::shared_ptr<TIBTransaction> &Transaction, std::unique_ptr<TIBSQL> &Query,
                        bool StartTransaction, bool ReadWrite, bool Concurrency, const std::string &ConnectionInfo);
// The same for a dataset the caller made (a query of the session's pools): it gets the
// database and the transaction when it lacks either.
bool CreateDBComponents(const std::string &ConnectionString, const std::string &UserName, const std::string &Role,
                        const std::string &Password, std::shared_ptr<TIBDatabase> &Database,
                        std::shared_ptr<TIBTransaction> &Transaction, TIBCustomDataSet &Query, bool StartTransaction,
                        bool ReadWrite, bool Concurrency, const std::string &ConnectionInfo);

// Closes a component by its kind (disconnects a connection, rolls back a running transaction,
// closes an open query), frees it and leaves the pointer null. Errors while closing are
// swallowed.
void FreeDBComponent(std::shared_ptr<TIBDatabase> &Component) noexcept;
void FreeDBComponent(std::shared_ptr<TIBTransaction> &Component) noexcept;
void FreeDBComponent(std::unique_ptr<TIBSQL> &Component) noexcept;
void FreeDBComponent(std::unique_ptr<TIBServerProperties> &Component) noexcept;
void FreeDBComponent(std::unique_ptr<TIBQuery> &Component) noexcept;

// True when a stored procedure of that name exists; the name is taken as SQL writes it
// (unquoted names are upper case). Raises "WRONG_PARAMETER" without a database.
bool ProcedureExists(const std::shared_ptr<TIBDatabase> &Database, const std::string &ProcedureName);
