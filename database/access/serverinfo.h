#pragma once
#include <cstdint>
#include <string>

// The kind of database server.
enum TDBTYPE { DBTYPE_UNKNOWN = 0, DBTYPE_IB = 1, DBTYPE_FB = 2, DBTYPE_SQLSERVER = 3, DBTYPE_ODBC = 4 };

// Asks the server of ConnectionString through its services interface for its kind, version
// ("LI-V3.0.11.33703"), operating system ("Linux", "Windows"), major and minor version and,
// for SYSDBA, its base folder. Never raises: false (with a trace line) when it cannot ask.
bool GetServerInfo(const std::string &ConnectionString, const std::string &UserName, const std::string &Password,
                   TDBTYPE &ServerType, std::string &Version, std::string &System, int &MajorVersion,
                   int &MinorVersion, std::string &BaseLocation);

// Splits a server version text ("WI-V2.5.9.27139 Firebird 2.5") into Version (up to the first
// blank), System and the major and minor numbers. A malformed text leaves what was read.
void ParseServerVersion(const std::string &ServerVersion, std::string &Version, std::string &System,
                        int &MajorVersion, int &MinorVersion);

// Reads, once per process, the loaded client library's path, version and size.
void ReadIBClientInfo();
struct TIBClientInfo {
    std::string Path;
    std::string Version;
    int32_t Size = 0;  // 0: not read yet
};
const TIBClientInfo &IBClientInfo();

// True when a local path opens in-process here: the client finds Firebird's engine provider.
bool ClientIsEmbedded();
