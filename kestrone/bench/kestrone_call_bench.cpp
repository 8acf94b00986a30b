// Script function calls: fib(30) (1.6 million calls), with the names no
// closure captures in variable slots of the register file (the path
// functions take) against every name found by name in the call's record
// (the generic path). The ratio is what counts.
#include "KestroneBenchSupport.h"

#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using namespace Kestrone;

const char* const fibonacci = "(function () { function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2) } return f(30) })()";

int32_t runFibonacci()
{
    Context* context = VexaBench::kestroneEngine().context;
    SandBox sandBox(context);
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void*, void*) -> Value {
            CompileRequest request = CompileRequest::script(
                String::fromASCII(fibonacci, strlen(fibonacci)), String::emptyString());
            Script* script = Compiler::compileOrThrow(state, request).script;
            return script->execute(state);
        },
        nullptr);
    return result.result.isInt32() ? result.result.asInt32() : -1;
}

void runWithSlots(benchmark::State& state, bool slots)
{
    InterpretedCodeBlock::setFunctionSlotsEnabled(slots);
    for (auto _ : state) {
        int32_t value = runFibonacci();
        if (value != 832040)
            state.SkipWithError("fib(30) gave a wrong value");
        benchmark::DoNotOptimize(value);
    }
    InterpretedCodeBlock::setFunctionSlotsEnabled(true);
}

void BM_Fib30VariableSlots(benchmark::State& state)
{
    runWithSlots(state, true);
}

void BM_Fib30NamesInRecords(benchmark::State& state)
{
    runWithSlots(state, false);
}

} // namespace

BENCHMARK(BM_Fib30VariableSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib30NamesInRecords)->Unit(benchmark::kMillisecond);
