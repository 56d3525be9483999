/*
 * Tests CreateDBComponents, FreeDBComponent and ProcedureExists against a Firebird test database,
 * and also server version parsing and server and client information. CreateDBComponents fills in a
 * database, a transaction and a query. Components passed in are kept, missing ones are made and
 * wired to each other, and a connection it opens gets its parameters and is registered in
 * Z_CONEXION under the given application text. On failure, only the components it made are freed.
 * The ServerInfo tests cover the embedded engine, an unreachable address and a TCP server, and the
 * last needs a local server running.
 */
#include "database/access/dbcomponents.h"
#include "database/access/serverinfo.h"

#include "dbtesthelpers.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibserverproperties.h"

#include <gtest/gtest.h>

namespace {

// Connection rows registered by the routines: the database registers every attachment as
// one of the program ('SII') on its own, which is not what these tests look at.
const char kRegistradas[] = "select COD_APLICACION from Z_CONEXION where COD_APLICACION <> 'SII'";

// Copies a string list into a vector so that gtest can compare and print it.
std::vector<std::string> Lines(const TStringList &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

class DBComponentsTest : public ::testing::Test {
protected:
    // Each test gets its own database from the fixture.
    TTestDB db;
};

TEST_F(DBComponentsTest, GivenConnectionGetsNewTransactionAndQuery)
{
    // Expected transaction parameters for each mix of flags: read-only adds read, and concurrency
    // replaces rec_version and read_committed.
    struct {
        bool readWrite, concurrency;
        std::vector<std::string> words;
    } cases[] = {
        {true, false, {"nowait", "rec_version", "read_committed"}},
        {false, false, {"read", "nowait", "rec_version", "read_committed"}},
        {true, true, {"nowait", "concurrency"}},
        {false, true, {"read", "nowait", "concurrency"}},
    };
    for (auto &c : cases) {
        // Each case is run both with and without starting the transaction.
        for (bool start : {false, true}) {
            std::shared_ptr<TIBDatabase> database = db.Connect();
            const std::vector<std::string> params = Lines(database->Params());
            std::shared_ptr<TIBTransaction> transaction;
            std::unique_ptr<TIBSQL> query;
            // The result is false when a new transaction is made; the next test gets true when a
            // running one is passed in.
            EXPECT_FALSE(CreateDBComponents("", "", "", "", database, transaction, query, start, c.readWrite,
                                            c.concurrency, "APP"));
            ASSERT_TRUE(transaction && query);
            EXPECT_EQ(Lines(transaction->Params()), c.words);
            EXPECT_EQ(transaction->InTransaction(), start);
            EXPECT_EQ(transaction->DefaultDatabase(), database);
            EXPECT_EQ(query->Database(), database);
            EXPECT_EQ(query->Transaction(), transaction);
            // A given connection is used as it is: no parameter touched, not registered.
            EXPECT_EQ(Lines(database->Params()), params);
            EXPECT_EQ(database->DefaultTransaction(), nullptr);
            EXPECT_TRUE(CommittedRows(database, kRegistradas).empty());
            // Each free resets its pointer, as checked just below.
            FreeDBComponent(query);
            FreeDBComponent(transaction);
            FreeDBComponent(database);
            EXPECT_FALSE(query || transaction || database);
        }
    }
}

TEST_F(DBComponentsTest, RunningTransactionKeptAsItIs)
{
    std::shared_ptr<TIBDatabase> database = db.Connect();
    auto transaction = std::make_shared<TIBTransaction>(database);
    transaction->Params().Add("concurrency");
    transaction->StartTransaction();
    auto given = transaction;
    std::unique_ptr<TIBSQL> query = std::make_unique<TIBSQL>();
    TIBSQL *givenQuery = query.get();
    // A started transaction passed in is kept with its own parameters, and the query passed in is
    // reused.
    EXPECT_TRUE(CreateDBComponents("", "", "", "", database, transaction, query, true, false, false, ""));
    EXPECT_EQ(transaction, given);
    EXPECT_EQ(Lines(transaction->Params()), std::vector<std::string>{"concurrency"});
    EXPECT_EQ(query.get(), givenQuery);
    EXPECT_EQ(query->Transaction(), transaction);  // a query without them gets both
    FreeDBComponent(query);
    FreeDBComponent(transaction);  // a running transaction is rolled back
    EXPECT_FALSE(given->InTransaction());
}

TEST_F(DBComponentsTest, NewConnectionFromLocalPathIsEmbeddedAndRegistered)
{
    ASSERT_TRUE(ClientIsEmbedded());
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    EXPECT_FALSE(CreateDBComponents(db.Path(), "SYSDBA", "", "masterkey", database, transaction, query, true, true,
                                    false, "SII"));
    ASSERT_TRUE(database && database->Connected());
    EXPECT_EQ(database->DatabaseName(), db.Path());  // the path unchanged: it opens in-process
    // A connection made here gets user, password and lc_ctype parameters, and an empty role adds
    // no role entry.
    EXPECT_EQ(Lines(database->Params()),
              (std::vector<std::string>{"user_name=SYSDBA", "password=masterkey", "lc_ctype=WIN1252"}));
    EXPECT_EQ(database->DefaultTransaction(), transaction);
    EXPECT_TRUE(transaction->InTransaction());
    // ID_CONEXION minus CURRENT_CONNECTION is 0 only on the row registered for this attachment.
    query->SetSQL("select COD_APLICACION, ID_CONEXION - CURRENT_CONNECTION from Z_CONEXION");
    query->ExecQuery();
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(query->Fields(0).AsString(), "SII");
    EXPECT_EQ(query->Fields(1).AsInteger(), 0);
    query->Next();
    EXPECT_TRUE(query->Eof());  // registered once
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(database);
}

TEST_F(DBComponentsTest, RoleAndRegistrationOnlyWhenConnectedHere)
{
    // A given connection that is not connected yet: connected, and registered when asked.
    std::shared_ptr<TIBDatabase> database = db.Connect();
    // Closed, so the call must connect it, and that is what makes it register.
    database->Close();
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    CreateDBComponents("", "", "", "", database, transaction, query, false, true, false, "REG");
    EXPECT_TRUE(database->Connected());
    EXPECT_EQ(CommittedRows(database, kRegistradas), std::vector<std::string>{"REG"});
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    database->Close();
    // With an empty ConnectionInfo there is nothing to register.
    ExecCommitted(db.Connect(), "delete from Z_CONEXION");
    CreateDBComponents("", "", "", "", database, transaction, query, false, true, false, "");
    EXPECT_TRUE(CommittedRows(database, kRegistradas).empty());
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(database);

    // The role must exist and be granted before a connection can use it.
    ExecCommitted(db.Connect(), "create role R_PRUEBA");
    ExecCommitted(db.Connect(), "grant R_PRUEBA to SYSDBA");
    std::shared_ptr<TIBDatabase> withRole;
    CreateDBComponents(db.Path(), "SYSDBA", "R_PRUEBA", "", withRole, transaction, query, true, true, false, "");
    // The role goes into sql_role_name and is active in the session.
    EXPECT_EQ(withRole->Params().Values("sql_role_name"), "R_PRUEBA");
    query->SetSQL("select CURRENT_ROLE from RDB$DATABASE");
    query->ExecQuery();
    EXPECT_EQ(query->Fields(0).AsString(), "R_PRUEBA");
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(withRole);
}

TEST_F(DBComponentsTest, FailureFreesWhatItMade)
{
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    try {
        CreateDBComponents("/no/such/folder/emp.fdb", "SYSDBA", "", "", database, transaction, query, true, true,
                           false, "");
        FAIL() << "connected to a missing file";
    } catch (const EIBError &e) {
        // The error message names the missing path.
        EXPECT_NE(std::string(e.what()).find("/no/such/folder/emp.fdb"), std::string::npos) << e.what();
    }
    // Everything made during the failed call was freed and its pointer reset.
    EXPECT_FALSE(database || transaction || query);

    // Components the caller gave stay; the ones made here go.
    std::shared_ptr<TIBDatabase> given = db.Connect();
    auto broken = std::make_shared<TIBTransaction>(given);
    // An unknown transaction parameter makes starting fail inside the call.
    broken->Params().Add("no_such_word");
    std::shared_ptr<TIBTransaction> keep = broken;
    EXPECT_ANY_THROW(CreateDBComponents("", "", "", "", given, keep, query, true, true, false, ""));
    // The caller's transaction and connection stay, while the query made inside the call is
    // dropped.
    EXPECT_EQ(keep, broken);
    EXPECT_TRUE(given->Connected());
    EXPECT_FALSE(query);
}

TEST_F(DBComponentsTest, FreeDBComponentSwallowsCloseErrors)
{
    std::shared_ptr<TIBDatabase> none;
    // Freeing empty pointers does nothing and does not raise.
    FreeDBComponent(none);
    std::unique_ptr<TIBSQL> noQuery;
    FreeDBComponent(noQuery);

    std::shared_ptr<TIBDatabase> database = db.Connect();
    auto transaction = std::make_shared<TIBTransaction>(database);
    transaction->StartTransaction();
    auto query = std::make_unique<TIBSQL>(transaction);
    query->SetSQL("select * from RDB$RELATIONS");
    query->ExecQuery();
    // The weak pointer shows that freeing destroys the transaction object while its query had
    // results open.
    std::weak_ptr<TIBTransaction> watch = transaction;
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    EXPECT_TRUE(watch.expired());
    FreeDBComponent(database);
    EXPECT_FALSE(database);
}

TEST_F(DBComponentsTest, ProcedureExists)
{
    std::shared_ptr<TIBDatabase> database = db.Connect();
    auto transaction = std::make_shared<TIBTransaction>(database);
    database->SetDefaultTransaction(transaction);
    // Unquoted names are looked up in upper case, so a quoted lower-case name finds nothing.
    EXPECT_TRUE(ProcedureExists(database, "Z_REG_SET_VALOR"));
    EXPECT_TRUE(ProcedureExists(database, "z_reg_set_valor"));  // unquoted names are upper case
    EXPECT_FALSE(ProcedureExists(database, "NO_EXISTE"));
    EXPECT_FALSE(ProcedureExists(database, "\"z_reg_set_valor\""));
    EXPECT_FALSE(transaction->InTransaction());  // idle again
    transaction->StartTransaction();
    // A transaction that was already running is left running.
    EXPECT_TRUE(ProcedureExists(database, "Z_SET_CONEXION"));
    EXPECT_TRUE(transaction->InTransaction());
    try {
        // A null database raises EZvoError with the message WRONG_PARAMETER.
        ProcedureExists(nullptr, "X");
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "WRONG_PARAMETER");
    }
}

TEST(ServerInfo, VersionTextSplits)
{
    // The version is the first word. Its prefix before the dash names the system, with WI as
    // Windows, LI as Linux, and any other prefix kept as it is. Major and minor come from the
    // digits after the letter that follows the dash, or 0 when absent, and text without a dash
    // gives an empty system.
    struct {
        const char *text, *version, *system;
        int major, minor;
    } cases[] = {
        {"WI-V2.5.9.27139 Firebird 2.5", "WI-V2.5.9.27139", "Windows", 2, 5},
        {"LI-V3.0.7.33374 Firebird 3.0", "LI-V3.0.7.33374", "Linux", 3, 0},
        {"LI-T4.0.0.1 Firebird 4.0 Beta", "LI-T4.0.0.1", "Linux", 4, 0},
        {"DA-V1.2", "DA-V1.2", "DA", 1, 2},
        {"garbage", "garbage", "", 0, 0},
        {"LI-", "LI-", "Linux", 0, 0},
        {"LI-V12", "LI-V12", "Linux", 12, 0},
        {"", "", "", 0, 0},
    };
    for (auto &c : cases) {
        std::string version, system;
        int major = 0, minor = 0;
        ParseServerVersion(c.text, version, system, major, minor);
        EXPECT_EQ(version, c.version) << c.text;
        EXPECT_EQ(system, c.system) << c.text;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(ServerInfo, EmbeddedServerAndClientFacts)
{
    // The embedded engine is prepared before any client facts are read.
    TTestDB::PrepareEmbeddedEngine();
    EXPECT_TRUE(ClientIsEmbedded());
    const TIBClientInfo &client = IBClientInfo();
    EXPECT_NE(client.Path.find("libfbclient"), std::string::npos) << client.Path;
    EXPECT_GT(client.Size, 0);
    EXPECT_NE(client.Version.find("Firebird"), std::string::npos) << client.Version;

    TDBTYPE type;
    std::string version, system, location;
    int major, minor;
    // A local path, which need not exist, is enough to reach the embedded server.
    EXPECT_TRUE(GetServerInfo("/tmp/any.fdb", "SYSDBA", "", type, version, system, major, minor, location));
    EXPECT_EQ(type, DBTYPE_FB);
    EXPECT_EQ(system, "Linux");
    EXPECT_GE(major, 3);
    EXPECT_FALSE(location.empty());
}

TEST(ServerInfo, UnreachableServerAnswersFalse)
{
    // Outputs are preset, so the test shows that each is cleared when the server cannot be
    // reached.
    TDBTYPE type = DBTYPE_IB;
    std::string version = "x", system = "x", location = "x";
    int major = 9, minor = 9;
    EXPECT_FALSE(GetServerInfo("127.0.0.1/1:/db/emp.fdb", "SYSDBA", "x", type, version, system, major, minor,
                               location));
    EXPECT_EQ(type, DBTYPE_UNKNOWN);
    EXPECT_EQ(version + system + location, "");
    EXPECT_EQ(major + minor, 0);
}

// The remote road: the local server started by test.sh.
TEST(ServerInfo, LocalServerOverTCP)
{
    // Needs the server that test.sh starts.
    ZVO_REQUIRE_FB_SERVER();
    TDBTYPE type;
    std::string version, system, location;
    int major, minor;
    ASSERT_TRUE(GetServerInfo("127.0.0.1:/x.fdb", "SYSDBA", TTestServer::Password(), type, version, system, major,
                              minor, location));
    EXPECT_EQ(type, DBTYPE_FB);
    EXPECT_EQ(major, 3);
    EXPECT_FALSE(location.empty());
    // A wrong password gives false rather than raising.
    EXPECT_FALSE(GetServerInfo("127.0.0.1:/x.fdb", "SYSDBA", "wrong-password", type, version, system, major, minor,
                               location));

    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    const std::string path = TTestServer::NewDatabasePath("zvo_components_wrongpwd.fdb");
    try {
        CreateDBComponents("127.0.0.1:" + path, "SYSDBA", "", "wrong-password", database, transaction, query, true,
                           true, false, "");
        FAIL() << "connected with a wrong password";
    } catch (const EIBError &e) {
        // The error for a wrong password mentions the password, and nothing made by the call is
        // left behind.
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(database || transaction || query);
}

} // namespace
