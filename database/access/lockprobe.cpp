/*
 * Asks a TCP service on the database server whether a company database is locked. TestDB splits
 * the connection string and derives the database name with LockProbeDatabaseName. It sends the
 * line from LockProbeRequest, followed by the crypted password when there is one. It maps the
 * reply through LockProbeResult and turns any exception into 1.
 */
#include "database/access/lockprobe.h"

#include "database/access/auxserviceports.h"
#include "database/access/connectionstring.h"

#include "base/core/trace.h"
#include "base/net/zvotcpclient.h"
#include "base/security/passwordcrypt.h"
#include "base/text/strutils.h"

std::string LockProbeDatabaseName(const std::string &ConnectionString)
{
    std::string server, service, folder, file, path;
    ParseConnectionString(ConnectionString, server, service, folder, file, path);
    // rfind takes the last dot, so "a.b.fdb" gives "a.b"; a name without a dot stays whole.
    const size_t dot = file.rfind('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    // A name of three characters or fewer gives an empty string, e.g. "XYZSHOP.fdb" gives "SHOP"
    // and "XYZ.fdb" gives "".
    return name.size() > 3 ? name.substr(3) : std::string();
}

std::string LockProbeRequest(const std::string &DatabaseName, const std::string &Service, const std::string &UserText,
                             const std::string &CryptedPassword)
{
    std::string line = "LOCK:" + DatabaseName;
    if (Service != "gds_db")
        line += ";" + Service;
    if (!UserText.empty()) {
        line += ";" + UserText;
        if (!CryptedPassword.empty())
            line += ";" + std::to_string(CryptedPassword.size());
    }
    return line;
}

int LockProbeResult(const std::string &Answer)
{
    if (Answer == "MTO")
        return -2;
    if (Answer == "MAL")
        return -1;
    return 0;
}

int TestDB(const std::string &ConnectionString, const std::string &UserText, const std::string &Password)
{
    // 1 stays unless the server is "localhost", so a localhost probe that stops early reports 0.
    int result = 1;
    try {
        std::string server, service, folder, file, path;
        ParseConnectionString(ConnectionString, server, service, folder, file, path);
        if (LowerCase(server) == "localhost")
            result = 0;
        const std::string name = LockProbeDatabaseName(ConnectionString);
        if (name.size() < 3)
            return result;
        TZvoTCPClient socket;
        if (!socket.Connect(server, LockProbePort()))
            return result;
        // The password only travels with a user, as the service reads it after the user.
        const std::string crypted = !Password.empty() && !UserText.empty() ? CryptPw(Password) : std::string();
        const std::string line = LockProbeRequest(name, service, UserText, crypted);
        Trace(tlTrace, "TestDB enviar string '" + line + "'");
        socket.SendString(line + "\r\n");
        if (!crypted.empty()) {
            Trace(tlTrace, "Enviar cryptPasswd '" + crypted + "'");
            socket.SendString(crypted);
        }
        const std::string answer = socket.RecvTerminated(';', 2500);
        Trace(tlTrace, "Recibido '" + answer + "'");
        result = LockProbeResult(answer);
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("TestDB Exception: ") + e.what());
        // An exception gives 1 even for localhost.
        result = 1;
    }
    return result;
}
