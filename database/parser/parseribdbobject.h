#pragma once
#include "database/parser/parserbaseobject.h"

#include <memory>

class TIBDatabase;
class TIBSQL;
class TIBTransaction;

// A parse node bound to a connection: it reads the catalogue through its query. Made from a
// connection (its default transaction) or a transaction, it makes a query of its own and frees
// it; made from a query, it uses that one and leaves it alone. Every refusal is an EZvoError
// and no node is made.
class TParserIBDBObject : public TParserBaseObject {
public:
    explicit TParserIBDBObject(const std::shared_ptr<TIBDatabase> &database);
    explicit TParserIBDBObject(const std::shared_ptr<TIBTransaction> &transaction);
    explicit TParserIBDBObject(TIBSQL *query);
    ~TParserIBDBObject() override;

    bool OwnsQuery() const { return ownedQuery_ != nullptr; }
    const std::shared_ptr<TIBTransaction> &Transaction() const { return transaction_; }
    const std::shared_ptr<TIBDatabase> &Database() const { return database_; }
    TIBSQL *Query() const { return query_; }

private:
    void MakeOwnQuery();

    std::shared_ptr<TIBTransaction> transaction_;
    std::shared_ptr<TIBDatabase> database_;
    TIBSQL *query_ = nullptr;
    std::unique_ptr<TIBSQL> ownedQuery_;
};
