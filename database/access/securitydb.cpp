/*
 * Finds the security databases for a server as connection paths: the engine's own file and the
 * file named by kZovraSecFile. GetSecurityDB parses the connection string and gets the server
 * type, version, system and base folder from GetServerInfo. It builds both paths with
 * SecurityDBPaths, may ask a TCP service for the second one, and keeps that path only if a test
 * connection succeeds. On older servers it falls back to the engine's file when HasUserPw finds
 * table USER_PW. Any exception clears all outputs and returns false.
 */
#include "database/access/securitydb.h"

#include <filesystem>

#include "database/access/auxserviceports.h"
#include "database/access/connectionstring.h"
#include "database/access/dbcomponents.h"

#include "base/core/trace.h"
#include "base/net/zvotcpclient.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

namespace {

const char kZovraSecFile[] = "zovrasec.fdb";

// Connects to Path and frees everything again; false when it cannot.
bool CanConnect(const std::string &path, const std::string &userName, const std::string &password)
{
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    try {
        // Only a connection is made; any exception means false, traced at info level.
        CreateDBComponents(path, userName, "", password, database, transaction, query, false, false, false, "");
    } catch (const std::exception &e) {
        Trace(tlInfo, "GetSecurityDB: no se puede conectar a " + path + ": " + e.what());
        return false;
    }
    // Components are freed on success here, so the test connection is not kept open.
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(database);
    return true;
}

// True when the old security database at Path carries our table USER_PW.
bool HasUserPw(const std::string &path, const std::string &userName, const std::string &password)
{
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;
    std::unique_ptr<TIBSQL> query;
    bool found = false;
    try {
        // Exceptions go to the caller after the components are freed; GetSecurityDB catches them.
        CreateDBComponents(path, userName, "", password, database, transaction, query, true, false, false, "");
        query->SetSQL("select 1 as indic from RDB$RELATIONS where RDB$RELATION_NAME = 'USER_PW' ");
        query->ExecQuery();
        found = !query->Eof();
        query->Close();
        // Commit ends the transaction used for the lookup before the components are freed.
        transaction->Commit();
    } catch (...) {
        FreeDBComponent(query);
        FreeDBComponent(transaction);
        FreeDBComponent(database);
        throw;
    }
    FreeDBComponent(query);
    FreeDBComponent(transaction);
    FreeDBComponent(database);
    return found;
}

} // namespace

std::string SecurityDBFileName(TDBTYPE ServerType, int MajorVersion)
{
    // E.g. DBTYPE_FB with major 1 gives "security.fdb" and with major 3 gives "security2.fdb".
    if (ServerType == DBTYPE_IB)
        return MajorVersion < 7 ? "isc4.gdb" : "admin.ib";
    if (ServerType == DBTYPE_FB)
        return MajorVersion < 2 ? "security.fdb" : "security2.fdb";
    return "";
}

void SecurityDBPaths(TDBTYPE ServerType, int MajorVersion, const std::string &System, const std::string &BaseLocation,
                     const std::string &Server, const std::string &Service, bool LocalEmbedded,
                     std::string &SecurityDB, std::string &ZovraSecDB)
{
    SecurityDB.clear();
    ZovraSecDB.clear();
    if (BaseLocation.empty())
        return;
    // Only the exact text "Windows" selects the backslash.
    const std::string separator = System == "Windows" ? "\\" : "/";
    std::string base = BaseLocation;
    // One trailing delimiter of either kind is removed, e.g. "/opt/fb/" becomes "/opt/fb".
    if (base.back() == '\\' || base.back() == '/')
        base.pop_back();
    // E.g. Server "srv", Service "gds_db" and base "/opt/fb" on FB 3 give
    // "srv/gds_db:/opt/fb/security2.fdb"; local embedded gives just "/opt/fb/security2.fdb".
    const std::string prefix = LocalEmbedded ? std::string() : Server + "/" + Service + ":";
    SecurityDB = prefix + base + separator + SecurityDBFileName(ServerType, MajorVersion);
    ZovraSecDB = prefix + base + separator + kZovraSecFile;
}

std::string SecurityDBPathFromAnswer(const std::string &Server, const std::string &Service, const std::string &Answer)
{
    // An empty answer and "ERROR" both mean no path.
    if (Answer.empty() || Answer == "ERROR")
        return "";
    return Server + "/" + Service + ":" + Answer;
}

bool AskSecurityDBService(const std::string &ConnectionString, std::string &Path)
{
    Path.clear();
    try {
        std::string server, service, folder, file, path;
        ParseConnectionString(ConnectionString, server, service, folder, file, path);
        TZvoTCPClient socket;
        if (!socket.Connect(server, SecurityDBServicePort()))
            return false;
        socket.SendString("ZOVRA_SEC:" + service + "\r\n");
        const std::string answer = socket.RecvTerminated(';', 3000);
        Path = SecurityDBPathFromAnswer(server, service, answer);
        // True means an answer came, even when Path ends empty; false comes only from a failed
        // connection or an exception.
        return true;
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("AskSecurityDBService: ") + e.what());
        Path.clear();
        return false;
    }
}

bool GetSecurityDB(const std::string &ConnectionString, const std::string &UserName, const std::string &Password,
                   std::string &SecurityDB, std::string &ZovraSecDB, bool &SecurityDBChanged, bool AskService)
{
    SecurityDB.clear();
    ZovraSecDB.clear();
    SecurityDBChanged = false;
    try {
        std::string server, service, folder, file, path;
        // The return value tells whether the connection string is local.
        const bool local = ParseConnectionString(ConnectionString, server, service, folder, file, path);
        const bool localEmbedded = local && ClientIsEmbedded();

        TDBTYPE type = DBTYPE_UNKNOWN;
        std::string version, system, baseLocation;
        int major = 0, minor = 0;
        // The outputs are already cleared, so this false leaves them empty.
        if (!GetServerInfo(ConnectionString, UserName, Password, type, version, system, major, minor, baseLocation))
            return false;

        SecurityDBPaths(type, major, system, baseLocation, server, service, localEmbedded, SecurityDB, ZovraSecDB);
        // The service is asked only when no base folder gave a path; its false result is ignored
        // and leaves ZovraSecDB empty.
        if (!localEmbedded && AskService && ZovraSecDB.empty())
            AskSecurityDBService(ConnectionString, ZovraSecDB);
        // A file the embedded engine would open here and that is not there: no need to try
        // (the engine takes seconds now and then to say so).
        if (localEmbedded && !ZovraSecDB.empty() && !std::filesystem::exists(ZovraSecDB))
            ZovraSecDB.clear();
        // The path is kept only when a test connection to it works.
        if (!ZovraSecDB.empty() && !CanConnect(ZovraSecDB, UserName, Password))
            ZovraSecDB.clear();
        // Fallback for InterBase of any version and Firebird before 2: the engine's own file
        // serves when it carries USER_PW, and SecurityDBChanged marks that ZovraSecDB now names
        // it.
        if (ZovraSecDB.empty() && !SecurityDB.empty() &&
            (type == DBTYPE_IB || (type == DBTYPE_FB && major < 2))) {
            try {
                if (HasUserPw(SecurityDB, UserName, Password)) {
                    SecurityDBChanged = true;
                    ZovraSecDB = SecurityDB;
                }
            } catch (const std::exception &e) {
                Trace(tlInfo, "GetSecurityDB: " + SecurityDB + ": " + e.what());
                // A failure here only clears SecurityDB; the call still returns true.
                SecurityDB.clear();
            }
        }
        return true;
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("GetSecurityDB: ") + e.what());
    } catch (...) {
        TraceSafe(tlError, "GetSecurityDB: unknown failure");
    }
    SecurityDB.clear();
    ZovraSecDB.clear();
    SecurityDBChanged = false;
    return false;
}
