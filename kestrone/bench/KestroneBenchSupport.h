// Set-up shared by the JavaScript engine's benchmark programs: one VM with a
// realm, started on first use, and a way to run a script in it.
#pragma once

#include "BenchSupport.h"
#include "KestroneMinimalPlatform.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "kestrone/KestronePublic.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <gc.h>

#include <cstring>

#include <new>

namespace VexaBench {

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
            CompileRequest request = CompileRequest::script(
                String::fromASCII(text, strlen(text)), String::emptyString());
            Script* script = Compiler::compileOrThrow(state, request).script;
            return script->execute(state);
        },
        const_cast<char*>(source));
    return result.error.isEmpty() ? result.result : Value(Value::EmptyValue);
}

} // namespace VexaBench
