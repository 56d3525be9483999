// What a hostile datagram costs the UDP listener: splitting a 65 KB "X:a;a;a;..." into its
// parameters, and the memory the process holds after 300 of them reached a listener that keeps
// many commands (the kernel's queue of the port is drained before the next one is sent, so
// none is dropped on the way).
#include "base/net/zovraudplistener.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string HostileDatagram()
{
    std::string s = "X:";
    while (s.size() + 2 <= 65000)
        s += "a;";
    return s;
}

void BM_ParseHostileDatagram(benchmark::State &state)
{
    const std::string text = HostileDatagram();
    for (auto _ : state) {
        TZovraCommand cmd;
        cmd.Parse(text, false);
        benchmark::DoNotOptimize(cmd.Params.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

int FreeUdpPort()
{
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Resident memory of this process in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Bytes waiting in the kernel's receive queue of the UDP port (from /proc/net/udp).
long PendingBytes(int port)
{
    std::ifstream udp("/proc/net/udp");
    std::string line;
    std::getline(udp, line);
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    while (std::getline(udp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, st, queues;
        in >> slot >> local >> remote >> st >> queues;
        if (local.size() >= 5 && local.compare(local.size() - 5, 5, want) == 0)
            return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return 0;
}

void BM_HostileDatagramsMemory(benchmark::State &state)
{
    const std::string text = HostileDatagram();
    for (auto _ : state) {
        int port = FreeUdpPort();
        double before = ResidentBytes();
        {
            TZovraUDPListener listener(port, nullptr, static_cast<int>(state.range(0)));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // bound by now
            int s = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            for (int i = 0; i < 300; ++i) {
                ::sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
                while (PendingBytes(port) > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ::close(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last one parsed
            state.counters["queued"] = listener.QueueCount();
            state.counters["rss_before_MB"] = before / 1e6;
            state.counters["rss_after_MB"] = ResidentBytes() / 1e6;
        }
    }
}

}  // namespace

BENCHMARK(BM_ParseHostileDatagram)->Unit(benchmark::kMillisecond);
// 0 and below ask for the listener's default limit.
BENCHMARK(BM_HostileDatagramsMemory)->Arg(0)->Arg(-1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
