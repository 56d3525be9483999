#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port, with or without TLS
// (OpenSSL), that may demand a client certificate. Each request is recorded (with the
// subject of the client certificate) and answered by a script: status, headers, body,
// gzip or zlib encoding, redirects, or misbehaviour (never answer, reset half-way).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsrv {

using THeaders = std::vector<std::pair<std::string, std::string>>;

struct TRecordedRequest {
    std::string method;
    std::string target;   // as on the request line, path and query
    std::string version;  // "HTTP/1.1"
    THeaders headers;     // in the order received, names as sent
    std::string body;
    std::string clientSubject;  // RFC 2253 subject of the client certificate, empty without one
    int connection = 0;         // serial number of the connection it came on

    // The value of the first header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string &name) const;
    int HeaderCount(const std::string &name) const;
    std::string Path() const;  // target without its query
};

enum class TEncoding { Identity, Gzip, Zlib };
enum class TAction {
    Answer,         // send the scripted answer
    NeverAnswer,    // read the request and then keep silent until the client gives up
    ResetHalfway,   // send the head and half of the body, then reset the connection
    CloseAtOnce,    // close without any answer
};

struct TScriptedResponse {
    int status = 200;
    std::string reason;  // empty: the usual reason phrase of the status
    THeaders headers;    // added after the server's own Content-Length (and Content-Encoding)
    std::string body;    // before encoding
    TEncoding encoding = TEncoding::Identity;
    std::string rawContentEncoding;  // sent as Content-Encoding with the body untouched (e.g. "br")
    TAction action = TAction::Answer;
    bool close = false;  // close the connection after this answer

    static TScriptedResponse Text(int status, const std::string &body, const std::string &contentType = "text/xml");
    static TScriptedResponse Redirect(int status, const std::string &location);
};

using THandler = std::function<TScriptedResponse(const TRecordedRequest &)>;

struct TServerConfig {
    bool tls = true;
    std::string certPem;  // server certificate (and chain), PEM
    std::string keyPem;   // its private key, PEM
    std::string clientCaPem;        // CA that client certificates must chain to
    bool requireClientCert = true;  // refuse the handshake without a valid client certificate
    bool keepAlive = true;          // serve several requests per connection
    std::string bindAddress = "127.0.0.1";  // "0.0.0.0" to be reached under the machine's own name
    size_t keepRequests = 0;  // only the last N recorded requests are kept (0: all), for long runs
};

// Gzip and zlib encoders for scripted bodies (zlib at the given level).
std::string GzipEncode(const std::string &data);
std::string ZlibEncode(const std::string &data);

class TLocalHttpServer {
public:
    explicit TLocalHttpServer(TServerConfig config);
    ~TLocalHttpServer();
    TLocalHttpServer(const TLocalHttpServer &) = delete;
    TLocalHttpServer &operator=(const TLocalHttpServer &) = delete;

    // Binds to 127.0.0.1 on a free port and starts the accepting thread; throws on failure.
    void Start();
    // Stops accepting, ends every connection and joins every thread. Safe to call twice.
    void Stop();

    int Port() const { return port_; }
    // "https://127.0.0.1:<port>" or "http://..."; with Host "localhost" for name checks.
    std::string BaseUrl(const std::string &host = "127.0.0.1") const;

    // The script; without one every request gets 200 with an empty body.
    void SetHandler(THandler handler);

    std::vector<TRecordedRequest> Requests() const;
    TRecordedRequest LastRequest() const;  // throws when there is none
    size_t RequestCount() const;  // every request received, also those no longer kept
    int ConnectionCount() const { return connections_.load(); }
    // Handshakes that failed (e.g. a client without certificate), with OpenSSL's reason.
    std::vector<std::string> HandshakeFailures() const;
    // Waits until N requests arrived or the time is up; true when they did.
    bool WaitForRequests(size_t n, int timeoutMs) const;

private:
    struct Impl;
    void AcceptLoop();
    void Serve(int fd, int serial);

    TServerConfig config_;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;

    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::vector<std::thread> workers_;
    std::vector<TRecordedRequest> requests_;
    size_t received_ = 0;
    std::vector<std::string> handshakeFailures_;
    THandler handler_;
};

}  // namespace testsrv
