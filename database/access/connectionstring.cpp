/*
 * Splits a connection text into server, service and file parts, and turns metadata names into
 * their SQL identifier form and back.
 */
#include "database/access/connectionstring.h"
#include "base/text/strutils.h"

namespace {

// Both ends must be a double quote, and a lone '"' is too short to count.
bool IsQuoted(const std::string &s)
{
    return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

} // namespace

// E.g. "db1/3051:/data/emp.fdb" gives Server "db1", Service "3051", Folder "/data", DatabaseFile
// "emp.fdb" and returns false.
bool ParseConnectionString(const std::string &ConnectionString, std::string &Server, std::string &Service,
                           std::string &Folder, std::string &DatabaseFile, std::string &DatabasePath)
{
    Server.clear();
    Service.clear();
    Folder.clear();
    DatabaseFile.clear();
    bool local = false;
    const size_t colon = ConnectionString.find(':');
    // Position 0 or 1 is a drive letter ("C:\..."), not a server name.
    if (colon == std::string::npos || colon <= 1) {
        Server = "localhost";
        DatabasePath = ConnectionString;
        local = true;
    } else {
        Server = ConnectionString.substr(0, colon);
        DatabasePath = ConnectionString.substr(colon + 1);
    }
    // A "/" in the server part splits off the service; without one the default service name is
    // used.
    const size_t slash = Server.find('/');
    if (slash != std::string::npos) {
        Service = Server.substr(slash + 1);
        Server.erase(slash);
    } else {
        Service = "gds_db";
    }
    // A "/" is looked for first, and "\" only when no "/" appears anywhere in the path.
    size_t sep = DatabasePath.rfind('/');
    if (sep == std::string::npos)
        sep = DatabasePath.rfind('\\');
    if (sep != std::string::npos) {
        Folder = DatabasePath.substr(0, sep);
        DatabaseFile = DatabasePath.substr(sep + 1);
    } else {
        // A path with no separator is a file in the current folder.
        Folder = ".";
        DatabaseFile = DatabasePath;
    }
    return local;
}

std::string QuoteIdentifier(const std::string &Name, bool UpperOnly)
{
    // Trimmed first, so surrounding blanks neither make a name need quotes nor end up inside them.
    const std::string name = Trim(Name);
    if (name.empty())
        return name;
    if (IsQuoted(name))
        return name;
    // A plain name starts with a letter, "$" or "_" and may continue with digits, e.g. "1ABC" is
    // not plain and comes back quoted.
    bool plain = true;
    for (size_t i = 0; i < name.size() && plain; ++i) {
        const char c = name[i];
        bool ok = c == '$' || c == '_' || (c >= 'A' && c <= 'Z');
        if (i > 0)
            ok = ok || (c >= '0' && c <= '9');
        if (!UpperOnly)
            ok = ok || (c >= 'a' && c <= 'z');
        plain = ok;
    }
    if (plain)
        return UpperCase(name);
    // An inner quote must be doubled, or the name would end early and the rest of it
    // would be read as SQL.
    std::string quoted = "\"";
    // E.g. a"b becomes "a""b".
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// E.g. "a""b" gives a"b, and cliente gives CLIENTE.
std::string UnquoteIdentifier(const std::string &Name)
{
    const std::string name = Trim(Name);
    if (!IsQuoted(name))
        return UpperCase(name);
    std::string inner;
    inner.reserve(name.size() - 2);
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        inner += name[i];
        // The i + 2 bound keeps the closing quote from being taken as the second half of a doubled
        // pair.
        if (name[i] == '"' && i + 2 < name.size() && name[i + 1] == '"')
            ++i;
    }
    return inner;
}
