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

constexpr int kRows = 200000;
constexpr int kPage = 256;
const char *kSelect = "select ID, CODIGO, NOMBRE, CANTIDAD, IMPORTE, PRECIO, GRANDE, DIA, MOMENTO, MARCA from FILAS";

struct TBenchDB {
    QTemporaryDir dir;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;

    TBenchDB()
    {
        if (!std::getenv("FIREBIRD_LOCK")) {
            std::string lock = QDir::tempPath().toStdString() + "/zovrasii-fblock-" + std::to_string(getuid());
            QDir().mkpath(QString::fromStdString(lock));
            setenv("FIREBIRD_LOCK", lock.c_str(), 0);
        }
        database = std::make_shared<TIBDatabase>();
        database->SetDatabaseName(dir.filePath("bench.fdb").toStdString());
        database->SetLoginPrompt(false);
        database->Params().SetText("user_name=SYSDBA\nlc_ctype=WIN1252\nforce_write=0");
        database->CreateDatabase("WIN1252", 8192);
        transaction = std::make_shared<TIBTransaction>(database);
        transaction->StartTransaction();
        TIBSQL sql(transaction);
        sql.SetSQL("create table FILAS (ID integer not null primary key, CODIGO varchar(20), NOMBRE varchar(60), "
                   "CANTIDAD smallint, IMPORTE numeric(15,2), PRECIO double precision, GRANDE bigint, DIA date, "
                   "MOMENTO timestamp, MARCA char(1))");
        sql.ExecQuery();
        transaction->Commit();
        transaction->StartTransaction();
        sql.SetParamCheck(false);
        sql.SetSQL("execute block as declare i integer = 0; begin while (i < " + std::to_string(kRows) +
                   ") do begin insert into FILAS values (:i, 'C' || :i, 'Nombre del cliente número ' || :i, "
                   "mod(:i, 1000), :i * 1.25, :i / 7.0, :i * 100000, dateadd(mod(:i, 3650) day to date '2015-01-01'), "
                   "dateadd(:i second to timestamp '2020-01-01 00:00:00'), iif(mod(:i, 2) = 0, 'S', 'N')); "
                   "i = i + 1; end end");
        sql.ExecQuery();
        transaction->Commit();
        transaction->StartTransaction();
    }
};

TBenchDB &DB()
{
    static TBenchDB db;
    return db;
}

// bench_fetch's bare reading: the client library's own loop, numbers summed, texts copied,
// dates converted.
class TBareReader {
public:
    explicit TBareReader(TBenchDB &db) : db_(db), area_(XSQLDA_LENGTH(10)), buffers_(10), nulls_(10)
    {
        ISC_STATUS_ARRAY status;
        isc_dsql_allocate_statement(status, db.database->Handle(), &stmt_);
        out_ = reinterpret_cast<XSQLDA *>(area_.data());
        out_->version = SQLDA_VERSION1;
        out_->sqln = 10;
        isc_dsql_prepare(status, db.transaction->Handle(), &stmt_, 0, kSelect, SQL_DIALECT_V6, out_);
        ok_ = !(status[0] == 1 && status[1]);
        for (int i = 0; i < 10; ++i) {
            XSQLVAR &v = out_->sqlvar[i];
            buffers_[i].resize(static_cast<size_t>(v.sqllen) + 2);
            v.sqldata = buffers_[i].data();
            v.sqlind = &nulls_[i];
        }
    }
    ~TBareReader()
    {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    }
    bool Ok() const { return ok_; }
    double Read(int &rows)
    {
        auto varying = [](const XSQLVAR &v) {
            uint16_t length;
            std::memcpy(&length, v.sqldata, 2);
            return std::string(v.sqldata + 2, length);
        };
        ISC_STATUS_ARRAY status;
        int64_t sum = 0;
        size_t chars = 0;
        double real = 0;
        rows = 0;
        isc_dsql_execute(status, db_.transaction->Handle(), &stmt_, 1, nullptr);
        while (isc_dsql_fetch(status, &stmt_, 1, out_) == 0) {
            int32_t i32;
            int16_t i16;
            int64_t i64;
            double d;
            ISC_DATE date;
            ISC_TIMESTAMP ts;
            std::memcpy(&i32, out_->sqlvar[0].sqldata, 4);
            sum += i32;
            chars += varying(out_->sqlvar[1]).size();
            chars += varying(out_->sqlvar[2]).size();
            std::memcpy(&i16, out_->sqlvar[3].sqldata, 2);
            sum += i16;
            std::memcpy(&i64, out_->sqlvar[4].sqldata, 8);
            real += static_cast<double>(i64) / 100.0;
            std::memcpy(&d, out_->sqlvar[5].sqldata, 8);
            real += d;
            std::memcpy(&i64, out_->sqlvar[6].sqldata, 8);
            sum += i64;
            std::memcpy(&date, out_->sqlvar[7].sqldata, 4);
            real += date - 15018;
            std::memcpy(&ts, out_->sqlvar[8].sqldata, sizeof ts);
            real += (ts.timestamp_date - 15018) + (ts.timestamp_time / 10) / 86400000.0;
            std::string flag(out_->sqlvar[9].sqldata, static_cast<size_t>(out_->sqlvar[9].sqllen));
            while (!flag.empty() && flag.back() == ' ')
                flag.pop_back();
            chars += flag.size();
            ++rows;
        }
        isc_dsql_free_statement(status, &stmt_, DSQL_close);
        return static_cast<double>(sum) + static_cast<double>(chars) + real;
    }

private:
    TBenchDB &db_;
    FB_API_HANDLE stmt_ = 0;
    std::vector<char> area_;
    XSQLDA *out_ = nullptr;
    std::vector<std::vector<char>> buffers_;
    std::vector<short> nulls_;
    bool ok_ = false;
};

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
