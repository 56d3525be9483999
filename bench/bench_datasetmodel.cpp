// The rows of bench_fetch's table (200,000 rows, 10 mixed columns) opened as a query and
// walked through the Qt model page by page (fetchMore), each cell's display text read once,
// beside bench_fetch's bare isc_dsql_fetch loop in the same run. BM_ModelRatio gives the
// model's rate over the bare one and the time and size of the first page; BM_CacheMemory
// measures, in a process of its own, the peak RSS growth of holding all rows in the record
// cache beside the bytes of the values as fetched.
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/ibquery.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include "benchfetchtable.h"

#include <benchmark/benchmark.h>
#include <ibase.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using benchfetch::kRows;
constexpr int kPage = 256;
using benchfetch::kSelect;

using benchfetch::TBenchDB;

TBenchDB &DB()
{
    static TBenchDB db;
    return db;
}

using benchfetch::TBareReader;

struct TModelPass {
    size_t chars = 0;
    int rows = 0;
    double firstPageSeconds = 0;
    int firstPageRows = 0;
};

// Opens the query, shows it through the model and walks it to the end a page at a time,
// reading each new cell's display text once.
TModelPass WalkModel()
{
    TModelPass pass;
    auto t0 = std::chrono::steady_clock::now();
    TIBQuery q;
    q.SetTransaction(DB().transaction);
    q.SetSQL(kSelect);
    q.Open();
    TDataSetModel model(&q, kPage);
    pass.firstPageSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pass.firstPageRows = model.rowCount();
    int done = 0;
    for (;;) {
        int rows = model.rowCount(), columns = model.columnCount();
        for (int r = done; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                pass.chars += static_cast<size_t>(model.data(model.index(r, c)).toString().size());
        done = rows;
        if (!model.canFetchMore())
            break;
        model.fetchMore();
    }
    pass.rows = done;
    return pass;
}

void BM_ModelWalk(benchmark::State &state)
{
    DB();
    for (auto _ : state) {
        TModelPass pass = WalkModel();
        benchmark::DoNotOptimize(pass.chars);
        if (pass.rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both readings in every iteration, taking turns at going first, so that a busy machine slows
// both alike; "ratio" is the bare time over the model's (the model's rate relative to the bare one).
void BM_ModelRatio(benchmark::State &state)
{
    TBareReader bare(DB());
    double modelSeconds = 0, bareSeconds = 0, firstPage = 0;
    double modelBest = 1e9, bareBest = 1e9;
    int firstRows = 0;
    bool bareFirst = true;
    auto bareTime = [&bare] {
        int rows = 0;
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare.Read(rows));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    auto modelTime = [&] {
        auto t0 = std::chrono::steady_clock::now();
        TModelPass pass = WalkModel();
        benchmark::DoNotOptimize(pass.chars);
        firstPage += pass.firstPageSeconds;
        firstRows = pass.firstPageRows;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        double b, m;
        if (bareFirst) {
            b = bareTime();
            m = modelTime();
        } else {
            m = modelTime();
            b = bareTime();
        }
        bareSeconds += b;
        modelSeconds += m;
        bareBest = std::min(bareBest, b);
        modelBest = std::min(modelBest, m);
        bareFirst = !bareFirst;
    }
    state.counters["ratio"] = bareSeconds / modelSeconds;
    // The least disturbed pass of each, for a machine that other work loads unevenly.
    state.counters["ratio_best"] = bareBest / modelBest;
    state.counters["first_page_ms"] = 1000 * firstPage / static_cast<double>(state.iterations());
    state.counters["first_page_rows"] = firstRows;
}

long StatusKB(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// In the child process: all rows into the cache; prints the peak RSS growth, the bytes of the
// values as the client library hands them over, and the cache's own count.
int CacheMemoryChild()
{
    TIBQuery q;
    q.SetTransaction(DB().transaction);
    q.SetSQL(kSelect);
    q.Prepare();
    // The peak from here on: building the database does not count.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    long before = StatusKB("VmHWM:");
    q.Open();
    q.FetchRows(-1);
    long after = StatusKB("VmHWM:");
    size_t cacheBytes = q.Cache().BytesUsed();
    // The values as fetched: each column's buffer, a VARCHAR its length word and its bytes.
    TIBSQL s(DB().transaction);
    s.SetSQL(kSelect);
    size_t fetched = 0;
    for (s.ExecQuery(); !s.Eof(); s.Next())
        for (int i = 0; i < s.Current().Count(); ++i) {
            TIBXSQLVAR &v = s.Current()[i];
            fetched += v.SQLType() == SQL_TYPE_VARYING ? 2 + v.AsBlob().size() : static_cast<size_t>(v.Size());
        }
    std::printf("%ld %zu %zu %d\n", (after - before) * 1024, fetched, cacheBytes, q.RecordCount());
    return 0;
}

void BM_CacheMemory(benchmark::State &state)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("cannot find the program");
        return;
    }
    self[n] = 0;
    double growth = 0, fetched = 0, cache = 0;
    for (auto _ : state) {
        FILE *child = popen(("'" + std::string(self) + "' --cache-memory-child").c_str(), "r");
        long g = 0;
        size_t f = 0, c = 0;
        int rows = 0;
        if (!child || std::fscanf(child, "%ld %zu %zu %d", &g, &f, &c, &rows) != 4 || rows != kRows) {
            if (child)
                pclose(child);
            state.SkipWithError("the child process did not report");
            return;
        }
        pclose(child);
        growth = static_cast<double>(g);
        fetched = static_cast<double>(f);
        cache = static_cast<double>(c);
    }
    state.counters["rss_growth_MB"] = growth / 1e6;
    state.counters["fetched_MB"] = fetched / 1e6;
    state.counters["cache_MB"] = cache / 1e6;
    state.counters["memory_ratio"] = growth / fetched;
}

// The parts of the walk: all rows into the record cache, no texts; and the bare loop alone.
void BM_FetchIntoCache(benchmark::State &state)
{
    DB();
    for (auto _ : state) {
        TIBQuery q;
        q.SetTransaction(DB().transaction);
        q.SetSQL(kSelect);
        q.Open();
        q.FetchRows(-1);
        if (q.RecordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
void BM_FetchBare(benchmark::State &state)
{
    TBareReader bare(DB());
    for (auto _ : state) {
        int rows = 0;
        benchmark::DoNotOptimize(bare.Read(rows));
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// The display texts alone: every cell of the fetched rows read once through the model.
void BM_ModelCells(benchmark::State &state)
{
    TIBQuery q;
    q.SetTransaction(DB().transaction);
    q.SetSQL(kSelect);
    q.Open();
    q.FetchRows(-1);
    TDataSetModel model(&q, kPage);
    for (auto _ : state) {
        size_t chars = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                chars += static_cast<size_t>(model.data(model.index(r, c)).toString().size());
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows * 10);
}

BENCHMARK(BM_CacheMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FetchBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchIntoCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRatio)->Unit(benchmark::kMillisecond)->Iterations(16);

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--cache-memory-child") == 0)
        return CacheMemoryChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
