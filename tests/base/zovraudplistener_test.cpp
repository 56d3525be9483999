/*
 * Tests TZovraCommand, which parses "NAME:param;param;@id" text, and TZovraUDPListener, which
 * receives datagrams on its own thread, queues the parsed commands up to a limit, and calls the
 * handler on the main Qt thread. Plain loopback sockets send the datagrams. PumpUntil runs the Qt
 * event loop so that the notices posted by the listener thread are delivered. SendUntilQueued
 * resends until the listener thread has bound its socket. The captured trace is how the tests see
 * receipt, refusal, handler failures and shutdown.
 */
#include "base/net/zovraudplistener.h"

#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

struct ParseCase {
    const char *text;
    const char *name;
    std::vector<std::string> params;
    // -1 means the text carried no identifier.
    int id;
};

TEST(TZovraCommand, ParseCases)
{
    const ParseCase cases[] = {
        {"ra:TPV_TICKETS;@17", "RA", {"TPV_TICKETS"}, 17},
        {"MSG", "MSG", {}, -1},
        {"msg:", "MSG", {}, -1},
        {"AVISO:\"a;b\";c", "AVISO", {"a;b", "c"}, -1},
        {"AVISO:\"di \"\"hola\"\"\";x", "AVISO", {"di \"hola\"", "x"}, -1},
        {"X:a;;b", "X", {"a", "", "b"}, -1},
        {"X:a;", "X", {"a"}, -1},
        {"X:a;@x", "X", {"a", "@x"}, -1},
        {"X:@5", "X", {}, 5},
        {"X:\"a;b", "X", {"\"a", "b"}, -1},        // never closed: raw text up to the first ";"
        {"X:\"ab\"c;d", "X", {"\"ab\"c", "d"}, -1},  // broken quote without a ";" before it
        {"X:\"a;b\"c;d", "X", {"\"a", "b\"c", "d"}, -1},  // broken quote after a ";"
        {"X:@5;y", "X", {"@5", "y"}, -1},          // only the last parameter can be the identifier
        {"ñu:ä;\"q\"", "ñU", {"ä", "q"}, -1},       // only ASCII letters are upper-cased
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TZovraCommand cmd;
        // With false, an identifier is taken only when the last parameter starts with '@'.
        cmd.Parse(c.text, false);
        EXPECT_EQ(cmd.Text, c.text);
        EXPECT_EQ(cmd.Name, c.name);
        EXPECT_EQ(cmd.Params.ToVector(), c.params);
        EXPECT_EQ(cmd.Id, c.id);
        // Every parse leaves the result code and text at their success values.
        EXPECT_EQ(cmd.ResultCode, "000");
        EXPECT_EQ(cmd.ResultText, "OK");
    }
}

TEST(TZovraCommand, IdAlwaysTakesTheLastParameter)
{
    TZovraCommand cmd;
    // With true, the last parameter is always removed as the identifier, whether it is a bare
    // number or '@' and a number. When it is not a number, Id becomes -1 but the parameter is
    // still removed.
    cmd.Parse("X:a;12", true);
    EXPECT_EQ(cmd.Params.ToVector(), std::vector<std::string>{"a"});
    EXPECT_EQ(cmd.Id, 12);
    cmd.Parse("X:a;@7", true);
    EXPECT_EQ(cmd.Id, 7);
    cmd.Parse("X:a;b", true);
    EXPECT_EQ(cmd.Params.ToVector(), std::vector<std::string>{"a"});
    EXPECT_EQ(cmd.Id, -1);
}

TEST(TZovraCommand, AssignAndClear)
{
    TZovraCommand a, b;
    a.Parse("RA:T1;T2;@3", false);
    b.Parse("OTHER:z", false);
    // Assign copies the parameter list rather than sharing it, so reparsing the source leaves the
    // copy alone.
    b.Assign(&a);
    EXPECT_EQ(b.Text, a.Text);
    EXPECT_EQ(b.Name, "RA");
    EXPECT_EQ(b.Params.ToVector(), (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(b.Id, 3);
    a.Parse("Q", false);  // the copy is independent
    EXPECT_EQ(b.Params.Count(), 2);
    // Assigning from nullptr resets the command to empty, with Id -1.
    b.Assign(nullptr);
    EXPECT_TRUE(b.Text.empty());
    EXPECT_TRUE(b.Name.empty());
    EXPECT_EQ(b.Params.Count(), 0);
    EXPECT_EQ(b.Id, -1);
}

// ---------------------------------------------------------------------------------------------

int FreeUdpPort()
{
    // Binding to port 0 lets the system choose a free loopback port. The socket is read back and
    // closed so that the listener can bind that number.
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

// An ASSERT inside a void helper only leaves the helper, so the calling test goes on.
void SendDatagram(int port, const std::string &text)
{
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(::sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a),
              static_cast<ssize_t>(text.size()));
    ::close(s);
}

// Processes events until Done holds or the time is up.
bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Events are handled for at most 20 ms each round, with a 5 ms pause, until done holds or
        // timeoutMs has passed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The listener's thread binds a moment after it starts; keep sending until it hears.
void SendUntilQueued(TZovraUDPListener &l, int port, const std::string &text)
{
    // Up to 200 tries, 10 ms apart, are made, about 2 s in all. Datagrams sent before the bind are
    // lost, and more than one may be queued once it hears.
    for (int i = 0; i < 200 && l.QueueCount() == 0; ++i) {
        SendDatagram(port, text);
        QThread::msleep(10);
    }
}

class UdpListenerTest : public ::testing::Test {
protected:
    TTraceCapture trace;
    // Each test gets a fresh port and its own trace capture.
    int port = FreeUdpPort();
};

TEST_F(UdpListenerTest, CommandReachesTheHandlerOnTheMainThread)
{
    std::vector<std::string> seen;
    Qt::HANDLE handlerThread = nullptr;
    // The handler takes no arguments, so it reads the command through this pointer, which is set
    // just after construction.
    TZovraUDPListener *listener = nullptr;
    TZovraUDPListener l(port, nullptr, [&] {
        handlerThread = QThread::currentThreadId();
        TZovraCommand *c = listener->GetLastCommand();
        seen.push_back(c->Name + "|" + c->Params.Text() + "|" + std::to_string(c->Id));
    });
    listener = &l;
    SendUntilQueued(l, port, "ra:TPV_TICKETS;@17");
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
    // Params.Text() ends every parameter with a newline.
    EXPECT_EQ(seen[0], "RA|TPV_TICKETS\n|17");
    // The handler ran on the test's own thread, the one whose processEvents delivered the notice.
    EXPECT_EQ(handlerThread, QThread::currentThreadId());
    EXPECT_TRUE(trace.Contains("UDP/127.0.0.1: mensaje recibido \"ra:TPV_TICKETS;@17\""));

    // A datagram larger than any fixed buffer arrives whole.
    std::string big = "AVISO:" + std::string(60000, 'x');
    // One datagram of 60006 bytes checks that the listener reads whole large datagrams.
    SendDatagram(port, big);
    ASSERT_TRUE(PumpUntil([&] { return l.GetLastCommand()->Text == big; }));
    EXPECT_EQ(l.GetLastCommand()->Text.size(), big.size());
}

TEST_F(UdpListenerTest, RaWithoutParametersIsRefused)
{
    int calls = 0;
    TZovraUDPListener l(port, nullptr, [&] { ++calls; });
    // A refused command never enters the queue, so the loop waits for the receipt line in the
    // trace instead of QueueCount.
    for (int i = 0; i < 200 && !trace.Contains("mensaje recibido"); ++i) {
        SendDatagram(port, "ra:");
        QThread::msleep(10);
    }
    ASSERT_TRUE(PumpUntil([&] { return trace.Contains("Nº de parámetros erróneo."); }));
    EXPECT_TRUE(trace.Contains("(error  , 65001): UDP/127.0.0.1: Recibido RA (3 bytes) - Nº de parámetros erróneo.\r\n"));
    // However long the datagram, the refusal is one short line without its bytes.
    const std::string idOnly = "RA:@" + std::string(60, '0') + "7";
    SendDatagram(port, idOnly);
    ASSERT_TRUE(PumpUntil([&] { return trace.Contains("Recibido RA (65 bytes)"); }));
    EXPECT_FALSE(trace.Contains("Recibido RA:@"));
    // Any notice that was wrongly posted is delivered here before the call count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(l.QueueCount(), 0);
    EXPECT_TRUE(l.GetLastCommand()->Name.empty());
}

TEST_F(UdpListenerTest, AFloodOfLargeDatagramsStaysBounded)
{
    // With a limit below 0, the listener uses kDefaultMaxQueue.
    TZovraUDPListener l(port, nullptr, -1);  // below 0: the default, not "no limit"
    EXPECT_EQ(l.MaxQueue(), TZovraUDPListener::kDefaultMaxQueue);
    auto received = [&] {
        std::string t = trace.Text();
        int n = 0;
        for (size_t at = t.find("mensaje recibido"); at != std::string::npos; at = t.find("mensaje recibido", at + 1))
            ++n;
        return n;
    };
    // One at a time, so that none is dropped on the way; each about 65 KB of parameters.
    const int count = 30;
    std::string hostile;
    for (int i = 0; i < count; ++i) {
        hostile = "X:" + std::to_string(i);
        // Appending ";a" until the text reaches 65000 characters gives about 32500 parameters per
        // datagram.
        while (hostile.size() < 65000)
            hostile += ";a";
        if (i == 0)
            SendUntilQueued(l, port, hostile);
        else
            SendDatagram(port, hostile);
        // Each datagram is awaited before the next one is sent, so the socket buffer never
        // overflows and every drop comes from the queue limit.
        ASSERT_TRUE(PumpUntil([&] { return received() > i; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return l.GetLastCommand()->Text == hostile; }));
    // The first parameter carries the index, so the last index shows that the newest command
    // survived.
    EXPECT_EQ(l.GetLastCommand()->Params[0], std::to_string(count - 1));  // the newest is always kept
    EXPECT_LE(l.QueueCount(), 2);  // each holds about 2 MB once split
}

TEST_F(UdpListenerTest, OnlyTheNewestCommandsAreKept)
{
    // With a limit of 2 and three commands sent, the oldest is dropped.
    TZovraUDPListener l(port, nullptr, 2);
    EXPECT_EQ(l.MaxQueue(), 2);
    SendUntilQueued(l, port, "A");
    SendDatagram(port, "B");
    SendDatagram(port, "C:1");
    ASSERT_TRUE(PumpUntil([&] { return l.GetLastCommand()->Name == "C"; }));
    EXPECT_EQ(l.QueueCount(), 2);
    TZovraUDPListener unlimited(FreeUdpPort(), nullptr, 0);
    // A limit of 0 becomes a cap of 10000.
    EXPECT_EQ(unlimited.MaxQueue(), 10000);
}

TEST_F(UdpListenerTest, DestroyingTheListenerStopsItAtOnceAndDropsPendingNotices)
{
    // The owner goes while a notice is still queued for the main thread: the handler must not
    // run afterwards (it would touch a destroyed owner) and destruction must not wait a cycle.
    struct Owner {
        int calls = 0;
        bool destroyedSeen = false;
    };
    auto owner = std::make_unique<Owner>();
    Owner *raw = owner.get();
    int handlerCalls = 0;
    auto l = std::make_unique<TZovraUDPListener>(
        port, [raw](TZovraUDPListener *) { raw->destroyedSeen = true; }, [&handlerCalls] { ++handlerCalls; });
    SendUntilQueued(*l, port, "MSG:hola");
    QThread::msleep(50);  // the notice is now posted, and the listener thread waits for it
    auto start = std::chrono::steady_clock::now();
    l.reset();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A destructor that waited for the listener thread's cycle would take longer than 500 ms.
    EXPECT_LT(took.count(), 500);
    EXPECT_TRUE(owner->destroyedSeen);
    owner.reset();
    // Two rounds of event handling give any notice still posted the chance to be delivered, so a
    // count of 0 shows it was dropped.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_TRUE(trace.Contains("***** Listener finished *****"));
    EXPECT_TRUE(trace.Contains("...Listener destroyed"));
}

TEST_F(UdpListenerTest, PortInUseEndsTheListenerQuietly)
{
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Binding to any address on an ephemeral port occupies the port number that the listener will
    // then fail to bind.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = 0;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    bool destroyed = false;
    {
        TZovraUDPListener l(ntohs(a.sin_port), [&](TZovraUDPListener *) { destroyed = true; }, nullptr);
        // The bind failure ends the listener thread, so Running becomes false without any datagram
        // being sent.
        ASSERT_TRUE(PumpUntil([&] { return !l.Running(); }));
    }
    ::close(s);
    // The destroy callback runs when the listener leaves the inner scope, even though its thread
    // ended early.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(trace.Contains(": Exception: Bind error (98): "));
    EXPECT_TRUE(trace.Contains("***** Listener finished *****"));
}

TEST_F(UdpListenerTest, AHandlerThatThrowsDoesNotStopTheListener)
{
    int calls = 0;
    TZovraUDPListener l(port, nullptr, [&] {
        // Only the first call throws. The listener catches the exception and traces its message.
        if (++calls == 1)
            throw std::runtime_error("fallo del manejador");
    });
    SendUntilQueued(l, port, "A");
    ASSERT_TRUE(PumpUntil([&] { return calls >= 1; }));
    // This is a fixed pause of 100 ms so that the first notice is fully handled before the next
    // datagram is sent.
    PumpUntil([] { return false; }, 100);
    int before = calls;
    SendDatagram(port, "B");
    ASSERT_TRUE(PumpUntil([&] { return calls > before; }));
    // The second command was handled after the throw, so the listener kept running.
    EXPECT_EQ(l.GetLastCommand()->Name, "B");
    EXPECT_TRUE(trace.Contains("UDP/127.0.0.1: fallo del manejador"));
}

}  // namespace
