// Text templates: resolving nested and long runs of conditional blocks, and wrapping a long
// value onto continuation lines, beside the word-for-word recursive reading of the blocks.
#include "base/core/zvostringlist.h"
#include "base/text/texttemplate.h"
#include "support/ifdefreference.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Builds the parameter list once, on the first call, and keeps it in a function-local static, so
// every benchmark sees A defined and B not.
const TStringList &Params()
{
    static TStringList params;
    if (params.Count() == 0)
        params.Add("A=1");
    return params;
}

// Wraps "centro" in depth nested A blocks, e.g. depth 2 gives "{IFDEF A}<{IFDEF
// A}<centro>{ENDIF}>{ENDIF}"; each level adds 18 characters, so the length grows linearly with
// depth.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{IFDEF A}<";
    text += "centro";
    for (int i = 0; i < depth; ++i)
        text += ">{ENDIF}";
    return text;
}

void BM_NestedBlocks(benchmark::State &state)
{
    // The text is built outside the timed loop, so only the resolving of the blocks is measured.
    const std::string text = Nested(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessIfdefBlocks(text, nullptr, &Params()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NestedBlocks)->RangeMultiplier(10)->Range(10, 100000);

void BM_NestedBlocksWordForWord(benchmark::State &state)
{
    const std::string text = Nested(static_cast<int>(state.range(0)));
    // The reference reader asks only whether a condition holds; it is answered through
    // ProcessIfdefBlocks on a one-block template, so both readings look up the same parameters,
    // and "T" means the condition held.
    auto choose = [](const std::string &condition) {
        return ProcessIfdefBlocks("{IFDEF " + condition + "}T{ELSE}F{ENDIF}", nullptr, &Params()) == "T";
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceIfdefBlocks(text, choose));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// The recursion needs a stack frame per level: kept to depths a thread's stack holds.
BENCHMARK(BM_NestedBlocksWordForWord)->RangeMultiplier(10)->Range(10, 1000);

void BM_FlatBlocks(benchmark::State &state)
{
    // The blocks stand side by side, never nested, so range(0) sets how many blocks there are
    // while the depth stays at one.
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "Linea {IFDEF A}con A{ELSE}sin A{ENDIF} y {IFDEF B}con B{ENDIF}.\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(ProcessIfdefBlocks(text, nullptr, &Params()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FlatBlocks)->RangeMultiplier(10)->Range(10, 100000);

void BM_WrapLongValue(benchmark::State &state)
{
    TStringList params;
    // The value is range(0) 'x' characters between single quotes, e.g. 1000 gives a 1002-character
    // quoted value.
    params.Add("LARGO='" + std::string(static_cast<size_t>(state.range(0)), 'x') + "'");
    for (auto _ : state) {
        // Declared inside the loop, so each run starts from an empty result and does not append to
        // the last one.
        std::string result;
        ProcessTemplate("  {LARGO|<10}", nullptr, &params, result);
        benchmark::DoNotOptimize(result);
    }
    // Only the value's characters are counted, not the template or the wrapped output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_WrapLongValue)->RangeMultiplier(10)->Range(1000, 1000000);

} // namespace

BENCHMARK_MAIN();
