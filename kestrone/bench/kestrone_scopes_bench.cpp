// Loops with scopes: 10^5 iterations of a `for (let …)` loop that makes a
// closure every iteration (a fresh record per iteration) against the same loop
// with `var` (one shared binding), and a try/finally in a hot loop against the
// bare loop. The two ratios are what counts.
#include "KestroneBenchSupport.h"

#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using namespace Kestrone;

void runLoop(benchmark::State& state, const char* source, int32_t expected)
{
    for (auto _ : state) {
        Value value = VexaBench::runKestroneScript(source);
        if (!value.isInt32() || value.asInt32() != expected)
            state.SkipWithError("the loop gave a wrong value");
        benchmark::DoNotOptimize(value);
    }
}

void BM_ForLetClosurePerIteration(benchmark::State& state)
{
    runLoop(state, "(function () { var f; for (let i = 0; i < 100000; i++) f = () => i; return f() })()", 99999);
}

void BM_ForVarClosurePerIteration(benchmark::State& state)
{
    runLoop(state, "(function () { var f; for (var i = 0; i < 100000; i++) f = () => i; return f() })()", 100000);
}

void BM_TryFinallyInHotLoop(benchmark::State& state)
{
    runLoop(state,
        "(function () { var s = 0; for (var i = 0; i < 100000; i++) { try { s = s + i } finally { s = s - 1 } } "
        "return s & 65535 })()",
        (4999950000 - 100000) & 65535);
}

void BM_BareHotLoop(benchmark::State& state)
{
    runLoop(state, "(function () { var s = 0; for (var i = 0; i < 100000; i++) { s = s + i; s = s - 1 } return s & 65535 })()",
        (4999950000 - 100000) & 65535);
}

} // namespace

BENCHMARK(BM_ForLetClosurePerIteration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForVarClosurePerIteration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TryFinallyInHotLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHotLoop)->Unit(benchmark::kMillisecond);
