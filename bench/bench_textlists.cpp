// StringToList over a parameter text of the size the option and connection strings reach,
// with the trace threshold above its detail lines (as in use) and with them written to a file:
// the detail must cost nothing while it is filtered out.
#include "base/text/textlists.h"
#include "base/core/trace.h"
#include "base/core/zvostringlist.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

namespace {

std::string ParameterText(int entries)
{
    std::string s;
    for (int i = 0; i < entries; ++i)
        s += "Clave" + std::to_string(i) + " = \"valor; con separador " + std::to_string(i * 7) + "\" ;\n";
    return s;
}

void Parse(benchmark::State &state, TTraceLevel threshold)
{
    QTemporaryDir dir;
    TraceInit(threshold, dir.filePath("bench.log").toStdString(), ".old%", 0, false, false);
    const std::string text = ParameterText(static_cast<int>(state.range(0)));
    const TZvoCharSet delims{';', '\n'}, quotes{'"'};
    for (auto _ : state) {
        TStringList list;
        StringToList(text, &list, true, false, delims, quotes, '=', true);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    TraceInit(tlNone, "", "", -1, false, false);
}

void BM_StringToList_DetailFiltered(benchmark::State &state)
{
    Parse(state, tlTrace);
}

void BM_StringToList_DetailWritten(benchmark::State &state)
{
    Parse(state, tlAll);
}

}  // namespace

BENCHMARK(BM_StringToList_DetailFiltered)->Arg(10)->Arg(100);
BENCHMARK(BM_StringToList_DetailWritten)->Arg(10)->Arg(100);
BENCHMARK_MAIN();
