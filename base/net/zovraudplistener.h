#pragma once
// Text commands that other programs send to this client as UDP datagrams, and the thread
// that listens for them and tells the GUI thread that one arrived.
#include "base/core/zvoobject.h"
#include "base/core/zvostringlist.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TZovraUDPListener;

// One received command: NAME[:param;param;...;@id].
class TZovraCommand : public TObject {
public:
    explicit TZovraCommand(TZovraUDPListener *owner = nullptr);

    void Clear();
    // Splits Text into Name, Params and Id; IdAlways takes the last parameter as the identifier.
    void Parse(const std::string &text, bool idAlways);
    // A copy of Source's fields (not its owner); cleared when Source is null.
    void Assign(const TZovraCommand *source);

    TZovraUDPListener *Owner = nullptr;
    std::string Text;
    std::string Name;
    TStringList Params;
    int Id = -1;
    std::string ResultCode = "000";
    std::string ResultText = "OK";
};

// Listens on a UDP port (all addresses) on a thread of its own; each datagram becomes a
// TZovraCommand, only the newest MaxQueue commands (and no more than kMaxQueueBytes of them,
// the newest always) are kept, and OnMessage runs on the
// thread that created the listener (through its Qt event loop) after each one.
//
// The owner owns the listener: destroying it stops the thread and waits for it (at once,
// not after the next receive wait), so no handler can run after the owner has gone.
class TZovraUDPListener {
public:
    using TNotifyEvent = std::function<void(TZovraUDPListener *sender)>;
    using TMessageEvent = std::function<void()>;

    TZovraUDPListener(int port, TNotifyEvent onDestroy, TMessageEvent onMessage);
    // MaxQueue of 0 or below keeps the default number of commands.
    TZovraUDPListener(int port, TNotifyEvent onDestroy, int maxQueue);
    ~TZovraUDPListener();
    TZovraUDPListener(const TZovraUDPListener &) = delete;
    TZovraUDPListener &operator=(const TZovraUDPListener &) = delete;

    // The newest queued command copied into the listener's own object (overwritten by the next
    // call), or that object cleared when nothing is queued.
    TZovraCommand *GetLastCommand();

    // Asks the thread to finish; the destructor does it too and waits.
    void Terminate();
    // False once the thread has ended (terminated, or the port could not be bound).
    bool Running() const { return running_.load(); }
    int Port() const { return port_; }
    int MaxQueue() const { return maxQueue_; }
    int QueueCount() const;

    static constexpr int kReceiveWaitMs = 1000;
    static constexpr int kDefaultMaxQueue = 10000;
    static constexpr size_t kMaxQueueBytes = 4u << 20;

private:
    void Execute();
    void HandleDatagram(const std::string &text, const std::string &prefix);
    std::string Tag() const;

    int port_;
    TNotifyEvent onDestroy_;
    TMessageEvent onMessage_;
    int maxQueue_ = 1;
    int socket_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> running_{true};
    std::atomic<long> threadId_{0};

    mutable std::mutex lock_;  // guards queue_
    std::deque<std::unique_ptr<TZovraCommand>> queue_;
    size_t queueBytes_ = 0;  // what the queued commands hold, as CommandBytes counts it
    TZovraCommand lastCommand_;

    // Handing a notice to the GUI thread and waiting for it, unless the listener is stopping.
    std::unique_ptr<QObject> context_;  // lives on the creating thread; queued calls die with it
    std::mutex handledLock_;
    std::condition_variable handled_;
    unsigned long posted_ = 0, done_ = 0;

    std::thread thread_;
};
