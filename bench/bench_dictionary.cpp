// Reading the data dictionary of a dataset on SII_FACTURA (85 columns, 14 of them with a
// lookup into a code table) from the demo dictionary on an embedded database, as a grid does
// when it opens: all columns, and 10 of them. The reader's own statements are counted:
// prepares (per read) must not grow with the number of fields, since a statement run per
// field is prepared once; executions grow with them (one extended-settings call per field,
// one key read per lookup). The SELECT analysis's catalogue reads are the parser's and are
// not counted here.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true on a busy
// machine and take the medians.
#include "database/dataset/zvodatasethooks.h"
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/dictionaryreader.h"
#include "platform/dataset/ibdataset.h"
#include "support/testdb.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TTestDB &Database()
{
    static std::unique_ptr<TTestDB> db = [] {
        std::vector<std::string> texts;
        for (const std::string &file : TTestDB::DbScripts())
            texts.push_back(TTestDB::ReadScript(file));
        texts.push_back(TTestDB::ReadScript(std::string(ZVO_SOURCE_DIR) + "/db/demo/100_demo_sii.sql"));
        texts.push_back(TTestDB::ReadScript(std::string(ZVO_SOURCE_DIR) + "/db/demo/110_demo_dictionary.sql"));
        return TTestDB::FromSQL(texts);
    }();
    return *db;
}

void ReadDictionary(benchmark::State &state, const std::string &sql)
{
    TTestDB &db = Database();
    SetDicAppCode("SII");
    TIBDataSet ds;
    ds.setObjectName("qFacturas");
    ds.SetTransaction(db.Transaction());
    ds.SetSelectSQL(sql);
    LeeDicInterno(ds, false);  // the first read also prepares the select
    const TDicReadCounters before = DicReadCounters();
    int64_t reads = 0;
    for (auto _ : state) {
        LeeDicInterno(ds, false);
        ++reads;
    }
    const TDicReadCounters after = DicReadCounters();
    state.counters["fields"] = ds.DicInterno()->Count();
    state.counters["prepares_per_read"] = static_cast<double>(after.Prepares - before.Prepares) / reads;
    state.counters["executions_per_read"] = static_cast<double>(after.Executions - before.Executions) / reads;
}

void BM_DictionarySiiFacturaAll(benchmark::State &state) { ReadDictionary(state, "select * from SII_FACTURA"); }

void BM_DictionarySiiFactura10(benchmark::State &state)
{
    ReadDictionary(state, "select NRO_HOJA, NRO_LINEA, TIPO_REG, TIPO_COMUNICACION, NRO_FACTURA_EMISOR, CP_NIF, "
                          "TIPO_FACTURA, IMPORTE_TOTAL, CP_OTRO_COD_PAIS, CSV from SII_FACTURA");
}

BENCHMARK(BM_DictionarySiiFacturaAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DictionarySiiFactura10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
