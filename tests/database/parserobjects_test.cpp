// The parse-node object model: who frees what, and the connection-bound node's checks.
#include "base/core/zvoexception.h"
#include "database/parser/parseribdbobject.h"
#include "database/parser/parsernodelist.h"
#include "database/parser/parserobjectlist.h"
#include "database/parser/parservar.h"
#include "database/parser/selectparseruserdata.h"
#include "database/parser/tableprimary.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts live instances through a shared int, so the test can see exactly when the node list
// destroys its nodes.
struct TCountedNode : TParserBaseObject {
    explicit TCountedNode(int &alive) : alive_(alive) { ++alive_; }
    ~TCountedNode() override { --alive_; }
    int &alive_;
};

struct TFailingNode : TParserBaseObject {
    // Throws from its constructor to show that a failed Add leaves the node list unchanged.
    TFailingNode() { throw EZvoError("no"); }
};

// Returns the message of the EZvoError raised by make, or an empty string when none is raised.
std::string Refusal(const std::function<void()> &make)
{
    try {
        make();
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "";
}

}  // namespace

// The node list owns the nodes, while object lists only hold pointers. That is why one node can
// sit in two lists and a null entry can be stored.
TEST(ParserObjectsTest, OnlyTheNodeListFrees)
{
    int alive = 0;
    {
        TParserNodeList nodes;
        TParserObjectList *outer = nodes.Add<TParserObjectList>();
        TParserObjectList *inner = nodes.Add<TParserObjectList>();
        TCountedNode *a = nodes.Add<TCountedNode>(alive);
        TCountedNode *b = nodes.Add<TCountedNode>(alive);
        inner->Add(a);
        inner->Add(nullptr);
        outer->Add(b);
        // AddObjects appends the items of inner (a, then null) after b. With nullptr it adds
        // nothing, and Insert puts inner itself in front, giving [inner, b, a, null].
        outer->AddObjects(inner);  // the same node now in two lists
        outer->AddObjects(nullptr);
        outer->Insert(0, inner);
        ASSERT_EQ(outer->Count(), 4);
        EXPECT_EQ(outer->Item(0), inner);
        EXPECT_EQ(outer->Item(1), b);
        EXPECT_EQ(outer->Item(2), a);
        EXPECT_EQ(outer->Item(3), nullptr);
        EXPECT_EQ(outer->ItemAs<TCountedNode>(0), nullptr);  // another kind
        // Index 4 is one past the last of the four entries, so Item raises instead of returning
        // null.
        EXPECT_THROW(outer->Item(4), EZvoError);
        EXPECT_THROW(nodes.Add<TFailingNode>(), EZvoError);
        EXPECT_EQ(nodes.Count(), 4);  // the node that failed was never registered
        EXPECT_EQ(alive, 2);
        // Clear destroys both counted nodes. The node added afterwards is freed when the list goes
        // out of scope, hence zero again below.
        nodes.Clear();
        EXPECT_EQ(alive, 0);
        nodes.Add<TCountedNode>(alive);
    }
    EXPECT_EQ(alive, 0);
}

// Built from a connection or a transaction, the node creates its own query and derives the other
// side. From a query it borrows that query. Each source is checked in turn: assigned, has a
// database, has a transaction, connected.
TEST(ParserObjectsTest, ConnectionBoundNode)
{
    auto db = TTestDB::FromSQL({"CREATE TABLE X (A INTEGER);"});
    auto database = db->Connect();
    auto transaction = std::make_shared<TIBTransaction>(database);

    // Made from a connection or a transaction it makes its own query; from a query it borrows it.
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(database); }),
              "TParserIBDBObject.Create: aIBDBObject (IBDatabase) has no default transaction");
    // Without a default transaction on the connection, construction from it was refused above.
    database->SetDefaultTransaction(transaction);
    {
        TParserIBDBObject fromDatabase(database);
        EXPECT_TRUE(fromDatabase.OwnsQuery());
        EXPECT_EQ(fromDatabase.Transaction(), transaction);
        TParserIBDBObject fromTransaction(transaction);
        EXPECT_TRUE(fromTransaction.OwnsQuery());
        EXPECT_EQ(fromTransaction.Database(), database);
        TIBSQL query(transaction);
        {
            TParserIBDBObject fromQuery(&query);
            EXPECT_FALSE(fromQuery.OwnsQuery());
            EXPECT_EQ(fromQuery.Query(), &query);
        }
        // The query is still usable after the borrowing node is destroyed.
        query.SetSQL("select 1 from RDB$DATABASE");  // still usable: the node did not free it
    }

    TIBSQL bare;
    // A bare query reports the missing database first; only once a database is set does the
    // missing transaction come up.
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(&bare); }),
              "TParserIBDBObject.Create: aIBDBObject (IBQuery) has no database assigned");
    bare.SetDatabase(database);
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(&bare); }),
              "TParserIBDBObject.Create: aIBDBObject (IBQuery) has no transaction assigned");
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(static_cast<TIBSQL *>(nullptr)); }),
              "TParserIBDBObject.Create: aIBDBObject is not assigned");
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(std::make_shared<TIBTransaction>()); }),
              "TParserIBDBObject.Create: aIBDBObject (IBTransaction) has no database assigned");
    EXPECT_EQ(Refusal([&] { TTablePrimary t(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
              "TTablePrimary.Create: aIBDBObject is not assigned or is of wrong type");

    // After disconnecting, each kind of source names itself in the not-connected message.
    database->SetConnected(false);
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(database); }),
              "TParserIBDBObject.Create: aIBDBObject (IBDatabase) is not connected");
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(transaction); }),
              "TParserIBDBObject.Create: aIBDBObject (IBTransaction), the default database is not connected");
    TIBSQL query(transaction);
    EXPECT_EQ(Refusal([&] { TParserIBDBObject o(&query); }),
              "TParserIBDBObject.Create: aIBDBObject (IBQuery), the database is not connected");
}
