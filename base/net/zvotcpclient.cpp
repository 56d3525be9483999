/*
 * A small blocking TCP client for terminated answers. Connect resolves the host and tries its
 * addresses under one deadline, SendString writes a whole string, and RecvTerminated reads up to a
 * terminator through TZvoLineAnswer. Failures are recorded by SetError as a code and a text and
 * reported by a false or empty result rather than thrown. All three share the socket in fd_, so
 * Connect must succeed first; Connect and the destructor close any socket held.
 */
#include "base/net/zvotcpclient.h"

#include "base/net/zvolineanswer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at 0 so that a passed deadline makes poll return at
// once instead of getting a negative, endless time-out; 250 ms ahead gives 250.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TZvoTCPClient::~TZvoTCPClient()
{
    Close();
}

void TZvoTCPClient::SetError(int code, const std::string &text)
{
    lastError_ = code;
    lastErrorText_ = text;
}

void TZvoTCPClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool TZvoTCPClient::Connect(const std::string &host, int port, int timeoutMs)
{
    Close();
    SetError(0, "");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        SetError(rc, gai_strerror(rc));
        return false;
    }
    // One deadline for all addresses: a host resolving to two unreachable addresses still gives up
    // after timeoutMs in total.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Overwritten by each failing address, so the last failure is the one reported.
    int error = ECONNREFUSED;
    for (addrinfo *a = found; a && fd_ < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // Non-blocking while connecting, so that an unreachable host costs no more than the time-out.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            r = ::poll(&p, 1, MsLeft(deadline));
            if (r == 1) {
                // Once the socket is writable, SO_ERROR holds the outcome of the non-blocking
                // connect.
                socklen_t len = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
                r = error == 0 ? 0 : -1;
            } else {
                error = r == 0 ? ETIMEDOUT : errno;
                r = -1;
            }
        } else if (r != 0) {
            error = errno;
        }
        if (r == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            fd_ = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) {
        SetError(error, std::strerror(error));
        return false;
    }
    return true;
}

bool TZvoTCPClient::SendString(const std::string &data)
{
    if (fd_ < 0) {
        SetError(ENOTCONN, std::strerror(ENOTCONN));
        return false;
    }
    size_t sent = 0;
    while (sent < data.size()) {
        // send may write fewer bytes than asked, hence the loop; MSG_NOSIGNAL turns a write to a
        // closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(errno, std::strerror(errno));
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string TZvoTCPClient::RecvTerminated(char terminator, int timeoutMs)
{
    if (fd_ < 0) {
        SetError(ENOTCONN, std::strerror(ENOTCONN));
        return {};
    }
    // The deadline covers the whole answer, not each byte.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    TZvoLineAnswer answer(terminator);
    // One byte at a time: what follows the terminator stays in the socket for a next read.
    char c = 0;
    while (!answer.Complete()) {
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r == 0) {
            SetError(ETIMEDOUT, std::strerror(ETIMEDOUT));
            return {};
        }
        if (r < 0) {
            if (errno == EINTR)
                continue;
            SetError(errno, std::strerror(errno));
            return {};
        }
        const ssize_t n = ::recv(fd_, &c, 1, 0);
        if (n == 0) {
            SetError(ECONNRESET, "connection closed by the peer");
            return {};
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetError(errno, std::strerror(errno));
            return {};
        }
        answer.Feed(&c, 1);
    }
    // After 4096 bytes without a terminator, the answer is refused: Answer() is empty and the code
    // is EMSGSIZE.
    if (answer.Overflow())
        SetError(EMSGSIZE, std::strerror(EMSGSIZE));
    return answer.Answer();
}
