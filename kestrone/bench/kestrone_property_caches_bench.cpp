// Named property reads and writes through the inline caches: a loop of 10^6
// rounds, each reading `o.x`, writing it back and reading it again, where the
// sites see objects of 1, 3 or 40 shapes (the last passes the miss limit and
// falls back to generic lookups). Each runs with the caches on and off; the
// ratios are what count.
#include "KestroneBenchSupport.h"

#include "codegen/Compiler.h"
#include "interpreter/ByteCodeInterpreter.h"
#include "interpreter/Script.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace Kestrone;

std::string sourceFor(int shapes)
{
    std::string count = std::to_string(shapes);
    return "(function () { function A() {} var objects = [];"
           " for (var i = 0; i < "
        + count
        + "; i++) { var o = new A(); o['p' + i] = 0; o.x = i; objects[i] = o; }"
          " function work(list, n) { var s = 0, i = 0, k = 0;"
          "   while (i < n) { var o = list[k]; o.x = o.x + 1; s = s + o.x; k = k + 1; if (k === "
        + count
        + ") k = 0; i = i + 1; }"
          "   return s }"
          " return work(objects, 1000000) })()";
}

double runRounds(const std::string& source)
{
    Context* context = VexaBench::kestroneEngine().context;
    SandBox sandBox(context);
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            auto* text = static_cast<const std::string*>(data);
            CompileRequest request = CompileRequest::script(
                String::fromUTF8(text->data(), text->size()), String::emptyString());
            Script* script = Compiler::compileOrThrow(state, request).script;
            return script->execute(state);
        },
        const_cast<std::string*>(&source));
    return result.result.isNumber() ? result.result.asNumber() : -1;
}

void runWithCaches(benchmark::State& state, bool caches)
{
    std::string source = sourceFor(static_cast<int>(state.range(0)));
    ByteCodeInterpreter::setInlineCachesEnabled(caches);
    for (auto _ : state) {
        double value = runRounds(source);
        if (value <= 0)
            state.SkipWithError("the property loop failed");
        benchmark::DoNotOptimize(value);
    }
    ByteCodeInterpreter::setInlineCachesEnabled(true);
}

void BM_PropertyAccessCachesOn(benchmark::State& state)
{
    runWithCaches(state, true);
}

void BM_PropertyAccessCachesOff(benchmark::State& state)
{
    runWithCaches(state, false);
}

} // namespace

BENCHMARK(BM_PropertyAccessCachesOn)->Arg(1)->Arg(3)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyAccessCachesOff)->Arg(1)->Arg(3)->Arg(40)->Unit(benchmark::kMillisecond);
