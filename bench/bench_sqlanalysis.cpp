// 10,000 SELECT statements of the shape data forms use (joins, sub-selects, 20 to 200
// columns, comments) cut into tokens, and analysed with a user's filter and ordering set and
// the statement rebuilt, beside Firebird preparing the same statements (isc_dsql_prepare,
// columns described) on an embedded database in the same run. Every grid pays both, so the
// analysis should cost at most half of the engine's prepare. The same statements also go
// through ParseSelect (the dictionary's source columns; it skips those that open with a
// comment) and through the SELECT parser with field resolution alone.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true on a busy
// machine: the ratios are taken from the medians.
#include "database/parser/parseselect.h"
#include "database/parser/selectexpr.h"
#include "database/parser/selectkeywords.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"
#include "database/parser/selectparseruserdata.h"
#include "database/sql/zvoparsedsql.h"
// Before ibase.h, whose macros carry the names of the platform layer's type codes.
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "database/sql/zvosqltokenlist.h"
#include "support/benchstatements.h"

#include <benchmark/benchmark.h>
#include <ibase.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <sstream>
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

    const std::string &Path() const { return path_; }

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

// The statements ParseSelect analyses: those that open with SELECT, not with a comment.
const std::vector<std::string> &AnalysedStatements()
{
    static const std::vector<std::string> analysed = [] {
        std::vector<std::string> out;
        for (const std::string &sql : Statements())
            if (sql.compare(0, 6, "SELECT") == 0)
                out.push_back(sql);
        return out;
    }();
    return analysed;
}

// A connection of our own to the engine's database, for the parser's catalogue reads.
const std::shared_ptr<TIBTransaction> &CatalogueTransaction()
{
    static std::shared_ptr<TIBTransaction> transaction = [] {
        auto database = std::make_shared<TIBDatabase>();
        database->SetDatabaseName(Engine().Path());
        database->SetLoginPrompt(false);
        database->Params().Add("user_name=SYSDBA");
        database->SetConnected(true);
        auto tr = std::make_shared<TIBTransaction>(database);
        tr->StartTransaction();
        return tr;
    }();
    return transaction;
}

// What a dictionary pays per analysed statement: the driver with its lock, parse, field
// resolution and copies.
void BM_ParseSelect(benchmark::State &state)
{
    const auto &sql = AnalysedStatements();
    const auto &transaction = CatalogueTransaction();
    TZovraFieldDescList fields;
    TZovraTableDescList tables;
    TZovraFieldDescList params;
    size_t i = 0;
    for (auto _ : state) {
        if (!ParseSelect(sql[i], transaction, &fields, &tables, &params)) {
            state.SkipWithError("ParseSelect failed");
            break;
        }
        i = (i + 1) % sql.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The parser and the field resolution alone, on every statement (comments and all).
void BM_SelectParser(benchmark::State &state)
{
    const auto &sql = Statements();
    TSelectParserUserData userData;
    userData.Query()->SetTransaction(CatalogueTransaction());
    TSelectLexer lexer;
    TSelectParser parser(&userData, SelectKeywords(), &lexer, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        std::istringstream input(sql[i]);
        parser.Reset(&userData, &lexer, &input);
        parser.Execute();
        TSelectExpr *expr = parser.Result();
        benchmark::DoNotOptimize(expr->SelectedFieldCount() + expr->SelectedTableCount() + expr->ProcParamCount());
        i = (i + 1) % sql.size();
    }
    parser.ReleaseNodes();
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
    TZovraFieldDescList fields;
    TZovraTableDescList tables;
    for (size_t i = 0; i < AnalysedStatements().size(); i += 97)
        if (!ParseSelect(AnalysedStatements()[i], CatalogueTransaction(), &fields, &tables, nullptr) || fields.empty())
            throw std::runtime_error("ParseSelect refused: " + AnalysedStatements()[i]);
    std::printf("ParseSelect analyses %zu of %zu statements; it skips %zu that open with a comment\n",
                AnalysedStatements().size(), Statements().size(), Statements().size() - AnalysedStatements().size());
}

// Keeps the time per statement of each run of each benchmark, to print the ratios of the
// medians at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                perItem[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    }
    double Median(const std::string &name)
    {
        auto &v = perItem[name];
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    void PrintRatio(const char *what, const std::string &name, const std::string &base)
    {
        const double a = Median(name), b = Median(base);
        if (a > 0 && b > 0)
            std::printf("%s / prepare per statement: %.3f (%.1f us / %.1f us, medians of %zu runs; target <= 0.5)\n", what,
                        a / b, a, b, perItem[name].size());
    }
    std::map<std::string, std::vector<double>> perItem;
};

}  // namespace

BENCHMARK(BM_Tokenize)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);
BENCHMARK(BM_AnalyzeWithItems)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);
BENCHMARK(BM_FirebirdPrepare)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);
BENCHMARK(BM_ParseSelect)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);
BENCHMARK(BM_SelectParser)->Unit(benchmark::kMicrosecond)->Iterations(kStatements);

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
    reporter.PrintRatio("analysis", "BM_AnalyzeWithItems", "BM_FirebirdPrepare");
    reporter.PrintRatio("ParseSelect", "BM_ParseSelect", "BM_FirebirdPrepare");
    reporter.PrintRatio("parser and field resolution", "BM_SelectParser", "BM_FirebirdPrepare");
    benchmark::Shutdown();
    return 0;
}
