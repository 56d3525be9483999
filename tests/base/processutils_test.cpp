#include "base/system/processutils.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EZvoError &e) {
        return e.what();
    }
    return "(no error)";
}

std::string ReadWhenThere(const std::string &name)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream f(name);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string s = ss.str();
        if (s.find("END\n") != std::string::npos)
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(nothing written)";
}

// A socket bound to a port the system chose, on all addresses as the check binds.
int BoundSocket(int type, int &port)
{
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return -1;
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

TEST(ProcessUtils, RaiseLastError)
{
    EXPECT_EQ(Message([] {
                  if (::open("/no/such/file/here", O_RDONLY) < 0)
                      RaiseLastError("X");
              }),
              "X (2): No such file or directory");
    EXPECT_EQ(Message([] { RaiseLastError("curl_easy_perform", 28, "Timeout was reached"); }),
              "curl_easy_perform (28): Timeout was reached");
    EXPECT_EQ(Message([] { RaiseLastError("isc", 335544344, ""); }), "isc (335544344)");
}

TEST(ProcessUtils, UniqueTempFileName)
{
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    EXPECT_EQ(UniqueTempFileName(folder, "", ".xml"), folder + "/TMP00000.xml");
    EXPECT_TRUE(fs::exists(folder + "/TMP00000.xml"));  // taken at once
    EXPECT_EQ(UniqueTempFileName(folder + "/", "", ".xml"), folder + "/TMP00001.xml");
    EXPECT_EQ(UniqueTempFileName(folder, "sii", ".html"), folder + "/sii00000.html");
    EXPECT_EQ(UniqueTempFileName(folder, "sii", ""), folder + "/sii00000");

    std::string inTemp = UniqueTempFileName("", "zvotest", ".tmp");
    EXPECT_EQ(fs::path(inTemp).parent_path(), fs::temp_directory_path());
    std::string file = fs::path(inTemp).filename().string();
    EXPECT_EQ(file.size(), 16u);
    EXPECT_EQ(file.rfind("zvotest", 0), 0u);
    EXPECT_EQ(file.substr(12), ".tmp");
    fs::remove(inTemp);

    std::string missing = folder + "/no/such";
    EXPECT_EQ(Message([&] { UniqueTempFileName(missing, "a", ".b"); }),
              "UniqueTempFileName: no se puede crear el fichero " + missing + "/a00000.b (2): No such file or directory");

    // Callers at the same moment never share a name.
    std::set<std::string> names;
    std::mutex lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                std::string n = UniqueTempFileName(folder, "par", ".x");
                std::lock_guard<std::mutex> g(lock);
                names.insert(n);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(names.size(), 200u);
}

TEST(ProcessUtils, ExecProgramPassesEachArgumentAsItIs)
{
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    std::string out = folder + "/args.txt";
    {
        std::ofstream s(folder + "/b.sh");
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OUT\"\npwd >> \"$OUT\"\necho END >> \"$OUT\"\n";
    }
    fs::permissions(folder + "/b.sh", fs::perms::owner_all);
    setenv("OUT", out.c_str(), 1);

    TZvoVariant params = TZvoVariant::Array(0, 3);
    params.At(0) = "-x";
    params.At(1) = "/opt/Program Files/a.exe";
    params.At(2) = "it's \"quoted\"; $(rm -rf /)";
    params.At(3) = 7;
    TTraceCapture trace;
    ASSERT_TRUE(ExecProgram("b.sh", folder, params, true, false));
    EXPECT_EQ(ReadWhenThere(out), "[-x]\n[/opt/Program Files/a.exe]\n[it's \"quoted\"; $(rm -rf /)]\n[7]\n" + folder +
                                      "\nEND\n");
    EXPECT_TRUE(trace.Contains("ExecProgram(" + folder + "/b.sh, " + folder + "/, Array: [0, 3]"));

    // Anything but a one-dimensional array gives no arguments.
    fs::remove(out);
    ASSERT_TRUE(ExecProgram(folder + "/b.sh", "", TZvoVariant("-x"), true, true));
    std::string text = ReadWhenThere(out);
    EXPECT_EQ(text.substr(0, 1), "/");  // no argument lines, only the folder

    EXPECT_FALSE(ExecProgram("no-such-program", folder, TZvoVariant(), true, false));
    EXPECT_FALSE(ExecProgram(folder + "/args.txt", folder, TZvoVariant(), false, false));  // not executable
    unsetenv("OUT");
}

TEST(ProcessUtils, IsFreePort)
{
    {
        TTraceCapture trace;
        EXPECT_FALSE(IsFreePort(5000, 1));
        std::string log = trace.Text();
        EXPECT_NE(log.find("IsFreePort(5000)...\r\n"), std::string::npos);
        EXPECT_NE(log.find("...IsFreePort(5000): 0\r\n"), std::string::npos);
        EXPECT_EQ(log.find("bind error"), std::string::npos);
    }
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        int protocol = type == SOCK_STREAM ? ipProtoTCP : ipProtoUDP;
        int port = 0;
        int fd = BoundSocket(type, port);
        ASSERT_GE(fd, 0);
        TTraceCapture trace;
        EXPECT_FALSE(IsFreePort(port, protocol));
        EXPECT_TRUE(trace.Contains("IsFreePort bind error for port " + std::to_string(port) + " (98): Address already in use"));
        ::close(fd);
        EXPECT_TRUE(IsFreePort(port, protocol));
    }
    EXPECT_FALSE(IsFreePort(70000, ipProtoTCP));
}

TEST(ProcessUtils, IsLocalIP)
{
    EXPECT_TRUE(IsLocalIP("LOCALHOST"));
    EXPECT_TRUE(IsLocalIP("127.0.0.1"));
    EXPECT_TRUE(IsLocalIP("::1"));
    EXPECT_FALSE(IsLocalIP("127.0.0.2"));
    EXPECT_FALSE(IsLocalIP("no-such-host.invalid"));
    EXPECT_FALSE(IsLocalIP(""));
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, nullptr, &res) == 0) {  // a container may not know its own name
        freeaddrinfo(res);
        EXPECT_TRUE(IsLocalIP(name));
    }
    // An address of one of this computer's interfaces, whatever the host name resolves to.
    ifaddrs *ifs = nullptr;
    ASSERT_EQ(getifaddrs(&ifs), 0);
    std::string own;
    for (ifaddrs *i = ifs; i && own.empty(); i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
            char buf[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr, buf, sizeof buf);
            if (std::string(buf) != "127.0.0.1")
                own = buf;
        }
    }
    freeifaddrs(ifs);
    if (!own.empty()) {
        EXPECT_TRUE(IsLocalIP(own)) << own;
    }
}
