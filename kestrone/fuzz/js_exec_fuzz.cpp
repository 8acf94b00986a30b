// Parses and runs the input as a script in a fresh realm of one long-lived
// VM, inside a sandbox; whatever the script throws is an ordinary outcome. No
// input may crash the engine, trip a fatal check or run unbounded: the
// execution budget ends a script after a fixed number of loop rounds and
// calls, and inputs longer than `maximumInput` bytes are skipped, which keeps
// what one run can build small.
#include "KestroneMinimalPlatform.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "kestrone/KestronePublic.h"
#include "runtime/Context.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <cstddef>
#include <cstdint>
#include <gc.h>

// LeakSanitizer does not scan the collector's heap, so every buffer that a
// collected object owns (byte code, vectors, tables) looks leaked whenever an
// input happens to allocate one: its reports here are noise. Memory that an
// input really keeps is caught by the run's RSS limit instead.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

constexpr size_t maximumInput = 16384;
// Loop rounds and calls per input: a few hundred milliseconds of work
// under the sanitizers at most.
constexpr uint64_t stepBudget = 200000;

Kestrone::VMInstance** vmHolder = nullptr;

} // namespace

// The VM lives for the whole run and is made before the first input. Its
// pointer is kept in an uncollectable block that the collector scans.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
    vmHolder = static_cast<Kestrone::VMInstance**>(GC_MALLOC_UNCOLLECTABLE(sizeof(Kestrone::VMInstance*)));
    *vmHolder = Kestrone::VMInstance::create();
    return 0;
}

namespace {

Kestrone::Value parseAndRun(Kestrone::ExecutionState& state, void* data, void*)
{
    Kestrone::CompileRequest request = Kestrone::CompileRequest::script(
        static_cast<Kestrone::String*>(data), Kestrone::String::fromASCII("fuzz.js", 7));
    Kestrone::Script* script = Kestrone::Compiler::compileOrThrow(state, request).script;
    return script->execute(state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > maximumInput)
        return 0;
    Kestrone::VMInstance* vm = *vmHolder;
    Kestrone::String* source = Kestrone::String::fromUTF8(reinterpret_cast<const char*>(data), size);
    // The realm lives on this frame, which the collector scans.
    Kestrone::Context context(vm);
    Kestrone::ExecutionBudget::set(stepBudget);
    {
        Kestrone::SandBox sandBox(&context);
        sandBox.run(parseAndRun, source);
    }
    Kestrone::ExecutionBudget::set(Kestrone::ExecutionBudget::unlimited);
    return 0;
}
