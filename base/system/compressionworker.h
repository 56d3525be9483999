#pragma once
#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>

// Compression kinds, as the HTTP layer maps the content encodings.
constexpr int ckZlib = 1;  // RFC 1950 stream ("compress")
constexpr int ckGzip = 2;  // RFC 1952 member ("gzip")

// Decompressed output beyond this is refused: a tiny body must not be able to eat the memory.
constexpr size_t kMaxDecompressedSize = size_t(1) << 30;

// Compresses or decompresses one text or stream on its own thread, so that the caller can
// keep its windows alive while it polls Done. Kind 1 is zlib at the highest level, kind 2 gzip
// at the level that Level (0..3) selects; any other kind does no work. The thread starts at the
// end of the constructor; the destructor waits for it, so a worker can be dropped at any time.
class TZovraCompressThread final {
public:
    // Called on the worker thread once the work has ended, successfully or not.
    using TNotifyEvent = std::function<void()>;

    TZovraCompressThread(TNotifyEvent onTerminate, const std::string &text, bool compress);
    TZovraCompressThread(TNotifyEvent onTerminate, std::istream *inStream, std::ostream *outStream, bool compress);
    TZovraCompressThread(TNotifyEvent onTerminate, const std::string &text, bool compress, int kind, int level);
    TZovraCompressThread(TNotifyEvent onTerminate, std::istream *inStream, std::ostream *outStream, bool compress,
                         int kind, int level);
    ~TZovraCompressThread();
    TZovraCompressThread(const TZovraCompressThread &) = delete;
    TZovraCompressThread &operator=(const TZovraCompressThread &) = delete;

    // Waits for the thread's end (the destructor does it too).
    void WaitFor();

    bool Done() const;
    void SetDone(bool value);
    // Waits up to Ms milliseconds for Done; true when it is set.
    bool WaitDone(int ms) const;

    // Valid once Done is set.
    const std::string &OutputText() const { return outputText_; }
    std::string TakeOutputText() { return std::move(outputText_); }
    // Empty when the work succeeded; else the reason it failed.
    const std::string &ErrorMessage() const { return errorMessage_; }

    const std::string &InputText() const { return inputText_; }
    std::istream *InStream() const { return inStream_; }
    std::ostream *OutStream() const { return outStream_; }
    bool Compress() const { return compress_; }
    int Kind() const { return kind_; }
    int Level() const { return level_; }

private:
    static void *ThreadMain(void *self);
    void Start();
    void Run();
    void Work();

    TNotifyEvent onTerminate_;
    std::string inputText_;
    std::string outputText_;
    std::istream *inStream_ = nullptr;
    std::ostream *outStream_ = nullptr;
    bool compress_ = false;
    int kind_ = ckZlib;
    int level_ = 2;
    std::string errorMessage_;

    mutable std::mutex lock_;
    mutable std::condition_variable doneChanged_;
    bool done_ = false;

    pthread_t thread_{};
    bool joinable_ = false;
};

// Called between the waits of a wrapper (for instance to keep the windows painted).
using TWaitCallback = std::function<void()>;

// The wrappers start a worker, wait for it in SleepMs steps calling WaitCallback between them,
// and raise EZvoError "Compression error: ..." when the worker failed.
std::string CompressToText(const std::string &text, const TWaitCallback &waitCallback, int sleepMs, int kind);
void CompressToStream(std::istream *inStream, std::ostream *outStream, const TWaitCallback &waitCallback, int sleepMs,
                      int kind);
void DecompressToStream(std::istream *inStream, std::ostream *outStream, const TWaitCallback &waitCallback,
                        int sleepMs, int kind);
