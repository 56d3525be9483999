/*
 * Wraps POSIX calls and QProcess for the run time: failures become EZvoError with the system's
 * text, temporary files are claimed by exclusive creation, programs are started detached, a port
 * is probed by binding it, and a host is judged local against its resolved and interface
 * addresses. The anonymous helpers turn addresses into numeric text and resolve names, and
 * IsLocalIP combines them. Nothing here keeps state between calls.
 */
#include "base/system/processutils.h"
#include "base/text/strutils.h"

#include "base/core/trace.h"
#include "base/text/valueconversions.h"
#include "base/core/zvoexception.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The system's message for an errno value, used in every error and trace text built here.
std::string ErrnoText(int code)
{
    return std::system_category().message(code);
}

// An empty folder stays empty rather than becoming "/", so ExecProgram with no folder prepends
// nothing and passes no working folder.
std::string AddDelimiter(const std::string &folder)
{
    if (!folder.empty() && folder.back() != '/')
        return folder + '/';
    return folder;
}

std::string NumericHost(const sockaddr *sa, socklen_t len)
{
    char buf[NI_MAXHOST];
    if (getnameinfo(sa, len, buf, sizeof buf, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return buf;
}

// Every address a name resolves to; none when it does not resolve.
std::vector<std::string> Resolve(const std::string &name, bool firstOnly)
{
    std::vector<std::string> out;
    // The stream hint makes each address come back once rather than once per socket type.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    // A name that does not resolve gives an empty list, and nothing has to be freed.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0)
        return out;
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        std::string a = NumericHost(ai->ai_addr, ai->ai_addrlen);
        if (!a.empty()) {
            out.push_back(a);
            if (firstOnly)
                break;
        }
    }
    freeaddrinfo(res);
    return out;
}

}  // namespace

void RaiseLastError(const std::string &msg)
{
    // errno is read first because building the message allocates, and that may change errno.
    int code = errno;
    throw EZvoError(msg + " (" + std::to_string(static_cast<unsigned>(code)) + "): " + ErrnoText(code));
}

void RaiseLastError(const std::string &msg, long code, const std::string &text)
{
    std::string m = msg + " (" + std::to_string(code) + ")";
    if (!text.empty())
        m += ": " + text;
    throw EZvoError(m);
}

std::string UniqueTempFileName(const std::string &folder, const std::string &prefix, const std::string &ext)
{
    // The name is built as folder + prefix + number + extension. With no folder, the system's
    // temporary folder is used.
    std::string base = folder.empty() ? AddDelimiter(std::filesystem::temp_directory_path().string()) : AddDelimiter(folder);
    base += prefix.empty() ? "TMP" : prefix;
    for (unsigned long n = 0;; ++n) {
        char num[32];
        // "%.5lu" pads to at least five digits: 7 gives "00007". From 100000 on, the number simply
        // grows to six digits and more.
        std::snprintf(num, sizeof num, "%.5lu", n);
        std::string candidate = base + num + ext;
        // Creating it exclusively is what makes the name ours: testing for existence first would
        // let two callers pick the same name.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a name that already exists moves on to the next number. Any other failure, such as
        // a missing folder or no permission, raises with that errno.
        if (errno != EEXIST)
            RaiseLastError("UniqueTempFileName: no se puede crear el fichero " + candidate);
    }
}

bool ExecProgram(const std::string &program, const std::string &folder, const TZvoVariant &params, bool prependFolder,
                 bool hidden)
{
    (void)hidden;  // a started program shows its own windows, or none
    std::string dir = AddDelimiter(folder);
    std::string prog = program;
    // A program name that already has a folder part is left as given, even when prependFolder is
    // set.
    if (prependFolder && prog.find('/') == std::string::npos)
        prog = dir + prog;
    Trace(tlTrace, "ExecProgram(" + prog + ", " + dir + ", " + VariantToText(params, false) + ")");

    QStringList args;
    // The loop runs from the array's low bound to its high bound inclusive. Each item's text
    // becomes one argument.
    if (params.IsArray() && params.ArrayDimCount() == 1) {
        for (int i = params.ArrayLowBound(1); i <= params.ArrayHighBound(1); ++i)
            args << QString::fromStdString(params.At(i).AsString());
    }
    // The call returns as soon as the process is started or has failed. With an empty dir, Qt lets
    // the child inherit the caller's working folder.
    return QProcess::startDetached(QString::fromStdString(prog), args, QString::fromStdString(dir));
}

bool IsFreePort(int port, int protocol)
{
    Trace(tlTrace, "IsFreePort(" + std::to_string(port) + ")...");
    bool result = false;
    // Any protocol other than the two constants leaves the result false without opening a socket.
    if (protocol == ipProtoTCP || protocol == ipProtoUDP) {
        // Only IPv4 is probed, so a port held on an IPv6 address alone is not seen.
        int fd = ::socket(AF_INET, (protocol == ipProtoTCP ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
        int code = 0;
        if (fd < 0) {
            code = errno;
        } else if (port < 0 || port > 65535) {
            code = EINVAL;
        } else {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_ANY);
            addr.sin_port = htons(static_cast<uint16_t>(port));
            if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                code = errno;
        }
        if (fd >= 0)
            ::close(fd);  // releases the port at once: it was never listening
        if (code != 0)
            Trace(tlTrace, "IsFreePort bind error for port " + std::to_string(port) + " (" + std::to_string(code) +
                               "): " + ErrnoText(code));
        result = code == 0;
    }
    Trace(tlTrace, "...IsFreePort(" + std::to_string(port) + "): " + (result ? "1" : "0"));
    return result;
}

bool IsLocalIP(const std::string &host)
{
    Trace(tlTrace, "IsLocalIP (" + host + ")...");
    // These spellings are accepted without any lookup.
    if (LowerCase(host) == "localhost" || host == "127.0.0.1" || host == "::1")
        return true;

    // Passing one byte less than the buffer keeps its last byte zero, so the name stays terminated
    // even if it was cut short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        name[0] = 0;
    std::string localName = name;
    std::vector<std::string> local = localName.empty() ? std::vector<std::string>() : Resolve(localName, false);
    // Debian maps the host name to 127.0.1.1 only, so the addresses of the interfaces count too.
    ifaddrs *ifs = nullptr;
    if (getifaddrs(&ifs) == 0) {
        for (ifaddrs *i = ifs; i; i = i->ifa_next) {
            if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6))
                continue;
            // The interface entry carries no length, so it is taken from the family.
            socklen_t len = i->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            std::string a = NumericHost(i->ifa_addr, len);
            if (!a.empty())
                local.push_back(a);
        }
        freeifaddrs(ifs);
    }
    // Only the first address the host resolves to is compared. An empty host resolves to nothing
    // and ends up false.
    std::vector<std::string> server = host.empty() ? std::vector<std::string>() : Resolve(host, true);
    std::string serverIP = server.empty() ? std::string() : server.front();

    std::string listText;
    for (const auto &a : local)
        listText += (listText.empty() ? "" : ",") + a;
    Trace(tlTrace, "...IsLocalIP: Server-IP: " + serverIP + " / LocalName: " + localName + " = " + listText);

    if (serverIP.empty())
        return false;
    if (serverIP == "127.0.0.1" || serverIP == "::1")
        return true;
    for (const auto &a : local) {
        // Compared without ASCII case, because the same IPv6 address may be written with upper- or
        // lower-case hex digits.
        if (LowerCase(a) == LowerCase(serverIP))
            return true;
    }
    return false;
}
