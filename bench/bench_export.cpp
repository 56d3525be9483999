// Exporting a dataset of N records (a text, an amount, a date, a count) to each format, written
// whole under a temporary name and renamed into place.
#include "base/core/zvodatetime.h"
#include "database/dataset/datasetexport.h"
#include "platform/dataset/memorydataset.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

namespace {

void Fill(TMemoryDataSet &t, int records)
{
    // Four fields: a 60-character text, a float, a date and an integer.
    t.FieldDefs() = {{"NOMBRE", ftString, 60}, {"IMPORTE", ftFloat}, {"FECHA", ftDate}, {"CANTIDAD", ftInteger}};
    t.Open();
    for (int i = 0; i < records; ++i) {
        t.Append();
        // Every name contains double quotes, so a format that quotes its texts has to handle them.
        t.FieldByName("NOMBRE").SetAsString("Proveedor número " + std::to_string(i) + " \"S.L.\"");
        t.FieldByName("IMPORTE").SetAsFloat(i * 1.25);
        // The dates cycle through 365 consecutive days.
        t.FieldByName("FECHA").SetAsDateTime(EncodeDate(2025, 1, 1) + i % 365);
        t.FieldByName("CANTIDAD").SetAsInteger(i);
        t.Post();
    }
}

void BM_Export(benchmark::State &state, const char *extension)
{
    TMemoryDataSet t;
    // The records are filled once outside the timing. Every iteration exports the same records to
    // the same path inside the temporary directory, which is removed when dir goes out of scope.
    Fill(t, int(state.range(0)));
    QTemporaryDir dir;
    const std::string file = dir.filePath("datos").toStdString() + extension;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDatasetToFile(t, file));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// The three cases differ only in the extension, each at 10,000 and 100,000 records.
BENCHMARK_CAPTURE(BM_Export, csv, ".csv")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xlsx, ".xlsx")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, slk, ".slk")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
