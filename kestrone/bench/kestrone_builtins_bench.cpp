// The cost of a new realm with lazily installed builtins: a context whose
// script touches one builtin (Boolean) against one that touches every
// global name (every builtin family installs). The ratio shows what the
// lazy installation saves a realm that uses few builtins.
#include "KestroneBenchSupport.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/SandBox.h"
#include "runtime/StaticStrings.h"

#include <benchmark/benchmark.h>
#include <gc.h>

namespace {

using namespace Kestrone;

// A new realm in collected memory; `touch` reads global names in a sandbox.
template <typename Touch>
void runNewContexts(benchmark::State& benchmarkState, const Touch& touch)
{
    VMInstance* vm = VexaBench::kestroneEngine().vm;
    for (auto _ : benchmarkState) {
        auto* context = new (GC_MALLOC(sizeof(Context))) Context(vm);
        SandBox sandBox(context);
        SandBoxResult result = sandBox.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                (*static_cast<const Touch*>(data))(state);
                return Value();
            },
            const_cast<Touch*>(&touch));
        benchmark::DoNotOptimize(result.result);
    }
}

void BM_NewContextTouchingOneBuiltin(benchmark::State& benchmarkState)
{
    runNewContexts(benchmarkState, [](ExecutionState& state) {
        GlobalObject* global = state.context()->globalObject();
        global->get(state, ObjectPropertyName(state.context()->staticStrings().Boolean)).value(state, Value(global));
    });
}
BENCHMARK(BM_NewContextTouchingOneBuiltin);

void BM_NewContextTouchingEveryBuiltin(benchmark::State& benchmarkState)
{
    runNewContexts(benchmarkState, [](ExecutionState& state) {
        GlobalObject* global = state.context()->globalObject();
        ValueVector keys = global->ownPropertyKeys(state);
        for (const Value& key : keys)
            global->get(state, ObjectPropertyName(state, key)).value(state, Value(global));
    });
}
BENCHMARK(BM_NewContextTouchingEveryBuiltin);

} // namespace
