// Set-up shared by the benchmark programs: the collector started as the
// engine starts it, and one JavaScript VM with a realm for the engine's own
// benchmarks.
#pragma once

#include "KestroneMinimalPlatform.h"
#include "api/KestronePublic.h"
#include "heap/Heap.h"
#include "parser/Script.h"
#include "parser/ScriptParser.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>

#include <gc.h>

#include <cstddef>
#include <cstring>

#include <new>

namespace VexaBench {

// For benchmarks of the web engine, which need the collector but not the
// JavaScript engine.
inline void startCollector()
{
    if (!GC_is_init_called())
        Kestrone::Heap::initialize();
}

// Reports a run of count declarations per iteration as a time per
// declaration (timePerDeclaration) and the collector bytes allocated per
// declaration since bytesBefore (gcBytesPerDeclaration).
inline void setDeclarationCounters(benchmark::State& state, size_t count, size_t bytesBefore)
{
    double declarations = static_cast<double>(count);
    state.counters["timePerDeclaration"] = benchmark::Counter(declarations,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["gcBytesPerDeclaration"] = static_cast<double>(GC_get_total_bytes() - bytesBefore)
        / (declarations * static_cast<double>(state.iterations()));
}

struct KestroneEngine {
    Kestrone::VMInstance* vm;
    Kestrone::Context* context;
};

// Started on first use and kept for the life of the program. The collector
// scans no static data, so the holder is registered as a root.
inline KestroneEngine& kestroneEngine()
{
    static KestroneEngine engine = { nullptr, nullptr };
    if (!engine.vm) {
        Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
        GC_add_roots(&engine, &engine + 1);
        engine.vm = Kestrone::VMInstance::create();
        engine.context = new (GC_MALLOC(sizeof(Kestrone::Context))) Kestrone::Context(engine.vm);
    }
    return engine;
}

// Runs a script in the benchmark realm: its completion value, or the empty
// value when it threw.
inline Kestrone::Value runKestroneScript(const char* source)
{
    using namespace Kestrone;
    SandBox sandBox(kestroneEngine().context);
    SandBoxResult result = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            const char* text = static_cast<const char*>(data);
            ScriptParser parser(state.context());
            Script* script = ScriptParser::scriptOrThrow(
                parser.initializeScript(String::fromASCII(text, strlen(text)), String::emptyString()), state);
            return script->execute(state);
        },
        const_cast<char*>(source));
    return result.error.isEmpty() ? result.result : Value(Value::EmptyValue);
}

} // namespace VexaBench
