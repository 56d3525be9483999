#include "base/net/zovraoauth2.h"
#include "base/text/strutils.h"

#include "base/text/textlists.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "base/net/zvoinet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sstream>
#include <vector>

const char *const smsghttpwrong = "Algo no ha funcionado.";
const char *const smsghttpnoaccess = "La aplicación NO tiene acceso.";
const char *const smsghttpaccess = "La aplicación ahora tiene acceso.";
const char *const smsghttpclose = "Puede cerrar el explorador.";
const char *const serrmissingtoken = "Respuesta sin identificador de acceso o refresco (%s)";
const char *const serrconnecturl = "Error al conectar con la url \"%s\"";
const char *const serruserconsent = "Esperando afirmación OAuth2 del usuario";
const char *const serrauthresponse = "%s - %s";

namespace {

// Fills the "%s" of Format in order.
std::string Fmt(const char *format, const std::vector<std::string> &args)
{
    std::string out;
    size_t next = 0;
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += next < args.size() ? args[next++] : std::string();
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string LowerAscii(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Replaces every occurrence of What, in any case, by With.
std::string ReplaceNoCase(const std::string &text, const std::string &what, const std::string &with)
{
    std::string lower = LowerAscii(text), w = LowerAscii(what), out;
    size_t pos = 0, at;
    while ((at = lower.find(w, pos)) != std::string::npos) {
        out += text.substr(pos, at - pos) + with;
        pos = at + w.size();
    }
    return out + text.substr(pos);
}

std::string Normalised(const QJsonObject &json)
{
    // Qt indents by four blanks; the token text is kept with two.
    std::string text = QJsonDocument(json).toJson(QJsonDocument::Indented).toStdString();
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t n = line.find_first_not_of(' ');
        if (n == std::string::npos)
            n = line.size();
        out += line.substr(n / 2) + "\n";
    }
    return out;
}

struct PathStep {
    std::string name;  // member name, empty for a pure index step
    int index = -1;    // array index, -1 for none
};

std::vector<PathStep> SplitPath(const std::string &path)
{
    std::vector<PathStep> steps;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '.')) {
        size_t b = part.find('[');
        steps.push_back({part.substr(0, b), -1});
        while (b != std::string::npos) {
            size_t e = part.find(']', b);
            if (e == std::string::npos)
                break;
            try {
                steps.push_back({"", std::stoi(part.substr(b + 1, e - b - 1))});
            } catch (const std::exception &) {
                return {};
            }
            b = part.find('[', e);
        }
    }
    return steps;
}

QJsonValue Lookup(const QJsonValue &root, const std::vector<PathStep> &steps, size_t i)
{
    if (i == steps.size())
        return root;
    const PathStep &s = steps[i];
    if (s.index >= 0) {
        if (!root.isArray() || s.index >= root.toArray().size())
            return QJsonValue(QJsonValue::Undefined);
        return Lookup(root.toArray().at(s.index), steps, i + 1);
    }
    if (!root.isObject() || !root.toObject().contains(QString::fromStdString(s.name)))
        return QJsonValue(QJsonValue::Undefined);
    return Lookup(root.toObject().value(QString::fromStdString(s.name)), steps, i + 1);
}

// Root with the value at Steps replaced; false when the path does not lead to an existing value.
bool Replace(QJsonValue &root, const std::vector<PathStep> &steps, size_t i, const QJsonValue &value)
{
    if (i == steps.size()) {
        root = value;
        return true;
    }
    const PathStep &s = steps[i];
    if (s.index >= 0) {
        if (!root.isArray())
            return false;
        QJsonArray a = root.toArray();
        if (s.index >= a.size())
            return false;
        QJsonValue child = a.at(s.index);
        if (!Replace(child, steps, i + 1, value))
            return false;
        a.replace(s.index, child);
        root = a;
        return true;
    }
    QString name = QString::fromStdString(s.name);
    if (!root.isObject() || !root.toObject().contains(name))
        return false;
    QJsonObject o = root.toObject();
    QJsonValue child = o.value(name);
    if (!Replace(child, steps, i + 1, value))
        return false;
    o.insert(name, child);
    root = o;
    return true;
}

std::string ValueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString().toStdString();
    case QJsonValue::Double: {
        double d = v.toDouble();
        if (d == static_cast<double>(static_cast<long long>(d)))
            return std::to_string(static_cast<long long>(d));
        return QString::number(d, 'g', 17).toStdString();
    }
    case QJsonValue::Bool:
        return v.toBool() ? "true" : "false";
    case QJsonValue::Object:
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::Array:
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    default:
        return {};
    }
}

std::string CryptoError()
{
    unsigned long e = ERR_get_error();
    if (!e)
        return {};
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

std::string Rfc822Now()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// A JSON value with the text of every member named like a token (access, refresh, id) as "***".
QJsonValue MaskTokens(const QJsonValue &v)
{
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue &e : v.toArray())
            a.append(MaskTokens(e));
        return a;
    }
    if (!v.isObject())
        return v;
    QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key().contains("token", Qt::CaseInsensitive) && !it.value().isObject() && !it.value().isArray())
            it.value() = QStringLiteral("***");
        else
            it.value() = MaskTokens(it.value());
    }
    return o;
}

// A token answer as diagnostics may show it: its tokens masked, or only its size when it is
// not JSON.
std::string ShownAnswer(const std::string &answer)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(answer), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return "(" + std::to_string(answer.size()) + " bytes, no JSON)";
    return QJsonDocument(MaskTokens(doc.object()).toObject()).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Routines

void OpenUrlInBrowser(const std::string &url)
{
    // An argument list, no shell: the address is never interpreted as a command.
    QProcess::startDetached("xdg-open", QStringList{QString::fromStdString(url)});
}

QJsonObject JsonObjectFromText(const std::string &text)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &err);
    if (text.empty() || err.error != QJsonParseError::NoError || !doc.isObject())
        throw EZvoError("Can not convert string to json (" + ShortenForMessage(text) + ")");
    return doc.object();
}

std::string ShortenForMessage(const std::string &text)
{
    return text.size() <= 100 ? text : text.substr(0, 100) + "...";
}

std::string JsonPathValue(const QJsonObject &json, const std::string &path)
{
    if (path.empty())
        return {};
    std::vector<PathStep> steps = SplitPath(path);
    if (steps.empty())
        return {};
    return ValueText(Lookup(QJsonValue(json), steps, 0));
}

std::string RandomText(int length, const std::string &alphabet)
{
    if (length <= 0)
        return {};
    std::string out;
    out.reserve(static_cast<size_t>(length));
    unsigned char buf[64];
    // Bytes above the largest multiple of the alphabet's size are dropped, so that every
    // character is equally likely.
    const unsigned n = alphabet.empty() ? 256u : static_cast<unsigned>(alphabet.size());
    const unsigned limit = 256u - 256u % n;
    while (out.size() < static_cast<size_t>(length)) {
        if (RAND_bytes(buf, sizeof buf) != 1)
            throw EZvoError("[" + std::string(OpenSSL_version(OPENSSL_VERSION)) + "] RAND_bytes: " + CryptoError());
        for (unsigned char b : buf) {
            if (out.size() == static_cast<size_t>(length))
                break;
            if (alphabet.empty())
                out += static_cast<char>(b);
            else if (b < limit)
                out += alphabet[b % n];
        }
    }
    return out;
}

std::string Base64UrlEncode(const std::string &bytes)
{
    static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = at(i) << 16;
        if (i + 1 < bytes.size())
            v |= at(i + 1) << 8;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        if (i + 1 < bytes.size())
            out += abc[(v >> 6) & 63];
    }
    return out;
}

std::string Sha256(const std::string &text)
{
    const std::string head = "[" + std::string(OpenSSL_version(OPENSSL_VERSION)) + "] ";
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx)
        throw EZvoError(head + "Sha256 EVP_MD_CTX_create: " + CryptoError());
    struct Free {
        EVP_MD_CTX *c;
        ~Free() { EVP_MD_CTX_free(c); }
    } guard{ctx};
    const EVP_MD *md = EVP_get_digestbyname("SHA256");
    if (!md)
        throw EZvoError(head + "Sha256 EVP_get_digestbyname: " + CryptoError());
    if (EVP_DigestInit_ex(ctx, md, nullptr) != 1)
        throw EZvoError(head + "Sha256 EVP_DigestInit_ex: " + CryptoError());
    if (EVP_DigestUpdate(ctx, text.data(), text.size()) != 1)
        throw EZvoError(head + "Sha256 EVP_DigestUpdate: " + CryptoError());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1 || len != 32)
        throw EZvoError(head + "Sha256 EVP_DigestSignFinal get buffer size (" + std::to_string(len) + "): " + CryptoError());
    return std::string(reinterpret_cast<char *>(digest), len);
}

std::string OAuthUrlEncode(const std::string &text)
{
    static const std::string keep = "!$'()*,-._~";
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     keep.find(static_cast<char>(c)) != std::string::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string OAuthUrlDecode(const std::string &text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// THTTPServerThread

THTTPServerThread::THTTPServerThread(int port, const std::string &expectedState)
    : port_(port), expectedState_(expectedState)
{
    listenSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    int one = 1;
    ::setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listenSocket_ < 0 || ::bind(listenSocket_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listenSocket_, 4) != 0) {
        int err = errno;
        listenError_ = "(" + std::to_string(err) + "): " + std::strerror(err);
        if (listenSocket_ >= 0)
            ::close(listenSocket_);
        listenSocket_ = -1;
        done_ = true;
        return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenSocket_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Execute(); });
}

THTTPServerThread::~THTTPServerThread()
{
    terminated_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenSocket_ >= 0)
        ::close(listenSocket_);
}

void THTTPServerThread::SetDone(bool value)
{
    std::unique_lock<std::shared_mutex> g(lock_);
    done_ = value;
}

bool THTTPServerThread::GetDone() const
{
    std::shared_lock<std::shared_mutex> g(lock_);
    return done_;
}

void THTTPServerThread::SetCode(const std::string &value)
{
    std::unique_lock<std::shared_mutex> g(lock_);
    code_ = value;
}

std::string THTTPServerThread::GetCode() const
{
    std::shared_lock<std::shared_mutex> g(lock_);
    return code_;
}

void THTTPServerThread::Execute()
{
    while (!terminated_ && !GetDone()) {
        pollfd pfd{listenSocket_, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0 || terminated_)
            continue;
        int fd = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Answer(fd);
        ::close(fd);
    }
}

void THTTPServerThread::Answer(int fd)
{
    // The request line and the headers, each line within a second.
    std::string data;
    auto start = std::chrono::steady_clock::now();
    while (data.find("\r\n\r\n") == std::string::npos && data.find("\n\n") == std::string::npos && data.size() < 65536) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2))
            break;
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0)
            break;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    std::string line = data.substr(0, data.find_first_of("\r\n"));
    std::istringstream words(line);
    std::string method, target, protocol;
    words >> method >> target >> protocol;

    // The parameters of the redirect, each decoded once.
    std::string code, state;
    bool hasState = false;
    size_t q = target.find('?');
    if (q != std::string::npos) {
        std::istringstream params(target.substr(q + 1));
        std::string item;
        while (std::getline(params, item, '&')) {
            size_t eq = item.find('=');
            std::string name = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
            if (name == "code" && code.empty())
                code = OAuthUrlDecode(value);
            else if (name == "state" && !hasState) {
                state = OAuthUrlDecode(value);
                hasState = true;
            }
        }
    }
    bool ours = expectedState_.empty() || (hasState && state == expectedState_);
    if (ours)
        SetCode(code);
    else
        code.clear();

    std::string page = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<html><center><h1>";
    if (!code.empty())
        page += std::string(smsghttpaccess) + "<br><br>" + smsghttpclose;
    else
        page += std::string(smsghttpwrong) + "<br><br>" + smsghttpnoaccess + "<br><br>" + smsghttpclose;
    page += "</h1></center></html>\r\n";
    std::string out = "HTTP/1.0 200\r\nContent-type: Text/Html\r\nContent-length: " + std::to_string(page.size()) +
                      "\r\nConnection: close\r\nDate: " + Rfc822Now() + "\r\nServer: Synapse\r\n\r\n" + page;
    size_t sent = 0;
    while (sent < out.size()) {
        ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Only the answer to our own request ends the exchange.
    if (ours)
        SetDone(true);
}

// ---------------------------------------------------------------------------------------------
// TSOAuth2

TSOAuth2::TSOAuth2()
{
    Clear();
}

TSOAuth2::~TSOAuth2() = default;

void TSOAuth2::Clear()
{
    autType_ = satCustom;
    UserName.clear();
    TenantId.clear();
    ClientId.clear();
    ClientSecret.clear();
    urlAuth_.clear();
    urlToken_.clear();
    scopeList_.Clear();
    authParamsList_.Clear();
    tokenParamsList_.Clear();
    CodeChallengeMethod = sccmNone;
    ListenPort = 0;
    redirectUri_.clear();
    OpenWithExplorer = nullptr;
    DebugOut = nullptr;
    WaitFunc = nullptr;
    OnSaveJson = nullptr;
    tokenJsonStr_.clear();
    tokenJson_.reset();
    AccessTokenPath.clear();
    RefreshTokenPath.clear();
    AuthCodePath.clear();
    ErrorPath.clear();
    ErrorDescPath.clear();
    ErrorCodePath.clear();
    ErrorMessagePath.clear();
    Modified = false;
    RaiseEx = false;
    LastErrorMessage.clear();
}

void TSOAuth2::ReportError(const std::string &text)
{
    DoDebug(sdlError, text);
    if (RaiseEx)
        throw EZvoError(text);
    LastErrorMessage = text;
}

void TSOAuth2::DoDebug(TSDebugLevel level, const std::string &text)
{
    if (DebugOut)
        DebugOut(level, text);
}

std::string TSOAuth2::ReadAccessToken() const
{
    return tokenJson_ ? JsonPathValue(*tokenJson_, AccessTokenPath) : std::string();
}

std::string TSOAuth2::ReadRefreshToken() const
{
    return tokenJson_ ? JsonPathValue(*tokenJson_, RefreshTokenPath) : std::string();
}

std::string TSOAuth2::ReplaceMacros(const std::string &text) const
{
    std::string s = ReplaceNoCase(text, "{USER_NAME}", UserName);
    s = ReplaceNoCase(s, "{UserName}", UserName);
    s = ReplaceNoCase(s, "{TENANT_ID}", TenantId);
    s = ReplaceNoCase(s, "{TenantId}", TenantId);
    s = ReplaceNoCase(s, "{CLIENT_ID}", ClientId);
    s = ReplaceNoCase(s, "{ClientId}", ClientId);
    s = ReplaceNoCase(s, "{CLIENT_SECRET}", ClientSecret);
    s = ReplaceNoCase(s, "{ClientSecret}", ClientSecret);
    return s;
}

void TSOAuth2::SetAutType(TSAutType value)
{
    if (value == autType_)
        return;
    scopeList_.Clear();
    switch (value) {
    case satCustom:
        urlAuth_.clear();
        urlToken_.clear();
        CodeChallengeMethod = sccmNone;
        break;
    case satGoogle:
        urlAuth_ = "https://accounts.google.com/o/oauth2/v2/auth";
        urlToken_ = "https://www.googleapis.com/oauth2/v4/token";
        for (const char *s : {"email", "profile", "https://mail.google.com/"})
            scopeList_.Add(s);
        CodeChallengeMethod = sccmS256;
        break;
    case satOffice365:
        urlAuth_ = "https://login.microsoftonline.com/{TenantId}/oauth2/v2.0/authorize";
        urlToken_ = "https://login.microsoftonline.com/{TenantId}/oauth2/v2.0/token";
        for (const char *s : {"openid", "profile", "offline_access", "https://outlook.office.com/SMTP.Send",
                              "https://outlook.office.com/POP.AccessAsUser.All", "https://outlook.office.com/IMAP.AccessAsUser.All"})
            scopeList_.Add(s);
        CodeChallengeMethod = sccmPlain;
        break;
    }
    AccessTokenPath = "access_token";
    RefreshTokenPath = "refresh_token";
    AuthCodePath = "authorization_code";
    ErrorPath = "error";
    ErrorDescPath = "error_description";
    ErrorCodePath = "error.code";
    ErrorMessagePath = "error.message";
    autType_ = value;
}

std::string TSOAuth2::UrlAuth() const
{
    return ReplaceMacros(urlAuth_);
}

std::string TSOAuth2::UrlToken() const
{
    return ReplaceMacros(urlToken_);
}

std::string TSOAuth2::Scope() const
{
    std::string s = scopeList_.CommaText();
    for (char &c : s)
        if (c == ',')
            c = ' ';
    return s;
}

void TSOAuth2::SetScope(const std::string &value)
{
    scopeList_.Clear();
    StringToList(value, &scopeList_, true, true, TZvoCharSet{' ', ',', ';'}, TZvoCharSet{'"', '\''}, '=', false);
}

std::string TSOAuth2::ParamsText(const TStringList &list) const
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        std::string line = Trim(list[i]);
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            out += "&" + line.substr(0, eq) + "=" + OAuthUrlEncode(ReplaceMacros(line.substr(eq + 1)));
        else
            out += "&" + OAuthUrlEncode(ReplaceMacros(line));
    }
    return out;
}

std::string TSOAuth2::AuthParams() const
{
    return ParamsText(authParamsList_);
}

void TSOAuth2::SetAuthParams(const std::string &value)
{
    authParamsList_.Clear();
    StringToList(value, &authParamsList_, true, true, TZvoCharSet{' ', ',', ';'}, TZvoCharSet{'"', '\''}, '=', false);
}

std::string TSOAuth2::TokenParams() const
{
    return ParamsText(tokenParamsList_);
}

void TSOAuth2::SetTokenParams(const std::string &value)
{
    tokenParamsList_.Clear();
    StringToList(value, &tokenParamsList_, true, true, TZvoCharSet{' ', ',', ';'}, TZvoCharSet{'"', '\''}, '=', false);
}

std::string TSOAuth2::RedirectUri() const
{
    if (!redirectUri_.empty())
        return redirectUri_;
    return "http://localhost" + (ListenPort > 0 ? ":" + std::to_string(ListenPort) : std::string()) + "/";
}

void TSOAuth2::SetRedirectUri(const std::string &value)
{
    if (value == redirectUri_)
        return;
    int port = 80;
    size_t first = value.find(':');
    size_t second = first == std::string::npos ? std::string::npos : value.find(':', first + 1);
    if (second != std::string::npos && second + 1 < value.size() && std::isdigit(static_cast<unsigned char>(value[second + 1]))) {
        size_t end = second + 1;
        while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end])) && end - second <= 6)
            ++end;
        port = std::stoi(value.substr(second + 1, end - second - 1));
    }
    ListenPort = port;
    redirectUri_ = value;
}

void TSOAuth2::SetTokenJsonStr(const std::string &value)
{
    if (value == tokenJsonStr_)
        return;
    auto json = std::make_unique<QJsonObject>(JsonObjectFromText(value));
    std::string normal = Normalised(*json);
    if (normal == tokenJsonStr_)
        return;
    tokenJson_ = std::move(json);
    tokenJsonStr_ = normal;
    Modified = true;
}

void TSOAuth2::SetTokenValue(const std::string &path, const std::string &value, const char *missingText)
{
    if (!tokenJson_) {
        if (!value.empty())
            DoDebug(sdlError, missingText);
        return;
    }
    QJsonValue root(*tokenJson_);
    std::vector<PathStep> steps = SplitPath(path);
    if (steps.empty() || !Replace(root, steps, 0, QJsonValue(QString::fromStdString(value)))) {
        QJsonObject o = *tokenJson_;
        o.insert(QString::fromStdString(path), QString::fromStdString(value));
        root = o;
    }
    *tokenJson_ = root.toObject();
    tokenJsonStr_ = Normalised(*tokenJson_);
    Modified = true;
}

std::string TSOAuth2::AccessToken()
{
    std::string token = ReadAccessToken();
    if (token.empty())
        RefreshAccessToken(token);
    return token;
}

void TSOAuth2::SetAccessToken(const std::string &value)
{
    SetTokenValue(AccessTokenPath, value, "Can not set access token, TokenJson not initialized.");
}

std::string TSOAuth2::RefreshToken() const
{
    return ReadRefreshToken();
}

void TSOAuth2::SetRefreshToken(const std::string &value)
{
    SetTokenValue(RefreshTokenPath, value, "Can not set refresh token, TokenJson not initialized.");
}

void TSOAuth2::AssignTo(TSOAuth2 *dest) const
{
    if (!dest)
        return;
    dest->SetAutType(autType_);
    dest->UserName = UserName;
    dest->TenantId = TenantId;
    dest->ClientId = ClientId;
    dest->ClientSecret = ClientSecret;
    dest->urlAuth_ = UrlAuth();
    dest->urlToken_ = UrlToken();
    dest->scopeList_.Clear();
    for (int i = 0; i < scopeList_.Count(); ++i)
        dest->scopeList_.Add(scopeList_[i]);
    dest->CodeChallengeMethod = CodeChallengeMethod;
    dest->ListenPort = ListenPort;
    if (!redirectUri_.empty())
        dest->SetRedirectUri(redirectUri_);
    dest->OpenWithExplorer = OpenWithExplorer;
    dest->DebugOut = DebugOut;
    dest->SetTokenJsonStr(tokenJsonStr_);
    dest->AccessTokenPath = AccessTokenPath;
    dest->RefreshTokenPath = RefreshTokenPath;
    dest->AuthCodePath = AuthCodePath;
    dest->ErrorPath = ErrorPath;
    dest->ErrorDescPath = ErrorDescPath;
    dest->ErrorCodePath = ErrorCodePath;
    dest->ErrorMessagePath = ErrorMessagePath;
    dest->WaitFunc = WaitFunc;
    dest->OnSaveJson = OnSaveJson;
    dest->authParamsList_.Clear();
    for (int i = 0; i < authParamsList_.Count(); ++i)
        dest->authParamsList_.Add(authParamsList_[i]);
    dest->tokenParamsList_.Clear();
    for (int i = 0; i < tokenParamsList_.Count(); ++i)
        dest->tokenParamsList_.Add(tokenParamsList_[i]);
    dest->Modified = Modified;
    dest->RaiseEx = RaiseEx;
    dest->LastErrorMessage = LastErrorMessage;
}

bool TSOAuth2::PostForm(const std::string &body, std::string &answer)
{
    TZvoInetParams p;
    std::istringstream request(body);
    std::ostringstream response;
    p.URL = UrlToken();
    p.Method = "POST";
    p.RequestHeaders.Add("Content-Type: application/x-www-form-urlencoded");
    p.RequestBody = &request;
    p.ResponseBody = &response;
    try {
        GetInetResource(&p);  // an error status still brings the provider's JSON
    } catch (const std::exception &e) {
        DoDebug(sdlWarning, e.what());
        return false;
    }
    answer = response.str();
    return true;
}

void TSOAuth2::DetectError(const QJsonObject &json, std::string &e, std::string &d) const
{
    e = JsonPathValue(json, ErrorCodePath);
    d.clear();
    if (!e.empty()) {
        if (!ErrorMessagePath.empty())
            d = JsonPathValue(json, ErrorMessagePath);
        return;
    }
    e = JsonPathValue(json, ErrorPath);
    if (!e.empty() && !ErrorDescPath.empty())
        d = JsonPathValue(json, ErrorDescPath);
}

void TSOAuth2::NewAccessToken(std::string &accessToken)
{
    accessToken.clear();
    DoDebug(sdlInfo, "NewAccessToken(get user consent)...");
    LastErrorMessage.clear();
    if (Trim(scopeList_.Text()).empty())
        return ReportError("NewAccessToken: Scope list not set.");
    if (UrlAuth().empty())
        return ReportError("NewAccessToken: Authorization URL not set.");
    if (UrlToken().empty())
        return ReportError("NewAccessToken: Token URL not set.");
    if (ClientId.empty())
        return ReportError("NewAccessToken: ClientId not set.");
    if (ClientSecret.empty())
        return ReportError("NewAccessToken: ClientSecret not set.");
    if (AuthCodePath.empty())
        return ReportError("NewAccessToken: AuthCodePath not set.");
    if (ErrorPath.empty() && ErrorCodePath.empty())
        return ReportError("NewAccessToken: ErrorPath and ErrorCodePath not set.");
    if (!OpenWithExplorer)
        return ReportError("NewAccessToken: Can not open explorer (OpenWithExplorer unset).");

    std::string verifier, pkce;
    if (CodeChallengeMethod != sccmNone) {
        std::string raw = RandomText(32, "");
        // The verifier proves that the code is ours: it is never shown, nor is a plain challenge,
        // which is the verifier itself.
        verifier = Base64UrlEncode(raw);
        std::string challenge = verifier;
        if (CodeChallengeMethod == sccmS256) {
            challenge = Base64UrlEncode(Sha256(verifier));
            DoDebug(sdlTrace, "codeChallenge: " + challenge);
        }
        pkce = "&code_challenge=" + challenge + "&code_challenge_method=" + (CodeChallengeMethod == sccmS256 ? "S256" : "plain");
    }

    // The server listens before the browser is sent anywhere; with no port of our own a free one
    // is taken, and the redirect address names it.
    std::string state = Base64UrlEncode(RandomText(16, ""));
    auto server = std::make_unique<THTTPServerThread>(ListenPort, state);
    if (!server->ListenError().empty())
        return ReportError("NewAccessToken: no se puede escuchar en el puerto " + std::to_string(ListenPort) + " " +
                           server->ListenError());
    std::string redirect = redirectUri_.empty() && ListenPort == 0
                               ? "http://localhost:" + std::to_string(server->Port()) + "/"
                               : RedirectUri();

    std::string query = "response_type=" + OAuthUrlEncode("code") + "&client_id=" + OAuthUrlEncode(ClientId) +
                        "&redirect_uri=" + OAuthUrlEncode(redirect) + "&scope=" + OAuthUrlEncode(Scope()) + pkce +
                        AuthParams() + "&state=" + OAuthUrlEncode(state);
    OpenWithExplorer(UrlAuth() + "?" + query);

    int waited = 0;
    while (!server->GetDone()) {
        if (WaitFunc) {
            if (!WaitFunc())
                break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            waited += 100;
            if (waited >= kConsentWaitMs)
                break;
        }
    }
    std::string code;
    if (server->GetDone())
        code = server->GetCode();
    else
        server->SetDone(true);
    server.reset();
    if (code.empty())
        return ReportError(serruserconsent);

    DoDebug(sdlTrace, "Get new refresh token");
    // The grant type first: the transport traces the start of a body, and the code is no part of it.
    std::string body = "grant_type=" + OAuthUrlEncode(AuthCodePath) + "&code=" + OAuthUrlEncode(code) +
                       "&client_id=" + OAuthUrlEncode(ClientId) + "&client_secret=" + OAuthUrlEncode(ClientSecret) +
                       "&redirect_uri=" + OAuthUrlEncode(redirect) +
                       (verifier.empty() ? std::string() : "&code_verifier=" + verifier) + TokenParams();
    std::string answer;
    if (!PostForm(body, answer))
        return ReportError("NewAccessToken: " + Fmt(serrconnecturl, {UrlToken()}));
    DoDebug(sdlInfo, "JSON received: " + ShownAnswer(answer));
    if (answer.empty())
        return;
    QJsonObject json = JsonObjectFromText(answer);
    std::string e, d;
    DetectError(json, e, d);
    if (!e.empty())
        return ReportError("NewAccessToken: " + Fmt(serrauthresponse, {e, d}));
    std::string access = JsonPathValue(json, AccessTokenPath), refresh = JsonPathValue(json, RefreshTokenPath);
    if (access.empty() || refresh.empty())
        return ReportError("NewAccessToken: " + Fmt(serrmissingtoken, {ShownAnswer(answer)}));
    SetTokenJsonStr(answer);
    accessToken = access;
    DoDebug(sdlInfo, "NewAccessToken: OK");
}

void TSOAuth2::RefreshAccessToken(std::string &accessToken)
{
    DoDebug(sdlInfo, "RefreshAccessToken...");
    LastErrorMessage.clear();
    if (UrlToken().empty())
        return ReportError("RefreshAccessToken: Token URL not set.");
    if (ClientId.empty())
        return ReportError("RefreshAccessToken: ClientId not set.");
    if (ClientSecret.empty())
        return ReportError("RefreshAccessToken: ClientSecret not set.");
    if (RefreshTokenPath.empty())
        return ReportError("RefreshAccessToken: RefreshTokenPath not set.");
    if (AccessTokenPath.empty())
        return ReportError("RefreshAccessToken: AccessTokenPath not set.");
    if (ErrorPath.empty() && ErrorCodePath.empty())
        return ReportError("RefreshAccessToken: ErrorPath and ErrorCodePath not set.");
    accessToken.clear();
    std::string e, d;
    std::string r = ReadRefreshToken();
    if (!r.empty()) {
        std::string body = "client_id=" + OAuthUrlEncode(ClientId) + "&client_secret=" + OAuthUrlEncode(ClientSecret) +
                           "&refresh_token=" + OAuthUrlEncode(r) + "&grant_type=" + OAuthUrlEncode(RefreshTokenPath) +
                           TokenParams();
        std::string answer;
        if (!PostForm(body, answer))
            return ReportError("RefreshAccessToken: " + Fmt(serrconnecturl, {UrlToken()}));
        DoDebug(sdlInfo, "JSON received: " + ShownAnswer(answer));
        QJsonObject json = JsonObjectFromText(answer);
        DetectError(json, e, d);
        if (!e.empty()) {
            DoDebug(sdlError, "RefreshAccessToken error: " + e + " - " + d);
        } else {
            accessToken = JsonPathValue(json, AccessTokenPath);
            if (!accessToken.empty()) {
                if (!JsonPathValue(json, RefreshTokenPath).empty())
                    SetTokenJsonStr(answer);
                else
                    SetAccessToken(accessToken);
                if (OnSaveJson)
                    OnSaveJson(tokenJsonStr_);
                DoDebug(sdlInfo, "RefreshAccessToken: OK");
            }
        }
    }
    if (accessToken.empty() && e == "invalid_grant")
        NewAccessToken(accessToken);
    if (accessToken.empty()) {
        if (!e.empty())
            ReportError("RefreshAccessToken: " + Fmt(serrauthresponse, {e, d}));
        else
            ReportError("RefreshAccessToken: " + std::string(serruserconsent));
    }
}
