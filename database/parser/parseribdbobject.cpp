/*
 * Binds a parse node to a Firebird connection through three constructors. Each refuses with an
 * EZvoError that starts with kPrefix when a part is missing or the database is not connected. The
 * database and transaction constructors look up the missing partner and then build a query the
 * node owns; the query constructor borrows the given statement and takes its database and
 * transaction.
 */
#include "database/parser/parseribdbobject.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

namespace {

const char *const kPrefix = "TParserIBDBObject.Create: ";

// A throw from a constructor means no node exists, and members already set are released normally.
[[noreturn]] void Refuse(const char *what)
{
    throw EZvoError(std::string(kPrefix) + what);
}

}  // namespace

TParserIBDBObject::TParserIBDBObject(const std::shared_ptr<TIBDatabase> &database)
{
    if (!database)
        Refuse("aIBDBObject is not assigned");
    database_ = database;
    // The transaction is asked for before the connection state, as callers expect.
    transaction_ = database->DefaultTransaction();
    if (!transaction_)
        Refuse("aIBDBObject (IBDatabase) has no default transaction");
    if (!database->Connected())
        Refuse("aIBDBObject (IBDatabase) is not connected");
    MakeOwnQuery();
}

TParserIBDBObject::TParserIBDBObject(const std::shared_ptr<TIBTransaction> &transaction)
{
    if (!transaction)
        Refuse("aIBDBObject is not assigned");
    transaction_ = transaction;
    database_ = transaction->DefaultDatabase();
    if (!database_)
        Refuse("aIBDBObject (IBTransaction) has no database assigned");
    if (!database_->Connected())
        Refuse("aIBDBObject (IBTransaction), the default database is not connected");
    MakeOwnQuery();
}

TParserIBDBObject::TParserIBDBObject(TIBSQL *query)
{
    if (!query)
        Refuse("aIBDBObject is not assigned");
    // The query is borrowed: ownedQuery_ stays empty, so OwnsQuery() is false and the destructor
    // leaves the statement alone.
    query_ = query;
    database_ = query->Database();
    transaction_ = query->Transaction();
    if (!database_)
        Refuse("aIBDBObject (IBQuery) has no database assigned");
    if (!transaction_)
        Refuse("aIBDBObject (IBQuery) has no transaction assigned");
    if (!database_->Connected())
        Refuse("aIBDBObject (IBQuery), the database is not connected");
}

TParserIBDBObject::~TParserIBDBObject() = default;

// Must run after database_ and transaction_ are set. query_ points into ownedQuery_ and is valid
// while the node lives.
void TParserIBDBObject::MakeOwnQuery()
{
    ownedQuery_ = std::make_unique<TIBSQL>(database_, transaction_);
    query_ = ownedQuery_.get();
}
