// The JavaScript shell: runs script files and -e texts in one realm, offers
// print and load, and with --dump-bytecode prints each script's byte code
// before it runs. After each script the pending jobs (promise reactions) run
// until none is left. An uncaught exception, of a script or of a job, prints
// "Name: message" to standard error and makes the exit status 1 (the next
// script or job still runs); an unreadable file gives 2.
#include "KestroneErrorText.h"
#include "KestroneMinimalPlatform.h"
#include "ReadFile.h"

#include "bytecode/ByteCodeDisassembler.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "kestrone/KestronePublic.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/SandBox.h"
#include "runtime/StaticStrings.h"
#include "runtime/FinalizationRegistryObject.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <chrono>
#include <gc.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

bool dumpByteCode = false;

using KestroneTools::describeUncaught;
using KestroneTools::readFile;

Kestrone::String* utf8(const std::string& text)
{
    return Kestrone::String::fromUTF8(text.data(), text.size());
}

// Parses and runs one script in the state's realm; parse errors are thrown.
Kestrone::Value runSource(Kestrone::ExecutionState& state, Kestrone::String* source, Kestrone::String* name)
{
    Kestrone::CompileRequest request = Kestrone::CompileRequest::script(source, name);
    Kestrone::Script* script = Kestrone::Compiler::compileOrThrow(state, request).script;
    if (dumpByteCode) {
        std::string text = Kestrone::disassembleByteCode(script->topCodeBlock()->byteCodeBlock());
        printf("== %s\n%s\n", name->toUTF8StdString().c_str(), text.c_str());
        fflush(stdout);
    }
    return script->execute(state);
}

Kestrone::Value print(Kestrone::ExecutionState& state, const Kestrone::Value&, size_t argc, Kestrone::Value* argv,
    Kestrone::Object*)
{
    std::string line;
    for (size_t index = 0; index < argc; index++) {
        if (index)
            line.push_back(' ');
        line += argv[index].toString(state)->toUTF8StdString();
    }
    line.push_back('\n');
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
    return Kestrone::Value();
}

// Milliseconds since the epoch, for benchmark harnesses that time runs.
Kestrone::Value now(Kestrone::ExecutionState&, const Kestrone::Value&, size_t, Kestrone::Value*, Kestrone::Object*)
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Kestrone::Value(std::chrono::duration<double, std::milli>(since).count());
}

// A full collection; finalization registries that lost targets queue their
// clean-ups.
Kestrone::Value gc(Kestrone::ExecutionState&, const Kestrone::Value&, size_t, Kestrone::Value*, Kestrone::Object*)
{
    Kestrone::FinalizationRegistryObject::collectAndScheduleCleanups();
    return Kestrone::Value();
}

Kestrone::Value load(Kestrone::ExecutionState& state, const Kestrone::Value&, size_t argc, Kestrone::Value* argv,
    Kestrone::Object*)
{
    Kestrone::String* path = (argc ? argv[0] : Kestrone::Value()).toString(state);
    std::string contents;
    if (!readFile(path->toUTF8StdString(), contents))
        Kestrone::ErrorObject::throwBuiltinError(state, Kestrone::ErrorCode::None, path, false,
            Kestrone::String::emptyString(), "cannot read the file %s");
    return runSource(state, utf8(contents), path);
}

void defineShellFunction(Kestrone::ExecutionState& state, const char* name, Kestrone::NativeFunctionPointer callback)
{
    Kestrone::AtomicString atom(state, name);
    Kestrone::NativeFunctionInfo info { 0, atom, callback, 1 };
    auto* function = new Kestrone::NativeFunctionObject(state, info);
    state.context()->globalObject()->defineOwnProperty(state, Kestrone::ObjectPropertyName(atom),
        Kestrone::ObjectPropertyDescriptor(Kestrone::Value(function),
            Kestrone::ObjectPropertyDescriptor::WritablePresent | Kestrone::ObjectPropertyDescriptor::NonEnumerablePresent
                | Kestrone::ObjectPropertyDescriptor::ConfigurablePresent));
}

struct Job {
    Kestrone::String* source;
    Kestrone::String* name;
};

int runJob(Kestrone::Context* context, Job& job)
{
    Kestrone::SandBox sandBox(context);
    Kestrone::SandBoxResult result = sandBox.run(
        [](Kestrone::ExecutionState& state, void* data, void*) -> Kestrone::Value {
            auto* job = static_cast<Job*>(data);
            return runSource(state, job->source, job->name);
        },
        &job);
    if (result.error.isEmpty())
        return 0;
    if (result.outOfMemory && !result.error.isObject()) {
        fprintf(stderr, "kestrone: out of memory\n");
        return 1;
    }
    std::string text = describeUncaught(context, result.error);
    fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

// Runs the VM's jobs, oldest first, until the queue is empty; answers 1 when
// one of them ended with an error.
int drainJobs(Kestrone::Context* context)
{
    Kestrone::VMInstance* vm = context->vmInstance();
    int status = 0;
    while (vm->hasPendingJob()) {
        Kestrone::SandBoxResult result = vm->executePendingJob();
        if (result.error.isEmpty())
            continue;
        status = 1;
        if (result.outOfMemory && !result.error.isObject()) {
            fprintf(stderr, "kestrone: out of memory\n");
            continue;
        }
        std::string text = describeUncaught(context, result.error);
        fprintf(stderr, "%s\n", text.c_str());
    }
    return status;
}

int usage()
{
    fprintf(stderr, "usage: kestrone [--dump-bytecode] [-e TEXT | FILE]...\n");
    return 2;
}

} // namespace

static int runShell(int argc, char** argv)
{
    struct Input {
        bool isText;
        std::string value;
    };
    std::vector<Input> inputs;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--dump-bytecode"))
            dumpByteCode = true;
        else if (!strcmp(argv[i], "-e") && i + 1 < argc)
            inputs.push_back({ true, argv[++i] });
        else if (argv[i][0] == '-' && argv[i][1])
            return usage();
        else
            inputs.push_back({ false, argv[i] });
    }
    if (inputs.empty())
        return usage();

    Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
    // Collecting after a sixth of the live data is allocated again (the
    // collector's default is a third) keeps larger heaps about a fifth
    // smaller for no measurable loss of speed.
    GC_set_free_space_divisor(6);
    int status = 0;
    {
        Kestrone::VMInstance* vm = Kestrone::VMInstance::create();
        Kestrone::Context context(vm);
        {
            Kestrone::SandBox sandBox(&context);
            sandBox.run(
                [](Kestrone::ExecutionState& state, void*, void*) -> Kestrone::Value {
                    defineShellFunction(state, "print", print);
                    defineShellFunction(state, "load", load);
                    defineShellFunction(state, "now", now);
                    defineShellFunction(state, "gc", gc);
                    return Kestrone::Value();
                },
                nullptr);
        }
        for (const Input& input : inputs) {
            Job job;
            if (input.isText) {
                job = { utf8(input.value), utf8("<command line>") };
            } else {
                std::string contents;
                if (!readFile(input.value, contents)) {
                    fprintf(stderr, "kestrone: cannot read %s\n", input.value.c_str());
                    status = 2;
                    break;
                }
                job = { utf8(contents), utf8(input.value) };
            }
            // An uncaught error ends its script only: the next one runs in the
            // same realm, and the exit status reports the failure.
            if (runJob(&context, job))
                status = 1;
            if (drainJobs(&context))
                status = 1;
        }
    }
    Kestrone::finalizeKestrone();
    return status;
}

int main(int argc, char** argv)
{
    // A failed allocation outside a script's run (starting the engine,
    // describing an error) ends the shell with a message, never with an
    // uncaught C++ exception.
    try {
        return runShell(argc, argv);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "kestrone: out of memory\n");
        return 1;
    }
}
