// Reading 200,000 rows of 10 mixed columns through TIBSQL beside a bare isc_dsql_fetch loop
// that does the same work with the values (numbers summed, texts copied, dates converted),
// on the same embedded database in the same run. BM_FetchRatio gives our rate over the bare one.
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include "benchfetchtable.h"

#include <benchmark/benchmark.h>
#include <ibase.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using benchfetch::kRows;
using benchfetch::kSelect;

using benchfetch::TBenchDB;

TBenchDB &DB()
{
    static TBenchDB db;
    return db;
}

// One pass over the rows through TIBSQL; the checksum keeps the work from being dropped.
double ReadTIBSQL(TIBSQL &q, int &rows)
{
    int64_t sum = 0;
    size_t chars = 0;
    double real = 0;
    rows = 0;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        sum += q.Fields(0).AsInteger();
        chars += q.Fields(1).AsString().size();
        chars += q.Fields(2).AsString().size();
        sum += q.Fields(3).AsInteger();
        real += q.Fields(4).AsDouble();
        real += q.Fields(5).AsDouble();
        sum += q.Fields(6).AsInt64();
        real += q.Fields(7).AsDateTime();
        real += q.Fields(8).AsDateTime();
        chars += q.Fields(9).AsString().size();
        ++rows;
    }
    return static_cast<double>(sum) + static_cast<double>(chars) + real;
}

using benchfetch::TBareReader;

void BM_FetchTIBSQL(benchmark::State &state)
{
    TIBSQL q(DB().transaction);
    q.SetSQL(kSelect);
    q.Prepare();
    for (auto _ : state) {
        int rows = 0;
        benchmark::DoNotOptimize(ReadTIBSQL(q, rows));
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_FetchBare(benchmark::State &state)
{
    TBareReader bare(DB());
    if (!bare.Ok()) {
        state.SkipWithError("prepare failed");
        return;
    }
    for (auto _ : state) {
        int rows = 0;
        benchmark::DoNotOptimize(bare.Read(rows));
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both readings one after the other in every iteration, so that a busy machine slows both
// alike; "ratio" is the bare time over ours (our rate relative to the bare rate).
void BM_FetchRatio(benchmark::State &state)
{
    TIBSQL q(DB().transaction);
    q.SetSQL(kSelect);
    q.Prepare();
    TBareReader bare(DB());
    double oursSeconds = 0, bareSeconds = 0;
    bool bareFirst = true;  // taking turns, so that neither always runs on a warmer cache
    auto timed = [](auto &&read) {
        int rows = 0;
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read(rows));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        if (bareFirst) {
            bareSeconds += timed([&](int &rows) { return bare.Read(rows); });
            oursSeconds += timed([&](int &rows) { return ReadTIBSQL(q, rows); });
        } else {
            oursSeconds += timed([&](int &rows) { return ReadTIBSQL(q, rows); });
            bareSeconds += timed([&](int &rows) { return bare.Read(rows); });
        }
        bareFirst = !bareFirst;
    }
    state.counters["ratio"] = bareSeconds / oursSeconds;
}

BENCHMARK(BM_FetchBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchTIBSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchRatio)->Unit(benchmark::kMillisecond)->Iterations(16);

}  // namespace

BENCHMARK_MAIN();
