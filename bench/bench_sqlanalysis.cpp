// 10,000 SELECT statements of the shape data forms use (joins, sub-selects, 20 to 200
// columns, comments) cut into tokens, and analysed with a user's filter and ordering set and
// the statement rebuilt, beside Firebird preparing the same statements (isc_dsql_prepare,
// columns described) on an embedded database in the same run. Every grid pays both, so the
// analysis should cost at most half of the engine's prepare.
#include "database/sql/zvoparsedsql.h"
#include "database/sql/zvosqltokenlist.h"
#include "support/benchstatements.h"

#include <benchmark/benchmark.h>
#include <ibase.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchsql;

const std::vector<std::string> &Statements()
{
    static const std::vector<std::string> statements = MakeStatements();
    return statements;
}

void Check(const ISC_STATUS *status, const char *what)
{
    if (status[0] == 1 && status[1]) {
        char buf[512];
        const ISC_STATUS *p = status;
        std::string msg = what;
        while (fb_interpret(buf, sizeof buf, &p))
            msg += std::string(": ") + buf;
        throw std::runtime_error(msg);
    }
}

// An embedded database with the tables the statements read, made with the client C API.
class TEngine {
public:
    TEngine()
    {
        if (!std::getenv("FIREBIRD_LOCK")) {
            std::string dir = QDir::tempPath().toStdString() + "/zovrasii-fblock-" + std::to_string(getuid());
            QDir().mkpath(QString::fromStdString(dir));
            setenv("FIREBIRD_LOCK", dir.c_str(), 0);
        }
        path_ = dir_.filePath("bench.fdb").toStdString();
        ISC_STATUS_ARRAY st;
        const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A',
                            isc_dpb_sql_dialect, 1, 3};
        if (isc_create_database(st, 0, path_.c_str(), &db_, sizeof dpb, dpb, 0))
            Check(st, "isc_create_database");
        for (int t = 1; t <= kTables; ++t) {
            Execute(TableDdl(t));
        }
        StartTransaction();
        if (isc_dsql_allocate_statement(st, &db_, &stmt_))
            Check(st, "isc_dsql_allocate_statement");
        sqlda_ = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(kColumns + 10)));
        sqlda_->version = SQLDA_VERSION1;
        sqlda_->sqln = kColumns + 10;
    }
    ~TEngine()
    {
        ISC_STATUS_ARRAY st;
        if (stmt_)
            isc_dsql_free_statement(st, &stmt_, DSQL_drop);
        if (tr_)
            isc_commit_transaction(st, &tr_);
        if (db_)
            isc_drop_database(st, &db_);
        std::free(sqlda_);
    }

    // Prepares and describes; the columns must fit, as they do for every statement made here.
    void Prepare(const std::string &sql)
    {
        ISC_STATUS_ARRAY st;
        if (isc_dsql_prepare(st, &tr_, &stmt_, 0, sql.c_str(), 3, sqlda_))
            Check(st, "isc_dsql_prepare");
    }

private:
    void StartTransaction()
    {
        ISC_STATUS_ARRAY st;
        if (isc_start_transaction(st, &tr_, 1, &db_, 0, nullptr))
            Check(st, "isc_start_transaction");
    }
    void Execute(const std::string &sql)
    {
        ISC_STATUS_ARRAY st;
        StartTransaction();
        if (isc_dsql_execute_immediate(st, &db_, &tr_, 0, sql.c_str(), 3, nullptr))
            Check(st, "isc_dsql_execute_immediate");
        if (isc_commit_transaction(st, &tr_))
            Check(st, "isc_commit_transaction");
        tr_ = 0;
    }

    QTemporaryDir dir_;
    std::string path_;
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
    isc_stmt_handle stmt_ = 0;
    XSQLDA *sqlda_ = nullptr;
};

TEngine &Engine()
{
    static TEngine engine;
    return engine;
}

void BM_Tokenize(benchmark::State &state)
{
    const auto &sql = Statements();
    size_t i = 0;
    for (auto _ : state) {
        auto list = NewSqlTokenList();
        list->Tokenize(sql[i]);
        benchmark::DoNotOptimize(list->Count());
        i = (i + 1) % sql.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// What a data form pays: the statement analysed, the user's filter and ordering set, the text rebuilt.
void BM_AnalyzeWithItems(benchmark::State &state)
{
    const auto &sql = Statements();
    size_t i = 0;
    for (auto _ : state) {
        TZvoParsedSQL parsed(sql[i]);
        parsed.SetItem(zvoItemWhere, "USR", "A.C5 > 0", false);
        parsed.SetItem(zvoItemOrderBy, "USR", "1", true);
        benchmark::DoNotOptimize(parsed.ModSql());
        i = (i + 1) % sql.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FirebirdPrepare(benchmark::State &state)
{
    const auto &sql = Statements();
    TEngine &engine = Engine();
    size_t i = 0;
    for (auto _ : state) {
        engine.Prepare(sql[i]);
        i = (i + 1) % sql.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Every statement must be one the engine accepts, rebuilt or not, or the comparison means nothing.
void CheckStatements()
{
    TEngine &engine = Engine();
    const auto &sql = Statements();
    for (size_t i = 0; i < sql.size(); i += 97) {
        engine.Prepare(sql[i]);
        TZvoParsedSQL parsed(sql[i]);
        parsed.SetItem(zvoItemWhere, "USR", "A.C5 > 0", false);
        parsed.SetItem(zvoItemOrderBy, "USR", "1", true);
        engine.Prepare(parsed.ModSql());
    }
}

// Keeps the mean time per statement of each benchmark, to print the ratio at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                perItem[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> perItem;
};

}  // namespace

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);
BENCHMARK(BM_AnalyzeWithItems)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);
BENCHMARK(BM_FirebirdPrepare)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        CheckStatements();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_sqlanalysis: %s\n", e.what());
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto &m = reporter.perItem;
    if (m.count("BM_AnalyzeWithItems/iterations:10000") && m.count("BM_FirebirdPrepare/iterations:10000")) {
        double analysis = m["BM_AnalyzeWithItems/iterations:10000"];
        double prepare = m["BM_FirebirdPrepare/iterations:10000"];
        std::printf("analysis / prepare per statement: %.3f (target <= 0.5)\n", analysis / prepare);
    }
    benchmark::Shutdown();
    return 0;
}
