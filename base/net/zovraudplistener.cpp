#include "base/net/zovraudplistener.h"
#include "base/text/strutils.h"

#include "base/text/textlists.h"
#include "base/core/trace.h"

#include <QMetaObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------------
// TZovraCommand

TZovraCommand::TZovraCommand(TZovraUDPListener *owner) : Owner(owner)
{
    Clear();
}

void TZovraCommand::Clear()
{
    Text.clear();
    Name.clear();
    Params.Clear();
    Id = -1;
    ResultCode = "000";
    ResultText = "OK";
}

namespace {

// The value of a text IsInteger accepted: decimal, or hexadecimal after "$" or "0x".
int IntegerValue(const std::string &s)
{
    size_t i = s.find_first_not_of(" \t");
    bool negative = false;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    int base = 10;
    if (s[i] == '$') {
        base = 16;
        ++i;
    } else if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    }
    long long v = std::stoll(s.substr(i), nullptr, base);
    return static_cast<int>(negative ? -v : v);
}

// Cuts the parameters of a command: ";"-separated, optionally in double quotes with doubled
// quotes inside; a quote that is broken or never closed falls back to the raw text. Works on
// positions in the text, never on copies of what is left, so that a long datagram of many
// parameters costs time in proportion to its length.
std::vector<std::string> SplitParams(const std::string &text, size_t start)
{
    std::vector<std::string> params;
    const size_t none = std::string::npos;
    const size_t end = text.size();
    size_t from = start;  // where the parameter being cut starts
    while (from < end) {
        size_t firstSemi = none;
        bool quoted = text[from] == '"';
        size_t i = quoted ? from + 1 : from;
        size_t next = none;
        std::string param;
        while (i < end) {
            char c = text[i];
            if (c == ';' && firstSemi == none)
                firstSemi = i;
            if (!quoted) {
                if (c == ';') {
                    next = i + 1;
                    break;
                }
                param += c;
                ++i;
                continue;
            }
            if (c != '"') {
                param += c;
                ++i;
                continue;
            }
            if (i + 1 == end) {
                next = i + 1;
                break;
            }
            if (text[i + 1] == ';') {
                next = i + 2;
                break;
            }
            if (text[i + 1] == '"') {
                param += '"';
                i += 2;
                continue;
            }
            // A lone quote inside the quoted text: the quoting was not meant.
            if (firstSemi != none) {
                param.assign(text, from, firstSemi - from);
                next = firstSemi + 1;
                break;
            }
            param.assign(text, from, i + 1 - from);
            quoted = false;
            ++i;
        }
        if (next == none) {
            if (quoted && firstSemi != none) {
                param.assign(text, from, firstSemi - from);
                next = firstSemi + 1;
            } else {
                next = end;
            }
        }
        params.push_back(std::move(param));
        from = next;
    }
    return params;
}

// What a queued command holds in memory, roughly: its texts and an entry per parameter.
size_t CommandBytes(const TZovraCommand &cmd)
{
    size_t bytes = sizeof(TZovraCommand) + cmd.Text.size() + cmd.Name.size();
    for (int i = 0; i < cmd.Params.Count(); ++i)
        bytes += 64 + cmd.Params[i].size();
    return bytes;
}

// The first bytes of a datagram as a trace may show them: on one line, control bytes as "?".
std::string Printable(const std::string &text, size_t count)
{
    std::string s = text.substr(0, count);
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return s;
}

}  // namespace

void TZovraCommand::Parse(const std::string &text, bool idAlways)
{
    Text = text;
    Params.Clear();
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        Name = UpperCase(text);
        return;
    }
    Name = UpperCase(text.substr(0, colon));
    std::vector<std::string> params = SplitParams(text, colon + 1);
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string &p = params[i];
        if (i + 1 < params.size()) {
            Params.Add(p);
            continue;
        }
        if (idAlways) {
            std::string number = !p.empty() && p[0] == '@' ? p.substr(1) : p;
            Id = IsInteger(number) ? IntegerValue(number) : -1;
        } else if (!p.empty() && p[0] == '@' && IsInteger(p.substr(1))) {
            Id = IntegerValue(p.substr(1));
        } else {
            Params.Add(p);
        }
    }
}

void TZovraCommand::Assign(const TZovraCommand *source)
{
    Clear();
    if (!source)
        return;
    Text = source->Text;
    Name = source->Name;
    Params.Assign(source->Params);
    Id = source->Id;
    ResultCode = source->ResultCode;
    ResultText = source->ResultText;
}

// ---------------------------------------------------------------------------------------------
// TZovraUDPListener

TZovraUDPListener::TZovraUDPListener(int port, TNotifyEvent onDestroy, TMessageEvent onMessage)
    : port_(port), onDestroy_(std::move(onDestroy)), onMessage_(std::move(onMessage)), lastCommand_(this),
      context_(std::make_unique<QObject>())
{
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    thread_ = std::thread([this] { Execute(); });
}

TZovraUDPListener::TZovraUDPListener(int port, TNotifyEvent onDestroy, int maxQueue)
    : TZovraUDPListener(port, std::move(onDestroy), TMessageEvent())
{
    // Set before the first datagram can be queued: the thread reads it only under the lock.
    std::lock_guard<std::mutex> g(lock_);
    maxQueue_ = maxQueue <= 0 ? kDefaultMaxQueue : maxQueue;
}

TZovraUDPListener::~TZovraUDPListener()
{
    TraceSafe(tlWarning, Tag() + ": Destroying listener...");
    Terminate();
    if (thread_.joinable())
        thread_.join();
    // Queued notices still on their way die with their context.
    context_.reset();
    if (onDestroy_) {
        try {
            onDestroy_(this);
        } catch (const std::exception &e) {
            TraceSafe(tlError, Tag() + ": Exception: " + e.what());
        }
    }
    if (wakePipe_[0] >= 0) {
        ::close(wakePipe_[0]);
        ::close(wakePipe_[1]);
    }
    TraceSafe(tlWarning, Tag() + ": ...Listener destroyed");
}

void TZovraUDPListener::Terminate()
{
    if (terminated_.exchange(true))
        return;
    if (wakePipe_[1] >= 0) {
        char c = 'x';
        [[maybe_unused]] auto w = ::write(wakePipe_[1], &c, 1);
    }
    std::lock_guard<std::mutex> g(handledLock_);
    handled_.notify_all();
}

std::string TZovraUDPListener::Tag() const
{
    return "UDP/" + std::to_string(threadId_.load());
}

int TZovraUDPListener::QueueCount() const
{
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(queue_.size());
}

TZovraCommand *TZovraUDPListener::GetLastCommand()
{
    std::lock_guard<std::mutex> g(lock_);
    if (queue_.empty())
        lastCommand_.Clear();
    else
        lastCommand_.Assign(queue_.back().get());
    return &lastCommand_;
}

void TZovraUDPListener::Execute()
{
    threadId_ = static_cast<long>(::gettid());
    TraceSafe(tlWarning, Tag() + ": ***** Listener started *****");
    try {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0)
            throw std::runtime_error("Bind error (" + std::to_string(errno) + "): " + std::strerror(errno));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        if (::bind(socket_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            int err = errno;
            throw std::runtime_error("Bind error (" + std::to_string(err) + "): " + std::strerror(err));
        }
        while (!terminated_) {
            pollfd fds[2] = {{socket_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
            int n = ::poll(fds, wakePipe_[0] >= 0 ? 2 : 1, kReceiveWaitMs);
            if (terminated_)
                break;
            if (n <= 0 || !(fds[0].revents & POLLIN)) {
                // A time-out or a socket error: pause briefly and wait again.
                ::usleep(10 * 1000);
                continue;
            }
            // The whole datagram, whatever its length.
            ssize_t size = ::recv(socket_, nullptr, 0, MSG_PEEK | MSG_TRUNC);
            if (size < 0) {
                ::usleep(10 * 1000);
                continue;
            }
            std::string text(static_cast<size_t>(size), '\0');
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t got = ::recvfrom(socket_, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
            if (got < 0) {
                ::usleep(10 * 1000);
                continue;
            }
            text.resize(static_cast<size_t>(got));
            char ip[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            HandleDatagram(text, "UDP/" + std::string(ip) + ": ");
        }
        ::close(socket_);
        socket_ = -1;
    } catch (const std::exception &e) {
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
        TraceSafe(tlError, Tag() + ": Exception: " + e.what());
    }
    TraceSafe(tlWarning, Tag() + ": ***** Listener finished *****");
    running_ = false;
}

void TZovraUDPListener::HandleDatagram(const std::string &text, const std::string &prefix)
{
    try {
        Trace(tlTrace, prefix + "mensaje recibido \"" + Printable(text, 40) + "\"");
        auto cmd = std::make_unique<TZovraCommand>(this);
        cmd->Parse(text, false);
        // Told in one short line: the datagram itself may be long and hold anything.
        if (cmd->Name == "RA" && cmd->Params.Count() == 0)
            throw std::runtime_error("Recibido RA (" + std::to_string(text.size()) + " bytes) - Nº de parámetros erróneo.");
        {
            // Bounded in commands and in bytes: a flood of large datagrams costs little memory.
            size_t bytes = CommandBytes(*cmd);
            std::lock_guard<std::mutex> g(lock_);
            while (!queue_.empty() &&
                   (static_cast<int>(queue_.size()) >= maxQueue_ || queueBytes_ + bytes > kMaxQueueBytes)) {
                queueBytes_ -= CommandBytes(*queue_.front());
                queue_.pop_front();
            }
            queueBytes_ += bytes;
            queue_.push_back(std::move(cmd));
        }
        if (!onMessage_)
            return;
        // Run the handler on the owner's thread and wait for it, unless we are told to stop
        // meanwhile: the owner may be joining this thread from that very thread.
        unsigned long ticket;
        {
            std::lock_guard<std::mutex> g(handledLock_);
            ticket = ++posted_;
        }
        QMetaObject::invokeMethod(
            context_.get(),
            [this, ticket, prefix] {
                try {
                    onMessage_();
                } catch (const std::exception &e) {
                    TraceSafe(tlError, prefix + e.what());
                }
                std::lock_guard<std::mutex> g(handledLock_);
                done_ = ticket;
                handled_.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> g(handledLock_);
        handled_.wait(g, [&] { return done_ >= ticket || terminated_.load(); });
    } catch (const std::exception &e) {
        TraceSafe(tlError, prefix + e.what());
    }
}
