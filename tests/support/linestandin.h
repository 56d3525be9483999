#pragma once
// A stand-in for the small services beside a database server that speak one request line:
// it listens on 127.0.0.1 and a free port, reads each request up to CR LF (and then as many
// further bytes as ExtraBytes asks for), records it and sends the scripted answer, or keeps
// silent until the client gives up.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TLineServiceStandIn {
public:
    // Answer: the bytes sent back (the terminator included, as the service writes it);
    // Silent: nothing is sent. ExtraBytes: from the request line, how many bytes follow it.
    // CloseAfterAnswer: the connection is closed at once instead of waiting for the client.
    explicit TLineServiceStandIn(std::string answer, bool silent = false,
                                 std::function<size_t(const std::string &)> extraBytes = nullptr,
                                 bool closeAfterAnswer = false);
    ~TLineServiceStandIn();
    TLineServiceStandIn(const TLineServiceStandIn &) = delete;
    TLineServiceStandIn &operator=(const TLineServiceStandIn &) = delete;

    int Port() const { return port_; }
    // What each connection sent: the line without CR LF, then the extra bytes.
    std::vector<std::string> Requests() const;
    int Connections() const;

private:
    void Run();
    void Serve(int fd);

    std::string answer_;
    bool silent_;
    bool closeAfterAnswer_;
    std::function<size_t(const std::string &)> extraBytes_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    int connections_ = 0;
    std::thread thread_;
};
