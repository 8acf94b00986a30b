// Script function calls: fib(30) (1.6 million calls), with the names no
// closure captures in variable slots of the register file (the path
// functions take) against every name found by name in the call's record
// (the generic path). The ratio is what counts. Then the call shapes of
// libraries, 200,000 calls each: `f.call`, `f.apply` with an array, a
// strict function that hands its arguments object on, a method wrapper
// that puts its receiver before its arguments and applies the wrapped
// function (Prototype's methodize), and a sloppy function with parameters
// that reads `arguments.length`.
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

int32_t runScript(const char* source)
{
    Context* context = VexaBench::kestroneEngine().context;
    SandBox sandBox(context);
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            const char* text = static_cast<const char*>(data);
            CompileRequest request = CompileRequest::script(String::fromASCII(text, strlen(text)), String::emptyString());
            Script* script = Compiler::compileOrThrow(state, request).script;
            return script->execute(state);
        },
        const_cast<char*>(source));
    return result.result.isInt32() ? result.result.asInt32() : -1;
}

int32_t runFibonacci()
{
    return runScript(fibonacci);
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

// Each gives 200000.
const char* const callShapes[] = {
    "(function () { function f(a, b) { return b } var o = {}, s = 0;"
    " for (var i = 0; i < 200000; i++) s += f.call(o, i, 1); return s })()",
    "(function () { function f(a, b) { return b } var list = [0, 1], s = 0;"
    " for (var i = 0; i < 200000; i++) s += f.apply(null, list); return s })()",
    "(function () { 'use strict'; function len(a) { return a.length } function g(x, y) { return len(arguments) - 1 }"
    " var s = 0; for (var i = 0; i < 200000; i++) s += g(i, 2); return s })()",
    "(function () { function update(array, args) { var n = array.length, length = args.length;"
    " while (length--) array[n + length] = args[length]; return array }"
    " function methodize(m) { return function () { var a = update([this], arguments); return m.apply(null, a) } }"
    " function second(element, value) { return value } var o = { m: methodize(second) }, s = 0;"
    " for (var i = 0; i < 200000; i++) s += o.m(1); return s })()",
    "(function () { function f(a, b) { return arguments.length === 1 ? a : b } var s = 0;"
    " for (var i = 0; i < 200000; i++) s += f(1); return s })()",
    // A library's `$(element)`: a sloppy function with a parameter it
    // assigns, reading arguments.length and arguments[i].
    "(function () { function $(e) { if (arguments.length > 1) { for (var i = 0, n = 0; i < arguments.length; i++)"
    " n += $(arguments[i]); return n } e = e + 0; return e } var s = 0;"
    " for (var i = 0; i < 100000; i++) s += $(1, 0) + $(0); return s + 100000 })()",
    // A library's type checks: Object.prototype.toString.call.
    "(function () { var ts = Object.prototype.toString, a = [1], o = {}, f = function () {}, s = 0;"
    " for (var i = 0; i < 200000; i++) s += (ts.call(a) === '[object Array]') + (ts.call(o) === '[object Object]')"
    " - (ts.call(f) === '[object Function]'); return s })()",
    // `[x].concat(list)` and a map over a short array.
    "(function () { var list = [2, 3], s = 0; function inc(x) { return x + 1 }"
    " for (var i = 0; i < 100000; i++) s += [i].concat(list).length - 2 + list.map(inc)[1] - 4; return s + 100000 })()",
};

void runCallShape(benchmark::State& state, size_t shape)
{
    for (auto _ : state) {
        int32_t value = runScript(callShapes[shape]);
        if (value != 200000)
            state.SkipWithError("the calls gave a wrong value");
        benchmark::DoNotOptimize(value);
    }
}

void BM_FunctionCall(benchmark::State& state)
{
    runCallShape(state, 0);
}

void BM_FunctionApplyArray(benchmark::State& state)
{
    runCallShape(state, 1);
}

void BM_StrictArgumentsHandedOn(benchmark::State& state)
{
    runCallShape(state, 2);
}

void BM_MethodizedWrapper(benchmark::State& state)
{
    runCallShape(state, 3);
}

void BM_SloppyArgumentsLength(benchmark::State& state)
{
    runCallShape(state, 4);
}

void BM_SloppyArgumentsBesideParameters(benchmark::State& state)
{
    runCallShape(state, 5);
}

void BM_ToStringTypeChecks(benchmark::State& state)
{
    runCallShape(state, 6);
}

void BM_ConcatAndMap(benchmark::State& state)
{
    runCallShape(state, 7);
}

} // namespace

BENCHMARK(BM_Fib30VariableSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib30NamesInRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionApplyArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictArgumentsHandedOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodizedWrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SloppyArgumentsLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SloppyArgumentsBesideParameters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToStringTypeChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConcatAndMap)->Unit(benchmark::kMillisecond);
