// The embedding handles against the script paths they stand beside: a native
// function called through the handle bridge against a script function, and
// ObjectRef::get against a script member read (the ratios are what count);
// then compressing a 2 MB script source and reading it back (time, and the
// resident memory the compression gives back once the process heap is
// trimmed, counter "rss_freed_kb").
#include "KestroneBenchSupport.h"

#include "api/HandleConversion.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "runtime/CompressibleString.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

using namespace Kestrone;

// Times million-step loops in pairs, one through the embedding handles and one in plain script,
// then a compression round trip. The script loops go through runScript, which installs the global
// `native` before its timed loop; the ObjectRef loop runs whole inside one Evaluator::execute
// call. callCount must stay equal to the 1000000 written into the script texts, or the two times
// of a pair no longer cover the same work.
constexpr int callCount = 1000000;

ContextRef* benchContext()
{
    return toRef<ContextRef>(VexaBench::kestroneEngine().context);
}

// With no arguments argv is not read and undefined comes back. Otherwise the first argument passes
// through, as in the script function f(x) it is compared with, so both loops add up the same
// numbers.
ValueRef* identity(ExecutionStateRef*, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    return argc ? argv[0] : ValueRef::createUndefined();
}

ValueRef* defineBenchGlobals(ExecutionStateRef* state)
{
    ContextRef* context = state->context();
    FunctionObjectRef::NativeFunctionInfo info(AtomicStringRef::create(context, "native"), identity, 1, true, false);
    GlobalObjectRef* global = context->globalObject();
    global->defineDataProperty(state, AtomicStringRef::create(context, "native")->string(),
        FunctionObjectRef::create(state, info), true, false, true);
    return ValueRef::createUndefined();
}

// Runs the definition once per process: the benchmark library may call a benchmark function
// several times while it settles on an iteration count, and the static flag outlives those calls.
void ensureGlobals()
{
    static bool defined = false;
    if (!defined) {
        Evaluator::execute(benchContext(), defineBenchGlobals);
        defined = true;
    }
}

void runScript(benchmark::State& state, const char* source)
{
    ensureGlobals();
    for (auto _ : state) {
        Value result = VexaBench::runKestroneScript(source);
        // Tests for a number, not an int32: the sum of 0 to 999999 is 499999500000, past the int32
        // range.
        if (!result.isNumber())
            state.SkipWithError("the script failed");
        benchmark::DoNotOptimize(result);
    }
}

void BM_NativeThroughBridge(benchmark::State& state)
{
    runScript(state, "(function () { let s = 0; for (let i = 0; i < 1000000; i++) s += native(i); return s })()");
}
BENCHMARK(BM_NativeThroughBridge)->Unit(benchmark::kMillisecond);

void BM_ScriptFunctionCall(benchmark::State& state)
{
    runScript(state,
        "(function () { function f(x) { return x } let s = 0; for (let i = 0; i < 1000000; i++) s += f(i); return s })()");
}
BENCHMARK(BM_ScriptFunctionCall)->Unit(benchmark::kMillisecond);

void BM_ObjectRefGet(benchmark::State& state)
{
    for (auto _ : state) {
        Evaluator::EvaluatorResult result = Evaluator::execute(benchContext(), +[](ExecutionStateRef* es) -> ValueRef* {
            ObjectRef* object = ObjectRef::create(es);
            // Object and key are made once per million reads, so their cost hardly shows in the
            // time.
            ValueRef* key = AtomicStringRef::create(es->context(), "x")->string();
            object->set(es, key, ValueRef::createInt32(1));
            int32_t sum = 0;
            for (int i = 0; i < callCount; i++)
                sum += object->get(es, key)->asInt32();
            return ValueRef::createInt32(sum);
        });
        benchmark::DoNotOptimize(result.result);
    }
}
BENCHMARK(BM_ObjectRefGet)->Unit(benchmark::kMillisecond);

void BM_ScriptMemberRead(benchmark::State& state)
{
    runScript(state, "(function () { const o = { x: 1 }; let s = 0; for (let i = 0; i < 1000000; i++) s += o.x; return s })()");
}
BENCHMARK(BM_ScriptMemberRead)->Unit(benchmark::kMillisecond);

// The second field of statm counts resident pages: 512 pages of 4096 bytes give 512 * 4 = 2048 kB.
// Gives 0 when the file cannot be opened or parsed.
long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    FILE* file = fopen("/proc/self/statm", "r");
    if (file) {
        if (fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(file);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_CompressAndReadBack2MB(benchmark::State& state)
{
    std::string source;
    // The size is tested before each append, so the text ends with a whole line, at or just past 2
    // MB.
    for (int i = 0; source.size() < 2 * 1024 * 1024; i++)
        source += "function f" + std::to_string(i) + "(a, b) { return a * " + std::to_string(i % 97) + " + b; }\n";
    VMInstanceRef* vm = toRef<VMInstanceRef>(VexaBench::kestroneEngine().vm);
    long freed = 0;
    // Only the compression and the read back are timed: making the string
    // and measuring the memory (heap trims included) are not.
    for (auto _ : state) {
        state.PauseTiming();
        StringRef* string = StringRef::createCompressibleFromLatin1(
            vm, reinterpret_cast<const unsigned char*>(source.data()), source.size());
        auto* compressible = static_cast<CompressibleString*>(toImpl(string));
        // Hands free heap pages back first, so that leftovers of earlier work do not count in the
        // baseline.
        malloc_trim(0);
        long before = residentKilobytes();
        state.ResumeTiming();
        if (!compressible->compress())
            state.SkipWithError("the string did not compress");
        state.PauseTiming();
        malloc_trim(0);
        // Measured before charAt, since the read back may need memory for the text again. Each
        // iteration overwrites the value, so the counter shows the last one.
        freed = before - residentKilobytes();
        state.ResumeTiming();
        benchmark::DoNotOptimize(string->charAt(source.size() - 1));
    }
    state.counters["rss_freed_kb"] = static_cast<double>(freed);
}
BENCHMARK(BM_CompressAndReadBack2MB)->Unit(benchmark::kMillisecond);

} // namespace
