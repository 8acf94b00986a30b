// Cost of the var() syntax check as a fallback item grows: an item that
// begins with a comma and ends in a long run of white space must be read
// in time linear in its length.
#include "BenchSupport.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Quendril;

namespace {

void BM_VariableSyntaxCheckLongItem(benchmark::State& state)
{
    VexaBench::startCollector();
    std::string text = "var(--x,,a" + std::string(static_cast<size_t>(state.range(0)), ' ') + ")";
    for (auto _ : state) {
        CSSVariableSyntaxTreeBuilder builder(nullptr);
        builder.build(text.data(), text.size());
        benchmark::DoNotOptimize(builder.isValid());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_VariableSyntaxCheckLongItem)->RangeMultiplier(4)->Range(1 << 10, 160 << 10)->Complexity();

} // namespace
