/*
 * A loopback line service for tests, run on one background thread. The constructor opens the
 * listening socket and a stop pipe, then starts Run. Run accepts one connection at a time and
 * hands it to Serve, so clients are served in turn, never side by side. Each poll also watches the
 * pipe, so the single byte the destructor writes ends the thread. requests_ and connections_ are
 * shared with the test thread under lock_.
 */
#include "support/linestandin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

TLineServiceStandIn::TLineServiceStandIn(std::string answer, bool silent,
                                         std::function<size_t(const std::string &)> extraBytes, bool closeAfterAnswer)
    : answer_(std::move(answer)), silent_(silent), closeAfterAnswer_(closeAfterAnswer),
      extraBytes_(std::move(extraBytes))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0 ||
        ::pipe(stopPipe_) != 0)
        throw std::runtime_error("TLineServiceStandIn: cannot listen");
    port_ = ntohs(addr.sin_port);
    // The thread is started last, once every descriptor it polls is open.
    thread_ = std::thread([this] { Run(); });
}

TLineServiceStandIn::~TLineServiceStandIn()
{
    const char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    // The thread is joined before the descriptors close, so it never polls a closed one.
    thread_.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::vector<std::string> TLineServiceStandIn::Requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

int TLineServiceStandIn::Connections() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return connections_;
}

void TLineServiceStandIn::Run()
{
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A failed poll, for example one cut short by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The stop byte is checked before any accept, so a pending connection does not delay
        // shutdown.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A connection is counted before it is served, so one that never sends a full line
            // still counts.
            ++connections_;
        }
        Serve(fd);
        ::close(fd);
    }
}

void TLineServiceStandIn::Serve(int fd)
{
    std::string data;
    size_t need = std::string::npos;  // bytes of the whole request, once the line is known
    size_t lineEnd = std::string::npos;
    char buf[512];
    // need stays at npos until CR LF arrives, so reading continues at least until the line is
    // known.
    while (data.size() < need) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Five seconds of silence, or a stop, leaves without recording anything.
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents)
            return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
        // For example, a 6-byte line for which extraBytes returns 10 gives need = 6 + 2 + 10 = 18
        // bytes.
        if (lineEnd == std::string::npos && (lineEnd = data.find("\r\n")) != std::string::npos)
            need = lineEnd + 2 + (extraBytes_ ? extraBytes_(data.substr(0, lineEnd)) : 0);
    }
    // Without a complete line, nothing is recorded or answered.
    if (lineEnd == std::string::npos)
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // CR LF is dropped and any extra bytes follow the line directly.
        requests_.push_back(data.substr(0, lineEnd) + data.substr(lineEnd + 2));
    }
    if (!silent_)
        (void)!::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    if (closeAfterAnswer_)
        return;
    // Stay until the client closes (or the stand-in stops), as the real services do.
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents)
            return;
        if (::recv(fd, buf, sizeof buf, 0) <= 0)
            return;
    }
}
