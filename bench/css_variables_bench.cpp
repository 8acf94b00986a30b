// Cost of the var() syntax check as a fallback item grows: an item that
// begins with a comma and ends in a long run of white space must be read
// in time linear in its length. Cost of a substitution through custom
// properties that each name the one before twice: linear in the length of
// the result (each property is substituted once), and a reference cycle of
// such properties given up at once.
#include "BenchSupport.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "platform/text/String.h"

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

// --v0: 1px, and --vN: var(--vN-1) var(--vN-1) up to the given level.
CustomPropertyMap* doublingChain(int levels, bool cycle)
{
    CustomPropertyMap* map = CustomPropertyMap::create();
    auto set = [&](const std::string& name, const std::string& value) {
        String* atom = createAtomicStringFromUTF8(AtomicStringTable::current(), name.data(), name.size());
        map->set(AtomicString(atom), String::fromUTF8(value.data(), value.size()));
    };
    // In a cycle --v0 names the top level.
    set("--v0", cycle ? "var(--v" + std::to_string(levels) + ")" : "1px");
    for (int level = 1; level <= levels; ++level) {
        std::string previous = "var(--v" + std::to_string(level - 1) + ")";
        set("--v" + std::to_string(level), previous + " " + previous);
    }
    return map;
}

void substituteChain(benchmark::State& state, bool cycle)
{
    VexaBench::startCollector();
    int levels = static_cast<int>(state.range(0));
    CustomPropertyMap* map = doublingChain(levels, cycle);
    CustomPropertyScope scope { map, nullptr, 0 };
    std::string text = "var(--v" + std::to_string(levels) + ")";
    size_t length = 0;
    for (auto _ : state) {
        std::string resolved = resolveVariableReferences(scope, text.data(), text.size());
        length = resolved.size();
        benchmark::DoNotOptimize(resolved.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
    state.SetComplexityN(static_cast<int64_t>(length));
}

void BM_VariableSubstitutionDoublingChain(benchmark::State& state) { substituteChain(state, false); }
// 2^17 lengths (512 KiB): within the bound.
BENCHMARK(BM_VariableSubstitutionDoublingChain)->DenseRange(9, 17, 2)->Complexity(benchmark::oN);

void BM_VariableSubstitutionDoublingCycle(benchmark::State& state) { substituteChain(state, true); }
BENCHMARK(BM_VariableSubstitutionDoublingCycle)->Arg(10)->Arg(30);

} // namespace
