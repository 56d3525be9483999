/*
 * Runs vsftpd as a child process for tests that need a real FTP server. Start writes a
 * configuration into dir_ for a loopback port, with anonymous read-only access to config_.root and
 * TLS when asked. It then spawns the server and polls until it accepts connections. Stop ends the
 * process with SIGTERM and reaps it; the destructor calls Stop. StartFor returns null and a reason
 * in why when Start fails.
 */
#include "support/localftpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char **environ;

namespace {

// Binding to port 0 makes the kernel choose a port, which is read back before the socket closes.
int FreeTcpPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A successful connect means a server is listening on the port.
bool Accepts(int port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

}  // namespace

TLocalFtpServer::TLocalFtpServer(Config config) : config_(std::move(config)) {}

TLocalFtpServer::~TLocalFtpServer()
{
    Stop();
}

bool TLocalFtpServer::Start(std::string &why)
{
    const char *exe = "/usr/sbin/vsftpd";
    if (::access(exe, X_OK) != 0) {
        why = "vsftpd is not installed";
        return false;
    }
    std::string d = dir_.path().toStdString();
    // vsftpd needs an empty directory for secure_chroot_dir.
    std::string empty = d + "/empty";
    ::mkdir(empty.c_str(), 0755);
    port_ = FreeTcpPort();
    std::ofstream conf(d + "/vsftpd.conf");
    // background=NO keeps vsftpd in the foreground, so the spawned pid is the server itself and
    // Stop can end it.
    conf << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_ << "\nbackground=NO\n"
         << "run_as_launching_user=YES\nanonymous_enable=YES\nno_anon_password=YES\nanon_root=" << config_.root << "\n"
         << "local_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\nsecure_chroot_dir=" << empty << "\n"
         << "pasv_enable=YES\npasv_address=127.0.0.1\nxferlog_enable=NO\nvsftpd_log_file=" << d << "/vsftpd.log\n";
    // Both explicit and implicit TLS need the certificate and key files; only implicit TLS adds
    // implicit_ssl.
    if (config_.tls || config_.implicitTls) {
        std::ofstream(d + "/cert.pem") << config_.certPem;
        std::ofstream(d + "/key.pem") << config_.keyPem;
        conf << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
             << "require_ssl_reuse=NO\nrsa_cert_file=" << d << "/cert.pem\nrsa_private_key_file=" << d
             << "/key.pem\n";
        if (config_.implicitTls)
            conf << "implicit_ssl=YES\n";
    }
    // The file is closed before spawning, so vsftpd reads it complete.
    conf.close();
    std::string confFile = d + "/vsftpd.conf";
    char *argv[] = {const_cast<char *>(exe), confFile.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, environ) != 0) {
        why = "vsftpd did not start";
        return false;
    }
    pid_ = pid;
    // At most 100 tries, 30 ms apart: about three seconds before giving up.
    for (int i = 0; i < 100; ++i) {
        if (Accepts(port_))
            return true;
        int status;
        // WNOHANG checks whether the child has already exited without blocking, and reaps it if
        // so.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid_ = -1;
            why = "vsftpd ended at once (it needs to run as root here)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    why = "vsftpd does not accept connections";
    // A server that runs but never accepts connections is stopped before returning.
    Stop();
    return false;
}

void TLocalFtpServer::Stop()
{
    // A pid_ of zero or less means nothing is running, so a second Stop, or one after a failed
    // Start, does nothing.
    if (pid_ <= 0)
        return;
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
    int status;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    pid_ = -1;
}

std::unique_ptr<TLocalFtpServer> TLocalFtpServer::StartFor(const std::string &root, bool explicitTls, bool implicitTls,
                                                           const std::string &certPem, const std::string &keyPem,
                                                           std::string &why)
{
    Config c;
    c.root = root;
    c.tls = explicitTls;
    c.implicitTls = implicitTls;
    c.certPem = certPem;
    c.keyPem = keyPem;
    auto s = std::make_unique<TLocalFtpServer>(c);
    // On failure the server is destroyed here and its destructor calls Stop.
    if (!s->Start(why))
        return nullptr;
    return s;
}
