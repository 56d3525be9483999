// Our compression worker beside plain zlib on the same texts, in the same run.
// The worker runs on its own thread, so every case is timed in wall-clock time.
#include "base/system/compressionworker.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Something like the SOAP bodies the program sends: XML with repeating tags and varying values.
const std::string &Text(size_t size)
{
    // Two cached texts: slot 0 for sizes up to 1 MiB and slot 1 above it. With the arguments
    // below, 1 << 20 is not greater than 1 << 20 and lands in slot 0, while 10 << 20 lands in slot
    // 1. Each slot is rebuilt only when a different size is asked for, so cases that alternate
    // between the two sizes reuse their text.
    static std::string cache[2];
    std::string &s = cache[size > (1u << 20) ? 1 : 0];
    if (s.size() != size) {
        // The fixed seed gives the same values in every run, so the 1 MiB text is the first 1 MiB
        // of the 10 MiB one.
        std::mt19937 rng(42);
        s.clear();
        while (s.size() < size) {
            s += "<siiLR:RegistroLRFacturasEmitidas><sii:NumSerieFacturaEmisor>F" + std::to_string(rng() % 100000) +
                 "</sii:NumSerieFacturaEmisor><sii:ImporteTotal>" + std::to_string(rng() % 1000000 / 100.0) +
                 "</sii:ImporteTotal><sii:DescripcionOperacion>Venta de mercaderías</sii:DescripcionOperacion>\n";
        }
        // The last record is cut so the size is exactly the argument; the cut may fall inside a
        // tag.
        s.resize(size);
    }
    return s;
}

std::string PlainCompress(const std::string &text, int level)
{
    // compressBound is zlib's worst-case output size, so the buffer is large enough. len goes in
    // as the capacity and comes back as the compressed length.
    std::string out(compressBound(text.size()), '\0');
    uLongf len = out.size();
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(text.data()), text.size(),
                  level) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(len);
    return out;
}

void PlainCompress2(benchmark::State &state, int level)
{
    // The text is built before the timed loop, so its generation never counts.
    const std::string &text = Text(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainCompress(text, level));
    // Throughput is measured against the uncompressed input in both directions.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void WorkerCompress(benchmark::State &state, int kind)
{
    const std::string &text = Text(state.range(0));
    // Each iteration compresses the whole text anew, and the result is kept so the call cannot be
    // dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(CompressToText(text, nullptr, 10, kind));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void PlainUncompress(benchmark::State &state, int level)
{
    const std::string &text = Text(state.range(0));
    // Compressed once outside the loop; only uncompress and the output buffer's allocation are
    // timed.
    std::string packed = PlainCompress(text, level);
    for (auto _ : state) {
        // The size is known here, which the worker never knows: plain zlib's best case.
        std::string out(text.size(), '\0');
        uLongf len = out.size();
        if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(packed.data()),
                       packed.size()) != Z_OK)
            state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void WorkerDecompress(benchmark::State &state, int kind)
{
    const std::string &text = Text(state.range(0));
    // Packed once with the same kind, so decompression reads what this worker wrote.
    std::string packed = CompressToText(text, nullptr, 10, kind);
    for (auto _ : state) {
        // New streams in each iteration make the input start at its beginning and the output start
        // empty; building them is part of the timing.
        std::stringstream in(packed), out;
        DecompressToStream(&in, &out, nullptr, 10, kind);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

// Kind 1 compresses at the highest level, kind 2 (gzip) at zlib's default.
BENCHMARK_CAPTURE(PlainCompress2, zlib_level9, Z_BEST_COMPRESSION)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
// Each worker case is registered right after the plain case it is compared with, at the same two
// sizes.
BENCHMARK_CAPTURE(WorkerCompress, zlib, ckZlib)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainCompress2, default_level, Z_DEFAULT_COMPRESSION)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorkerCompress, gzip, ckGzip)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainUncompress, zlib_level9, Z_BEST_COMPRESSION)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorkerDecompress, zlib, ckZlib)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainUncompress, default_level, Z_DEFAULT_COMPRESSION)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorkerDecompress, gzip, ckGzip)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

// Google Benchmark supplies main, which parses the flags and runs the cases in registration order.
BENCHMARK_MAIN();
