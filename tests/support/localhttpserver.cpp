/*
 * Implements the scripted HTTP/1.1 test server. Start may build an OpenSSL context from in-memory
 * PEM, then binds a listener on a kernel-chosen port and runs AcceptLoop on its own thread.
 * AcceptLoop polls the listener together with a self-pipe, adds each accepted socket to the Impl's
 * active set and starts a worker running Serve. Serve does the TLS handshake, reads request heads
 * and Content-Length bodies in a loop, asks the current handler for a response, records the
 * request and writes the answer or the scripted misbehaviour. Stop wakes the pipe, shuts down
 * every active socket so blocked reads return, and joins all threads.
 */
#include "support/localhttpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <stdexcept>

namespace testsrv {

namespace {

// Lowercases byte by byte; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces and tabs from both ends and also a trailing CR; a string of only blanks yields
// empty, e.g. " gzip \r" becomes "gzip".
std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Drains OpenSSL's per-thread error queue into one string joined by "; ", so each call reports
// only errors queued since the last drain; empty when nothing is queued.
std::string SslErrors()
{
    std::string out;
    unsigned long e;
    char buf[256];
    while ((e = ERR_get_error()) != 0) {
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.empty())
            out += "; ";
        out += buf;
    }
    return out;
}

// Reason phrases for the statuses listed; any other code gets the generic word "Status".
std::string ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Compresses in a single deflate call with Z_FINISH into a buffer sized by deflateBound plus
// slack, so the whole stream must fit and Z_STREAM_END is required; anything else throws.
// windowBits picks the wrapper: 15 gives a zlib header, 15 + 16 a gzip header and trailer.
std::string Deflate(const std::string &data, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    out.resize(deflateBound(&zs, data.size()) + 32);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    // Shrinks the buffer to the bytes actually produced.
    out.resize(zs.total_out);
    return out;
}

// One accepted connection, plain or TLS; blocking I/O that Stop interrupts by shutting the socket down.
struct Conn {
    int fd = -1;
    SSL *ssl = nullptr;
    std::string buffer;  // bytes read but not yet consumed

    // Owns both the SSL object and the socket; Reset sets fd to -1 so the socket is not closed a
    // second time here.
    ~Conn()
    {
        if (ssl)
            SSL_free(ssl);
        if (fd >= 0)
            ::close(fd);
    }
    // Reads some bytes into buffer; false at end of stream or on error.
    bool Fill()
    {
        char buf[16384];
        long n;
        // Any n <= 0, a clean TLS close included, ends the connection; recv is retried when a
        // signal interrupts it.
        if (ssl) {
            n = SSL_read(ssl, buf, sizeof buf);
        } else {
            do
                n = ::recv(fd, buf, sizeof buf, 0);
            while (n < 0 && errno == EINTR);
        }
        if (n <= 0)
            return false;
        buffer.append(buf, static_cast<size_t>(n));
        return true;
    }
    // Loops until every byte is out, since send and SSL_write may write only part; MSG_NOSIGNAL
    // keeps a vanished peer from raising SIGPIPE on the plain path.
    bool Write(const std::string &data)
    {
        size_t done = 0;
        while (done < data.size()) {
            long n;
            if (ssl) {
                n = SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done));
            } else {
                do
                    n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                while (n < 0 && errno == EINTR);
            }
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // SO_LINGER on with a zero timeout makes close send an RST instead of a FIN, so the client
    // sees a connection reset.
    void Reset()
    {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
        fd = -1;
    }
    // Sends the TLS close_notify when there is a session, then half-closes so the client reads end
    // of stream; the descriptor is closed later by the destructor.
    void CloseGracefully()
    {
        if (ssl)
            SSL_shutdown(ssl);
        ::shutdown(fd, SHUT_WR);
    }
};

}  // namespace

// Keeps OpenSSL types and the set of live sockets out of the header; ctx is set only when TLS is
// configured.
struct TLocalHttpServer::Impl {
    SSL_CTX *ctx = nullptr;
    std::set<int> active;  // connection sockets, shut down by Stop
    ~Impl()
    {
        if (ctx)
            SSL_CTX_free(ctx);
    }
};

// Lowercases the wanted name once and each stored name per comparison, returning on the first
// match.
std::string TRecordedRequest::Header(const std::string &name) const
{
    std::string n = Lower(name);
    for (const auto &h : headers)
        if (Lower(h.first) == n)
            return h.second;
    return {};
}

// Counts every header whose name matches case-insensitively, so a test can see a header sent
// twice.
int TRecordedRequest::HeaderCount(const std::string &name) const
{
    std::string n = Lower(name);
    return static_cast<int>(std::count_if(headers.begin(), headers.end(), [&](const auto &h) { return Lower(h.first) == n; }));
}

// Cuts at the first '?'; without one, find gives npos and substr keeps the whole target.
std::string TRecordedRequest::Path() const
{
    return target.substr(0, target.find('?'));
}

TScriptedResponse TScriptedResponse::Text(int status, const std::string &body, const std::string &contentType)
{
    TScriptedResponse r;
    r.status = status;
    r.body = body;
    r.headers.emplace_back("Content-Type", contentType);
    return r;
}

// The body stays empty, so the answer carries Content-Length: 0 besides Location.
TScriptedResponse TScriptedResponse::Redirect(int status, const std::string &location)
{
    TScriptedResponse r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    return r;
}

std::string GzipEncode(const std::string &data)
{
    return Deflate(data, 15 + 16);
}

std::string ZlibEncode(const std::string &data)
{
    return Deflate(data, 15);
}

TLocalHttpServer::TLocalHttpServer(TServerConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {}

// Stop returns at once when the server never started, so destroying an unstarted server does
// nothing more.
TLocalHttpServer::~TLocalHttpServer()
{
    Stop();
}

// Port is 0 until Start has bound the listener.
std::string TLocalHttpServer::BaseUrl(const std::string &host) const
{
    return std::string(config_.tls ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

// Replaced under lock_ because each worker copies handler_ under the same lock for every request.
void TLocalHttpServer::SetHandler(THandler handler)
{
    std::lock_guard<std::mutex> g(lock_);
    handler_ = std::move(handler);
}

// Returns a copy, a snapshot while workers keep appending.
std::vector<TRecordedRequest> TLocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

TRecordedRequest TLocalHttpServer::LastRequest() const
{
    std::lock_guard<std::mutex> g(lock_);
    if (requests_.empty())
        throw std::runtime_error("the test server received no request");
    return requests_.back();
}

// received_ counts every request, while requests_ may be trimmed by keepRequests, so the two can
// differ.
size_t TLocalHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

std::vector<std::string> TLocalHttpServer::HandshakeFailures() const
{
    std::lock_guard<std::mutex> g(lock_);
    return handshakeFailures_;
}

// Serve bumps received_ and notifies arrived_; the predicate covers spurious wakeups and requests
// that arrived before the wait began.
bool TLocalHttpServer::WaitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> g(lock_);
    return arrived_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return received_ >= n; });
}

void TLocalHttpServer::Start()
{
    // OpenSSL writes to the socket with write(): a client that went away must not end the tests.
    ::signal(SIGPIPE, SIG_IGN);
    // The context is stored in Impl before the PEM loading, so a throw below still frees it in
    // ~Impl.
    if (config_.tls) {
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx)
            throw std::runtime_error("SSL_CTX_new: " + SslErrors());
        impl_->ctx = ctx;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // SSL_CTX_use_PrivateKey and SSL_CTX_use_certificate take their own reference, which is
        // why the local key or certificate is freed right after.
        auto loadPem = [&](const std::string &pem, bool key) {
            BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
            bool ok;
            if (key) {
                EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
                ok = k && SSL_CTX_use_PrivateKey(ctx, k) == 1;
                EVP_PKEY_free(k);
            } else {
                X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
                ok = x && SSL_CTX_use_certificate(ctx, x) == 1;
                X509_free(x);
                X509 *chain;  // further certificates in the PEM form the chain
                // The loop ends when PEM reading fails at the end of data, which queues an error;
                // ERR_clear_error drops it so later SslErrors calls report real failures.
                while ((chain = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) != nullptr)
                    SSL_CTX_add_extra_chain_cert(ctx, chain);
                ERR_clear_error();
            }
            BIO_free(bio);
            if (!ok)
                throw std::runtime_error(std::string("test server: cannot load the ") + (key ? "key: " : "certificate: ") +
                                         SslErrors());
        };
        loadPem(config_.certPem, false);
        loadPem(config_.keyPem, true);
        // Each certificate in the CA PEM joins the store that verifies client certificates;
        // X509_STORE_add_cert keeps its own reference.
        if (!config_.clientCaPem.empty()) {
            X509_STORE *store = SSL_CTX_get_cert_store(ctx);
            BIO *bio = BIO_new_mem_buf(config_.clientCaPem.data(), static_cast<int>(config_.clientCaPem.size()));
            X509 *x;
            while ((x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) != nullptr) {
                X509_STORE_add_cert(store, x);
                X509_free(x);
            }
            ERR_clear_error();
            BIO_free(bio);
        }
        // requireClientCert demands a verified certificate or fails the handshake; otherwise a CA
        // alone asks for one but admits clients without it, and no CA turns client verification
        // off.
        SSL_CTX_set_verify(ctx,
                           config_.requireClientCert ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT
                                                     : (config_.clientCaPem.empty() ? SSL_VERIFY_NONE : SSL_VERIFY_PEER),
                           nullptr);
        // Clients resume their TLS sessions; with client certificates OpenSSL refuses a
        // resumption (an internal-error alert) unless the sessions carry a context.
        static const unsigned char kSessionContext[] = "zovrasii-test-server";
        // The length leaves out the array's terminating NUL.
        SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext - 1);
    }

    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("test server: socket failed");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // bindAddress must be a dotted IPv4 literal; a name such as localhost throws here.
    if (::inet_pton(AF_INET, config_.bindAddress.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("test server: bad bind address " + config_.bindAddress);
    // Port 0 lets the kernel pick a free port, read back by getsockname below.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0)
        throw std::runtime_error(std::string("test server: bind/listen failed: ") + std::strerror(errno));
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The self-pipe lets Stop wake the accept thread out of its blocking poll.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("test server: pipe failed");
    // Cleared so a server stopped earlier can be started again.
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void TLocalHttpServer::Stop()
{
    // Only a started server has a joinable accept thread; after the join below it is not joinable,
    // so a second Stop returns here.
    if (!acceptThread_.joinable())
        return;
    stopping_ = true;
    char c = 'x';
    [[maybe_unused]] auto w = ::write(stopPipe_[1], &c, 1);
    acceptThread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Shutting each live socket down makes blocked recv and SSL_read return, so every worker
        // leaves Serve; the threads are moved out so the joins run without lock_, which finishing
        // workers still need.
        for (int fd : impl_->active)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto &t : workers)
        t.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    // Reset to -1 so a later Stop or Start does not touch descriptors the system may have reused.
    listenFd_ = stopPipe_[0] = stopPipe_[1] = -1;
}

void TLocalHttpServer::AcceptLoop()
{
    // Serials start at 1 and are stamped on every request, so tests can tell which requests shared
    // a connection.
    int serial = 0;
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Waits without timeout on both descriptors; a signal restarts the wait, any other poll
        // error ends accepting.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the stop pipe ends the loop, even when a connection is also pending.
        if (fds[1].revents)
            return;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++serial;
        connections_++;
        // Rechecked under lock_ so no worker is added once Stop has begun collecting workers.
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        impl_->active.insert(fd);
        workers_.emplace_back([this, fd, serial] { Serve(fd, serial); });
    }
}

void TLocalHttpServer::Serve(int fd, int serial)
{
    Conn c;
    c.fd = fd;
    // Removes the socket from active before the worker returns, so Stop never shuts down a
    // descriptor that Conn's destructor has already closed.
    auto forget = [&] {
        std::lock_guard<std::mutex> g(lock_);
        impl_->active.erase(fd);
    };
    std::string subject;
    if (config_.tls) {
        // Each connection gets its own SSL from the shared context; without TLS, ssl stays null
        // and Conn uses recv and send.
        c.ssl = SSL_new(impl_->ctx);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1) {
            std::string why = SslErrors();
            {
                std::lock_guard<std::mutex> g(lock_);
                handshakeFailures_.push_back(why.empty() ? "handshake failed" : why);
            }
            // Let the alert reach the client: closing with its request unread would reset the
            // connection and the client would see a reset instead of the refusal.
            ::shutdown(fd, SHUT_WR);
            // Reads and discards what the client still sends, waiting at most a second each time,
            // until end of stream or silence.
            char sink[4096];
            pollfd pfd{fd, POLLIN, 0};
            while (::poll(&pfd, 1, 1000) > 0 && ::recv(fd, sink, sizeof sink, 0) > 0) {
            }
            forget();
            return;
        }
        // The returned reference is freed below; the subject is printed in RFC 2253 form and
        // stamped on every request of this connection.
        if (X509 *peer = SSL_get1_peer_certificate(c.ssl)) {
            BIO *bio = BIO_new(BIO_s_mem());
            X509_NAME_print_ex(bio, X509_get_subject_name(peer), 0, XN_FLAG_RFC2253);
            char *data;
            long n = BIO_get_mem_data(bio, &data);
            subject.assign(data, static_cast<size_t>(n));
            BIO_free(bio);
            X509_free(peer);
        }
    }

    for (;;) {
        // The head of one request.
        size_t end;
        // Reads until the blank line ending the head; later bytes may belong to the body or the
        // next request and stay buffered.
        while ((end = c.buffer.find("\r\n\r\n")) == std::string::npos)
            if (!c.Fill()) {
                forget();
                return;
            }
        std::string head = c.buffer.substr(0, end);
        c.buffer.erase(0, end + 4);

        TRecordedRequest req;
        req.clientSubject = subject;
        req.connection = serial;
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        // Splits at the first and last space, e.g. "GET /a?b=1 HTTP/1.1" gives method GET, target
        // /a?b=1 and version HTTP/1.1.
        size_t s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
        req.method = requestLine.substr(0, s1);
        req.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
        req.version = requestLine.substr(s2 + 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            if (e == std::string::npos)
                e = head.size();
            std::string line = head.substr(pos, e - pos);
            size_t colon = line.find(':');
            // Lines without a colon are skipped; names keep their case and values are trimmed.
            if (colon != std::string::npos)
                req.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
            pos = e + 2;
        }
        // Sent before reading the body, since such a client holds its body back until it sees the
        // interim status.
        if (Lower(req.Header("Expect")) == "100-continue")
            c.Write("HTTP/1.1 100 Continue\r\n\r\n");
        // Without Content-Length the body is taken as empty.
        size_t length = req.Header("Content-Length").empty() ? 0 : std::stoul(req.Header("Content-Length"));
        while (c.buffer.size() < length)
            if (!c.Fill()) {
                forget();
                return;
            }
        req.body = c.buffer.substr(0, length);
        c.buffer.erase(0, length);

        THandler handler;
        {
            std::lock_guard<std::mutex> g(lock_);
            handler = handler_;
            ++received_;
        }
        // Without a handler the default TScriptedResponse answers 200 with an empty body.
        TScriptedResponse r = handler ? handler(req) : TScriptedResponse{};
        const bool isHead = req.method == "HEAD";
        const bool clientCloses = Lower(req.Header("Connection")) == "close";
        {
            std::lock_guard<std::mutex> g(lock_);
            // With keepRequests N the oldest record is dropped once N are held, e.g. N = 2 keeps
            // requests 4 and 5 after five arrive.
            if (config_.keepRequests > 0 && requests_.size() >= config_.keepRequests)
                requests_.erase(requests_.begin());
            requests_.push_back(std::move(req));
        }
        arrived_.notify_all();

        // Discards input until the client closes or Stop shuts the socket down; nothing is written
        // back.
        if (r.action == TAction::NeverAnswer) {
            while (c.Fill()) {
            }
            forget();
            return;
        }
        if (r.action == TAction::CloseAtOnce) {
            forget();
            c.Reset();
            return;
        }
        std::string body = r.body;
        std::string encodingHeader;
        // The encoded body replaces the raw one for both Content-Length and the payload; Zlib is
        // labelled "compress".
        if (r.encoding == TEncoding::Gzip) {
            body = GzipEncode(r.body);
            encodingHeader = "gzip";
        } else if (r.encoding == TEncoding::Zlib) {
            body = ZlibEncode(r.body);
            encodingHeader = "compress";
        }
        // Overrides only the label and leaves the body as scripted.
        if (!r.rawContentEncoding.empty())
            encodingHeader = r.rawContentEncoding;
        // The connection closes when the script asks, when keep-alive is off, or when the client
        // sent Connection: close.
        bool close = r.close || !config_.keepAlive || clientCloses;
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + (r.reason.empty() ? ReasonPhrase(r.status) : r.reason) +
                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        if (!encodingHeader.empty())
            out += "Content-Encoding: " + encodingHeader + "\r\n";
        for (const auto &h : r.headers)
            out += h.first + ": " + h.second + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n";
        // Sends the head and the first half of the body, e.g. 9 of 19 bytes, then resets, so the
        // client sees a truncated answer.
        if (r.action == TAction::ResetHalfway) {
            out += body.substr(0, body.size() / 2);
            c.Write(out);
            forget();
            c.Reset();
            return;
        }
        // HEAD answers keep the Content-Length of the full body but send none of it.
        if (!isHead)
            out += body;
        // A failed write or a closing answer ends the connection; otherwise the loop waits for the
        // next request on it.
        if (!c.Write(out) || close) {
            forget();
            if (close)
                c.CloseGracefully();
            return;
        }
    }
}

}  // namespace testsrv
