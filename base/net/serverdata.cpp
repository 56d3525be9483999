/*
 * Converts between location strings and TServerData. UrlToServerData splits a URL, UNC path, drive
 * path or rooted path into host, port, user, password and scheme fields, plus FICHERO, CARPETA and
 * BUSQUEDA entries in the semicolon-separated Params. ServerDataToUrl rebuilds a string from those
 * same fields. Params is kept both as raw text and as the list paramArr_, which SetParams
 * rebuilds. User info is percent-encoded on the way out and decoded on the way in, and
 * MaskUrlPassword hides passwords in traces.
 */
#include "base/net/serverdata.h"
#include "base/text/strutils.h"

#include "base/text/textlists.h"
#include "base/core/trace.h"
#include "base/text/wordscan.h"
#include "base/net/zovraoauth2.h"
#include "base/core/zvoexception.h"

namespace {

// Indexed by enum value, so their order must follow TServerProtocol and TServerScheme from spNone
// and scNone. The empty first name is what an empty string matches in SetProtStr and
// SetEsquemaStr.
const char *const kProtocolNames[] = {"", "TCP", "UDP"};
const char *const kSchemeNames[] = {"", "http", "https", "ftp", "ftps", "sftp", "file"};

// Only these four schemes have a default, so for sftp and file any port is kept when a URL is
// written.
std::string DefaultPort(TServerScheme scheme)
{
    switch (scheme) {
    case scHTTP: return "80";
    case scHTTPS: return "443";
    case scFTP: return "21";
    case scFTPS: return "990";
    default: return "";
    }
}

void AddParam(TServerData &sd, const std::string &entry)
{
    sd.SetParams(AddToken(sd.Params(), entry, ";", '\0'));
}

// FICHERO when the last part has a dot, then CARPETA with what remains.
void SplitPath(TServerData &sd, const std::string &path, char sep)
{
    std::string folder = path;
    size_t lastSep = path.rfind(sep);
    size_t lastDot = path.rfind('.');
    // A dot counts only in the last segment. "docs/a/b.txt" gives FICHERO=b.txt and
    // CARPETA=docs/a, while "v1.2/x" gives only CARPETA=v1.2/x. An empty path adds nothing.
    if (lastDot != std::string::npos && (lastSep == std::string::npos || lastDot > lastSep)) {
        AddParam(sd, "FICHERO=" + (lastSep == std::string::npos ? path : path.substr(lastSep + 1)));
        folder = lastSep == std::string::npos ? std::string() : path.substr(0, lastSep);
    }
    if (!folder.empty())
        AddParam(sd, "CARPETA=" + folder);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    // Callers check IsHexDigit first; OR-ing 0x20 folds 'A'..'F' onto 'a'..'f'.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Turns the other separator into sep, then drops at most one leading and one trailing separator:
// "\a\b\" with '/' becomes "a/b", and "//a" becomes "/a".
std::string StripSeparators(std::string s, char sep)
{
    char other = sep == '/' ? '\\' : '/';
    for (auto &c : s) {
        if (c == other)
            c = sep;
    }
    if (!s.empty() && s.front() == sep)
        s.erase(0, 1);
    if (!s.empty() && s.back() == sep)
        s.pop_back();
    return s;
}

}  // namespace

TServerData::TServerData()
{
    Clear();
}

// Delegating to the default constructor runs Clear first; params goes through SetParams so that
// paramArr_ matches it.
TServerData::TServerData(const std::string &codigo, const std::string &serverNames, const std::string &serverPorts,
                         TServerProtocol protocolo, const std::string &userName, const std::string &passwd,
                         const std::string &params, const std::string &servicio, TServerScheme esquema,
                         const std::string &carpetaMntLinux)
    : TServerData()
{
    Codigo = codigo;
    ServerNames = serverNames;
    ServerPorts = serverPorts;
    Protocolo = protocolo;
    UserName = userName;
    Passwd = passwd;
    SetParams(params);
    Servicio = servicio;
    Esquema = esquema;
    CarpetaMntLinux = carpetaMntLinux;
}

TServerData::~TServerData() = default;

// Releases the owned connection and OAuth2 client along with every field, and resets the change
// flag.
void TServerData::Clear()
{
    connection_.reset();
    Codigo.clear();
    ServerNames.clear();
    ServerPorts.clear();
    Protocolo = spNone;
    UserName.clear();
    Passwd.clear();
    params_.clear();
    paramArr_.Clear();
    Servicio.clear();
    Esquema = scNone;
    CarpetaMntLinux.clear();
    TmpFolder.clear();
    oauth2_.reset();
    AutNecesario = false;
    cambiado_ = false;
}

void TServerData::SetParams(const std::string &value)
{
    // An unchanged value returns early and leaves the parsed list as it is.
    if (value == params_)
        return;
    params_ = value;
    paramArr_.Clear();
    std::string rest = value, word;
    while (GetNextWord(rest, word, TZvoCharSet{';'}))
        paramArr_.Add(word);
}

std::string TServerData::GetProtStr() const
{
    if (Protocolo < spNone || Protocolo > spUDP)
        throw EZvoError("TServerData.GetProtoStr error interno: índice fuera de rango (" +
                        std::to_string(static_cast<int>(Protocolo)) + ").");
    return kProtocolNames[Protocolo];
}

void TServerData::SetProtStr(const std::string &value)
{
    // Matching is case-insensitive because the input is upper-cased, and the error quotes the
    // upper-cased text.
    std::string u = UpperCase(value);
    for (int i = spNone; i <= spUDP; ++i) {
        if (u == kProtocolNames[i]) {
            Protocolo = static_cast<TServerProtocol>(i);
            return;
        }
    }
    throw EZvoError("El protocolo '" + u + "' no está implementado.");
}

std::string TServerData::GetEsquemaStr() const
{
    if (Esquema < scNone || Esquema > scFILE)
        throw EZvoError("TServerData.GetEsquemaStr error interno: índice fuera de rango (" +
                        std::to_string(static_cast<int>(Esquema)) + ").");
    return kSchemeNames[Esquema];
}

void TServerData::SetEsquemaStr(const std::string &value)
{
    // Same matching as SetProtStr, but lower-cased to fit the scheme names.
    std::string l = LowerCase(value);
    for (int i = scNone; i <= scFILE; ++i) {
        if (l == kSchemeNames[i]) {
            Esquema = static_cast<TServerScheme>(i);
            return;
        }
    }
    throw EZvoError("El esquema '" + l + "' no está implementado.");
}

void TServerData::SetConnection(std::unique_ptr<TObject> connection)
{
    connection_ = std::move(connection);
}

void TServerData::SetOAuth2(std::unique_ptr<TSOAuth2> client)
{
    oauth2_ = std::move(client);
}

bool TServerData::Cambiado() const
{
    // Also true when only the OAuth2 client reports Modified, while cambiado_ stays false.
    return cambiado_ || (oauth2_ && oauth2_->Modified);
}

std::unique_ptr<TServerData> UrlToServerData(const std::string &url)
{
    Trace(tlTrace, "UrlToServerData(" + MaskUrlPassword(url) + ")...");
    auto sd = std::make_unique<TServerData>();
    size_t schemeEnd = url.find("://");
    // A "://" at the very start leaves no scheme, so the URL is rejected.
    if (schemeEnd == 0)
        throw EZvoError("UrlToServerData: No se puede analizar la url \"" + MaskUrlPassword(url) + "\"");
    if (schemeEnd != std::string::npos) {
        std::string scheme = url.substr(0, schemeEnd);
        sd->Servicio = UpperCase(scheme);
        // An unknown scheme throws here. ServerPorts starts as the scheme's default, and a port in
        // the host part replaces it below.
        sd->SetEsquemaStr(scheme);
        sd->ServerPorts = DefaultPort(sd->Esquema);
        std::string rest = url.substr(schemeEnd + 3);

        // User information belongs to the authority only: an "@" in the path or the query
        // (a mail address as a parameter) is no user. The last "@" allows one in a password.
        size_t authorityEnd = rest.find_first_of("/?");
        std::string authority = rest.substr(0, authorityEnd);
        size_t at = authority.rfind('@');
        if (at != std::string::npos) {
            std::string user = authority.substr(0, at);
            size_t colon = user.find(':');
            sd->UserName = UrlDecodeUserInfo(user.substr(0, colon));
            sd->Passwd = colon == std::string::npos ? std::string() : UrlDecodeUserInfo(user.substr(colon + 1));
            rest.erase(0, at + 1);
        }
        // The query is cut off before the path is split, so a "/" or "." inside it cannot affect
        // FICHERO and CARPETA.
        size_t q = rest.find('?');
        if (q != std::string::npos) {
            AddParam(*sd, "BUSQUEDA=" + rest.substr(q + 1));
            rest.erase(q);
        }
        size_t slash = rest.find('/');
        sd->ServerNames = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        SplitPath(*sd, rest, '/');

        // An IPv6 address is written in brackets; its colons are no port separators.
        std::string &host = sd->ServerNames;
        size_t portColon = std::string::npos;
        // "[::1]:8080" gives port 8080 and keeps "[::1]", brackets included, as the host; "[::1]"
        // alone keeps the default port.
        if (!host.empty() && host.front() == '[') {
            size_t close = host.find(']');
            if (close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':')
                portColon = close + 1;
        } else {
            portColon = host.find(':');
        }
        if (portColon != std::string::npos) {
            sd->ServerPorts = host.substr(portColon + 1);
            host.erase(portColon);
        }
    } else {
        char sep = 0;
        std::string path;
        // "\\srv\share\f.txt" takes srv as the host and "share\f.txt" as the path, while drive and
        // rooted paths keep the whole text as the path. Anything else leaves Esquema at scNone and
        // is rejected after the traces.
        if (url.size() >= 2 && url[0] == '\\' && url[1] == '\\') {
            sep = '\\';
            std::string rest = url.substr(2);
            size_t b = rest.find('\\');
            sd->ServerNames = rest.substr(0, b);
            path = b == std::string::npos ? std::string() : rest.substr(b + 1);
        } else if (url.size() >= 3 && url[1] == ':' && url[2] == '\\') {
            sep = '\\';
            path = url;
        } else if (!url.empty() && (url[0] == '/' || url[0] == '\\')) {
            sep = url[0];
            path = url;
        }
        if (sep) {
            sd->Esquema = scFILE;
            SplitPath(*sd, path, sep);
        }
    }
    Trace(tlTrace, "Dominio/IP: " + sd->ServerNames);
    Trace(tlTrace, "Puertos:    " + sd->ServerPorts);
    Trace(tlTrace, "Servicio:   " + sd->Servicio);
    Trace(tlTrace, "Esquema:    " + sd->GetEsquemaStr());
    Trace(tlTrace, "Parametros: " + sd->Params());
    if (sd->Esquema == scNone)
        throw EZvoError("UrlToServerData: No se puede analizar la url \"" + MaskUrlPassword(url) + "\"");
    return sd;
}

std::string ServerDataToUrl(const TServerData &server, const std::string &fileName)
{
    Trace(tlTrace, "ServerDataToUrl(" + server.Codigo + ", " + fileName + ")");
    const TZvoCharSet semi{';'};
    // Only the first of the semicolon-separated hosts and ports is used, and a port equal to the
    // scheme's default is left out.
    std::string host = ExtractWord(server.ServerNames, 1, semi);
    std::string port = ExtractWord(server.ServerPorts, 1, semi);
    if (port == DefaultPort(server.Esquema))
        port.clear();
    std::string scheme = server.GetEsquemaStr();
    std::string result;
    char sep;
    // Without both a scheme and a host, the result uses backslashes with "scheme:" or "\\host" as
    // its prefix. User, port and query cannot be written then, which the warning reports.
    bool urlForm = !scheme.empty() && !host.empty();
    if (urlForm) {
        sep = '/';
        result = scheme + "://";
        // Encoded, so that a ":", "@" or "/" of theirs is read back as theirs.
        if (!server.UserName.empty())
            result += UrlEncodeUserInfo(server.UserName) +
                      (server.Passwd.empty() ? "" : ":" + UrlEncodeUserInfo(server.Passwd)) + "@";
        result += host;
        if (!port.empty())
            result += ":" + port;
    } else {
        sep = '\\';
        if (!scheme.empty())
            result = scheme + ":";
        else if (!host.empty())
            result = "\\\\" + host;
        if (!server.UserName.empty() || !port.empty() || !server.Param("BUSQUEDA").empty())
            Trace(tlWarning, "ServerDataToUrl " + server.Codigo +
                                 " - se suprime el nombre de usuario y/o el puerto y/o la búsqueda.");
    }
    // The path is CARPETA, then fileName, then FICHERO, joined by sep. CARPETA and fileName lose
    // their outer separators first, but FICHERO is appended as stored.
    std::string file = StripSeparators(fileName, sep);
    std::string folder = StripSeparators(server.Param("CARPETA"), sep);
    std::string path = AddToken(folder, file, std::string(1, sep), '\0');
    if (!path.empty())
        result += sep + path;
    std::string fichero = server.Param("FICHERO");
    if (!fichero.empty())
        result += sep + fichero;
    if (urlForm) {
        std::string query = server.Param("BUSQUEDA");
        // A query stored with its leading "?" keeps it; otherwise one is added.
        if (!query.empty())
            result += query.front() == '?' ? query : "?" + query;
    }
    Trace(tlTrace, "...ServerDataToUrl: " + MaskUrlPassword(result));
    return result;
}

std::string MaskUrlPassword(const std::string &url)
{
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    size_t start = scheme + 3;
    // A user name holds none of these; the password starts after the ":" that ends it.
    size_t colon = url.find_first_of(":/?#@", start);
    if (colon == std::string::npos || url[colon] != ':')
        return url;
    // It ends at the last "@": a password written as it is may hold "/", "?", "#" or "@" itself.
    // An "@" further on (in a path or a query) hides more than the password, never less.
    size_t at = url.rfind('@');
    if (at == std::string::npos || at < colon)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

// Keeps only letters, digits and "-._~", and writes every other byte as %XX in upper-case hex,
// each byte of a multi-byte character separately: "p@x" becomes "p%40x".
std::string UrlEncodeUserInfo(const std::string &text)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Decodes %XX with hex digits of either case. A "%" not followed by two hex digits stays as it is,
// and "+" stays "+".
std::string UrlDecodeUserInfo(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
