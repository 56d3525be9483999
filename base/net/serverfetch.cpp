#include "base/net/serverfetch.h"

#include "base/system/fileutils.h"
#include "base/text/textlists.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/net/zvoftpclient.h"
#include "base/net/zvoinet.h"

#include <netdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> out;
    std::string w;
    std::istringstream in(text);
    while (std::getline(in, w, ';'))
        out.push_back(w);
    return out;
}

std::string Trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string FirstWord(const std::string &text)
{
    for (const auto &w : Words(text))
        if (!Trimmed(w).empty())
            return Trimmed(w);
    return {};
}

// A port number, or a service name as the system knows it; -1 when neither.
int ResolvePort(const std::string &word)
{
    std::string w = Trimmed(word);
    if (w.empty())
        return -1;
    if (w.find_first_not_of("0123456789") == std::string::npos)
        return w.size() <= 5 && std::stoi(w) <= 65535 ? std::stoi(w) : -1;
    std::string name = Lower(w);
    if (servent *s = ::getservbyname(name.c_str(), "tcp"))
        return ntohs(static_cast<uint16_t>(s->s_port));
    // Machines without a services database still know the four that matter here.
    if (name == "ftp")
        return 21;
    if (name == "ftps")
        return 990;
    if (name == "http")
        return 80;
    if (name == "https")
        return 443;
    return -1;
}

// TLS and SSL entries of the parameters: S, Y or 1 at the start of the value mean true.
void TlsOptions(const TServerData &s, bool &tls, bool &ssl)
{
    tls = true;
    ssl = false;
    std::string all = Upper(s.Params());
    if (all.find("TLS=") == std::string::npos && all.find("SSL=") == std::string::npos)
        return;
    const TStringList &list = s.ParamArr();
    for (int i = 0; i < list.Count(); ++i) {
        std::string name = Upper(Trimmed(list.Names(i)));
        std::string value = Upper(Trimmed(list.ValueFromIndex(i)));
        bool on = !value.empty() && (value[0] == 'S' || value[0] == 'Y' || value[0] == '1');
        if (name == "TLS")
            tls = on;
        else if (name == "SSL")
            ssl = on;
    }
}

// The folder parameter with one enclosing pair of backslashes removed, joined with Sub.
std::string FolderOf(const TServerData &s, const std::string &sub, char delim)
{
    return JoinFolders(UnquoteStr(s.Param("CARPETA"), TZvoCharSet{'\\'}), sub, delim);
}

bool IsDirectory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The components of a share path "\\host\share\dir" after the host, any separator.
std::vector<std::string> ShareParts(const std::string &remote)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : remote) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::unique_ptr<TZvoFolderConnection> FolderConnection(TServerData &s)
{
    auto marker = std::make_unique<TZvoFolderConnection>();
    std::string host = FirstWord(s.ServerNames);
    if (host.empty())
        return marker;  // a local folder: nothing to connect
    std::string share = "\\\\" + host + "\\" + FolderOf(s, s.TmpFolder, '\\');
    Trace(tlTrace, "Conectar con la carpeta compartida " + share);
    try {
        if (!s.CarpetaMntLinux.empty()) {
            // The share's own folder is mounted there; the rest of the path lies below it.
            if (!IsDirectory(s.CarpetaMntLinux))
                throw EZvoError("Error al conectar con " + share + ": la carpeta de montaje " + s.CarpetaMntLinux +
                                " no existe");
            std::vector<std::string> parts = ShareParts(share);
            std::string local = s.CarpetaMntLinux;
            for (size_t i = 2; i < parts.size(); ++i)
                local = JoinFolders(local, parts[i], '/');
            marker->LocalFolder = local;
        } else {
            marker->LocalFolder = ConnectShare(share, s.UserName, s.Passwd);
        }
    } catch (const std::exception &e) {
        throw EZvoError("No se puede conectar con la carpeta compartida " + share + " (" + e.what() + ")");
    }
    return marker;
}

std::unique_ptr<TZvoHttpConnection> HttpConnection(TServerData &s, bool ssl)
{
    auto http = std::make_unique<TZvoHttpConnection>();
    http->UserName = s.UserName;
    http->Password = s.Passwd;
    http->TargetPort = ssl ? 443 : 80;
    for (const auto &w : Words(s.ServerPorts)) {
        int port = ResolvePort(w);
        if (port > 0) {
            http->TargetPort = port;
            break;
        }
    }
    http->TargetHost = FirstWord(s.ServerNames);
    return http;
}

std::unique_ptr<TZvoFtpClient> FtpConnection(TServerData &s, bool tls, bool ssl)
{
    auto ftp = std::make_unique<TZvoFtpClient>();
    ftp->UserName = s.UserName;
    ftp->Password = s.Passwd;
    std::vector<int> tried;
    std::string lastError;
    for (const auto &word : Words(s.ServerPorts)) {
        int port = ResolvePort(word);
        if (port <= 0 || std::find(tried.begin(), tried.end(), port) != tried.end())
            continue;
        tried.push_back(port);
        bool implicit = port == 990 || Upper(Trimmed(word)) == "FTPS" || ssl;
        ftp->FullSSL = implicit;
        ftp->AutoTLS = implicit ? false : tls;
        for (const auto &h : Words(s.ServerNames)) {
            std::string host = Trimmed(h);
            if (host.empty())
                continue;
            ftp->TargetHost = host;
            ftp->TargetPort = port;
            if (ftp->Login()) {
                Trace(tlTrace, "Conectado con " + host + " en el puerto " + std::to_string(port));
                return ftp;
            }
            lastError = "(" + std::to_string(ftp->ResultCode) + "): " + ftp->ResultString;
            Trace(tlWarning, "No se puede conectar con " + host + " en el puerto " + std::to_string(port) + " " + lastError);
        }
    }
    // Not a connection that merely looks open: every host and port refused us.
    throw EZvoError("No se puede conectar con el servidor ftp " + s.ServerNames + " " +
                    (lastError.empty() ? std::string("(no hay ningún puerto válido en ") + s.ServerPorts + ")" : lastError));
}

// The URL without the user information: credentials go to the transport, not into traces.
// ServerDataToUrl encodes them, so the authority ends at the first "/", "?" or "#" and its
// last "@" ends the user information.
std::string WithoutCredentials(const std::string &url, std::string &user, std::string &password)
{
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    size_t hostStart = scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#", hostStart);
    size_t at = url.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < hostStart)
        return url;
    std::string info = url.substr(hostStart, at - hostStart);
    size_t colon = info.find(':');
    user = UrlDecodeUserInfo(info.substr(0, colon));
    password = colon == std::string::npos ? std::string() : UrlDecodeUserInfo(info.substr(colon + 1));
    return url.substr(0, hostStart) + url.substr(at + 1);
}

}  // namespace

std::string ShareMountFolder(const std::string &remoteName, const std::string &mountsFile)
{
    std::vector<std::string> want = ShareParts(remoteName);
    if (want.size() < 2)
        return {};
    std::ifstream mounts(mountsFile);
    std::string source, target, type, rest;
    std::string best;
    size_t bestLen = 0;
    while (mounts >> source >> target >> type && std::getline(mounts, rest)) {
        if (type != "cifs" && type != "smb3" && type != "smbfs")
            continue;
        std::vector<std::string> have = ShareParts(source);
        if (have.size() < 2 || have.size() > want.size() || have.size() <= bestLen)
            continue;
        bool match = true;
        for (size_t i = 0; i < have.size() && match; ++i)
            match = Lower(have[i]) == Lower(want[i]);
        if (!match)
            continue;
        std::string local = target;
        for (size_t i = have.size(); i < want.size(); ++i)
            local = JoinFolders(local, want[i], '/');
        best = local;
        bestLen = have.size();
    }
    return best;
}

std::string ConnectShare(const std::string &remoteName, const std::string &, const std::string &)
{
    std::string remote = remoteName;
    if (!remote.empty() && (remote.back() == '\\' || remote.back() == '/'))
        remote.pop_back();
    // Shares are mounted by the system with their credentials; here we only find the mount.
    std::string local = ShareMountFolder(remote);
    if (local.empty() || !IsDirectory(local))
        throw EZvoError("Error al conectar con " + remote + ": la carpeta compartida no está montada en este equipo.");
    return local;
}

void TServerData::SetConnected(bool value)
{
    if (value == Connected())
        return;
    if (!value) {
        SetConnection(nullptr);  // an FTP session logs out as it goes
        return;
    }
    bool tls, ssl;
    switch (Esquema) {
    case scHTTP:
    case scHTTPS:
    case scFTP:
    case scFTPS: {
        bool ftp = Esquema == scFTP || Esquema == scFTPS;
        TlsOptions(*this, tls, ssl);
        if (Trimmed(ServerPorts).empty())
            ServerPorts = ftp ? (ssl ? "990" : "21") : (ssl ? "443" : "80");
        if (ftp)
            SetConnection(FtpConnection(*this, tls, ssl));
        else
            SetConnection(HttpConnection(*this, ssl));
        break;
    }
    case scFILE:
        SetConnection(FolderConnection(*this));
        break;
    default:
        break;
    }
}

bool TServerData::GetFileFromServerInt(std::unique_ptr<std::stringstream> &stream, const std::string &fileName,
                                       bool checkOnly, const std::string &subFolder)
{
    Trace(tlInfo, checkOnly ? "GetFileFromServerInt: Comprobar existencia del fichero " + fileName + "..."
                            : "GetFileFromServerInt: Bajar el fichero " + fileName + "...");
    bool wasConnected = Connected();
    TmpFolder = subFolder;
    stream.reset();
    bool result = false;
    try {
        switch (Esquema) {
        case scHTTP:
        case scHTTPS: {
            TZvoInetParams p;
            p.URL = WithoutCredentials(ServerDataToUrl(*this, fileName), p.UserName, p.Password);
            Trace(tlInfo, "Servidor http: " + p.URL);
            if (checkOnly) {
                p.Method = "HEAD";
                result = GetInetResource(&p);
            } else {
                auto s = std::make_unique<std::stringstream>();
                p.ResponseBody = s.get();
                if (!GetInetResource(&p))
                    throw EZvoError("No se puede bajar el documento desde " + p.URL);
                stream = std::move(s);
            }
            break;
        }
        case scFTP:
        case scFTPS: {
            Trace(tlInfo, "Servidor ftp: " + ServerNames);
            SetConnected(true);
            auto *ftp = dynamic_cast<TZvoFtpClient *>(Connection());
            std::string folder = JoinFolders(Param("CARPETA"), subFolder, '/');
            if (!folder.empty()) {
                Trace(tlTrace, "Cambiar a la carpeta " + folder);
                if (!ftp->ChangeWorkingDir(folder)) {
                    Trace(tlWarning, "No se puede cambiar a la carpeta " + folder + ":\r\n" + ftp->FullResult);
                    throw EZvoError("No se puede cambiar a la carpeta " + folder + " del servidor ftp " + ServerNames);
                }
            }
            if (checkOnly) {
                result = ftp->FileSize(fileName) >= 0;
            } else {
                if (!ftp->RetrieveFile(fileName)) {
                    Trace(tlWarning, "No se puede bajar el fichero " + fileName + " de la carpeta " + folder + ":\r\n" +
                                         ftp->FullResult);
                    throw EZvoError("No se puede bajar el fichero " + fileName + " del servidor ftp " + ServerNames +
                                    " de la carpeta " + folder + ".");
                }
                stream = std::make_unique<std::stringstream>(ftp->DataStream);
            }
            if (!wasConnected)
                SetConnected(false);
            break;
        }
        case scFILE: {
            SetConnected(true);
            auto *marker = dynamic_cast<TZvoFolderConnection *>(Connection());
            std::string host = FirstWord(ServerNames);
            std::string path, shown;
            if (host.empty()) {
                std::string folder = FolderOf(*this, subFolder, '/');
                path = folder.empty() ? fileName : (folder.back() == '/' ? folder : folder + "/") + fileName;
                shown = path;
                Trace(tlInfo, "Documento local: " + path);
            } else {
                shown = "\\\\" + host + "\\" + FolderOf(*this, subFolder, '\\') + "\\" + fileName;
                path = JoinFolders(marker ? marker->LocalFolder : std::string(), fileName, '/');
                Trace(tlInfo, "Documento compartido: " + shown);
            }
            if (checkOnly) {
                result = IsFile(path);
            } else {
                std::ifstream in(path, std::ios::binary);
                if (!in || !IsFile(path))
                    throw EZvoError("No se puede abrir el documento " + shown);
                auto s = std::make_unique<std::stringstream>();
                *s << in.rdbuf();
                if (in.bad())
                    throw EZvoError("No se puede abrir el documento " + shown);
                stream = std::move(s);
            }
            if (!wasConnected)
                SetConnected(false);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        stream.reset();
        if (!wasConnected)
            SetConnected(false);
        throw;
    }
    return stream ? true : result;
}
