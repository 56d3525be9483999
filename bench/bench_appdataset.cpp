// Opening SII_FACTURA (85 columns, 100,000 rows, the demo dictionary) through the
// application's dataset and the Qt model until the first page (256 rows) is there, beside a
// bare prepare, execute and fetch of one page of the same statement, in the same run.
// BM_AppDataSetRatio makes a new dataset object every time, as forms do: its dictionary is
// read again each time (its reads are counted per opening). The very first object of the
// process is timed once and shown as first_object_ms. Run with --benchmark_repetitions=N on
// a busy machine and take the medians.
#include "database/dataset/zvoibdataset.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/dictionaryreader.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"
#include "support/testdb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kPage = 256;
const char *kSelect = "select * from SII_FACTURA order by NRO_HOJA, NRO_LINEA";

TTestDB &Database()
{
    static std::unique_ptr<TTestDB> db = [] {
        std::vector<std::string> texts;
        for (const std::string &file : TTestDB::DbScripts())
            texts.push_back(TTestDB::ReadScript(file));
        texts.push_back(TTestDB::ReadScript(std::string(ZVO_SOURCE_DIR) + "/db/demo/100_demo_sii.sql"));
        texts.push_back(TTestDB::ReadScript(std::string(ZVO_SOURCE_DIR) + "/db/demo/110_demo_dictionary.sql"));
        texts.push_back("INSERT INTO SII_HOJA_CAB (NRO_HOJA, DESCRIPCION) VALUES (900, 'Banco de pruebas');\n"
                        "SET TERM ^ ;\n"
                        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " +
                        std::to_string(kRows) +
                        ") DO BEGIN INSERT INTO SII_FACTURA (NRO_HOJA, NRO_LINEA, TIPO_REG, TIPO_COMUNICACION, "
                        "NRO_FACTURA_EMISOR, FECHA_EXPEDICION, TIPO_FACTURA, IMPORTE_TOTAL, DESC_OPERACION, "
                        "CP_RAZON_SOCIAL, CP_NIF) VALUES (900, :I, 'V', 'A0', 'FV-' || :I, DATEADD(MOD(:I, 365) DAY TO "
                        "DATE '2026-01-01'), 'F1', :I * 1.21, 'Operación ' || :I, 'Cliente ' || MOD(:I, 977), "
                        "'B12345674'); I = I + 1; END END^\n"
                        "SET TERM ; ^\n");
        return TTestDB::FromSQL(texts);
    }();
    return *db;
}

using Clock = std::chrono::steady_clock;

double BarePage(const std::shared_ptr<TIBTransaction> &transaction)
{
    auto start = Clock::now();
    TIBSQL q(transaction);
    q.SetSQL(kSelect);
    q.Prepare();
    q.ExecQuery();
    for (int i = 0; i < kPage && !q.Eof(); ++i) {
        for (int c = 0; c < q.Current().Count(); ++c)
            benchmark::DoNotOptimize(q.Current()[c].AsVariant());
        q.Next();
    }
    q.Close();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double DataSetPage(const std::shared_ptr<TIBTransaction> &transaction, int &rows)
{
    auto start = Clock::now();
    TZvoIBDataSet ds;
    ds.setObjectName("qFacturas");
    ds.SetTransaction(transaction);
    ds.SetSelectSQL(kSelect);
    ds.DelayCommit = true;
    TDataSetModel model(&ds, kPage);
    ds.Open();
    while (model.rowCount() < kPage && model.canFetchMore())
        model.fetchMore();
    rows = model.rowCount();
    for (int r = 0; r < std::min(rows, 40); ++r)  // what a window shows
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ds.Close();
    return ms;
}

void BM_AppDataSetRatio(benchmark::State &state)
{
    TTestDB &db = Database();
    SetDicAppCode("SII");
    auto transaction = db.Transaction();
    static double first = -1;
    static TDicReadCounters firstReads;
    int rows = 0;
    if (first < 0) {
        const TDicReadCounters start = DicReadCounters();
        first = DataSetPage(transaction, rows);
        firstReads.Prepares = DicReadCounters().Prepares - start.Prepares;
        firstReads.Executions = DicReadCounters().Executions - start.Executions;
    }
    double bare = 0, app = 0;
    int64_t n = 0;
    const TDicReadCounters before = DicReadCounters();
    for (auto _ : state) {
        bare += BarePage(transaction);
        app += DataSetPage(transaction, rows);
        ++n;
    }
    const TDicReadCounters after = DicReadCounters();
    state.counters["first_object_ms"] = first;
    state.counters["first_dic_prepares"] = static_cast<double>(firstReads.Prepares);
    state.counters["first_dic_executions"] = static_cast<double>(firstReads.Executions);
    state.counters["bare_page_ms"] = bare / n;
    state.counters["dataset_page_ms"] = app / n;
    state.counters["ratio"] = app / bare;
    state.counters["page_rows"] = rows;
    state.counters["dic_prepares_per_open"] = static_cast<double>(after.Prepares - before.Prepares) / n;
    state.counters["dic_executions_per_open"] = static_cast<double>(after.Executions - before.Executions) / n;
}

BENCHMARK(BM_AppDataSetRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
