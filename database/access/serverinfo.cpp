/*
 * Asks a Firebird or InterBase server through its services interface for its kind, version,
 * operating system and base folder. It also records, once per process, which client library is
 * loaded and whether that library can open databases in-process. GetServerInfo attaches with the
 * given user, reads the facts, splits the version text with ParseServerVersion and detaches. It
 * asks ClientIsEmbedded to choose between a local and a TCP attachment. The client library facts
 * and the embedded flag live in file-level state, filled on first use, so later calls reuse them.
 */
#include "database/access/serverinfo.h"

#include "database/access/connectionstring.h"

#include "base/core/trace.h"
#include "platform/firebird/ibclientlibrary.h"
#include "platform/firebird/ibserverproperties.h"

#include <filesystem>

namespace {

// Filled by ReadIBClientInfo; while Size stays 0 the next call examines the library again.
TIBClientInfo clientInfo;
// Set once by ClientIsEmbedded from the engine probe: 1 for embedded, 0 for not.
int embedded = -1;  // -1: not asked yet

// Only ASCII a to z are raised; every other byte passes unchanged.
std::string Upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The digits at Pos; advances Pos past them. False when there are none.
bool ReadNumber(const std::string &text, size_t &pos, int &value)
{
    const size_t start = pos;
    int n = 0;
    // At most nine digits are taken, so n stays within int: "1234567890" yields 123456789 and
    // leaves Pos on the last digit.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        n = n * 10 + (text[pos++] - '0');
    if (pos == start)
        return false;
    value = n;
    return true;
}

} // namespace

void ParseServerVersion(const std::string &ServerVersion, std::string &Version, std::string &System,
                        int &MajorVersion, int &MinorVersion)
{
    // When there is no blank, find gives npos and substr takes the whole text.
    Version = ServerVersion.substr(0, ServerVersion.find(' '));
    const size_t dash = Version.find('-');
    // Without a dash only Version is set; System and the numbers keep what the caller passed in.
    if (dash == std::string::npos)
        return;
    const std::string code = Version.substr(0, dash);
    // Codes other than LI and WI go into System as they stand.
    System = code == "LI" ? "Linux" : code == "WI" ? "Windows" : code;
    // Skip the "-" and the letter after it ("V", "T", ...).
    size_t pos = dash + 2;
    // Example "WI-V2.5.9.27139": dash is 2 and pos starts at 4, so Major becomes 2; the dot at 5
    // is passed and Minor becomes 5. A text ending at the dash or at the letter after it stops
    // here.
    if (pos > Version.size() || !ReadNumber(Version, pos, MajorVersion))
        return;
    if (pos >= Version.size() || Version[pos] != '.')
        return;
    ++pos;
    ReadNumber(Version, pos, MinorVersion);
}

bool GetServerInfo(const std::string &ConnectionString, const std::string &UserName, const std::string &Password,
                   TDBTYPE &ServerType, std::string &Version, std::string &System, int &MajorVersion,
                   int &MinorVersion, std::string &BaseLocation)
{
    // Outputs are cleared first so each early return, a failed attach included, leaves zeros and
    // empty texts.
    ServerType = DBTYPE_UNKNOWN;
    Version.clear();
    System.clear();
    MajorVersion = 0;
    MinorVersion = 0;
    BaseLocation.clear();
    TraceSafe(tlTrace, "Read type and version of database server...");

    std::string server, service, folder, file, path;
    const bool local = ParseConnectionString(ConnectionString, server, service, folder, file, path);
    TIBServerProperties props;
    // Only a local path on a client that carries the engine attaches in-process; everything else
    // goes over TCP to server/service.
    if (local && ClientIsEmbedded()) {
        props.Protocol = Local;
    } else {
        props.Protocol = TCP;
        props.ServerName = server + "/" + service;
    }
    props.LoginPrompt = false;
    props.Params().Add("user_name=" + UserName);
    props.Params().Add("password=" + Password);
    // An attach failure answers false with the outputs already cleared, and nothing is detached.
    try {
        props.Attach();
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("Could not read server information: ") + e.what());
        return false;
    }
    // True once the version was read, even when the implementation names neither known kind.
    bool result = false;
    try {
        const std::string serverVersion = props.ServerVersion();
        const std::string implementation = Upper(props.ServerImplementation());
        // The implementation text is compared upper-cased, so the kind is found whatever its case;
        // InterBase is tested first.
        if (implementation.find("INTERBASE") != std::string::npos)
            ServerType = DBTYPE_IB;
        else if (implementation.find("FIREBIRD") != std::string::npos)
            ServerType = DBTYPE_FB;
        ParseServerVersion(serverVersion, Version, System, MajorVersion, MinorVersion);
        result = true;
        if (ServerType == DBTYPE_IB)
            Trace(tlTrace, "Interbase server");
        else if (ServerType == DBTYPE_FB)
            Trace(tlTrace, "Firebird server");
        else
            Trace(tlWarning, "Unknown database server type");
        Trace(tlTrace, "  Version: " + Version + " (" + std::to_string(MajorVersion) + "." +
                           std::to_string(MinorVersion) + ")");
        Trace(tlTrace, "  System: " + System);
    } catch (const std::exception &e) {
        TraceSafe(tlError, std::string("Cannot read server information: ") + e.what());
    }
    // The base location is asked for only as SYSDBA; a failure here is traced but does not change
    // the result.
    if (UserName == "SYSDBA") {
        try {
            BaseLocation = props.BaseLocation();
            Trace(tlTrace, "  Base location: " + BaseLocation);
        } catch (const std::exception &e) {
            TraceSafe(tlError, std::string("Cannot read server base location: ") + e.what());
        }
    }
    // Detach runs after the reads whether they succeeded or not; its failure only gives a warning.
    try {
        props.Detach();
    } catch (const std::exception &e) {
        TraceSafe(tlWarning, std::string("GetServerInfo detach: ") + e.what());
    }
    return result;
}

void ReadIBClientInfo()
{
    // Size becomes non-zero only after a successful read, so the library is examined once per
    // process.
    if (clientInfo.Size != 0)
        return;
    clientInfo.Path.clear();
    clientInfo.Version.clear();
    const std::string path = IBClientLibraryPath();
    if (!path.empty()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // When the size cannot be read, Path and Version stay empty and Size stays 0, so the next
        // call tries again.
        if (!ec) {
            clientInfo.Path = path;
            clientInfo.Size = static_cast<int32_t>(static_cast<uint32_t>(size));
            clientInfo.Version = IBClientVersion();
        }
    }
    TraceSafe(tlTrace, "ReadIBClientInfo libraryname: " + clientInfo.Path + " ver. " + clientInfo.Version +
                           ", Size: " + std::to_string(clientInfo.Size));
}

const TIBClientInfo &IBClientInfo()
{
    ReadIBClientInfo();
    return clientInfo;
}

bool ClientIsEmbedded()
{
    // Fills the client library facts as well, before the engine probe.
    ReadIBClientInfo();
    // Linux's client library is the same file with or without the engine beside it; what
    // counts is whether the engine provider loads in-process.
    if (embedded < 0)
        embedded = IBEmbeddedEngineAvailable() ? 1 : 0;
    return embedded == 1;
}
