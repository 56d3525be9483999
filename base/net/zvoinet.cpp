/*
 * HTTP(S) requests on libcurl, driven by a TZvoInetParams that carries the request in and the
 * status, headers, body and logs out. GetInetResource hands GET, POST and HEAD to
 * GetInetResourceWIN and reports every other method as unsupported. For GET and POST,
 * GetInetResourceWIN looks up an optional client certificate through a short-lived cache and
 * prepares the headers and the body, compressing the body if Content-Encoding asks for it. It then
 * configures this thread's reused curl handle and runs the transfer through a redirect loop that
 * stays on the original host. The status then decides success, and the response headers and the
 * body (decompressed as needed) are copied back. Failures end in Finish, which traces them and
 * throws only when RaiseOnError is set. Process-wide defaults, guarded by a mutex, seed each new
 * TZvoInetParams.
 */
#include "base/net/zvoinet.h"
#include "base/net/serverdata.h"
#include "base/text/strutils.h"

#include "base/system/compressionworker.h"
#include "base/system/processutils.h"
#include "base/text/textlists.h"
#include "base/core/trace.h"
#include "base/core/zvoexception.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <chrono>
#include <vector>
#include <cerrno>
#include <mutex>
#include <sstream>

namespace {

const char *const kCRLF = "\r\n";

// Read and written only under defaultsLock. InetDefaults hands out a copy.
std::mutex defaultsLock;
TZvoInetDefaults defaults;

// The lower-cased, trimmed text before the first colon, or "" when there is none. For example, "
// Content-Type : x" gives "content-type".
std::string HeaderName(const std::string &line)
{
    size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : LowerCase(Trim(line.substr(0, colon)));
}

// The value of the first line named Name (any case), for messages.
std::string AnyCaseHeader(const TStringList &headers, const std::string &name)
{
    // Returns "" when no line has that name.
    for (int i = 0; i < headers.Count(); ++i)
        if (HeaderName(headers[i]) == name)
            return Trim(headers[i].substr(headers[i].find(':') + 1));
    return {};
}

bool IsSecretHeader(const std::string &line)
{
    std::string name = HeaderName(line);
    return name == "authorization" || name == "proxy-authorization";
}

// Header lines joined with CR LF, credentials masked: what traces and logs may show.
std::string HeaderText(const TStringList &headers, bool masked)
{
    std::string out;
    for (int i = 0; i < headers.Count(); ++i) {
        const std::string &line = headers[i];
        // "Authorization: Basic abc" is shown as "Authorization: ***". The name is kept, and only
        // the value is hidden.
        if (masked && IsSecretHeader(line))
            out += line.substr(0, line.find(':')) + ": ***";
        else
            out += line;
        out += kCRLF;
    }
    return out;
}

// Standard Base64 with "=" padding: full triples in the loop, and a tail of one or two bytes
// below. "Ma" is 0x4D6100, which splits into 19, 22, 4 and gives "TWE=". An empty input gives "".
std::string Base64(const std::string &data)
{
    static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                     static_cast<unsigned char>(data[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (i < data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < data.size() ? abc[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// curl's text of Code, with the detail curl (and OpenSSL through it) gave for this failure.
std::string CurlText(CURLcode code, const char *errbuf)
{
    // The detail is trimmed and dropped when it only repeats curl's own text.
    std::string s = curl_easy_strerror(code);
    if (errbuf && *errbuf) {
        std::string detail = Trim(errbuf);
        if (!detail.empty() && detail != curl_easy_strerror(code))
            s += ": " + detail;
    }
    return s;
}

// One easy handle per thread, reset between requests: its connections (and TLS sessions)
// survive, so a series of posts to one service does not pay a handshake each time. Curl
// matches a kept connection on the whole TLS setup, client certificate included.
struct ThreadHandle {
    // Each thread has its own handle, freed when the thread exits, so handles are never shared
    // between threads.
    CURL *curl = nullptr;
    ~ThreadHandle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

CURL *AcquireHandle()
{
    static std::once_flag once;
    // The global init runs once for the process, before any thread creates its first handle.
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that goes away must fail the write, not end the program: OpenSSL writes to the
        // socket with write(), which raises SIGPIPE. Ignored once here rather than by curl
        // around every transfer, which would swap the handler under other threads' feet.
        struct sigaction old {};
        // Only a SIGPIPE disposition still at its default is changed, so a handler the program has
        // installed is left alone.
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
    thread_local ThreadHandle h;
    // A reset clears every option left by the previous request, so each request must set all it
    // needs. The connection cache survives the reset.
    if (!h.curl)
        h.curl = curl_easy_init();
    else
        curl_easy_reset(h.curl);
    return h.curl;
}

struct Transfer {
    std::vector<std::string> headerLines;  // of the last response
    std::string body;                      // as received
};

size_t WriteBody(char *data, size_t size, size_t n, void *user)
{
    // Body bytes are appended in arrival order. WriteHeader empties the body when a later response
    // begins.
    static_cast<Transfer *>(user)->body.append(data, size * n);
    return size * n;
}

size_t WriteHeader(char *data, size_t size, size_t n, void *user)
{
    // Called once per header line, including the blank line that ends the headers, which is stored
    // as "".
    auto *t = static_cast<Transfer *>(user);
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A new status line starts the headers of a new answer (after a redirect or "100 Continue").
    if (line.rfind("HTTP/", 0) == 0) {
        t->headerLines.clear();
        t->body.clear();
    }
    t->headerLines.push_back(line);
    return size * n;
}

std::string ProgramName()
{
    // glibc's name of the running program, without its folder, which is sent as the User-Agent.
    return program_invocation_short_name;
}

// Verification of the server: always on; the extra CA file joins the system's store.
void SetTrust(CURL *curl, const std::string &caFile)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // A value of 2 requires the certificate to match the host name, not merely to exist.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        // CAINFO replaces curl's default bundle, so OpenSSL's default certificate folder is added
        // back as CAPATH.
        curl_easy_setopt(curl, CURLOPT_CAPATH, X509_get_default_cert_dir());
    }
}

void SetTimeouts(CURL *curl, const TZvoInetParams *p)
{
    // NOSIGNAL stops curl from using signals for timeouts, which matters with one handle per
    // thread. Timeouts of 0 or below leave curl's defaults, which the handle reset restored.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (p->ConnectTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(p->ConnectTimeoutMs));
    if (p->TransferTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(p->TransferTimeoutMs));
}

struct UrlParts {
    std::string scheme, host, port, path, query;
};

// Splits an address with curl's own parser, the one that will use it.
UrlParts SplitUrl(const std::string &url)
{
    UrlParts parts;
    CURLU *u = curl_url();
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    // An address curl cannot parse is reported with any password masked.
    if (rc != CURLUE_OK) {
        curl_url_cleanup(u);
        RaiseLastError("GetInetResourceWIN - No se puede analizar la url \"" + MaskUrlPassword(url) + "\"", rc, curl_url_strerror(rc));
    }
    auto get = [&](CURLUPart part, std::string &out) {
        char *s = nullptr;
        // Parts absent from the address, such as a port that was not written, stay "".
        if (curl_url_get(u, part, &s, 0) == CURLUE_OK && s) {
            out = s;
            curl_free(s);
        }
    };
    get(CURLUPART_SCHEME, parts.scheme);
    get(CURLUPART_HOST, parts.host);
    get(CURLUPART_PORT, parts.port);
    get(CURLUPART_PATH, parts.path);
    get(CURLUPART_QUERY, parts.query);
    curl_url_cleanup(u);
    parts.scheme = LowerCase(parts.scheme);
    return parts;
}

// The whole stream from its start into Out (whose buffer is reused).
void ReadAll(std::istream &in, std::string &out)
{
    // Clearing first lets the seek work after an earlier read left eof set.
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A stream that cannot report its size (tellg of -1) falls back to copying its buffer from the
    // start. gcount trims the result to what was really read.
    if (size >= 0 && in) {
        out.resize(static_cast<size_t>(size));
        in.read(out.data(), size);
        out.resize(static_cast<size_t>(in.gcount()));
        in.clear();
        return;
    }
    in.clear();
    in.seekg(0, std::ios::beg);
    std::ostringstream ss;
    ss << in.rdbuf();
    in.clear();
    out = ss.str();
}

// The server closed the TLS session with an alert (a refused or missing client certificate).
bool TlsAlert(const char *errbuf)
{
    // This only searches curl's error text for the word "alert". An empty buffer gives false.
    return std::string(errbuf).find(" alert ") != std::string::npos;
}

// A client certificate as PEM for curl. Reading a store means decoding every PKCS#12 file in
// it, far dearer than the post itself; the result is kept for a minute while the store folder
// and the file it came from stay as they were.
struct ClientCert {
    bool found = false;
    std::string certPem;  // the certificate and its chain
    std::string keyPem;
};

struct CachedCert {
    std::string key;
    std::string fingerprint;
    std::chrono::steady_clock::time_point loaded;
    ClientCert cert;
    std::string file, fileFingerprint;  // the store's file the certificate came from
};

// Size, modification time to the nanosecond, and inode, so a file replaced or rewritten gives a
// new value. A file that cannot be stat'ed gives "-".
std::string FileFingerprint(const std::string &file)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return "-";
    return file + "|" + std::to_string(st.st_size) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_ino) + "\n";
}

// A folder changes its times when a file is added, removed or renamed in it; the file a
// certificate came from is watched on its own. Listing the folder and looking at every file
// on each post cost a fifth of a post, and more with every certificate a user keeps.
std::string FolderFingerprint(const std::string &folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return "-";
    // Both the modification and status-change times are included, so adding, removing or renaming
    // a file in the folder gives a new value.
    return folder + "|" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "|" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "|" +
           std::to_string(st.st_ino) + "\n";
}

ClientCert FindClientCert(const TZvoCert &c)
{
    ClientCert out;
    std::string key, fingerprint;
    // An alias name takes precedence over a file name. The password is part of the key, so each
    // password has its own entry. With neither name set, no certificate is used and nothing is
    // cached.
    if (!c.AliasName().empty()) {
        std::string folder = CertStoreFolder("MY");
        key = "MY|" + folder + "|" + c.AliasName() + "|" + c.Password();
        fingerprint = FolderFingerprint(folder);
    } else if (!c.FileName().empty()) {
        key = "FILE|" + c.FileName() + "|" + c.Password();
        fingerprint = FileFingerprint(c.FileName());
    } else {
        return out;
    }
    static std::mutex lock;
    static std::vector<CachedCert> cache;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> g(lock);
        // An entry is used only while its key, the folder or file fingerprint and the source
        // file's fingerprint all match, and for under 60 seconds.
        for (const auto &e : cache)
            if (e.key == key && e.fingerprint == fingerprint && now - e.loaded < std::chrono::seconds(60) &&
                (e.file.empty() || e.fileFingerprint == FileFingerprint(e.file)))
                return e.cert;
    }
    TZvoCertContextPtr ctx;
    if (!c.AliasName().empty()) {
        ctx = GetCertificateByName(c.AliasName(), "MY", c.Password());
        // Failures throw and are never cached, so the next post looks again.
        if (!ctx) {
            // A file the password does not open hides what it holds: say so, and which file.
            std::string locked;
            for (const std::string &f : GetCertificateFilesRefusingPassword("MY", c.Password()))
                locked += (locked.empty() ? "" : ", ") + f;
            if (!locked.empty())
                throw EZvoError("GetInetResourceWIN - No se puede abrir el certificado " + c.AliasName() +
                                ": la contraseña no es correcta para " + locked + ".");
            throw EZvoError("GetInetResourceWIN - No se puede encontrar el certificado " + c.AliasName() +
                            " en este ordenador.");
        }
    } else {
        ctx = GetCertificateFromFile(c.FileName(), c.Password());
        if (!ctx)
            throw EZvoError("GetInetResourceWIN - No se puede cargar el certificado " + c.FileName() + ".");
    }
    out.found = true;
    // The chain follows the leaf certificate in one PEM text. keyPem stays "" without a private
    // key, which GetInetResourceWIN rejects.
    out.certPem = ctx->CertificatePem() + ctx->ChainPem();
    out.keyPem = ctx->Key ? ctx->PrivateKeyPem() : std::string();
    std::lock_guard<std::mutex> g(lock);
    // Replacing an entry removes the old one with the same key, along with every expired entry.
    cache.erase(std::remove_if(cache.begin(), cache.end(),
                               [&](const CachedCert &e) { return e.key == key || now - e.loaded >= std::chrono::seconds(60); }),
                cache.end());
    // There are at most eight entries. Entries are appended, so the first is the oldest.
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    // From the store: the file it came from is watched too (rewritten in place, the folder's
    // times stay as they were).
    std::string file = c.AliasName().empty() ? std::string() : ctx->FileName;
    cache.push_back({key, fingerprint, now, out, file, file.empty() ? std::string() : FileFingerprint(file)});
    return out;
}

// Returns result unchanged. It throws only when the call failed, RaiseOnError is set and an
// ErrorText exists.
bool Finish(TZvoInetParams *p, bool result)
{
    if (!result)
        Trace(tlWarning, "...GetInetResourceWIN: " + p->ResultCode + " - " + p->ErrorText);
    else
        Trace(tlTrace, "...GetInetResourceWIN OK");
    if (!result && p->RaiseOnError && !p->ErrorText.empty())
        throw EZvoError(p->ErrorText);
    return result;
}

// "Basic ..." from the caller's user and password, or empty; the request and its existence
// check send the same credentials.
std::string BasicAuthorization(const TZvoInetParams *p)
{
    // Both the user and the password must be set. Otherwise "" is returned and no Basic header is
    // added.
    if (p->UserName.empty() || p->Password.empty())
        return {};
    Trace(tlTrace, "...conectar con usuario/contraseña...");
    return "Basic " + Base64(p->UserName + ":" + p->Password);
}

// Runs the transfer and follows its redirects (at most 10) itself, each only to the host it was
// sent to: another host would receive the body and the client certificate. A 303, and a 301 or
// 302 to a POST, are followed with a GET, as browsers do; a 307 or 308 repeats the request.
CURLcode PerformFollowingRedirects(CURL *curl, const TZvoInetParams *p, char *errbuf)
{
    // The first address's host, lower-cased, is what every redirect target must match.
    const std::string host = LowerCase(SplitUrl(p->URL).host);
    std::string current = p->URL;
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // A redirect is a new address to curl: plain http stays out once we started with https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, LowerCase(p->URL).rfind("https:", 0) == 0 ? "https" : "http,https");
    for (int hops = 0;; ++hops) {
        // Redirects are followed here rather than by curl, so that each target can be checked
        // before anything is sent to it.
        CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK)
            return rc;
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        char *location = nullptr;
        // A non-redirect status, or a 3xx without a Location, is the final response and is
        // returned as is.
        if ((code != 301 && code != 302 && code != 303 && code != 307 && code != 308) ||
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return rc;
        std::string target = location;
        // hops counts the redirects already followed. The eleventh redirect response, seen with
        // hops at 10, fails.
        if (hops == 10) {
            std::snprintf(errbuf, CURL_ERROR_SIZE, "Maximum (10) redirects followed");
            return CURLE_TOO_MANY_REDIRECTS;
        }
        if (LowerCase(SplitUrl(target).host) != host)
            throw EZvoError("GetInetResourceWIN - No se sigue la redirección de \"" + MaskUrlPassword(current) + "\" a \"" +
                            MaskUrlPassword(target) + "\": solo se siguen las redirecciones al mismo servidor.");
        Trace(tlTrace, "...redirección " + std::to_string(code) + " a \"" + MaskUrlPassword(target) + "\"...");
        // HTTPGET drops the POST body for the next hop, and HEAD keeps its bodiless request. A 307
        // or 308 leaves every option, so the same method and body are sent again.
        if (p->Method != "HEAD" && (code == 303 || ((code == 301 || code == 302) && p->Method == "POST")))
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
        current = target;
    }
}

bool HeadRequest(TZvoInetParams *p)
{
    // The same per-thread handle the posts use, already reset.
    CURL *curl = AcquireHandle();
    if (!curl)
        throw EZvoError("Error " + std::to_string(CURLE_FAILED_INIT) + " al abrir la librería WinInet.");
    std::string basic = BasicAuthorization(p);
    // An Authorization line the caller already set wins over the Basic one.
    if (!basic.empty() && TZvoInetParams::GetHeader(&p->RequestHeaders, "Authorization").empty())
        TZvoInetParams::SetHeader(&p->RequestHeaders, "Authorization", basic);
    std::string shown = HeaderText(p->RequestHeaders, true);
    Trace(tlTrace, "Headers: >" + shown + "<");
    p->RequestLog = "InternetOpenURL " + MaskUrlPassword(p->URL) + kCRLF + "HEADERS:" + kCRLF + shown;

    char errbuf[CURL_ERROR_SIZE] = "";
    Transfer t;
    curl_slist *list = nullptr;
    // Blank lines are skipped. curl copies each line into the list, which is freed below.
    for (int i = 0; i < p->RequestHeaders.Count(); ++i)
        if (!Trim(p->RequestHeaders[i]).empty())
            list = curl_slist_append(list, p->RequestHeaders[i].c_str());
    curl_easy_setopt(curl, CURLOPT_URL, p->URL.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, ProgramName().c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    SetTrust(curl, p->CAFile);
    SetTimeouts(curl, p);
    Trace(tlTrace, "HEAD: Comprobar existencia...");
    CURLcode rc;
    try {
        rc = PerformFollowingRedirects(curl, p, errbuf);
    } catch (...) {
        // The pointers are detached before the list is freed, and then the refusal is passed on.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        curl_slist_free_all(list);
        throw;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(list);
    // Transport failures go through RaiseLastError, not Finish, so RaiseOnError does not apply to
    // them.
    if (rc != CURLE_OK)
        RaiseLastError("Error " + std::to_string(static_cast<int>(rc)) + " al abrir la URL " + MaskUrlPassword(p->URL) + ".", rc,
                       CurlText(rc, errbuf));
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    std::string status = std::to_string(code);
    p->ResponseLog = status + kCRLF;
    Trace(tlTrace, "...resultado: " + status);
    p->ResultCode = status;
    bool result = false;
    // Success is 200 or any code listed in AcceptedCodes. Any other status fills ErrorText, so
    // Finish can throw when RaiseOnError is set.
    if (status == "200" || p->IsAcceptedCode(status))
        result = true;
    else if (status == "401")
        p->ErrorText = "No tiene privilegios para acceder la url " + MaskUrlPassword(p->URL) + " (resultado 401).";
    else if (status == "404")
        p->ErrorText = "Error " + status + " en la petición a la url \"" + MaskUrlPassword(p->URL) + "\".";
    else
        p->ErrorText = "Error " + status + " al acceder a la url \"" + MaskUrlPassword(p->URL) + "\".";
    return Finish(p, result);
}

}  // namespace

TZvoInetDefaults InetDefaults()
{
    std::lock_guard<std::mutex> g(defaultsLock);
    return defaults;
}

void SetInetDefaults(const TZvoInetDefaults &d)
{
    std::lock_guard<std::mutex> g(defaultsLock);
    defaults = d;
}

// ---------------------------------------------------------------------------------------------
// TZvoInetParams

TZvoInetParams::TZvoInetParams() : Certificate(std::make_unique<TZvoCert>())
{
    // The defaults are copied only here, so a later SetInetDefaults does not change params that
    // already exist.
    TZvoInetDefaults d = InetDefaults();
    ConnectTimeoutMs = d.ConnectTimeoutMs;
    TransferTimeoutMs = d.TransferTimeoutMs;
    CAFile = d.CAFile;
    Clear();
}

TZvoInetParams::~TZvoInetParams() = default;

// The timeouts, CAFile and AcceptedCodes are not touched, so a cleared object keeps them.
void TZvoInetParams::Clear()
{
    URL.clear();
    Method = "GET";
    Certificate->Clear();
    UserName.clear();
    Password.clear();
    RequestHeaders.Clear();
    RequestBody = nullptr;
    ResponseBody = nullptr;
    RaiseOnError = false;
    ResultCode.clear();
    ResponseHeaders.Clear();
    ErrorText.clear();
    RequestLog.clear();
    ResponseLog.clear();
}

// Only the first line starting with "Content-Encoding:" counts, with no space before the colon and
// in any case. The value is matched on its prefix, so "gzip, deflate" counts as ceGzip and "br" as
// ceOther. A null list, or one without the header, gives ceIdentity.
int TZvoInetParams::GetContentEncoding(const TStringList *headers) const
{
    if (!headers)
        return ceIdentity;
    static const std::string kName = "CONTENT-ENCODING:";
    for (int i = 0; i < headers->Count(); ++i) {
        std::string line = UpperCase((*headers)[i]);
        if (line.compare(0, kName.size(), kName) != 0)
            continue;
        std::string value = Trim(line.substr(kName.size()));
        if (value.rfind("COMPRESS", 0) == 0)
            return ceCompress;
        if (value.rfind("GZIP", 0) == 0)
            return ceGzip;
        if (value.rfind("IDENTITY", 0) == 0)
            return ceIdentity;
        return ceOther;
    }
    return ceIdentity;
}

void TZvoInetParams::RefreshCert()
{
    Certificate->UnloadCert();
    Certificate->EnsureLoaded();
}

// AcceptedCodes is split on ';' or ',' by GetTokenS2, and each item is compared trimmed. With
// "201, 204", the status "204" is accepted. An empty list accepts nothing.
bool TZvoInetParams::IsAcceptedCode(const std::string &status) const
{
    std::string s = Trim(status);
    std::string rest = AcceptedCodes, item;
    while (GetTokenS2(rest, item, {";", ","}, TZvoCharSet{'"'}))
        if (Trim(item) == s)
            return true;
    return false;
}

// The name must start the line in the same case. Spaces may come before the colon. "Content-Type2:
// x" is not a match for "Content-Type" because the rest does not start with ':'.
int TZvoInetParams::FindHeader(const TStringList *headers, const std::string &name, std::string &value)
{
    value.clear();
    if (!headers)
        return -1;
    for (int i = 0; i < headers->Count(); ++i) {
        const std::string &line = (*headers)[i];
        if (line.compare(0, name.size(), name) != 0)
            continue;
        std::string rest = Trim(line.substr(name.size()));
        if (rest.empty() || rest[0] != ':')
            continue;
        value = Trim(rest.substr(1));
        return i;
    }
    return -1;
}

std::string TZvoInetParams::GetHeader(const TStringList *headers, const std::string &name)
{
    std::string value;
    FindHeader(headers, name, value);
    return value;
}

// The first line with the name is rewritten in place, which keeps its position. Otherwise the line
// is appended as "Name: value".
void TZvoInetParams::SetHeader(TStringList *headers, const std::string &name, const std::string &value)
{
    std::string old;
    int i = FindHeader(headers, name, old);
    if (i >= 0)
        headers->Put(i, name + ": " + value);
    else
        headers->Add(name + ": " + value);
}

void TZvoInetParams::CleanHeaders(TStringList *headers)
{
    // The loop walks backwards, so deleting a line does not shift the lines still to be visited.
    for (int i = headers->Count() - 1; i >= 0; --i) {
        const std::string &line = (*headers)[i];
        if (Trim(line).empty() || line[0] == '\0')
            headers->Delete(i);
    }
}

// ---------------------------------------------------------------------------------------------

bool GetInetResource(TZvoInetParams *p)
{
    if (p->Method == "GET" || p->Method == "POST" || p->Method == "HEAD")
        return GetInetResourceWIN(p);
    Trace(tlTrace, "GetInetResource(" + MaskUrlPassword(p->URL) + ")...");
    // A body with an unknown encoding throws even though the method fails anyway.
    if (p->RequestBody && p->GetContentEncoding(&p->RequestHeaders) == ceOther)
        throw EZvoError("Tipo de compresión de salida desconocida");
    Trace(tlTrace, ">>>>> Request >>>>>");
    std::string path;
    // A malformed address is only traced, masked, and does not throw here.
    try {
        path = SplitUrl(p->URL).path;
    } catch (const EZvoError &) {
        path = MaskUrlPassword(p->URL);
    }
    Trace(tlTrace, p->Method + " " + path + " HTTP/1.1");
    p->ErrorText = "GetInetResource(" + MaskUrlPassword(p->URL) + "): método " + p->Method + " no soportado.";
    Trace(tlWarning, "GetInetResource excepción: " + p->ErrorText);
    Trace(tlWarning, "...GetInetResource: No se puede bajar la url '" + MaskUrlPassword(p->URL) + "'.");
    // Any other method always fails. It throws only when RaiseOnError is set.
    if (p->RaiseOnError)
        throw EZvoError(p->ErrorText);
    return false;
}

bool GetInetResourceWIN(TZvoInetParams *p)
{
    Trace(tlTrace, "GetInetResourceWIN(" + MaskUrlPassword(p->URL) + ", " + p->Method + ")...");
    if (p->Method != "GET" && p->Method != "POST" && p->Method != "HEAD")
        throw EZvoError("GetInetResourceWIN: método " + p->Method + " no implementado para la librería WinInet.");
    if (p->Method == "HEAD")
        return HeadRequest(p);

    // The client certificate and its key, from the store by name or from a file.
    const TZvoCert &c = *p->Certificate;
    // The certificate is found first, so a missing certificate or a wrong password throws before
    // any connection is made.
    ClientCert cert = FindClientCert(c);
    if (cert.found && cert.keyPem.empty())
        throw EZvoError("GetInetResourceWIN - El certificado " + (c.AliasName().empty() ? c.FileName() : c.AliasName()) +
                        " no tiene clave privada.");

    Trace(tlTrace, "GetInetResourceWIN - conectar con \"" + MaskUrlPassword(p->URL) + "\"...");
    UrlParts url = SplitUrl(p->URL);
    CURL *curl = AcquireHandle();
    if (!curl)
        RaiseLastError("GetInetResourceWIN - Error en InternetOpen", CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
    if (url.scheme != "http" && url.scheme != "https")
        throw EZvoError("GetInetResourceWIN - Protocolo " + url.scheme + " no soportado.");

    std::string object = url.path + (url.query.empty() ? "" : "?" + url.query);
    while (!object.empty() && object[0] == '/')
        object.erase(0, 1);
    p->RequestLog = "HttpOpenRequest " + url.host + "/" + object + " HTTP/1.1 " + p->Method + kCRLF;

    const std::string &certPem = cert.certPem, &keyPem = cert.keyPem;
    std::string basic;
    // A client certificate and Basic credentials are exclusive, although a caller's own
    // Authorization line is still sent.
    if (cert.found)
        Trace(tlTrace, "...conectar con certificado...");
    else
        basic = BasicAuthorization(p);

    // The XML Content-Type is added only when the caller gave no header lines at all.
    if (p->RequestHeaders.Count() == 0)
        TZvoInetParams::SetHeader(&p->RequestHeaders, "Content-Type", "text/xml;charset=UTF-8");
    if (!basic.empty() && TZvoInetParams::GetHeader(&p->RequestHeaders, "Authorization").empty())
        TZvoInetParams::SetHeader(&p->RequestHeaders, "Authorization", basic);

    // The body's buffer is kept for the next request of this thread: a series of large posts
    // then makes no large allocations, whose release and regrowth of the heap cost more than
    // the copy itself.
    thread_local std::string bodyBuffer;
    std::string &body = bodyBuffer;
    body.clear();
    // A buffer that grew past 16 MiB is given back after the clear, so that one huge post does not
    // pin memory for the thread's life.
    if (bodyBuffer.capacity() > (16u << 20))
        body.shrink_to_fit();
    if (p->RequestBody) {
        ReadAll(*p->RequestBody, body);
        Trace(tlTrace, "Body: >" + TruncStr(body, 20, "...") + "<");
        int kind = p->GetContentEncoding(&p->RequestHeaders);
        if (kind == ceCompress || kind == ceGzip) {
            Trace(tlTrace, "GetInetResourceWIN gzip/compress body...");
            // The body is replaced by its compressed form before the Content-Length below is
            // computed, so the length matches what is sent.
            body = CompressToText(body, nullptr, 10, kind);
        } else if (kind == ceOther) {
            throw EZvoError("GetInetResourceWIN - Tipo de compresión no soportada. (Content-Encoding: " +
                            AnyCaseHeader(p->RequestHeaders, "content-encoding") + ")");
        }
        // A caller's Content-Length is kept for the log, but the loop below leaves every
        // Content-Length off the wire.
        if (TZvoInetParams::GetHeader(&p->RequestHeaders, "Content-Length").empty())
            TZvoInetParams::SetHeader(&p->RequestHeaders, "Content-Length", std::to_string(body.size()));
    }

    std::string shown = HeaderText(p->RequestHeaders, true);
    Trace(tlTrace, "Headers: >" + shown + "<");
    // The log holds the full body after any compression. Only the credential headers are masked.
    p->RequestLog.reserve(p->RequestLog.size() + shown.size() + body.size() + 32);
    p->RequestLog.append("HEADERS:").append(kCRLF).append(shown).append(kCRLF).append("BODY:").append(kCRLF).append(body);

    // What goes on the wire: the caller's lines, except that curl states the body's true length
    // once, and adds none of its own defaults the caller did not ask for.
    curl_slist *list = nullptr;
    bool hasContentType = false;
    for (int i = 0; i < p->RequestHeaders.Count(); ++i) {
        const std::string &line = p->RequestHeaders[i];
        std::string name = HeaderName(line);
        if (Trim(line).empty() || name == "content-length")
            continue;
        hasContentType = hasContentType || name == "content-type";
        list = curl_slist_append(list, line.c_str());
    }
    // An empty "Content-Type:" stops curl from adding its form type to a POST. "Expect:" stops it
    // from waiting for a 100 Continue.
    if (!hasContentType)
        list = curl_slist_append(list, "Content-Type:");
    list = curl_slist_append(list, "Expect:");

    char errbuf[CURL_ERROR_SIZE] = "";
    Transfer t;
    curl_easy_setopt(curl, CURLOPT_URL, p->URL.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, ProgramName().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    // Bodies reach us as sent: our own worker decodes them.
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // POSTFIELDS points into the thread-local buffer, which outlives the transfer. A GET with a
    // body is sent as a POST carrying the GET method name.
    if (p->Method == "POST" || p->RequestBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        if (p->Method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, p->Method.c_str());
    }
    if (cert.found) {
        // CURL_BLOB_COPY makes curl copy the PEM, so these locals may die after the setopt.
        curl_blob certBlob{const_cast<char *>(certPem.data()), certPem.size(), CURL_BLOB_COPY};
        curl_blob keyBlob{const_cast<char *>(keyPem.data()), keyPem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &certBlob);
        curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
        curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &keyBlob);
    }
    SetTrust(curl, p->CAFile);
    SetTimeouts(curl, p);

    CURLcode rc = CURLE_OK;
    // A refused redirect is caught only so that the cleanup below runs before it is thrown again.
    std::exception_ptr refused;
    try {
        rc = PerformFollowingRedirects(curl, p, errbuf);  // redirects only to the same host
    } catch (...) {
        refused = std::current_exception();
    }
    // The handle outlives this call: drop every pointer into our locals.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(list);
    if (refused)
        std::rethrow_exception(refused);
    if (rc != CURLE_OK) {
        std::string text = CurlText(rc, errbuf);
        // A TLS alert while a certificate was offered is reported as the certificate being
        // refused.
        if (cert.found && TlsAlert(errbuf))
            RaiseLastError("GetInetResourceWIN - No se ha designado ningún certificado para el acceso a la web \"" +
                               MaskUrlPassword(p->URL) + "\"",
                           rc, text);
        RaiseLastError("GetInetResourceWIN - Error en HttpSendRequest (1) al acceder la URL \"" + MaskUrlPassword(p->URL) +
                           "\" con el método " + p->Method,
                       rc, text);
    }

    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    std::string status = std::to_string(code);
    p->ResponseLog = status + kCRLF;
    Trace(tlTrace, "...conectar resultado: " + status);
    p->ResultCode = status;
    bool result = false;
    if (status == "200" || p->IsAcceptedCode(status))
        result = true;
    else if (status == "401")
        p->ErrorText = "No tiene privilegios para acceder la url \"" + MaskUrlPassword(p->URL) + "\" (resultado " + status + ").";
    else if (status == "404")
        p->ErrorText = "No se ha encontrado la url \"" + MaskUrlPassword(p->URL) + "\" (resultado " + status + ").";
    else
        p->ErrorText = "Error " + status + " en la petición a la url \"" + MaskUrlPassword(p->URL) + "\".";

    // WriteHeader has already dropped the headers of redirect responses. CleanHeaders removes the
    // blank line that ended the headers.
    p->ResponseHeaders.Clear();
    for (const auto &line : t.headerLines)
        p->ResponseHeaders.Add(line);
    TZvoInetParams::CleanHeaders(&p->ResponseHeaders);
    if (p->ResponseHeaders.Count() > 0) {
        std::string headers = HeaderText(p->ResponseHeaders, false);
        p->ResponseLog += std::string("HEADERS:") + kCRLF + headers;
        Trace(tlTrace, "...recv. headers: " + headers);
    }

    // The body is written only when the caller gave a stream and something arrived. An unknown
    // encoding throws even on a successful status.
    if (p->ResponseBody && !t.body.empty()) {
        int kind = p->GetContentEncoding(&p->ResponseHeaders);
        if (kind == ceOther)
            throw EZvoError("GetInetResourceWIN - Tipo de compresión recibida no soportada. (Content-Encoding: " +
                            AnyCaseHeader(p->ResponseHeaders, "content-encoding") + ")");
        p->ResponseLog += std::string(kCRLF) + "BODY:" + kCRLF;
        Trace(tlTrace, "Bajar los datos (" + std::to_string(t.body.size()) + " bytes)...");
        // The log gets the body as received, before any decompression.
        p->ResponseLog += t.body;
        if (kind == ceCompress || kind == ceGzip) {
            std::istringstream in(t.body);
            DecompressToStream(&in, p->ResponseBody, nullptr, 10, kind);
        } else {
            p->ResponseBody->write(t.body.data(), static_cast<std::streamsize>(t.body.size()));
        }
        Trace(tlTrace, "..." + std::to_string(t.body.size()) + " bytes read. " + std::to_string(t.body.size()) +
                           " bytes written.");
    }
    return Finish(p, result);
}
