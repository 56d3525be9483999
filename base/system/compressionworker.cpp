/*
 * Runs zlib or gzip compression and decompression of a string or a stream on a worker thread,
 * while the caller waits and may run a callback between waits. A TZovraCompressThread starts its
 * thread from its constructor; Run calls Work, which reads the whole input (InputOf), deflates or
 * inflates it in memory, and only then writes the output stream or keeps the output text. Any
 * exception becomes ErrorMessage, and Done is set before OnTerminate is called. CompressToText,
 * CompressToStream and DecompressToStream wait on WaitDone, join the thread, then raise the stored
 * error.
 */
#include "base/system/compressionworker.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

// Size of each read from a non-memory stream, and of each input piece fed to deflate in zlib mode.
constexpr int kBlockSize = 8192;
// z_stream counts use uInt, so input and output are handed to zlib in pieces of at most this size.
constexpr uInt kMaxChunk = UINT_MAX;
// The first output buffer is never larger than this; it grows by doubling when needed.
constexpr size_t kFirstOutputLimit = size_t(64) << 20;

class ECompression : public EZvoError {
public:
    using EZvoError::EZvoError;
};

// Uses zlib's own message when it set one, else a memory text, else the numeric code.
std::string ZlibError(const char *what, int code, const z_stream &zs)
{
    std::string msg = std::string(what) + ": ";
    if (zs.msg)
        msg += zs.msg;
    else if (code == Z_MEM_ERROR)
        msg += "memoria insuficiente";
    else
        msg += "código zlib " + std::to_string(code);
    return msg;
}

// A memory stream is read in place; any other stream is read whole from its start.
std::string_view InputOf(std::istream *in, const std::string &text, std::string &holder)
{
    if (!in)
        return text;
    // A memory stream is read through view(), so the returned view points into the stream's buffer
    // and no copy is made.
    if (auto *ss = dynamic_cast<std::stringstream *>(in))
        return ss->view();
    if (auto *is = dynamic_cast<std::istringstream *>(in))
        return is->view();
    // Clearing first lets a stream that already hit end-of-file be rewound; a failed seek sets
    // failbit, which is cleared again.
    in->clear();
    in->seekg(0);
    if (!*in)
        in->clear();  // not seekable: read what is left
    holder.clear();
    char buf[kBlockSize];
    for (;;) {
        std::streamsize n = in->rdbuf()->sgetn(buf, sizeof buf);
        if (n <= 0)
            break;
        holder.append(buf, static_cast<size_t>(n));
    }
    return holder;
}

// Used to skip starting a thread for empty input; the stream's read position is put back as it
// was.
bool StreamEmpty(std::istream *in)
{
    if (auto *ss = dynamic_cast<std::stringstream *>(in))
        return ss->view().empty();
    if (auto *is = dynamic_cast<std::istringstream *>(in))
        return is->view().empty();
    in->clear();
    auto pos = in->tellg();
    in->seekg(0, std::ios::end);
    auto end = in->tellg();
    in->clear();
    if (pos >= 0)
        in->seekg(pos);
    // tellg returns -1 for a stream that cannot seek.
    if (end < 0)  // not seekable: assume there is something to read
        return false;
    return end == 0;
}

// Deflates the whole input into out; windowBits 15 gives a zlib wrapper and 15 + 16 a gzip one.
// With blocks the input is fed 8192 bytes at a time, else in one piece up to UINT_MAX.
void Deflate(std::string_view in, std::string &out, int level, int windowBits, bool blocks)
{
    z_stream zs{};
    int rc = deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw ECompression(ZlibError("deflateInit", rc, zs));
    std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&zs, deflateEnd);
    // Texts shrink a lot; start at half the input and grow only for data that does not.
    size_t bound = deflateBound(&zs, in.size() > ULONG_MAX ? ULONG_MAX : static_cast<uLong>(in.size()));
    // For 1,000,000 input bytes the first size is min(deflateBound, 500,000 + 65,536) = 565,536.
    out.resize(std::min(bound, in.size() / 2 + 64 * 1024));
    size_t pos = 0;
    const size_t chunk = blocks ? kBlockSize : kMaxChunk;
    for (;;) {
        size_t n = std::min(in.size() - pos, chunk);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data() + pos));
        zs.avail_in = static_cast<uInt>(n);
        pos += n;
        // Z_FINISH goes with the last piece only, so deflate keeps its state across pieces.
        int flush = pos == in.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            // A full buffer grows by half plus 8192: 565,536 becomes 856,496.
            if (zs.total_out == out.size())
                out.resize(out.size() + out.size() / 2 + kBlockSize);
            size_t room = out.size() - zs.total_out;
            zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
            // total_out counts bytes already written, so the next write starts where the last one
            // stopped.
            zs.avail_out = static_cast<uInt>(std::min<size_t>(room, kMaxChunk));
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                throw ECompression(ZlibError("deflate", rc, zs));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    // Drops the unused room left at the end of the buffer.
    out.resize(zs.total_out);
}

void Inflate(std::string_view in, std::string &out, bool gzip)
{
    z_stream zs{};
    // Window bits 15 read a zlib wrapper; adding 16 reads a gzip one.
    int rc = inflateInit2(&zs, gzip ? 15 + 16 : 15);
    if (rc != Z_OK)
        throw ECompression(ZlibError("inflateInit", rc, zs));
    std::unique_ptr<z_stream, int (*)(z_stream *)> guard(&zs, inflateEnd);

    // A small first buffer, unless gzip's trailer tells the size; the first time it fills, the
    // ratio seen so far sizes the rest, so large outputs are rarely copied more than once.
    size_t guess = std::min<size_t>(in.size() * 4, 256 * 1024);
    if (gzip && in.size() >= 18) {
        // The trailer holds the member's length (mod 2^32): a good first guess for one member,
        // but only a guess: deflate never expands more than about 1032 to 1.
        auto b = reinterpret_cast<const unsigned char *>(in.data() + in.size() - 4);
        // Reads the gzip trailer's ISIZE field, little-endian, from the last four input bytes.
        size_t isize = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        guess = std::max(guess, std::min(isize, in.size() * 1032));
    }
    // For 10,000 input bytes without a trailer: 40,000, raised to the floor of 65,536; with ISIZE
    // 5,000,000 the guess is 5,000,000, below the 64 MiB cap.
    out.resize(std::clamp<size_t>(guess, 64 * 1024, kFirstOutputLimit));

    size_t inPos = 0, have = 0;
    for (;;) {
        // Input is only refilled after zlib has used all of the previous piece.
        if (zs.avail_in == 0 && inPos < in.size()) {
            size_t n = std::min<size_t>(in.size() - inPos, kMaxChunk);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data() + inPos));
            zs.avail_in = static_cast<uInt>(n);
            inPos += n;
        }
        if (have == out.size()) {
            // Growth stops with an error once the buffer has reached kMaxDecompressedSize.
            if (out.size() >= kMaxDecompressedSize)
                throw ECompression("los datos descomprimidos superan el límite de " +
                                   std::to_string(kMaxDecompressedSize) + " bytes");
            size_t next = out.size() * 2;
            // consumed is how much input zlib has read so far, since avail_in is the unread part
            // of the last piece.
            size_t consumed = inPos - zs.avail_in;
            if (consumed > 0) {
                // Having produced 65,536 bytes from 5,000 of 20,000 input bytes gives 65,536 * 4 *
                // 1.05 = 275,251, so the buffer becomes 340,787 rather than 131,072.
                size_t estimate = static_cast<size_t>(double(have) * double(in.size()) / double(consumed) * 1.05);
                next = std::max(next, estimate + 64 * 1024);
            }
            out.resize(std::min(next, kMaxDecompressedSize));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + have);
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - have, kMaxChunk));
        uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        have += before - zs.avail_out;
        // Z_STREAM_END ends one zlib stream or one gzip member.
        if (rc == Z_STREAM_END) {
            size_t left = zs.avail_in + (in.size() - inPos);
            // gzip data may hold several members one after another; other trailing bytes are ignored.
            if (gzip && left >= 2 && zs.avail_in >= 2 && zs.next_in[0] == 0x1f && zs.next_in[1] == 0x8b) {
                // Reset keeps next_in and avail_in, so decoding goes on with the next member's
                // header.
                inflateReset(&zs);
                continue;
            }
            break;
        }
        if (rc == Z_NEED_DICT)
            throw ECompression("los datos comprimidos piden un diccionario");
        if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            throw ECompression(ZlibError("datos comprimidos no válidos", rc, zs));
        // Z_BUF_ERROR only means no progress on this call; it is fatal only when no input is left
        // and output room remains.
        if (rc == Z_BUF_ERROR || zs.avail_out != 0) {
            // No progress possible with output room left: the input has run out.
            if (zs.avail_in == 0 && inPos == in.size() && zs.avail_out != 0)
                throw ECompression("datos comprimidos incompletos");
        }
    }
    // have counts the bytes inflate wrote; the room left at the end of the buffer is cut off.
    out.resize(have);
}

// Maps levels 0, 1 and 3 to none, fastest and best; any other value, such as the default 2, uses
// zlib's default level.
int GzipLevel(int level)
{
    switch (level) {
    case 0: return Z_NO_COMPRESSION;
    case 1: return Z_BEST_SPEED;
    case 3: return Z_BEST_COMPRESSION;
    default: return Z_DEFAULT_COMPRESSION;
    }
}

// Writes at the stream's current put position, except that an empty stringstream takes over data,
// which is left moved-from.
void WriteOutput(std::ostream *out, std::string &data)
{
    out->clear();
    auto *ss = dynamic_cast<std::stringstream *>(out);
    if (ss && ss->view().empty())
        ss->str(std::move(data));  // an empty memory stream takes the buffer as it is: no copy
    else
        out->write(data.data(), static_cast<std::streamsize>(data.size()));
    out->flush();
    if (!*out)
        throw ECompression("no se puede escribir la salida");
    // Rewinds the put position, and the get position when the stream can also be read, so the
    // caller can read the result from its start.
    out->seekp(0);
    if (auto *io = dynamic_cast<std::iostream *>(out)) {
        io->clear();
        io->seekg(0);
    }
}

}  // namespace

// Defaults to zlib format and level 2; the thread starts before the constructor returns.
TZovraCompressThread::TZovraCompressThread(TNotifyEvent onTerminate, const std::string &text, bool compress)
    : TZovraCompressThread(std::move(onTerminate), text, compress, ckZlib, 2)
{
}

TZovraCompressThread::TZovraCompressThread(TNotifyEvent onTerminate, std::istream *inStream, std::ostream *outStream,
                                           bool compress)
    : TZovraCompressThread(std::move(onTerminate), inStream, outStream, compress, ckZlib, 2)
{
}

TZovraCompressThread::TZovraCompressThread(TNotifyEvent onTerminate, const std::string &text, bool compress, int kind,
                                           int level)
    : onTerminate_(std::move(onTerminate)), inputText_(text), compress_(compress), kind_(kind), level_(level)
{
    Start();
}

TZovraCompressThread::TZovraCompressThread(TNotifyEvent onTerminate, std::istream *inStream, std::ostream *outStream,
                                           bool compress, int kind, int level)
    : onTerminate_(std::move(onTerminate)), inStream_(inStream), outStream_(outStream), compress_(compress),
      kind_(kind), level_(level)
{
    Start();
}

TZovraCompressThread::~TZovraCompressThread()
{
    // The worker may still be using the caller's streams: never leave before it ends.
    WaitFor();
}

void TZovraCompressThread::Start()
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A 4 MiB stack keeps the 8192-byte read buffer and zlib's work off the platform's default
    // stack size.
    pthread_attr_setstacksize(&attr, 4 * 1024 * 1024);
    int rc = pthread_create(&thread_, &attr, &TZovraCompressThread::ThreadMain, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        throw EZvoError("TZovraCompressThread: no se puede crear el hilo (" + std::to_string(rc) + ")");
    // Set only after a created thread, so WaitFor and the destructor join only a thread that
    // exists.
    joinable_ = true;
}

void *TZovraCompressThread::ThreadMain(void *self)
{
    static_cast<TZovraCompressThread *>(self)->Run();
    return nullptr;
}

void TZovraCompressThread::WaitFor()
{
    // joinable_ is cleared after the join, so a second call, as from the destructor, does not join
    // twice.
    if (joinable_) {
        pthread_join(thread_, nullptr);
        joinable_ = false;
    }
}

bool TZovraCompressThread::Done() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return done_;
}

// Waiters are woken only when the value changes.
void TZovraCompressThread::SetDone(bool value)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (done_ == value)
            return;
        done_ = value;
    }
    doneChanged_.notify_all();
}

bool TZovraCompressThread::WaitDone(int ms) const
{
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate guards against spurious wakeups; a negative ms is treated as 0, returning at
    // once with the current state.
    return doneChanged_.wait_for(guard, std::chrono::milliseconds(std::max(ms, 0)), [this] { return done_; });
}

void TZovraCompressThread::Work()
{
    std::string holder;
    // holder owns the bytes read from a non-memory stream, so it must live as long as input is
    // used.
    std::string_view input = InputOf(inStream_, inputText_, holder);
    std::string output;
    if (!input.empty()) {
        if (compress_) {
            // The zlib kind always uses the best level and ignores level_; only gzip honours it.
            if (kind_ == ckZlib) {
                TraceSafe(tlTrace, "...gz compression...");
                Deflate(input, output, Z_BEST_COMPRESSION, 15, true);
            } else if (kind_ == ckGzip) {
                TraceSafe(tlTrace, "...gzip compression...");
                Deflate(input, output, GzipLevel(level_), 15 + 16, false);
            } else {
                TraceSafe(tlTrace, "...no compression...");
            }
        } else {
            if (kind_ == ckZlib) {
                TraceSafe(tlTrace, "...gz decompression...");
                Inflate(input, output, false);
            } else if (kind_ == ckGzip) {
                TraceSafe(tlTrace, "...gzip decompression...");
                Inflate(input, output, true);
            } else {
                TraceSafe(tlTrace, "...no decompression...");
            }
        }
        // The caller's stream is written only once all went well, so a failure leaves it as it was.
        if (outStream_)
            WriteOutput(outStream_, output);
        else
            outputText_ = std::move(output);
    }
    TraceSafe(tlTrace, "...(de)compression done");
}

void TZovraCompressThread::Run()
{
    // Every exception stays on this thread; the waiting caller reads it through ErrorMessage.
    try {
        Work();
    } catch (const std::exception &e) {
        errorMessage_ = e.what();
    } catch (...) {
        errorMessage_ = "error desconocido";
    }
    if (!errorMessage_.empty())
        TraceSafe(tlError, "Compression error: " + errorMessage_);
    // Done is set before OnTerminate, so a waiter may wake while the callback is still running.
    SetDone(true);
    // An exception from OnTerminate is traced and swallowed, so it can neither end the process nor
    // reach the waiter.
    if (onTerminate_) {
        try {
            onTerminate_();
        } catch (...) {
            TraceSafe(tlError, "Compression error: OnTerminate raised an exception");
        }
    }
}

namespace {

// Calls waitCallback once per interval of sleepMs until the worker reports done.
void WaitFor(const TZovraCompressThread &worker, const TWaitCallback &waitCallback, int sleepMs)
{
    // Wakes as soon as the worker is done instead of sleeping out the last interval.
    while (!worker.WaitDone(sleepMs)) {
        if (waitCallback)
            waitCallback();
    }
}

void RaiseIfFailed(const TZovraCompressThread &worker)
{
    if (!worker.ErrorMessage().empty())
        throw EZvoError("Compression error: " + worker.ErrorMessage());
}

}  // namespace

// The worker's level is fixed at 2, so a gzip kind uses zlib's default level.
std::string CompressToText(const std::string &text, const TWaitCallback &waitCallback, int sleepMs, int kind)
{
    Trace(tlTrace, "Compress string...");
    std::string result;
    // Empty text gives an empty result without starting a thread.
    if (text.empty()) {
        Trace(tlTrace, "...(de)compression done");
    } else {
        TZovraCompressThread worker(nullptr, text, true, kind, 2);
        WaitFor(worker, waitCallback, sleepMs);
        // Joining after Done ensures OnTerminate and the thread have ended before the output is
        // taken.
        worker.WaitFor();
        RaiseIfFailed(worker);
        result = worker.TakeOutputText();
    }
    Trace(tlTrace, "...compress OK");
    return result;
}

namespace {

void StreamJob(const char *title, const char *okText, bool compress, std::istream *inStream, std::ostream *outStream,
               const TWaitCallback &waitCallback, int sleepMs, int kind)
{
    Trace(tlTrace, title);
    // A null stream or an empty input leaves the output stream untouched and raises nothing.
    if (!inStream || !outStream || StreamEmpty(inStream)) {
        Trace(tlTrace, "...(de)compression done");
    } else {
        TZovraCompressThread worker(nullptr, inStream, outStream, compress, kind, 2);
        WaitFor(worker, waitCallback, sleepMs);
        worker.WaitFor();
        RaiseIfFailed(worker);
    }
    Trace(tlTrace, okText);
}

}  // namespace

void CompressToStream(std::istream *inStream, std::ostream *outStream, const TWaitCallback &waitCallback, int sleepMs,
                      int kind)
{
    StreamJob("Compress stream...", "...compress OK", true, inStream, outStream, waitCallback, sleepMs, kind);
}

void DecompressToStream(std::istream *inStream, std::ostream *outStream, const TWaitCallback &waitCallback,
                        int sleepMs, int kind)
{
    StreamJob("Decompress stream...", "...decompress OK", false, inStream, outStream, waitCallback, sleepMs, kind);
}
