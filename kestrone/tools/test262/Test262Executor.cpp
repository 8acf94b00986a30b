/*
 * Compiles and executes one conformance test at a time, in a new context of the VM instance that
 * the executor creates once, and turns the thrown error, the job error and the printed lines into
 * a verdict. run() joins the cached harness files and the test text, installs the host functions,
 * and hands a Job to parseAndRun inside a SandBox, which delivers a throw as a result. Queued jobs
 * are drained after the script or module returns, and judging comes last. asyncOutput is file-wide
 * state that ties hostPrint to the run in progress, so two runs must not overlap in one process.
 */
#include "Test262Executor.h"

#include "KestroneErrorText.h"
#include "KestroneMinimalPlatform.h"
#include "ReadFile.h"

#include "api/HandleConversion.h"
#include "codegen/Compiler.h"
#include "interpreter/Script.h"
#include "runtime/ArrayBufferObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/FinalizationRegistryObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/PromiseObject.h"
#include "runtime/Object.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <gc/gc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace KestroneTest262 {

namespace {

using namespace Kestrone;

// Passes the length explicitly, so a test text with a NUL character inside is not cut short there.
String* utf8(const std::string& text)
{
    return String::fromUTF8(text.data(), text.size());
}

// The lines an async test printed (its completion report), or null while a
// test that is not async runs.
std::string* asyncOutput = nullptr;

// The host functions go through the embedding handles, as an embedder's do.
ValueRef* hostPrint(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    // Just the first argument is printed; a call without arguments gives an empty line.
    std::string line = argc ? argv[0]->toString(state)->toStdUTF8String() : std::string();
    // The line break ends each report; asyncFailureText relies on it to find where the failure
    // line stops.
    line.push_back('\n');
    if (asyncOutput)
        asyncOutput->append(line);
    else
        fwrite(line.data(), 1, line.size(), stdout);
    return ValueRef::createUndefined();
}

// Runs the VM's jobs until none is left; answers the first job error, or
// an empty value.
Value drainJobs(VMInstance* vm)
{
    // A job may queue further jobs, so the VM is asked again after each one. An error does not
    // stop the loop: later jobs still run, but their errors are dropped in favour of the first.
    Value firstError(Value::EmptyValue);
    while (vm->hasPendingJob()) {
        SandBoxResult result = vm->executePendingJob();
        if (!result.error.isEmpty() && firstError.isEmpty())
            firstError = result.error;
    }
    return firstError;
}

// The Test262:AsyncTestFailure: line of the output, or the whole output.
std::string asyncFailureText(const std::string& output)
{
    static const std::string marker = "Test262:AsyncTestFailure:";
    size_t start = output.find(marker);
    if (start == std::string::npos)
        return output.empty() ? "async test did not complete" : "async test did not complete: " + output;
    // For "a\nTest262:AsyncTestFailure:x\nb\n" the marker starts at 2 and the answer is
    // "Test262:AsyncTestFailure:x". Without a line break after the marker, the rest of the output
    // is taken.
    size_t end = output.find('\n', start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ValueRef* hostEvalScript(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    // A missing argument is converted from undefined, so the script text is then the word
    // "undefined".
    StringRef* source = (argc ? argv[0] : ValueRef::createUndefined())->toString(state);
    InitializeScriptResult parsed = state->context()->scriptParser()->initializeScript(
        source, StringRef::createFromASCII("evalScript", 10));
    if (!parsed.script)
        state->throwException(ErrorObjectRef::create(state, parsed.parseErrorCode, parsed.parseErrorMessage));
    return parsed.script->execute(state);
}

ValueRef* hostCollect(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool)
{
    // A full collection; registries that lost targets queue their clean-ups.
    FinalizationRegistryObject::collectAndScheduleCleanups();
    return ValueRef::createUndefined();
}

// Detaches an ArrayBuffer; TypeError for anything else.
ValueRef* hostDetachArrayBuffer(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)
{
    // argc is tested first because argv[0] exists only when an argument was passed, and the type
    // is tested before the static_cast below, which checks nothing itself.
    if (!argc || !argv[0]->isArrayBufferObject())
        state->throwException(ErrorObjectRef::create(
            state, ErrorCode::TypeError, StringRef::createFromASCII("not an ArrayBuffer", 18)));
    static_cast<ArrayBufferObject*>(toImpl(argv[0]->asObject()))->detachArrayBuffer();
    return ValueRef::createUndefined();
}

ValueRef* hostAbort(ExecutionStateRef*, ValueRef*, size_t, ValueRef**, bool)
{
    // The message goes to standard error, whose last line the worker pool quotes when it reports
    // the crash.
    fprintf(stderr, "abortForTest called\n");
    abort();
}

void defineValue(ExecutionStateRef* state, ObjectRef* holder, const char* name, ValueRef* value)
{
    holder->defineDataProperty(state, AtomicStringRef::create(state->context(), name)->string(), value, true, false, true);
}

void defineFunction(ExecutionStateRef* state, ObjectRef* holder, const char* name,
    FunctionObjectRef::NativeFunctionPointer callback, size_t length)
{
    FunctionObjectRef::NativeFunctionInfo info(
        AtomicStringRef::create(state->context(), name), callback, length, false, false);
    defineValue(state, holder, name, FunctionObjectRef::create(state, info));
}

// Called through Evaluator::execute, so a throw while the properties are defined comes back to
// run() as an unsuccessful result.
ValueRef* installHostFunctions(ExecutionStateRef* state, bool testHooks)
{
    ObjectRef* global = state->context()->globalObject();
    defineFunction(state, global, "print", hostPrint, 1);
    ObjectRef* host = ObjectRef::create(state);
    defineValue(state, host, "global", state->context()->globalThisValue());
    defineFunction(state, host, "evalScript", hostEvalScript, 1);
    defineFunction(state, host, "gc", hostCollect, 0);
    defineFunction(state, host, "detachArrayBuffer", hostDetachArrayBuffer, 1);
    if (testHooks)
        defineFunction(state, host, "abortForTest", hostAbort, 0);
    defineValue(state, global, "$262", host);
    return ValueRef::createUndefined();
}

// Carries the input and output of one parseAndRun call through the sandbox's void pointer. While
// `platform` is null, `source` is compiled as a script and `name` names it; with a platform set,
// `source` is not read at all.
struct Job {
    String* source;
    String* name;
    bool parseOnly;
    // Becomes true once compiling or loading has succeeded and before anything executes, so that
    // run() can tell an error raised while parsing from one raised later.
    bool parsed;
    // A module test: the platform loads the file `name`; `promise` is its
    // evaluation's promise.
    KestroneTools::MinimalPlatform* platform = nullptr;
    Value promise;
};

// Failures leave as exceptions, never as a return value; SandBox::run hands them to run() as
// result.error.
Value parseAndRun(ExecutionState& state, void* data, void*)
{
    auto* job = static_cast<Job*>(data);
    if (job->platform) {
        PlatformRef::LoadModuleResult loaded
            = job->platform->loadModule(toRef<ContextRef>(state.context()), nullptr, toRef<StringRef>(job->name), 0);
        // The loader reports a failure as a code and a message, so the error object is built here
        // to give modules the same path as a script that does not compile.
        if (!loaded.script)
            state.context()->throwException(state,
                Value(ErrorObject::createError(state, loaded.errorCode, toImpl(loaded.errorMessage), true)));
        job->parsed = true;
        // The promise is kept because a rejected evaluation is not a throw: run() has to look at
        // its state after the jobs have run.
        if (!job->parseOnly)
            job->promise = toImpl(loaded.script)->execute(state);
        return Value();
    }
    CompileRequest request = CompileRequest::script(job->source, job->name);
    // A syntax error leaves by exception here, so the next line is reached only with a compiled
    // script.
    Script* script = Compiler::compileOrThrow(state, request).script;
    job->parsed = true;
    return job->parseOnly ? Value() : script->execute(state);
}

// Whether the thrown value is an error of the named type: its constructor's
// name or, while the error constructors are not all installed (an error's
// prototype may then lack its own "constructor"), its "name" property.
bool isErrorOfType(Context* context, const Value& error, const std::string& type)
{
    // A thrown primitive has no type to match: `throw "SyntaxError"` does not satisfy a test that
    // expects a SyntaxError.
    if (!error.isObject())
        return false;
    auto* object = static_cast<Object*>(error.asPointerValue());
    return KestroneTools::readPropertyText(context, object, "constructor.name") == type
        || KestroneTools::readPropertyText(context, object, "name") == type;
}

} // namespace

Test262Executor::Test262Executor(const std::string& harnessFolder, const std::string& testFolder, bool testHooks,
    KestroneTools::MinimalPlatform* platform)
    : m_vm(VMInstance::create())
    , m_harnessFolder(harnessFolder)
    , m_testFolder(testFolder)
    , m_platform(platform)
    , m_testHooks(testHooks)
{
}

const std::string* Test262Executor::harnessFile(const std::string& name)
{
    // Only successful reads are stored, so a file that could not be read is tried again at the
    // next request. The returned pointer stays valid while files are added, because std::map does
    // not move its elements.
    auto found = m_harnessFiles.find(name);
    if (found != m_harnessFiles.end())
        return &found->second;
    std::string contents;
    if (!KestroneTools::readFile(m_harnessFolder + "/" + name, contents))
        return nullptr;
    return &m_harnessFiles.emplace(name, std::move(contents)).first->second;
}

Test262Executor::Outcome Test262Executor::run(
    const std::string& name, const std::string& text, const Test262Metadata& metadata, bool strict)
{
    bool raw = metadata.hasFlag("raw");
    bool isModule = metadata.hasFlag("module");
    bool parseNegative = metadata.negativePhase == "parse";
    // The directive counts only at the very start of a script, so it goes before the harness.
    // Module code is strict by the language, and a raw test must run unchanged.
    std::string source = strict && !raw && !isModule ? "\"use strict\";\n" : "";
    if (!raw && !parseNegative) {
        std::vector<std::string> names { "assert.js", "sta.js" };
        if (metadata.hasFlag("async"))
            names.push_back("doneprintHandle.js");
        for (const std::string& include : metadata.includes) {
            // Includes that repeat a default file are skipped: "assert.js" and "compareArray.js"
            // give assert.js, sta.js, compareArray.js, with no text in the source twice.
            if (std::find(names.begin(), names.end(), include) == names.end())
                names.push_back(include);
        }
        for (const std::string& file : names) {
            const std::string* contents = harnessFile(file);
            if (!contents)
                return { false, "cannot read the harness file " + file };
            source += *contents;
            // Keeps a file that ends in a line comment without a line break from swallowing the
            // start of the next text.
            source += '\n';
        }
    }
    // A module test runs the harness alone first, as a script.
    std::string harnessSource;
    // The swap leaves `source` empty, since the loader reads the module by its path. For a raw or
    // parse-negative module the harness text is empty too, and an empty script runs in its place.
    if (isModule)
        harnessSource.swap(source);
    else
        source += text;

    // The holder keeps the context reachable for the collector while native code uses it;
    // `context` below is valid only as long as the holder lives.
    PersistentHolder<ContextRef> contextHolder = ContextRef::create(toRef<VMInstanceRef>(m_vm));
    Context& context = *toImpl(contextHolder.get());
    {
        Evaluator::EvaluatorResult installed = Evaluator::execute(contextHolder.get(), installHostFunctions, m_testHooks);
        if (!installed.isSuccessful())
            return { false, "host functions: " + KestroneTools::describeUncaught(&context, toValue(installed.error)) };
    }
    // The file's own path names the script: import() in it finds the
    // modules beside it.
    Job job { utf8(source), utf8(m_testFolder + "/" + name), parseNegative, false, nullptr, Value() };
    bool isAsync = metadata.hasFlag("async");
    std::string printed;
    // Points into this call's stack, so each return from here on must come after a reset to null.
    asyncOutput = isAsync ? &printed : nullptr;
    if (isModule) {
        // Runs in the same context as the module, which is how the module sees the harness
        // globals.
        Job harnessJob { utf8(harnessSource), utf8("harness"), false, false, nullptr, Value() };
        SandBox harnessBox(&context);
        SandBoxResult harnessResult = harnessBox.run(parseAndRun, &harnessJob);
        // Fails even a negative module test: the expected error has to come from the test file.
        if (!harnessResult.error.isEmpty()) {
            asyncOutput = nullptr;
            return { false, "harness: " + KestroneTools::describeUncaught(&context, harnessResult.error) };
        }
        job.platform = m_platform;
    }
    SandBox sandBox(&context);
    SandBoxResult result = sandBox.run(parseAndRun, &job);
    // Runs even after a throw, and before the promise is examined, because a module's evaluation
    // may settle only in a job.
    Value jobError = drainJobs(m_vm);
    // A module whose evaluation was rejected later failed like a throw.
    if (result.error.isEmpty() && job.promise.isObject() && static_cast<Object*>(job.promise.asPointerValue())->isPromiseObject()) {
        auto* promise = static_cast<PromiseObject*>(static_cast<Object*>(job.promise.asPointerValue()));
        if (promise->promiseState() == PromiseObject::Rejected)
            result.error = promise->promiseResult();
    }
    // Drops what this run leaves in the queue and in the platform, which outlives the context,
    // before the next run begins.
    contextHolder->dropQueuedJobs();
    if (m_platform)
        m_platform->forgetModules();
    asyncOutput = nullptr;

    const std::string& expectedType = metadata.negativeType;
    // After a normal completion a missing expected error is reported first, then a job error, then
    // a missing completion line. An async test that printed its completion line still fails if a
    // job threw.
    if (result.error.isEmpty()) {
        if (parseNegative)
            return { false, "expected " + expectedType + " (parse), parsed without error" };
        if (metadata.isNegative())
            return { false, "expected " + expectedType + " (" + metadata.negativePhase + "), completed normally" };
        if (!jobError.isEmpty())
            return { false, "job: " + KestroneTools::describeUncaught(&context, jobError) };
        if (isAsync && printed.find("Test262:AsyncTestComplete") == std::string::npos)
            return { false, asyncFailureText(printed) };
        return { true, std::string() };
    }
    std::string description = KestroneTools::describeUncaught(&context, result.error);
    // What the parser and generator do not support yet, and the generator's
    // limits, are reported as SyntaxErrors too; they never count as the
    // early error a test expects.
    if (!job.parsed
        && (description.find("not supported") != std::string::npos
            || description.find("while generate byte code") != std::string::npos))
        return { false, "refused: " + description };
    if (!metadata.isNegative())
        return { false, job.parsed ? description : "parse: " + description };
    // An error raised before `parsed` was set comes too early for a later phase, even when its
    // type matches.
    if (!job.parsed && !parseNegative)
        return { false, "expected " + expectedType + " (" + metadata.negativePhase + "), refused at parse: " + description };
    // Parse-phase tests were never executed, so their error can only stem from compiling or
    // loading; the type decides the rest.
    if (!isErrorOfType(&context, result.error, expectedType))
        return { false, "expected " + expectedType + " (" + metadata.negativePhase + "), got " + description };
    return { true, std::string() };
}

} // namespace KestroneTest262
