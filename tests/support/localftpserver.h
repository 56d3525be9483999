#pragma once
// Debian's vsftpd started by a test on 127.0.0.1 and a free port, serving a folder to anonymous
// users, optionally with explicit (AUTH TLS) or implicit TLS; stopped when the object goes.
// Where vsftpd is missing or cannot start, Start says why and the test skips.
#include <QTemporaryDir>

#include <memory>
#include <string>

class TLocalFtpServer {
public:
    struct Config {
        std::string root;          // the folder served
        bool tls = false;          // AUTH TLS offered and required
        bool implicitTls = false;  // TLS from the first byte (FTPS)
        std::string certPem, keyPem;
    };

    explicit TLocalFtpServer(Config config);
    ~TLocalFtpServer();
    TLocalFtpServer(const TLocalFtpServer &) = delete;
    TLocalFtpServer &operator=(const TLocalFtpServer &) = delete;

    // True once the server accepts connections; otherwise Why says what failed.
    bool Start(std::string &why);
    // A started server for Root with the given TLS modes and certificate; null (and Why) when
    // it cannot start here.
    static std::unique_ptr<TLocalFtpServer> StartFor(const std::string &root, bool explicitTls, bool implicitTls,
                                                     const std::string &certPem, const std::string &keyPem,
                                                     std::string &why);
    void Stop();
    int Port() const { return port_; }

private:
    Config config_;
    QTemporaryDir dir_;
    int port_ = 0;
    long pid_ = -1;
};
