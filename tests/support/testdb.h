#pragma once
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibtransaction.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

// A fresh database in a temporary folder, made with the embedded engine from SQL scripts:
// by default every db/*.sql of the source tree in name order. The built database is kept
// in a cache under the temporary folder (keyed by the scripts' names and contents), so
// that each further test only copies a file.
class TTestDB {
public:
    explicit TTestDB(std::vector<std::string> scripts = DbScripts(), const std::string &defaultCharSet = "WIN1252");
    // A database made from SQL texts given here (each one a script), not from files.
    static std::unique_ptr<TTestDB> FromSQL(const std::vector<std::string> &scriptTexts,
                                            const std::string &defaultCharSet = "WIN1252");
    ~TTestDB();

    const std::string &Path() const { return path_; }
    // A new connection to the database (embedded), connected, login prompt off.
    std::shared_ptr<TIBDatabase> Connect(const std::string &lcCtype = "WIN1252") const;
    // A connection with a default transaction, both made on first use and kept.
    std::shared_ptr<TIBDatabase> Database();
    std::shared_ptr<TIBTransaction> Transaction();  // started when not running
    // Runs one statement on a connection of its own and commits it.
    void Execute(const std::string &sql) const;

    // The whole text of a script file; raises when it cannot be read.
    static std::string ReadScript(const std::string &name);
    // db/*.sql of the source tree, in name order.
    static std::vector<std::string> DbScripts();
    // Points the embedded engine's lock files at a folder of our own (FIREBIRD_LOCK), so that
    // tests need no system folder nor root; call before the first connection of the process.
    static void PrepareEmbeddedEngine();

private:
    struct TNoScripts {};
    explicit TTestDB(TNoScripts) {}
    void Build(const std::vector<std::pair<std::string, std::string>> &scripts, const std::string &defaultCharSet);

    QTemporaryDir dir_;
    std::string path_;
    std::shared_ptr<TIBDatabase> database_;
    std::shared_ptr<TIBTransaction> transaction_;
};

// The local Firebird server for the tests that connect by host:path: its address and the
// SYSDBA password (from /etc/firebird/3.0/SYSDBA.password or ZVO_FB_PASSWORD). Available()
// is false when nothing listens on 127.0.0.1:3050 or the password cannot be read.
struct TTestServer {
    static bool Available();
    // test.sh started the server (ZVO_FB_SERVER=started): its tests must not be skipped.
    static bool Expected();
    static std::string Password();
    // A path on the server where the server may create a database.
    static std::string NewDatabasePath(const std::string &name);
};

// In a test body or SetUp: skips with a visible message when no server is reachable, but
// fails when test.sh said it started one.
#define ZVO_REQUIRE_FB_SERVER()                                                                           \
    do {                                                                                                  \
        if (!TTestServer::Available()) {                                                                  \
            if (TTestServer::Expected())                                                                  \
                FAIL() << "the Firebird server that test.sh started is not reachable on 127.0.0.1:3050"; \
            GTEST_SKIP() << "SKIPPED: no Firebird server on 127.0.0.1:3050 (scripts/firebird-server.sh start)"; \
        }                                                                                                 \
    } while (false)
