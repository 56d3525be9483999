/*
 * Drives the compression worker through its wrappers CompressToText, CompressToStream and
 * DecompressToStream, and through TZovraCompressThread directly. The checks cover zlib and gzip
 * round trips, interchange with plain zlib, the effect of gzip levels, errors on damaged input and
 * the rewinding of output streams. They also cover the wait callback, termination and many callers
 * in parallel. Inputs come from a seeded mt19937, so each run sees the same bytes. TTraceCapture
 * collects the logged lines that some checks look for.
 */
#include "base/system/compressionworker.h"
#include "base/core/zvoexception.h"
#include "support/tracecapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zlib.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Builds word-like text of exactly size bytes from a fixed word list. The same seed gives the same
// text. The loop can overshoot by up to one word, so resize trims it back to size.
std::string SampleText(size_t size, unsigned seed = 1)
{
    static const char *words[] = {"factura ", "IVA ", "registro ", "SII ", "2024 ", "emitida ", "recibida\n", "<xml/>"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += words[rng() % 8];
    s.resize(size);
    return s;
}

// Keeps the low byte of each mt19937 output, which gives data that hardly compresses at all.
std::string RandomBytes(size_t size, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto &c : s)
        c = static_cast<char>(rng());
    return s;
}

// Decodes in memory with no wait callback and returns what the decoder wrote.
std::string Decompress(const std::string &data, int kind)
{
    std::stringstream in(data), out;
    DecompressToStream(&in, &out, nullptr, 1, kind);
    return out.str();
}

}  // namespace

// Empty input must return an empty string and still log the wrapper's start and end lines. No
// "compression..." line may appear, which shows that no worker ran.
TEST(CompressionWorker, EmptyTextStartsNoWorker)
{
    TTraceCapture trace;
    EXPECT_EQ(CompressToText("", nullptr, 10, ckZlib), "");
    std::string log = trace.Text();
    EXPECT_NE(log.find("Compress string..."), std::string::npos);
    EXPECT_NE(log.find("...(de)compression done"), std::string::npos);
    EXPECT_NE(log.find("...compress OK"), std::string::npos);
    EXPECT_EQ(log.find("compression..."), std::string::npos);

    // The output starts with text, so any write or truncation would show. Empty input, null input
    // and null output must all leave it as it was.
    std::stringstream in, out("untouched");
    DecompressToStream(&in, &out, nullptr, 10, ckGzip);
    DecompressToStream(nullptr, &out, nullptr, 10, ckGzip);
    CompressToStream(&in, nullptr, nullptr, 10, ckGzip);
    EXPECT_EQ(out.str(), "untouched");
}

// Each case goes out as zlib through CompressToText and as gzip through CompressToStream, and must
// decode back byte for byte. The cases span one byte, all 256 byte values, exactly 8192 bytes,
// large text and incompressible data.
TEST(CompressionWorker, RoundTripsBothKinds)
{
    struct Case {
        const char *name;
        std::string data;
    } cases[] = {
        {"one byte", "x"},
        {"every byte value", [] { std::string s; for (int i = 0; i < 256; ++i) s += char(i); return s; }()},
        {"exactly one block", SampleText(8192)},
        {"text", SampleText(300000)},
        {"random", RandomBytes(100000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string z = CompressToText(c.data, nullptr, 1, ckZlib);
        ASSERT_GE(z.size(), 2u);
        // zlib header at the highest level
        EXPECT_EQ(uint8_t(z[0]), 0x78);
        EXPECT_EQ(uint8_t(z[1]), 0xDA);
        EXPECT_EQ(Decompress(z, ckZlib), c.data);

        std::stringstream in(c.data), gz;
        CompressToStream(&in, &gz, nullptr, 1, ckGzip);
        std::string g = gz.str();
        // A gzip member has a 10-byte header and an 8-byte trailer, so 18 bytes is the least a
        // valid one can take.
        ASSERT_GE(g.size(), 18u);
        // 0x1F 0x8B are the gzip magic bytes that open every member.
        EXPECT_EQ(uint8_t(g[0]), 0x1F);
        EXPECT_EQ(uint8_t(g[1]), 0x8B);
        EXPECT_EQ(Decompress(g, ckGzip), c.data);
    }
    // Plain zlib reads what we write, and we read what it writes.
    std::string text = SampleText(50000, 3);
    std::string z = CompressToText(text, nullptr, 1, ckZlib);
    std::string back(text.size(), '\0');
    uLongf len = back.size();
    // zlib's uncompress must fit the output into a buffer of exactly the original size. Z_OK also
    // proves that the stream is complete.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(back.data()), &len, reinterpret_cast<const Bytef *>(z.data()), z.size()), Z_OK);
    EXPECT_EQ(back, text);
    // compressBound gives the largest size compress2 can write, and the string is then cut to the
    // real length.
    std::string plain(compressBound(text.size()), '\0');
    uLongf plainLen = plain.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(plain.data()), &plainLen, reinterpret_cast<const Bytef *>(text.data()), text.size(), 6), Z_OK);
    plain.resize(plainLen);
    EXPECT_EQ(Decompress(plain, ckZlib), text);
}

TEST(CompressionWorker, GzipLevelsAndMembers)
{
    std::string text = SampleText(200000, 5);
    size_t sizes[4];
    // Levels 0 to 3 go to TZovraCompressThread directly. WaitFor blocks until the worker ends, and
    // only then are Done, ErrorMessage and OutputText read.
    for (int level = 0; level <= 3; ++level) {
        TZovraCompressThread w(nullptr, text, true, ckGzip, level);
        w.WaitFor();
        ASSERT_TRUE(w.Done());
        EXPECT_EQ(w.ErrorMessage(), "");
        sizes[level] = w.OutputText().size();
        EXPECT_EQ(Decompress(w.OutputText(), ckGzip), text);
    }
    EXPECT_GT(sizes[0], text.size());  // stored, not compressed
    // Only the order of the sizes is checked, never exact byte counts.
    EXPECT_LT(sizes[1], sizes[0]);
    EXPECT_LE(sizes[3], sizes[2]);

    // Two gzip members one after the other decode as one text, as gzip itself reads them.
    std::stringstream a("first "), b("second"), ga, gb;
    CompressToStream(&a, &ga, nullptr, 1, ckGzip);
    CompressToStream(&b, &gb, nullptr, 1, ckGzip);
    // The decoder must carry on past the first member's trailer instead of stopping there.
    EXPECT_EQ(Decompress(ga.str() + gb.str(), ckGzip), "first second");
}

// Kinds other than ckZlib and ckGzip, here 3 and 0, give an empty result rather than an error.
TEST(CompressionWorker, OtherKindsDoNothing)
{
    EXPECT_EQ(CompressToText("abc", nullptr, 1, 3), "");
    EXPECT_EQ(Decompress("abc", 3), "");
    EXPECT_EQ(Decompress("abc", 0), "");
}

// Every damaged input must raise EZvoError with the "Compression error: " prefix and log that
// error. The output stream must keep its earlier contents.
TEST(CompressionWorker, CorruptInputRaisesAndLeavesOutputAlone)
{
    std::string good = CompressToText(SampleText(20000), nullptr, 1, ckZlib);
    std::string flipped = good;
    // XOR with 0x55 changes four bits of the middle byte, past the header, so decoding fails
    // partway through.
    flipped[good.size() / 2] ^= 0x55;
    struct Case {
        const char *name;
        std::string data;
        int kind;
    } cases[] = {
        {"not zlib", "this is plain text, not zlib", ckZlib},
        {"not gzip", "this is plain text, not gzip", ckGzip},
        {"zlib given as gzip", good, ckGzip},
        {"truncated", good.substr(0, good.size() / 2), ckZlib},
        {"only the header", good.substr(0, 2), ckZlib},
        {"damaged", flipped, ckZlib},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTraceCapture trace;
        std::stringstream in(c.data), out("previous");
        try {
            DecompressToStream(&in, &out, nullptr, 1, c.kind);
            ADD_FAILURE() << "no error";
        } catch (const EZvoError &e) {
            // rfind starting at position 0 matches only a prefix.
            EXPECT_EQ(std::string(e.what()).rfind("Compression error: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(out.str(), "previous");
        EXPECT_TRUE(trace.Contains("(error  , 65001): Compression error: "));
        EXPECT_FALSE(trace.Contains("...decompress OK"));
    }
}

// Output streams must come back with both the read and the write position at 0, so that callers
// can read them at once.
TEST(CompressionWorker, OutputStreamsAreFilledAndRewound)
{
    QTemporaryDir dir;
    std::string text = SampleText(40000, 9);
    std::string z = CompressToText(text, nullptr, 1, ckZlib);

    std::stringstream in(z), mem;
    in.seekg(5);  // the input is read from its start whatever its position
    DecompressToStream(&in, &mem, nullptr, 1, ckZlib);
    EXPECT_EQ(mem.tellg(), 0);
    EXPECT_EQ(mem.tellp(), 0);
    std::string readBack((std::istreambuf_iterator<char>(mem)), std::istreambuf_iterator<char>());
    EXPECT_EQ(readBack, text);

    std::string inName = dir.filePath("in.z").toStdString(), outName = dir.filePath("out.txt").toStdString();
    std::ofstream(inName, std::ios::binary) << z;
    std::ifstream fin(inName, std::ios::binary);
    fin.seekg(10);
    // The stream is opened for input and output so that the same file stream can be read back, and
    // trunc creates it empty.
    std::fstream fout(outName, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    DecompressToStream(&fin, &fout, nullptr, 1, ckZlib);
    EXPECT_EQ(fout.tellg(), 0);
    std::string fromFile((std::istreambuf_iterator<char>(fout)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fromFile, text);
}

TEST(CompressionWorker, WaitCallbackAndTermination)
{
    // Six MiB of random bytes keep the worker busy long enough for the wait callback to run at
    // least once.
    std::string data = RandomBytes(6 * 1024 * 1024, 11);
    std::atomic<int> calls{0};
    std::string z = CompressToText(data, [&] { ++calls; }, 1, ckZlib);
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(Decompress(z, ckZlib), data);

    std::atomic<bool> terminated{false};
    {
        // The first argument runs when the worker ends. The inner scope destroys w before the flag
        // is checked.
        TZovraCompressThread w([&] { terminated = true; }, std::string("abc"), true);
        w.WaitFor();
        EXPECT_TRUE(w.Done());
    }
    EXPECT_TRUE(terminated.load());

    // A callback that gives up (the user pressed Escape) leaves through the wrapper, which
    // still waits for its worker before the streams go away.
    std::stringstream in(data), out;
    EXPECT_THROW(CompressToStream(&in, &out, [] { throw EZvoError("interrumpido"); }, 1, ckGzip), EZvoError);

    // A worker dropped at once is waited for by its destructor.
    for (int i = 0; i < 20; ++i)
        TZovraCompressThread(nullptr, data.substr(0, 100000), true, ckGzip, 1);
}

// Many workers at once, each with its own streams; worth running under ThreadSanitizer too.
TEST(CompressionWorker, ManyCallsInParallel)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Sixteen threads run ten rounds each. Size and seed come from t and i, so no two rounds share
    // data, and the rounds alternate between zlib and gzip.
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 10; ++i) {
                std::string text = SampleText(1000 + 397 * (t * 10 + i), t * 100 + i);
                int kind = (i % 2) ? ckGzip : ckZlib;
                std::string packed = CompressToText(text, nullptr, 1, kind);
                if (Decompress(packed, kind) != text)
                    ++failures;
                // Plain text never decodes as compressed data, so this call must throw. A normal
                // return counts as a failure.
                try {
                    Decompress(text, kind);
                    ++failures;
                } catch (const EZvoError &) {
                }
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
