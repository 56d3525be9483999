#pragma once
#include "database/access/serverinfo.h"

#include <string>

// Where the server of ConnectionString keeps its security database (SecurityDB) and the
// system's own one, "zovrasec.fdb" beside it (ZovraSecDB), both as connection strings. The
// base location comes from the server (SYSDBA only); without it, and when AskService is true
// for a server that is not opened in-process, the locator service beside the server is asked.
// ZovraSecDB is kept only when it can be connected to. On a server whose old security
// database carries table USER_PW, that one is ours (SecurityDBChanged). Never raises: false
// when the server facts could not be read or anything else failed (both paths empty then).
bool GetSecurityDB(const std::string &ConnectionString, const std::string &UserName, const std::string &Password,
                   std::string &SecurityDB, std::string &ZovraSecDB, bool &SecurityDBChanged, bool AskService);

// Asks the locator service (port 15000) for the path of the system's security database:
// "ZOVRA_SEC:" + service + CR LF, answered by a text up to ";". Path is server + "/" + service
// + ":" + answer, unless the answer is empty or "ERROR". True when the service accepted the
// connection; never raises.
bool AskSecurityDBService(const std::string &ConnectionString, std::string &Path);

// The file name of a server's security database by server kind and major version ("" for
// kinds without one).
std::string SecurityDBFileName(TDBTYPE ServerType, int MajorVersion);

// Both paths from the server facts, before any connection test: BaseLocation (one trailing
// separator dropped) joined to the file names with "\" on Windows servers, "/" otherwise, and
// prefixed with server + "/" + service + ":" unless LocalEmbedded. Empty base: both empty.
void SecurityDBPaths(TDBTYPE ServerType, int MajorVersion, const std::string &System, const std::string &BaseLocation,
                     const std::string &Server, const std::string &Service, bool LocalEmbedded,
                     std::string &SecurityDB, std::string &ZovraSecDB);

// The path a locator answer stands for: empty for "" and "ERROR".
std::string SecurityDBPathFromAnswer(const std::string &Server, const std::string &Service, const std::string &Answer);
