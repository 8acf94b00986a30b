// Array.prototype walkers over a dense 1,000,000-element array against the
// same walks written as for loops in script that call the same callback (the
// work the builtin saves is the loop itself: the index, the length test and
// the element read). map, filter, reduce and forEach take a callback;
// indexOf searches for a value that is not there. The ratios are what
// count: a builtin should not be slower than its script loop.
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

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    VexaBench::runKestroneScript("var a = []; for (var i = 0; i < 1000000; i++) a.push(i);"
              "function plusOne(x) { return x + 1 } function isEven(x) { return x % 2 === 0 }"
              "function sum(s, x) { return s + x } var seen = 0; function visit(x) { seen = x }");
}

void runExpecting(benchmark::State& state, const char* source, double expected)
{
    prepare();
    for (auto _ : state) {
        Value value = VexaBench::runKestroneScript(source);
        if (!value.isNumber() || value.asNumber() != expected) {
            state.SkipWithError("the walk gave a wrong value");
            break;
        }
    }
}

} // namespace

// Each walk as a builtin and as the script loop that does the same work.
BENCHMARK_CAPTURE(runExpecting, MapBuiltin, "a.map(plusOne)[999999]", 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, MapScriptLoop,
    "(function () { var r = new Array(a.length); for (var i = 0; i < a.length; i++) r[i] = plusOne(a[i], i, a);"
    " return r[999999] })()",
    1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, FilterBuiltin, "a.filter(isEven).length", 500000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, FilterScriptLoop,
    "(function () { var r = []; for (var i = 0; i < a.length; i++) { var v = a[i]; if (isEven(v, i, a)) r.push(v) }"
    " return r.length })()",
    500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, ReduceBuiltin, "a.reduce(sum, 0)", 499999500000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, ReduceScriptLoop,
    "(function () { var s = 0; for (var i = 0; i < a.length; i++) s = sum(s, a[i], i, a); return s })()",
    499999500000.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, ForEachBuiltin, "a.forEach(visit); seen", 999999)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, ForEachScriptLoop,
    "(function () { for (var i = 0; i < a.length; i++) visit(a[i], i, a) })(); seen", 999999)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, IndexOfBuiltin, "a.indexOf(-1)", -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runExpecting, IndexOfScriptLoop,
    "(function () { for (var i = 0; i < a.length; i++) { if (a[i] === -1) return i } return -1 })()", -1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
