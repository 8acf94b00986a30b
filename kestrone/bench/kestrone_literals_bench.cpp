// Object literals and classes: 200,000 literals with plain keys (the second
// evaluation on reuses the structure the first remembered) against the same
// literal with computed keys (keys converted and structures looked up in the
// VM's cache each time), and 200,000 `new` of a class with three fields
// against a constructor function that assigns the three properties. The
// ratios are what counts.
#include "KestroneBenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Kestrone;

const char* const plainKeys = "(function () { var s = 0; for (var i = 0; i < 200000; i++) { var o = {a: i, b: 2, c: 3};"
                              " s += o.a } return s > 0 })()";
const char* const computedKeys = "(function () { var s = 0, a = 'a', b = 'b', c = 'c'; for (var i = 0; i < 200000; i++) {"
                                 " var o = {[a]: i, [b]: 2, [c]: 3}; s += o.a } return s > 0 })()";
const char* const classFields = "(function () { class P { x = 1; y = 2; z = 3 } var s = 0;"
                                " for (var i = 0; i < 200000; i++) s += new P().z; return s > 0 })()";
const char* const constructorFunction = "(function () { function P() { this.x = 1; this.y = 2; this.z = 3 } var s = 0;"
                                        " for (var i = 0; i < 200000; i++) s += new P().z; return s > 0 })()";

bool runScript(const char* source)
{
    return VexaBench::runKestroneScript(source).isTrue();
}

void runLoop(benchmark::State& state, const char* source)
{
    for (auto _ : state) {
        bool ok = runScript(source);
        if (!ok)
            state.SkipWithError("the script failed");
        benchmark::DoNotOptimize(ok);
    }
}

void BM_LiteralPlainKeys(benchmark::State& state)
{
    runLoop(state, plainKeys);
}

void BM_LiteralComputedKeys(benchmark::State& state)
{
    runLoop(state, computedKeys);
}

void BM_NewClassWithThreeFields(benchmark::State& state)
{
    runLoop(state, classFields);
}

void BM_NewFunctionAssigningThree(benchmark::State& state)
{
    runLoop(state, constructorFunction);
}

} // namespace

BENCHMARK(BM_LiteralPlainKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralComputedKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewClassWithThreeFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewFunctionAssigningThree)->Unit(benchmark::kMillisecond);
