// The JavaScript shell: runs script files and -e texts in one realm, offers
// print and load, and with --dump-bytecode prints each script's byte code
// before it runs. Files named *.mjs, and every file after --module, run as
// modules (their imports are read relative to the importing file). After
// each script the pending jobs (promise reactions) run until none is left.
// An uncaught exception, of a script or of a job, and a module whose
// evaluation ends rejected, print "Name: message" to standard error and make
// the exit status 1 (the next script or job still runs); an unreadable file
// gives 2.
#include "KestroneMinimalPlatform.h"
#include "ReadFile.h"

#include "api/HandleConversion.h"
#include "bytecode/ByteCodeDisassembler.h"
#include "heap/FreshPages.h"
#include "interpreter/Script.h"
#include "kestrone/Evaluator.h"
#include "kestrone/Heap.h"
#include "kestrone/KestronePublic.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/PromiseObjectRef.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "parser/InterpretedCodeBlock.h"
#include "runtime/FinalizationRegistryObject.h"

#include <cerrno>
#include <chrono>
#include <gc.h>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace Kestrone;

bool dumpByteCode = false;
KestroneTools::MinimalPlatform* platform = nullptr;

using KestroneTools::readFile;

StringRef* utf8(const std::string& text)
{
    return StringRef::createFromUTF8(text.data(), text.size());
}

// Parses and runs one script in the state's realm; parse errors are thrown.
ValueRef* runSource(ExecutionStateRef* state, StringRef* source, StringRef* name)
{
    InitializeScriptResult parsed = state->context()->scriptParser()->initializeScript(source, name);
    if (!parsed.script)
        state->throwException(ErrorObjectRef::create(state, parsed.parseErrorCode, parsed.parseErrorMessage));
    if (dumpByteCode) {
        std::string text = disassembleByteCode(toImpl(parsed.script)->topCodeBlock()->byteCodeBlock());
        printf("== %s\n%s\n", name->toStdUTF8String().c_str(), text.c_str());
        fflush(stdout);
    }
    return parsed.script->execute(state);
}

// Writes text to standard output at once, without the C library's buffered
// stream: print is all a script writes there (the byte-code dumps flush
// theirs before it runs), and the stream's code was a 64 KiB run of the
// library's code resident for every script that prints. A failed write ends
// the line, as a full disk or a closed pipe did through the stream.
void writeOut(const std::string& text)
{
    const char* next = text.data();
    size_t left = text.size();
    while (left) {
        ssize_t written = write(STDOUT_FILENO, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        next += written;
        left -= static_cast<size_t>(written);
    }
}

ValueRef* print(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    std::string line;
    for (size_t index = 0; index < argc; index++) {
        if (index)
            line.push_back(' ');
        line += argv[index]->toString(state)->toStdUTF8String();
    }
    line.push_back('\n');
    writeOut(line);
    return ValueRef::createUndefined();
}

// Milliseconds since the epoch, for benchmark harnesses that time runs.
ValueRef* now(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool)
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return ValueRef::createDouble(std::chrono::duration<double, std::milli>(since).count());
}

// A full collection; finalization registries that lost targets queue their
// clean-ups.
ValueRef* gc(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool)
{
    Kestrone::FinalizationRegistryObject::collectAndScheduleCleanups();
    return ValueRef::createUndefined();
}

ValueRef* load(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    StringRef* path = (argc ? argv[0] : ValueRef::createUndefined())->toString(state);
    std::string contents;
    if (!readFile(path->toStdUTF8String(), contents)) {
        std::string message = "cannot read the file " + path->toStdUTF8String();
        state->throwException(ErrorObjectRef::create(state, ErrorCode::None, utf8(message)));
    }
    return runSource(state, utf8(contents), path);
}

// The file's text as a string, for harnesses that read data files
// themselves.
ValueRef* read(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    StringRef* path = (argc ? argv[0] : ValueRef::createUndefined())->toString(state);
    std::string contents;
    if (!readFile(path->toStdUTF8String(), contents)) {
        std::string message = "cannot read the file " + path->toStdUTF8String();
        state->throwException(ErrorObjectRef::create(state, ErrorCode::None, utf8(message)));
    }
    return utf8(contents);
}

ValueRef* defineShellFunctions(ExecutionStateRef* state)
{
    struct Entry {
        const char* name;
        FunctionObjectRef::NativeFunctionPointer callback;
    };
    for (const Entry& entry :
        { Entry { "print", print }, Entry { "load", load }, Entry { "read", read }, Entry { "now", now }, Entry { "gc", gc } }) {
        ContextRef* context = state->context();
        FunctionObjectRef::NativeFunctionInfo info(
            AtomicStringRef::create(context, entry.name), entry.callback, 1, false, false);
        FunctionObjectRef* function = FunctionObjectRef::create(state, info);
        context->globalObject()->defineDataProperty(
            state, AtomicStringRef::create(context, entry.name)->string(), function, true, false, true);
    }
    return ValueRef::createUndefined();
}

// The text of object.name (empty when reading throws or gives undefined).
std::string propertyText(ContextRef* context, ObjectRef* object, const char* name)
{
    std::string text;
    Evaluator::execute(
        context,
        +[](ExecutionStateRef* state, ObjectRef* object, const char* name, std::string* text) -> ValueRef* {
            ValueRef* value = object->get(state, AtomicStringRef::create(state->context(), name)->string());
            if (!value->isUndefined())
                *text = value->toString(state)->toStdUTF8String();
            return ValueRef::createUndefined();
        },
        object, name, &text);
    return text;
}

// "Name: message" for error objects (just the name without a message), the
// value's text otherwise.
std::string describeUncaught(ContextRef* context, ValueRef* error)
{
    if (error->isObject()) {
        std::string name = propertyText(context, error->asObject(), "name");
        std::string message = propertyText(context, error->asObject(), "message");
        return message.empty() ? name : name + ": " + message;
    }
    return error->toStringNoThrow(context)->toStdUTF8String();
}

struct Job {
    StringRef* source;
    StringRef* name;
    bool isModule;
    // A module's evaluation promise.
    ValueRef* promise;
};

// Loads a module file through the platform (so that imports of it find the
// same module) and links and evaluates it.
ValueRef* runModule(ExecutionStateRef* state, Job* job)
{
    PlatformRef::LoadModuleResult loaded = platform->loadModule(state->context(), nullptr, job->name, 0);
    if (!loaded.script)
        state->throwException(ErrorObjectRef::create(state, loaded.errorCode, loaded.errorMessage));
    if (dumpByteCode && loaded.script->isModule() && toImpl(loaded.script)->topCodeBlock()) {
        std::string text = disassembleByteCode(toImpl(loaded.script)->topCodeBlock()->byteCodeBlock());
        printf("== %s\n%s\n", job->name->toStdUTF8String().c_str(), text.c_str());
        fflush(stdout);
    }
    // A module runs once: named again (or imported by an earlier file), it
    // only reports how its evaluation ended.
    if (loaded.script->isExecuted()) {
        if (loaded.script->wasThereErrorOnModuleEvaluation())
            state->throwException(loaded.script->moduleEvaluationError());
        return ValueRef::createUndefined();
    }
    job->promise = loaded.script->execute(state);
    return ValueRef::createUndefined();
}

int reportUncaught(ContextRef* context, ValueRef* error)
{
    std::string text = describeUncaught(context, error);
    fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

int runJob(ContextRef* context, Job& job)
{
    Evaluator::EvaluatorResult result = job.isModule
        ? Evaluator::execute(context, runModule, &job)
        : Evaluator::execute(
              context, +[](ExecutionStateRef* state, Job* job) { return runSource(state, job->source, job->name); }, &job);
    if (result.isSuccessful())
        return 0;
    GC_FREE(result.stackTraceData.data);
    return reportUncaught(context, result.error);
}

// Runs the VM's jobs, oldest first, until the queue is empty; answers 1 when
// one of them ended with an error.
int drainJobs(ContextRef* context)
{
    VMInstanceRef* vm = context->vmInstance();
    int status = 0;
    while (vm->hasPendingJob()) {
        Evaluator::EvaluatorResult result = vm->executePendingJob();
        if (result.isSuccessful())
            continue;
        status = 1;
        GC_FREE(result.stackTraceData.data);
        std::string text = describeUncaught(context, result.error);
        fprintf(stderr, "%s\n", text.c_str());
    }
    return status;
}

int usage()
{
    fprintf(stderr, "usage: kestrone [--dump-bytecode] [--module] [-e TEXT | FILE]...\n");
    return 2;
}

struct Input {
    bool isText;
    std::string value;
    bool isModule;
};

// The program break when the shell started.
const char* initialBreak = nullptr;

// Gives the C heap's free pages back to the system once a script has run.
// A large script's syntax tree (7 MB for pdf.js) is freed when its parse
// ends, but its arena chunks lie in the program break below memory still in
// use, so the C library keeps them resident for the rest of the run. A trim
// walks the free chunks and costs a few system calls, so it runs only once
// the break has grown by more than 2 MiB; the test reads the break alone,
// since asking the C library for its free total maps code that small
// scripts never run (about 150 KiB of peak memory).
void returnFreeHeapMemory()
{
    constexpr ptrdiff_t trimThreshold = 2 * 1024 * 1024;
    if (static_cast<const char*>(sbrk(0)) - initialBreak > trimThreshold)
        malloc_trim(0);
}

// Runs the inputs in one realm and returns the exit status. The realm lives
// in this function's frame: once it returns, no stale word of it on the stack
// keeps the scripts' objects alive through the collections that close the
// engine.
__attribute__((noinline)) int runInputs(const std::vector<Input>& inputs)
{
    int status = 0;
    PersistentHolder<VMInstanceRef> vm = VMInstanceRef::create();
    PersistentHolder<ContextRef> holder = ContextRef::create(vm.get());
    ContextRef* context = holder.get();
    Evaluator::execute(context, defineShellFunctions);
    // The engine has started: its blocks take their own sizes again, and
    // memory mapped from now on is filled plainly.
    Kestrone::FreshPages::end();
    for (const Input& input : inputs) {
        Job job;
        if (input.isText) {
            job = { utf8(input.value), utf8("<command line>"), false, nullptr };
        } else {
            std::string contents;
            if (!readFile(input.value, contents)) {
                fprintf(stderr, "kestrone: cannot read %s\n", input.value.c_str());
                status = 2;
                break;
            }
            job = { utf8(contents), utf8(input.value), input.isModule, nullptr };
        }
        // An uncaught error ends its script only: the next one runs in the
        // same realm, and the exit status reports the failure.
        if (runJob(context, job))
            status = 1;
        if (drainJobs(context))
            status = 1;
        // A module whose evaluation failed later (after a top-level
        // await, or in a module it waited for) reports it now.
        if (job.promise && job.promise->isPromiseObject()
            && job.promise->asPromiseObject()->state() == PromiseObjectRef::PromiseState::Rejected)
            status = reportUncaught(context, job.promise->asPromiseObject()->promiseResult());
        returnFreeHeapMemory();
    }
    return status;
}

} // namespace

static int runShell(int argc, char** argv)
{
    std::vector<Input> inputs;
    bool modules = false;
    auto isModuleFile = [&](const std::string& path) {
        return modules || (path.size() > 4 && !path.compare(path.size() - 4, 4, ".mjs"));
    };
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--dump-bytecode"))
            dumpByteCode = true;
        else if (!strcmp(argv[i], "--module"))
            modules = true;
        else if (!strcmp(argv[i], "-e") && i + 1 < argc)
            inputs.push_back({ true, argv[++i], false });
        else if (argv[i][0] == '-' && argv[i][1])
            return usage();
        else
            inputs.push_back({ false, argv[i], isModuleFile(argv[i]) });
    }
    if (inputs.empty())
        return usage();

    initialBreak = static_cast<const char*>(sbrk(0));
    // The collector starts without the collection it otherwise runs in its
    // set-up, on an empty heap, and with the 256 KiB an empty script grows its
    // heap to in one step instead of three 64 KiB steps: growing step by step,
    // it ran a second collection while the builtins were installed, which
    // freed nothing. An empty script then runs no collection at all (a sixteenth
    // fewer instructions); the pages are touched only as objects fill them.
    GC_set_dont_precollect(1);
    // While the engine starts, its zero fills of fresh memory skip the pages
    // nothing has touched yet (shell/FreshZeroFill.cpp): the collector's
    // tables (128 KiB of black lists among them) and the first large blocks
    // stay untouched until something writes to them, which for most of those
    // pages no short script does.
    Kestrone::FreshPages::begin();
    platform = new KestroneTools::MinimalPlatform;
    Kestrone::initializeKestrone(platform);
    constexpr size_t startHeapSize = 256 * 1024;
    if (GC_get_heap_size() < startHeapSize)
        GC_expand_hp(startHeapSize - GC_get_heap_size());
    // Collecting after a tenth of the live data is allocated again (the
    // collector's default is a third) keeps heaps of a few to a few tens of
    // megabytes a tenth to a fifth smaller (box2d, pdfjs, gbemu,
    // earley-boyer) for a third more collections of so little live data. A
    // heap past 64 MiB collects after a quarter: marking that much live data
    // is what costs there. The collector weighs scanned bytes eight times
    // pointer-free ones in that share, and short array literals keep their
    // elements in the array's own scanned block: on splay (70 MB live, its
    // number arrays scanned) a quarter collects after as many bytes as a
    // third did while those elements were pointer-free blocks of their own
    // (about 43 MB; peak 129.7 MB, duk's 132 MB), where a third grows the
    // heap by another increment (139 MB). No other Octane heap but
    // typescript's gets that large, and its peak varies more from run to
    // run (100 to 230 MB over six runs of the same work) than between the
    // two.
    Kestrone::Heap::requestFreeSpaceDivisors(10, 64 << 20, 4);
    // Below 16 MiB a fifth: a heap that small is marked whole for every few
    // hundred KiB allocated at a tenth, and collecting half as often took
    // a tenth off earley-boyer's and pdfjs' instructions for 1 to 3 MB of
    // peak (both stay at or under three quarters of duk's); the scripts
    // whose heaps stay under a few megabytes run by the floor below.
    Kestrone::Heap::requestSmallHeapDivisor(5, 16 << 20);
    // A heap of 16 to 24 MiB that builds live data past the most it held
    // before collects after two fifths of its blocks in use are allocated
    // again, the cycle of the small heap's divisor: each collection of a
    // growing heap marks it whole to free next to nothing. Splay's setup ran
    // 4% fewer instructions, at the same peak. Larger heaps keep the tenth:
    // up to 32 MiB json-tree's heap took the round's 16 MB text into the
    // longer cycle (peak 43 to 51 MB), and up to 64 MiB splay's took one
    // extension more, which the large heap's quarter then kept (110 to 121
    // MB at the same work).
    Kestrone::Heap::requestGrowingHeapFloor(5, 16 << 20, 24 << 20);
    // Small heaps collect every 512 KiB instead of the engine's 1 MiB: a
    // script whose live data stays under a megabyte peaks half a megabyte
    // lower (deltablue, crypto, raytrace), and marking so little costs no
    // measurable time; larger heaps collect by the divisor as before.
    Kestrone::Heap::requestBytesBetweenCollections(512 * 1024);
    // Nor does it space collections by the live heap when a cycle made
    // mostly garbage: that floor is for a page's document beside a loop of
    // short-lived values, and over a script's own data it raised peaks by up
    // to a half (box2d 8.1 to 12.3 MB) for no measurable time.
    Kestrone::Heap::requestChurnFloors(false);
    // A heap with under 512 KiB in use (a short script's: the builtins and
    // little beside) collects after a third of its blocks in use are
    // allocated again, at least 96 KiB, instead of after the whole floor:
    // such a script's peak is a sixth lower (exceptions 3.4 to 2.9 MB). With
    // half of them and 128 KiB the collector extended heaps of 250 to 450
    // KiB in use by one or two 64 KiB runs more (for-in, exceptions,
    // eval-repeated and regexp-search ended with 80 to 130 KiB more
    // anonymous memory resident; the peaks of for-in and eval-repeated were
    // 128 KiB higher), for 3 to 12% fewer instructions there. The Octane
    // heaps have more in use once they start their work (raytrace 650 KiB,
    // deltablue 720 KiB) and keep the floor.
    Kestrone::Heap::requestSmallHeapFloor(96 * 1024, 512 * 1024);
    // A heap with 1 MiB or more in use collects every 1 MiB, the engine's
    // own floor: below a few megabytes the divisor asks for less, and each
    // collection marked twice what the cycle before had allocated. The
    // Earley part of earley-boyer (1.2 MB in use, a collection every 530
    // KB) ran 14% fewer instructions; the Octane peaks stayed (the heaps
    // of deltablue, crypto and raytrace have less in use, earley-boyer's
    // peak is its Boyer part's, box2d's and larger heaps' divisors ask
    // for more already), where 2 MiB raised box2d's, regexp's and
    // earley-boyer's by about 1 MB.
    Kestrone::Heap::requestUsedHeapFloor(1024 * 1024, 1024 * 1024);
    // The process ends next: the engine is left open. Closing it runs five
    // full collections for finalizers whose work (freeing memory, releasing
    // library handles) the end of the process does anyway; they took three
    // fifths of an empty script's run. The scripts' pending jobs have all
    // run, and nothing a script can see happens in them.
    return runInputs(inputs);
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
