/*
 * Every operation goes through Perform, which resets the single curl handle and builds an address
 * from TargetHost, TargetPort and a path. It then runs one transfer, and curl keeps the control
 * connection open between transfers. Login, ChangeWorkingDir and FileSize ask for no body, while
 * RetrieveFile collects the body into DataStream. Each call leaves curl's code and text in
 * ResultCode and ResultString, and the server replies that replies_ captured in FullResult. The
 * folder entered by ChangeWorkingDir is remembered and put in front of the file names that
 * FileSize and RetrieveFile are given.
 */
#include "base/net/zvoftpclient.h"

#include "base/net/zvoinet.h"


namespace {

// A curl write callback that appends the chunk to the std::string passed as WRITEDATA. Returning
// anything other than size * n would make curl abort the transfer.
size_t Collect(char *data, size_t size, size_t n, void *user)
{
    static_cast<std::string *>(user)->append(data, size * n);
    return size * n;
}

// Used when no body is wanted; it still reports every byte as taken so that curl does not abort
// the transfer.
size_t Discard(char *, size_t size, size_t n, void *)
{
    return size * n;
}

// Each segment of a path percent-encoded, the slashes kept.
std::string EscapePath(CURL *curl, const std::string &path)
{
    // For example, "my dir/a#b" becomes "my%20dir/a%23b". Empty segments add nothing, but their
    // slashes are kept, so "a//b" stays "a//b". A segment curl fails to escape is dropped.
    std::string out, segment;
    auto flush = [&] {
        if (segment.empty())
            return;
        char *e = curl_easy_escape(curl, segment.c_str(), static_cast<int>(segment.size()));
        out += e ? e : "";
        curl_free(e);
        segment.clear();
    };
    for (char c : path) {
        if (c == '/') {
            flush();
            out += '/';
        } else {
            segment += c;
        }
    }
    flush();
    return out;
}

}  // namespace

// curl_ stays null if curl_easy_init fails, and Perform then reports CURLE_FAILED_INIT.
TZvoFtpClient::TZvoFtpClient() : curl_(curl_easy_init())
{
    // The control connection's replies, as the server sent them, for the messages.
    replies_.OnReceive = [this](TZvoSocketHandler *, const std::string &bytes) { FullResult += bytes; };
}

TZvoFtpClient::~TZvoFtpClient()
{
    // Logout may swap in a fresh handle, so the cleanup below must come after it.
    Logout();
    if (curl_)
        curl_easy_cleanup(curl_);
}

std::string TZvoFtpClient::Url(const std::string &path) const
{
    std::string p = path;
    while (!p.empty() && p[0] == '/')
        p.erase(0, 1);
    return std::string(FullSSL ? "ftps://" : "ftp://") + TargetHost + ":" + std::to_string(TargetPort) + "/" +
           EscapePath(curl_, p);
}

bool TZvoFtpClient::Perform(const std::string &path, bool noBody)
{
    FullResult.clear();
    DataStream.clear();
    if (!curl_) {
        ResultCode = CURLE_FAILED_INIT;
        ResultString = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    TZvoInetDefaults d = InetDefaults();
    std::string url = Url(path);
    char errbuf[CURL_ERROR_SIZE] = "";
    // The reset drops the previous call's options (body mode, callbacks, error buffer), while curl
    // keeps the open connection for reuse.
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, UserName.empty() ? "anonymous" : UserName.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, Password.c_str());
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errbuf);
    // With SINGLECWD, curl sends one CWD with the whole folder path and then acts on the file
    // name.
    curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // AutoTLS and FullSSL both make TLS mandatory. FullSSL also switches Url to the ftps scheme.
    curl_easy_setopt(curl_, CURLOPT_USE_SSL, static_cast<long>(AutoTLS || FullSSL ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!d.CAFile.empty())
        curl_easy_setopt(curl_, CURLOPT_CAINFO, d.CAFile.c_str());
    if (d.ConnectTimeoutMs > 0)
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(d.ConnectTimeoutMs));
    if (d.TransferTimeoutMs > 0)
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(d.TransferTimeoutMs));
    curl_easy_setopt(curl_, CURLOPT_NOBODY, noBody ? 1L : 0L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, noBody ? &Discard : &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &DataStream);
    replies_.Attach(curl_);
    CURLcode rc = curl_easy_perform(curl_);
    replies_.Detach(curl_);
    // errbuf lives on this stack frame, so the handle must not keep pointing at it.
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
    ResultCode = rc;
    ResultString = curl_easy_strerror(rc);
    // curl's buffer is appended only when it says more than the generic text for the code.
    if (*errbuf && std::string(errbuf) != ResultString)
        ResultString += ": " + std::string(errbuf);
    return rc == CURLE_OK;
}

bool TZvoFtpClient::Login()
{
    folder_.clear();
    // A bodiless request on the login folder is enough to connect and authenticate.
    loggedIn_ = Perform("", true);
    return loggedIn_;
}

void TZvoFtpClient::Logout()
{
    // Curl says QUIT when the handle lets the connection go.
    if (loggedIn_ && curl_) {
        // Dropping the handle ends the session. The next Perform starts a new connection on the
        // fresh handle.
        curl_easy_cleanup(curl_);
        curl_ = curl_easy_init();
    }
    loggedIn_ = false;
}

bool TZvoFtpClient::ChangeWorkingDir(const std::string &folder)
{
    std::string f = folder;
    while (!f.empty() && f.back() == '/')
        f.pop_back();
    // The trailing slash makes curl treat the path as a folder, so "in/" becomes ".../in/" and ""
    // means the login folder. folder_ changes only when the server accepts the folder.
    if (!Perform(f.empty() ? std::string() : f + "/", true))
        return false;
    folder_ = f;
    return true;
}

long long TZvoFtpClient::FileSize(const std::string &file)
{
    if (!Perform(folder_.empty() ? file : folder_ + "/" + file, true))
        return -1;
    curl_off_t size = -1;
    // curl leaves -1 when the server gave no size.
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

bool TZvoFtpClient::RetrieveFile(const std::string &file)
{
    // Returns false on any curl failure. DataStream then holds whatever arrived before it.
    return Perform(folder_.empty() ? file : folder_ + "/" + file, false);
}
