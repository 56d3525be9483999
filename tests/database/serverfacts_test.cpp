// Security database, database facts and the lock probe: the embedded engine, the local
// server started by test.sh, and stand-ins for the two services beside the server.
#include "database/access/auxserviceports.h"
#include "database/access/connectionstring.h"
#include "database/access/databasefacts.h"
#include "database/access/lockprobe.h"
#include "database/access/securitydb.h"

#include "dbtesthelpers.h"
#include "support/linestandin.h"

#include "base/core/zvoexception.h"
#include "base/security/passwordcrypt.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibscript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

namespace {

// Points the routines at a stand-in's port for the life of the object.
class TPortOverride {
public:
    TPortOverride(void (*set)(int), int port, int defaultPort) : set_(set), default_(defaultPort) { set_(port); }
    ~TPortOverride() { set_(default_); }

private:
    void (*set_)(int);
    int default_;
};

// A port where nothing listens: one a stand-in had and gave back.
int ClosedPort()
{
    TLineServiceStandIn gone("");
    return gone.Port();
}

// Gives what follows the last ';' of a request line, or "0" when there is none. For
// "LOCK:EMPRESA;usuario;16" plus the crypted bytes it gives "16" plus those bytes, and std::stoul
// reads only the leading 16; for "LOCK:EMPRESA" it gives "0".
std::string PasswordLengthBytes(const std::string &line)
{
    const size_t semi = line.rfind(';');
    return semi == std::string::npos ? "0" : line.substr(semi + 1);
}

TEST(LockProbe, RequestLineAndNames)
{
    struct {
        const char *connection, *user, *crypted, *line;
    } cases[] = {
        {"dbserver:/data/KQVEMPRESA.FDB", "", "", "LOCK:EMPRESA"},
        {"dbserver/3051:/data/KQVEMPRESA.FDB", "", "", "LOCK:EMPRESA;3051"},
        {"dbserver:C:\\data\\KQVEMPRESA.FDB", "pepe", "", "LOCK:EMPRESA;pepe"},
        {"dbserver/3051:/data/KQVEMP.old.FDB", "pepe", "12345678", "LOCK:EMP.old;3051;pepe;8"},
    };
    // Only the service part of the parsed connection is used: a port after '/' such as 3051 joins
    // the line, and a connection without one adds nothing.
    for (auto &c : cases) {
        std::string server, service, folder, file, path;
        ParseConnectionString(c.connection, server, service, folder, file, path);
        // The line is "LOCK:" and the name, then ";service", ";user" and ";length" of the crypted
        // password, each only when present. For a crypted "12345678" the line ends in ";8"; the
        // crypted bytes themselves are not part of it.
        EXPECT_EQ(LockProbeRequest(LockProbeDatabaseName(c.connection), service, c.user, c.crypted), c.line)
            << c.connection;
    }
    // The name is the file stem after its first three letters: "KQVAB.FDB" gives "AB", and
    // "KQV.FDB" leaves nothing. Either path separator works, and a dot inside the stem is kept
    // ("EMP.old").
    EXPECT_EQ(LockProbeDatabaseName("/data/KQVAB.FDB"), "AB");
    EXPECT_EQ(LockProbeDatabaseName("/data/KQ.FDB"), "");
    // Only the exact answers "MTO" and "MAL" map to -2 and -1; lower case, a trailing space, "OK"
    // or an empty answer all count as 0.
    EXPECT_EQ(LockProbeResult("MTO"), -2);
    EXPECT_EQ(LockProbeResult("MAL"), -1);
    for (const char *other : {"", "OK", "mto", "MTO "})
        EXPECT_EQ(LockProbeResult(other), 0) << other;
}

TEST(LockProbe, OutcomesFromTheStandIn)
{
    struct {
        const char *answer;
        int result;
    } cases[] = {{"MTO;", -2}, {"MAL;rest", -1}, {"LIBRE;", 0}, {"MTO", 0 /* closed before the terminator */}};
    for (auto &c : cases) {
        TLineServiceStandIn service(c.answer, false, nullptr, true);
        TPortOverride port(SetLockProbePort, service.Port(), kLockProbePort);
        EXPECT_EQ(TestDB("127.0.0.1:/data/KQVEMPRESA.FDB", "", ""), c.result) << c.answer;
        EXPECT_EQ(service.Requests(), std::vector<std::string>{"LOCK:EMPRESA"});
    }
    // Another service port goes into the line; a name too short is never asked for.
    TLineServiceStandIn service("MAL;");
    TPortOverride port(SetLockProbePort, service.Port(), kLockProbePort);
    // The port 3051 in the connection goes into the line as ";3051".
    EXPECT_EQ(TestDB("127.0.0.1/3051:/data/KQVEMPRESA.FDB", "", ""), -1);
    EXPECT_EQ(TestDB("127.0.0.1:/data/KQVAB.FDB", "", ""), 1);
    EXPECT_EQ(TestDB("localhost:/data/KQVAB.FDB", "", ""), 0);
    EXPECT_EQ(service.Requests(), std::vector<std::string>{"LOCK:EMPRESA;3051"});
}

TEST(LockProbe, UserAndEncryptedPasswordFollowTheLine)
{
    TLineServiceStandIn service("MTO;", false, [](const std::string &line) {
        return static_cast<size_t>(std::stoul(PasswordLengthBytes(line)));
    });
    TPortOverride port(SetLockProbePort, service.Port(), kLockProbePort);
    EXPECT_EQ(TestDB("127.0.0.1:/data/KQVEMPRESA.FDB", "usuario", "secreto123"), -2);
    // CryptPw of the same password must give the very bytes the probe sent, 16 of them for
    // "secreto123".
    const std::string crypted = CryptPw("secreto123");
    ASSERT_EQ(crypted.size(), 16u);
    // A password without a user is not sent.
    EXPECT_EQ(TestDB("127.0.0.1:/data/KQVEMPRESA.FDB", "", "secreto123"), -2);
    EXPECT_EQ(service.Requests(),
              (std::vector<std::string>{"LOCK:EMPRESA;usuario;16" + crypted, "LOCK:EMPRESA"}));
}

TEST(LockProbe, NobodyListening)
{
    // With nothing listening, a remote server and a host name that does not resolve both give 1,
    // while a bare local path gives 0.
    TPortOverride port(SetLockProbePort, ClosedPort(), kLockProbePort);
    EXPECT_EQ(TestDB("127.0.0.1:/data/KQVEMPRESA.FDB", "", ""), 1);
    EXPECT_EQ(TestDB("/data/KQVEMPRESA.FDB", "", ""), 0);  // a local path: the server is localhost
    EXPECT_EQ(TestDB("no-such-host.invalid:/data/KQVEMPRESA.FDB", "", ""), 1);
}

TEST(LockProbe, SilentServiceCountsAsFree)
{
    TLineServiceStandIn service("", true);
    TPortOverride port(SetLockProbePort, service.Port(), kLockProbePort);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TestDB("127.0.0.1:/data/KQVEMPRESA.FDB", "", ""), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2400));
}

// The cases show the file name chosen by type and major version: security2.fdb for Firebird 3,
// security.fdb for 1, isc4.gdb for InterBase 6, admin.ib for 7, and none for an unknown type. A
// remote server gets a "server/service:" prefix and embedded gets none; a base without a trailing
// separator gets '/' or '\' by system; an empty base empties both results.
TEST(SecurityDB, PathsFromServerFacts)
{
    struct {
        TDBTYPE type;
        int major;
        const char *system, *base, *server, *service;
        bool embedded;
        const char *securityDB, *zovraSecDB;
    } cases[] = {
        {DBTYPE_FB, 3, "Windows", "C:\\Program Files\\Firebird\\", "dbserver", "3050", false,
         "dbserver/3050:C:\\Program Files\\Firebird\\security2.fdb", "dbserver/3050:C:\\Program Files\\Firebird\\zovrasec.fdb"},
        {DBTYPE_FB, 1, "Linux", "/opt/firebird/", "srv", "gds_db", false, "srv/gds_db:/opt/firebird/security.fdb",
         "srv/gds_db:/opt/firebird/zovrasec.fdb"},
        {DBTYPE_IB, 6, "Linux", "/opt/interbase", "srv", "gds_db", true, "/opt/interbase/isc4.gdb",
         "/opt/interbase/zovrasec.fdb"},
        {DBTYPE_IB, 7, "Windows", "C:\\IB", "srv", "gds_db", true, "C:\\IB\\admin.ib", "C:\\IB\\zovrasec.fdb"},
        {DBTYPE_UNKNOWN, 3, "Linux", "/opt/x/", "srv", "gds_db", true, "/opt/x/", "/opt/x/zovrasec.fdb"},
        {DBTYPE_FB, 3, "Linux", "", "srv", "gds_db", false, "", ""},
    };
    for (auto &c : cases) {
        // Both outputs start as "old" to show they are always overwritten, even when the result is
        // empty.
        std::string securityDB = "old", zovraSecDB = "old";
        SecurityDBPaths(c.type, c.major, c.system, c.base, c.server, c.service, c.embedded, securityDB, zovraSecDB);
        EXPECT_EQ(securityDB, c.securityDB);
        EXPECT_EQ(zovraSecDB, c.zovraSecDB);
    }
}

TEST(SecurityDB, LocatorServiceAnswers)
{
    struct {
        const char *answer;
        bool silent;
        const char *path;
    } cases[] = {
        {"/srv/zovrasec.fdb;", false, "127.0.0.1/3051:/srv/zovrasec.fdb"},
        {"ERROR;", false, ""},
        {";", false, ""},
        {"", true, ""},  // silent for 3 s
    };
    // The request is "ZOVRA_SEC:" plus the connection's service. The answer up to ';' is prefixed
    // with "server/service:", while "ERROR;", a bare ";" and silence all leave an empty path. The
    // call still returns true, because the service was reached.
    for (auto &c : cases) {
        TLineServiceStandIn service(c.answer, c.silent);
        TPortOverride port(SetSecurityDBServicePort, service.Port(), kSecurityDBServicePort);
        std::string path = "old";
        EXPECT_TRUE(AskSecurityDBService("127.0.0.1/3051:/data/KQVEMP.FDB", path)) << c.answer;
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(service.Requests(), std::vector<std::string>{"ZOVRA_SEC:3051"});
    }
    {
        // An answer that never ends within 4096 bytes counts as no answer.
        TLineServiceStandIn service(std::string(5000, 'x') + ";");
        // The 5000-byte answer runs past the 4096-byte limit and clears the path, and the call
        // still returns true.
        TPortOverride port(SetSecurityDBServicePort, service.Port(), kSecurityDBServicePort);
        std::string path = "old";
        EXPECT_TRUE(AskSecurityDBService("127.0.0.1:/data/KQVEMP.FDB", path));
        EXPECT_EQ(path, "");
    }
    // Only a refused connection gives false, and the path is cleared then as well.
    TPortOverride port(SetSecurityDBServicePort, ClosedPort(), kSecurityDBServicePort);
    std::string path = "old";
    EXPECT_FALSE(AskSecurityDBService("127.0.0.1:/data/KQVEMP.FDB", path));
    EXPECT_EQ(path, "");
}

TEST(SecurityDB, EmbeddedUsesTheEngineFolderAndNeverAsks)
{
    // An embedded connection takes the security database from the engine's own folder with no
    // server prefix. The service is never contacted, even though the last argument asks for it.
    TTestDB::PrepareEmbeddedEngine();
    TLineServiceStandIn service("/never/asked.fdb;");
    TPortOverride port(SetSecurityDBServicePort, service.Port(), kSecurityDBServicePort);
    TTestDB db;
    std::string securityDB, zovraSecDB;
    bool changed = true;
    EXPECT_TRUE(GetSecurityDB(db.Path(), "SYSDBA", "", securityDB, zovraSecDB, changed, true));
    EXPECT_EQ(securityDB.substr(securityDB.size() - 14), "/security2.fdb") << securityDB;
    EXPECT_EQ(securityDB.front(), '/');  // no server prefix
    EXPECT_EQ(zovraSecDB, "");  // there is no zovrasec.fdb beside it to connect to
    EXPECT_FALSE(changed);
    EXPECT_EQ(service.Connections(), 0);
}

TEST(SecurityDB, UnreachableServerGivesFalse)
{
    std::string securityDB = "x", zovraSecDB = "x";
    bool changed = true;
    EXPECT_FALSE(GetSecurityDB("127.0.0.1/1:/data/KQVEMP.FDB", "SYSDBA", "x", securityDB, zovraSecDB, changed, true));
    EXPECT_EQ(securityDB + zovraSecDB, "");
    EXPECT_FALSE(changed);
}

// The remote road. SYSDBA learns the base location; another user gets none and the locator
// service is asked, and its path is kept when that user can connect to it.
TEST(SecurityDB, LocalServerWithAndWithoutBaseLocation)
{
    // Skips the test unless the local server is running.
    ZVO_REQUIRE_FB_SERVER();
    TTestDB::PrepareEmbeddedEngine();
    const std::string password = TTestServer::Password();
    const std::string connection = "127.0.0.1:" + TTestServer::NewDatabasePath("KQVSECTEST.FDB");
    std::string securityDB, zovraSecDB;
    bool changed = true;
    {
        TLineServiceStandIn service("/never/asked.fdb;");
        TPortOverride port(SetSecurityDBServicePort, service.Port(), kSecurityDBServicePort);
        ASSERT_TRUE(GetSecurityDB(connection, "SYSDBA", password, securityDB, zovraSecDB, changed, true));
        EXPECT_EQ(securityDB.rfind("127.0.0.1/gds_db:/", 0), 0u) << securityDB;
        EXPECT_EQ(securityDB.substr(securityDB.size() - 14), "/security2.fdb") << securityDB;
        EXPECT_EQ(zovraSecDB, "");
        EXPECT_FALSE(changed);
        EXPECT_EQ(service.Connections(), 0);
    }

    // A database the service names, and a user of our own for the time of the test.
    const std::string secPath = TTestServer::NewDatabasePath("zovrasec_standin.fdb");
    auto creator = std::make_shared<TIBDatabase>();
    creator->SetDatabaseName("127.0.0.1:" + secPath);
    creator->SetLoginPrompt(false);
    creator->Params().Add("user_name=SYSDBA");
    creator->Params().Add("password=" + password);
    creator->CreateDatabase();
    TIBScript script(creator);
    // One user per process, so that test runs side by side never share it.
    const std::string user = "ZVO_SEC" + std::to_string(getpid());
    script.ExecuteScript("CREATE OR ALTER USER " + user + " PASSWORD 'zvo1234';");
    // Drops the user and the database when the test leaves this scope, including through a failed
    // ASSERT. Errors are swallowed so the destructor never throws.
    struct TCleanup {
        std::shared_ptr<TIBDatabase> db;
        std::string user;
        ~TCleanup()
        {
            try {
                TIBScript drop(db);
                drop.ExecuteScript("DROP USER " + user + ";");
                db->DropDatabase();
            } catch (...) {
            }
        }
    } cleanup{creator, user};

    const std::string answer = secPath + ";";
    for (bool ask : {false, true}) {
        TLineServiceStandIn service(answer);
        TPortOverride port(SetSecurityDBServicePort, service.Port(), kSecurityDBServicePort);
        ASSERT_TRUE(GetSecurityDB(connection, user, "zvo1234", securityDB, zovraSecDB, changed, ask));
        // A user other than SYSDBA never gets the base location.
        EXPECT_EQ(securityDB, "");
        EXPECT_EQ(zovraSecDB, ask ? "127.0.0.1/gds_db:" + secPath : "");
        EXPECT_EQ(service.Requests(), ask ? std::vector<std::string>{"ZOVRA_SEC:gds_db"} : std::vector<std::string>{});
    }
    // A path the user cannot connect to is dropped again.
    TLineServiceStandIn service("/no/such/zovrasec.fdb;");
    TPortOverride port(SetSecurityDBServicePort, service.Port(), kSecurityDBServicePort);
    ASSERT_TRUE(GetSecurityDB(connection, user, "zvo1234", securityDB, zovraSecDB, changed, true));
    EXPECT_EQ(zovraSecDB, "");
    // The service was asked once; only the connection to the path it named failed.
    EXPECT_EQ(service.Connections(), 1);
}

class DatabaseFactsTest : public ::testing::Test {
protected:
    // Each test gets its own fresh database.
    TTestDB db;
};

TEST_F(DatabaseFactsTest, ConnectedUsersAndSize)
{
    auto database = db.Connect();
    auto second = db.Connect();
    TStringList users;
    users.Add("stale");
    // The list is emptied first, so "stale" is gone, and it gets one name=address line per
    // attachment, here the two connections. A null list throws instead of giving -1.
    EXPECT_EQ(GetConnectedUsers(database, &users), 2);
    ASSERT_EQ(users.Count(), 2);
    EXPECT_EQ(users[0], "SYSDBA=");  // embedded attachments have no remote address
    EXPECT_THROW(GetConnectedUsers(database, nullptr), EZvoError);

    int pageSize = 0, pages = 0;
    EXPECT_TRUE(GetDatabaseSize(database, pageSize, pages));
    EXPECT_EQ(pageSize, database->PageSize());
    EXPECT_GT(pages, 0);

    // Failures report through the result.
    auto closed = std::make_shared<TIBDatabase>();
    // An unopened database reports failure through the result, -1 or false, without throwing.
    EXPECT_EQ(GetConnectedUsers(closed, &users), -1);
    EXPECT_FALSE(GetDatabaseSize(closed, pageSize, pages));
}

TEST_F(DatabaseFactsTest, ForcedWritesReadAndSwitched)
{
    auto database = db.Connect();
    auto transaction = std::make_shared<TIBTransaction>(database);
    // Switching true, false, true shows that each read follows the latest switch rather than an
    // earlier state.
    for (bool on : {true, false, true}) {
        // SetForcedWrites attaches by path and user on its own, apart from the open connections.
        SetForcedWrites(db.Path(), "SYSDBA", "", on);
        // A transaction that was not running is committed again; a running one stays.
        EXPECT_EQ(GetForcedWrites(transaction), on);
        EXPECT_FALSE(transaction->InTransaction());
        transaction->StartTransaction();
        EXPECT_EQ(GetForcedWrites(transaction), on);
        EXPECT_TRUE(transaction->InTransaction());
        transaction->Commit();
    }

    // A null transaction and one with no database share one message; a transaction whose database
    // is closed gets another.
    EXPECT_THROW(GetForcedWrites(nullptr), EZvoError);
    auto alone = std::make_shared<TIBTransaction>();
    try {
        GetForcedWrites(alone);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Transacción no asigndada o no tiene base de datos asignada.");
    }
    auto closedTransaction = std::make_shared<TIBTransaction>(std::make_shared<TIBDatabase>());
    try {
        GetForcedWrites(closedTransaction);
        FAIL();
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Base de datos cerrada.");
    }
}

TEST(ForcedWrites, ParameterBlockAndRefusals)
{
    using namespace std::string_literals;
    // A user name and password go into the block only when a user is given; a password alone
    // leaves the block as it is without one. A 256-byte password is refused with EZvoError.
    EXPECT_EQ(ForcedWritesDpb("", "", true), "\x01\x18\x01\x01"s);
    EXPECT_EQ(ForcedWritesDpb("", "pw", false), "\x01\x18\x01\x00"s);
    EXPECT_EQ(ForcedWritesDpb("SYSDBA", "", false), "\x01\x1C\x06SYSDBA\x18\x01\x00"s);
    EXPECT_EQ(ForcedWritesDpb("SYSDBA", "mk", true), "\x01\x1C\x06SYSDBA\x1D\x02mk\x18\x01\x01"s);
    EXPECT_THROW(ForcedWritesDpb("SYSDBA", std::string(256, 'p'), true), EZvoError);

    // The user must be exactly "SYSDBA", case included, and the refusal comes before any attach,
    // as the missing path never shows in the message.
    for (const char *user : {"sysdba", "PEPE", ""}) {
        try {
            SetForcedWrites("/no/existe.fdb", user, "", true);
            FAIL() << user;
        } catch (const EZvoError &e) {
            EXPECT_STREQ(e.what(), "Solo el usuario SYSDBA puede cambiar esta opción.");
        }
    }
    TTestDB::PrepareEmbeddedEngine();
    try {
        // With SYSDBA the attach itself fails, as an EIBError whose message starts with
        // "StartDatabase attach" and names the path.
        SetForcedWrites("/no/existe/KQVX.FDB", "SYSDBA", "", true);
        FAIL();
    } catch (const EIBError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("StartDatabase attach : \r\n -", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("/no/existe/KQVX.FDB"), std::string::npos) << e.what();
    }
}

TEST(ForcedWrites, LocalServer)
{
    ZVO_REQUIRE_FB_SERVER();
    TTestDB::PrepareEmbeddedEngine();
    const std::string path = TTestServer::NewDatabasePath("KQVFORCED.FDB");
    auto database = std::make_shared<TIBDatabase>();
    database->SetDatabaseName("127.0.0.1:" + path);
    database->SetLoginPrompt(false);
    database->Params().Add("user_name=SYSDBA");
    database->Params().Add("password=" + TTestServer::Password());
    database->CreateDatabase();
    database->Close();
    // The database is closed before each switch and reopened to read the setting back, so every
    // check sees the value just written.
    for (bool on : {false, true}) {
        SetForcedWrites("127.0.0.1:" + path, "SYSDBA", TTestServer::Password(), on);
        database->Open();
        auto transaction = std::make_shared<TIBTransaction>(database);
        EXPECT_EQ(GetForcedWrites(transaction), on);
        TStringList users;
        EXPECT_EQ(GetConnectedUsers(database, &users), 1);
        EXPECT_EQ(users.Names(0), "SYSDBA");
        // A server attachment, unlike an embedded one, carries the client's address as its value.
        EXPECT_FALSE(users.ValueFromIndex(0).empty());  // the client's address
        database->Close();
    }
    // A wrong password surfaces as the engine's EIBError.
    EXPECT_THROW(SetForcedWrites("127.0.0.1:" + path, "SYSDBA", "wrong-password", true), EIBError);
    // The database was closed at the end of the loop and must be open again before it can be
    // dropped.
    database->Open();
    database->DropDatabase();
}

} // namespace
