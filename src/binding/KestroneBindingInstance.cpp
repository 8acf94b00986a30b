/*
 * Runs host requests inside one script context: evaluating sources and modules, calling script
 * functions, making script values and installing the console and the JavaScript interfaces. Work
 * that needs an execution state goes through Evaluator::execute, whose result holds a value or an
 * error plus stack frames that EvaluatorResultScope frees. Uncaught errors of scripts and calls
 * pass through reportException, which reads those frames and so has to run before the scope ends.
 * Native functions find their way back through the global object's extra data, which the
 * constructor sets; initialize installs the console after that.
 */
#include "binding/KestroneBindingInstance.h"

#include "binding/Console.h"
#include "binding/ScriptStringConversion.h"
#include "binding/ScriptWrappable.h"
#include "binding/VMInstanceHolder.h"
#include "binding/deviceapi/ExtensionManagerInstance.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Quendril {

using Kestrone::ContextRef;
using Kestrone::Evaluator;
using Kestrone::ExecutionStateRef;
using Kestrone::FunctionObjectRef;
using Kestrone::ObjectRef;
using Kestrone::StringRef;
using Kestrone::ValueRef;

namespace {

// The global object's extra data until a window takes its place: it leads
// native functions of the context back to the instance.
class ContextOwner final : public ScriptWrappable {
public:
    explicit ContextOwner(KestroneBindingInstance* instance)
        : ScriptWrappable()
        , m_instance(instance)
    {
    }
    void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*) override { }
    ScriptBindingInstance* scriptBindingInstance() override { return m_instance; }

private:
    KestroneBindingInstance* m_instance;
};

// Frees the frames an evaluator result carries when it goes out of scope.
struct EvaluatorResultScope {
    explicit EvaluatorResultScope(Evaluator::EvaluatorResult& result)
        : result(result)
    {
    }
    // The pointer is reset after the free but the frame count is not, so whatever walks the frames
    // by count has to finish before this scope ends.
    ~EvaluatorResultScope()
    {
        if (result.stackTraceData.data)
            GC_FREE(result.stackTraceData.data);
        result.stackTraceData.data = nullptr;
    }
    Evaluator::EvaluatorResult& result;
};

// The text must be ASCII and end with a NUL, which strlen leaves out of the script string.
StringRef* asciiScriptString(const char* text)
{
    return StringRef::createFromASCII(text, strlen(text));
}

// Only line feed and carriage return end an excerpt's line; the other line separators of the
// script language stay inside it.
bool isExcerptLineBreak(char16_t character)
{
    return character == '\n' || character == '\r';
}

// The text goes in as an argument of "%s", so a percent sign in a script's message is not read as
// a format. The line number logged is that of this helper, whoever calls it.
void logErrorInfoLine(int priority, const char* function, const std::string& text)
{
    logWithLocation(priority, "ScriptWrappable", function, __LINE__, "%s", text.c_str());
}

// The text a console argument shows: an error's own "stack" text when it
// has one, else ToString (whose exception goes to the calling script).
std::string consoleDisplayString(ExecutionStateRef* state, ValueRef* value)
{
    if (value->isErrorObject()) {
        // Only the error's own property counts, not one inherited from a prototype. A "stack" that
        // a script has overwritten with something other than a string falls through to ToString.
        ValueRef* stack = value->asObject()->getOwnProperty(state, asciiScriptString("stack"));
        if (stack->isString())
            return stack->asString()->toStdUTF8String();
    }
    return value->toString(state)->toStdUTF8String();
}

// The arguments from `first` on, each as its display string, joined with one
// space; no arguments show as "undefined" when `first` is 0.
String* joinConsoleArguments(ExecutionStateRef* state, size_t argc, ValueRef** argv, size_t first = 0)
{
    std::string text;
    // console.log() therefore shows "undefined", while a caller that skips a leading label with
    // `first` = 1 gets no such filler.
    if (!argc && !first)
        text = "undefined";
    for (size_t i = first; i < argc; ++i) {
        // The separator depends on `first`, not on 0: for the arguments "t", 5, "x" with `first` =
        // 1 the text is "5 x", without a leading space.
        if (i > first)
            text += ' ';
        text += consoleDisplayString(state, argv[i]);
    }
    return String::fromUTF8(text);
}

Console* consoleOf(ExecutionStateRef* state)
{
    // Null when the context has no owner or the owner has no instance; the console functions then
    // do nothing beyond converting their arguments.
    KestroneBindingInstance* instance = KestroneBindingInstance::fromState(state);
    return instance ? instance->console() : nullptr;
}

String* consoleTimerLabel(ExecutionStateRef* state, size_t argc, ValueRef** argv)
{
    // An explicit undefined counts as no label, so time() and timeEnd(undefined) share the timer
    // "default". Other values go through ToString, so null gives the label "null".
    if (!argc || argv[0]->isUndefined())
        return String::fromASCII("default");
    return stringFromScriptString(argv[0]->toString(state));
}

// Gives the console functions the one signature that the method table in installConsoleObject
// needs; the unnamed parameters, the this value among them, are not used.
#define QUENDRIL_CONSOLE_FUNCTION(name) \
    ValueRef* name(ExecutionStateRef* state, ValueRef*, size_t argc, ValueRef** argv, bool)

// The text is joined before the console is looked up, so the arguments' toString methods run, and
// may throw into the calling script, even when there is no console to show the message.
#define QUENDRIL_CONSOLE_MESSAGE(name, method)                 \
    QUENDRIL_CONSOLE_FUNCTION(name)                            \
    {                                                          \
        String* text = joinConsoleArguments(state, argc, argv);       \
        if (Console* console = consoleOf(state))               \
            console->method(text);                             \
        return ValueRef::createUndefined();                    \
    }
QUENDRIL_CONSOLE_MESSAGE(consoleLog, log)
QUENDRIL_CONSOLE_MESSAGE(consoleInfo, info)
QUENDRIL_CONSOLE_MESSAGE(consoleError, error)
QUENDRIL_CONSOLE_MESSAGE(consoleWarn, warn)
QUENDRIL_CONSOLE_MESSAGE(consoleDebug, debug)
#undef QUENDRIL_CONSOLE_MESSAGE

QUENDRIL_CONSOLE_FUNCTION(consoleTime)
{
    String* label = consoleTimerLabel(state, argc, argv);
    if (Console* console = consoleOf(state))
        console->time(label);
    return ValueRef::createUndefined();
}

QUENDRIL_CONSOLE_FUNCTION(consoleTimeLog)
{
    String* label = consoleTimerLabel(state, argc, argv);
    // Null tells the console that there is only a label: timeLog("a") passes null, timeLog("a", 1,
    // 2) passes "1 2".
    String* data = argc >= 2 ? joinConsoleArguments(state, argc, argv, 1) : nullptr;
    if (Console* console = consoleOf(state))
        console->timeLog(label, data);
    return ValueRef::createUndefined();
}

QUENDRIL_CONSOLE_FUNCTION(consoleTimeEnd)
{
    String* label = consoleTimerLabel(state, argc, argv);
    if (Console* console = consoleOf(state))
        console->timeEnd(label);
    return ValueRef::createUndefined();
}

QUENDRIL_CONSOLE_FUNCTION(consoleGroup)
{
    // The empty case is decided here because joinConsoleArguments would name the group
    // "undefined".
    String* label = argc ? joinConsoleArguments(state, argc, argv) : String::fromASCII("console.group");
    if (Console* console = consoleOf(state))
        console->group(label);
    return ValueRef::createUndefined();
}

// Arguments have no effect here; the casts to void only quiet the unused warnings for parameters
// that the shared signature names.
QUENDRIL_CONSOLE_FUNCTION(consoleGroupEnd)
{
    (void)argc;
    (void)argv;
    if (Console* console = consoleOf(state))
        console->groupEnd();
    return ValueRef::createUndefined();
}

QUENDRIL_CONSOLE_FUNCTION(consoleAssert)
{
    // A missing first argument counts as a failed assertion: assert() passes false and a null
    // message, assert(1, "x") passes true and "x". The message is joined in both cases, so its
    // conversions run even when the condition holds.
    bool condition = argc && !argv[0]->isUndefined() && argv[0]->toBoolean(state);
    String* message = argc >= 2 ? joinConsoleArguments(state, argc, argv, 1) : nullptr;
    if (Console* console = consoleOf(state))
        console->assertion(condition, message);
    return ValueRef::createUndefined();
}

#undef QUENDRIL_CONSOLE_FUNCTION

// Builds the console as an ordinary object with one builtin function per table row. It needs a
// running execution state, which initialize provides through installGlobals.
void installConsoleObject(ExecutionStateRef* state, ContextRef* context)
{
    struct Method {
        const char* name;
        FunctionObjectRef::NativeFunctionPointer function;
    };
    // A new console method needs a row here besides its function. The rows "group" and
    // "groupCollapsed" share one function, so the console cannot tell the two apart.
    static const Method methods[] = {
        { "time", consoleTime },
        { "timeLog", consoleTimeLog },
        { "timeEnd", consoleTimeEnd },
        { "group", consoleGroup },
        { "groupCollapsed", consoleGroup },
        { "groupEnd", consoleGroupEnd },
        { "assert", consoleAssert },
        { "log", consoleLog },
        { "info", consoleInfo },
        { "error", consoleError },
        { "warn", consoleWarn },
        { "debug", consoleDebug },
    };
    ObjectRef* console = ObjectRef::create(state);
    for (const Method& method : methods) {
        Kestrone::AtomicStringRef* name = Kestrone::AtomicStringRef::create(context, method.name);
        FunctionObjectRef* function = FunctionObjectRef::createBuiltinFunction(
            state, FunctionObjectRef::NativeFunctionInfo(name, method.function, 1, true, false));
        console->defineDataProperty(state, name->string(), function, true, true, true);
    }
    // The object becomes visible to scripts last, when its methods are all in place; an exception
    // further up leaves the global object without a half-filled console.
    context->globalObject()->defineDataProperty(state, asciiScriptString("console"), console, true, true, true);
}

} // namespace

KestroneBindingInstance::KestroneBindingInstance(Kestrone::VMInstanceRef* vm)
    : m_vm(vm)
{
    // The holder ends with this constructor, so the context has to be in m_context before that.
    Kestrone::PersistentHolder<ContextRef> context = ContextRef::create(vm);
    m_context = context.get();
    // Set before anything is installed, so that fromContext already finds the instance when the
    // first native function runs.
    m_context->globalObject()->setExtraData(new ContextOwner(this));
}

KestroneBindingInstance* KestroneBindingInstance::fromContext(ContextRef* context)
{
    // A null context and a global object without extra data both answer null, so callers have to
    // check the result.
    if (!context)
        return nullptr;
    // Neither cast is checked. Whatever replaces the ContextOwner as extra data must be a
    // ScriptWrappable, and its scriptBindingInstance must answer null or a
    // KestroneBindingInstance.
    auto* owner = static_cast<ScriptWrappable*>(context->globalObject()->extraData());
    return owner ? static_cast<KestroneBindingInstance*>(owner->scriptBindingInstance()) : nullptr;
}

KestroneBindingInstance* KestroneBindingInstance::fromState(ExecutionStateRef* state)
{
    return fromContext(state->context());
}

void KestroneBindingInstance::initialize()
{
    // Creating script objects needs an execution state, which Evaluator::execute hands to the
    // function it runs. The leading + turns the lambda into a plain function pointer, so it can
    // capture nothing: what it needs, here the instance, is passed as a further argument. The
    // other calls of execute below follow the same pattern.
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, KestroneBindingInstance* instance) -> ValueRef* {
            instance->installGlobals(state);
            return ValueRef::createUndefined();
        },
        this);
    EvaluatorResultScope scope(result);
}

void KestroneBindingInstance::close()
{
    // The queued jobs go first, so that none of them is left waiting when the device extensions of
    // this context are closed.
    m_context->dropQueuedJobs();
    DeviceAPI::ExtensionManagerInstance::close(m_context);
}

void KestroneBindingInstance::installGlobals(ExecutionStateRef* state)
{
    installConsoleObject(state, m_context);
}

ValueRef* KestroneBindingInstance::evaluateString(String* source, String* sourceName, bool* executed)
{
    // Cleared up front so that both early returns, scripts disabled and a parse error, leave it
    // false. It becomes true once the script has run, even if it threw: the returned value is then
    // the thrown one, and nothing in it marks it as an error.
    if (executed)
        *executed = false;
    if (!canExecuteScripts())
        return ValueRef::createUndefined();
    // Only a source longer than the threshold gets the compressible form; one of exactly that
    // length, or a null one, takes the ordinary conversion.
    StringRef* sourceText = source && source->length() > compressibleSourceThreshold
        ? createCompressibleScriptString(m_vm, source)
        : ::Quendril::createScriptString(source);
    StringRef* name = ::Quendril::createScriptString(sourceName);
    Kestrone::InitializeScriptResult parsed = m_context->scriptParser()->initializeScript(sourceText, name);
    // A parse error is logged and ends here; it does not pass through reportException, which
    // handles errors of scripts that ran.
    if (!parsed.script) {
        logWithLocation(LogPriorityError, "ScriptWrappable", "evaluateString", __LINE__, "Script parse error: %s %s",
            name->toStdUTF8String().c_str(), parsed.parseErrorMessage->toStdUTF8String().c_str());
        return ValueRef::createUndefined();
    }
    // Opened before the script starts and asked to clear the machine stack right after it ends.
    // That comes before reportException, which can run script again when it converts the error to
    // text.
    ClearingScriptRun running;
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, Kestrone::ScriptRef* script) -> ValueRef* { return script->execute(state); },
        parsed.script);
    // Declared before the error check, so the frames live through reportException and are freed on
    // both returns.
    EvaluatorResultScope scope(result);
    running.clearMachineStackWhenOutermost();
    if (executed)
        *executed = true;
    if (!result.isSuccessful()) {
        reportException(result);
        return result.error;
    }
    return result.result;
}

// Only parses; executeModule runs the result. A null answer means that scripts are disabled or
// that the source did not parse, and must not be passed on to moduleRequests or executeModule,
// which use the module unchecked.
Kestrone::ScriptRef* KestroneBindingInstance::initModule(String* source, String* sourceName)
{
    if (!canExecuteScripts())
        return nullptr;
    StringRef* sourceText = source && source->length() > compressibleSourceThreshold
        ? createCompressibleScriptString(m_vm, source)
        : ::Quendril::createScriptString(source);
    StringRef* name = ::Quendril::createScriptString(sourceName);
    // The last argument asks for a module, which lets the source use import and export;
    // evaluateString leaves it out.
    Kestrone::InitializeScriptResult parsed = m_context->scriptParser()->initializeScript(sourceText, name, true);
    if (!parsed.script) {
        logWithLocation(LogPriorityError, "ScriptWrappable", "initModule", __LINE__, "Script parse error: %s %s",
            name->toStdUTF8String().c_str(), parsed.parseErrorMessage->toStdUTF8String().c_str());
    }
    return parsed.script;
}

// The specifiers as the module names them, in the engine's order; they are neither resolved
// against a base nor freed of duplicates here.
GCVector<String*> KestroneBindingInstance::moduleRequests(Kestrone::ScriptRef* module)
{
    GCVector<String*> requests;
    size_t count = module->moduleRequestsLength();
    for (size_t i = 0; i < count; ++i)
        requests.append(stringFromScriptString(module->moduleRequest(i)));
    return requests;
}

// True when the module has been evaluated without an error, now or earlier. A module that failed
// earlier answers false without a second report. Whether scripts may run is asked in initModule,
// not here.
bool KestroneBindingInstance::executeModule(Kestrone::ScriptRef* module)
{
    // A module runs once: one that an earlier module imported has run with
    // it (or failed there).
    if (module->isExecuted())
        return !module->wasThereErrorOnModuleEvaluation();
    ClearingScriptRun running;
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, Kestrone::ScriptRef* script) -> ValueRef* { return script->execute(state); },
        module);
    EvaluatorResultScope scope(result);
    // The same order as in evaluateString: clear the stack, then report, while the frames are
    // still held.
    running.clearMachineStackWhenOutermost();
    if (!result.isSuccessful()) {
        reportException(result);
        return false;
    }
    return true;
}

// Walks the script iteration protocol by hand: for [1, 2] the steps yield 1 and 2, and the third,
// whose done is true, ends the loop, giving two values. Exceptions of the iterator's own code
// leave through the state, so this has to run inside Evaluator::execute.
GCVector<ValueRef*> KestroneBindingInstance::collectIteratorValues(ExecutionStateRef* state, ValueRef* value)
{
    Kestrone::VMInstanceRef* vm = state->context()->vmInstance();
    ObjectRef* object = value->toObject(state);
    ValueRef* method = object->get(state, vm->iteratorSymbol());
    // The method gets the original value as its this, not the object made from it, so a primitive
    // such as a string stays a primitive for it.
    ObjectRef* iterator = method->call(state, value, 0, nullptr)->toObject(state);
    StringRef* nextName = asciiScriptString("next");
    StringRef* doneName = asciiScriptString("done");
    StringRef* valueName = asciiScriptString("value");
    GCVector<ValueRef*> values;
    while (true) {
        // The method is looked up again at each step, so an iterator that replaces its own next
        // while running is followed.
        ValueRef* next = iterator->get(state, nextName);
        ObjectRef* step = next->call(state, iterator, 0, nullptr)->toObject(state);
        // Done is tested before the value is read: a value that comes along with the final step is
        // dropped.
        if (step->get(state, doneName)->toBoolean(state))
            break;
        values.append(step->get(state, valueName));
    }
    return values;
}

GCVector<ValueRef*> KestroneBindingInstance::iterateToVector(ValueRef* value, bool rethrow, bool* ok)
{
    GCVector<ValueRef*> values;
    // The vector in this frame is filled through a pointer, and only once the whole iteration has
    // succeeded, so a throw halfway does not leave part of the values in it.
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, ValueRef* value, GCVector<ValueRef*>* values) -> ValueRef* {
            *values = collectIteratorValues(state, value);
            return ValueRef::createUndefined();
        },
        value, &values);
    EvaluatorResultScope scope(result);
    // Written before the rethrow, so the caller's flag is set whichever way this method is left.
    // Without it an empty vector can mean an empty iterable as well as a failure.
    if (ok)
        *ok = result.isSuccessful();
    if (result.isSuccessful())
        return values;
    if (rethrow)
        m_context->throwException(result.error);
    return GCVector<ValueRef*>();
}

bool KestroneBindingInstance::toBooleanOrThrow(ValueRef* value, bool rethrow, bool* ok)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, ValueRef* value) -> ValueRef* {
            return ValueRef::createBoolean(value->toBoolean(state));
        },
        value);
    EvaluatorResultScope scope(result);
    // A failed conversion and a value that converts to false both answer false; only this flag or
    // the rethrow tells them apart.
    if (ok)
        *ok = result.isSuccessful();
    if (result.isSuccessful())
        return result.result->isTrue();
    if (rethrow)
        m_context->throwException(result.error);
    return false;
}

void KestroneBindingInstance::throwString(ExecutionStateRef* state, String* text)
{
    // The thrown value is the string itself, not an error object: a script that catches it finds
    // no message or stack property of an error on it.
    state->throwException(::Quendril::createScriptString(text));
}

void KestroneBindingInstance::throwIllegalConstructor(ExecutionStateRef* state)
{
    state->throwException(Kestrone::TypeErrorObjectRef::create(state, asciiScriptString("Illegal constructor")));
}

// Must run inside an execution, as it creates the accessor functions in the given state; the
// result is the engine's answer to whether the property could be defined.
bool KestroneBindingInstance::defineAccessorProperty(ExecutionStateRef* state, ObjectRef* object, StringRef* name,
    FunctionObjectRef::NativeFunctionPointer getter, FunctionObjectRef::NativeFunctionPointer setter,
    bool enumerable, bool configurable)
{
    Kestrone::AtomicStringRef* empty = Kestrone::AtomicStringRef::emptyAtomicString();
    // The engine's descriptor flags: 4 enumerable, 8 configurable; an
    // absent flag defines the attribute as false.
    uint32_t flags = (enumerable ? 4u : 0u) | (configurable ? 8u : 0u);
    // With both attributes on, the flags are 4 | 8 = 12. A null setter stays null in the
    // descriptor, which makes the property read-only for scripts.
    Kestrone::AccessorPropertyDescriptor descriptor {
        FunctionObjectRef::create(state, FunctionObjectRef::NativeFunctionInfo(empty, getter, 0, true, false)),
        setter ? FunctionObjectRef::create(state, FunctionObjectRef::NativeFunctionInfo(empty, setter, 1, true, false))
               : nullptr,
        flags,
    };
    return object->defineAccessorProperty(state, name, descriptor);
}

// Answers true only when this call defined the property. An existing name, a refused definition
// and an exception all answer false.
bool KestroneBindingInstance::defineGlobalIfAbsent(String* name, ValueRef* value)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, StringRef* key, ValueRef* value) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            // Only own properties of the global object block the definition; a name it merely
            // inherits gets shadowed by the new one.
            if (global->hasOwnProperty(state, key))
                return ValueRef::createBoolean(false);
            return ValueRef::createBoolean(global->defineDataProperty(state, key, value, false, false, true));
        },
        ::Quendril::createScriptString(name), value);
    EvaluatorResultScope scope(result);
    return result.isSuccessful() && result.result->isTrue();
}

// For an object this can run the page's own toString, so it may have side effects or fail.
String* KestroneBindingInstance::valueToString(ValueRef* value, bool* ok)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context, +[](ExecutionStateRef* state, ValueRef* value) -> ValueRef* { return value->toString(state); },
        value);
    EvaluatorResultScope scope(result);
    if (ok)
        *ok = result.isSuccessful();
    // The empty string stands for a failure here; a caller that has to tell it from a value whose
    // text is empty must pass `ok`.
    if (!result.isSuccessful())
        return String::fromASCII("", 0);
    return stringFromScriptString(result.result->asString());
}

void KestroneBindingInstance::muteErrorsOfSource(String* sourceName)
{
    // Nameless sources cannot be muted, in line with hasMutedErrors, which skips frames without a
    // name.
    if (!sourceName || sourceName->isEmpty())
        return;
    // Keeps the list free of duplicates, so that a source loaded repeatedly does not lengthen the
    // search hasMutedErrors does for each frame.
    for (String* muted : m_mutedErrorSources) {
        if (muted->equals(sourceName))
            return;
    }
    m_mutedErrorSources.append(sourceName);
}

bool KestroneBindingInstance::hasMutedErrors(const Evaluator::EvaluatorResult& result) const
{
    // Without muted sources the frames' names need not be converted at all.
    if (m_mutedErrorSources.isEmpty())
        return false;
    // Any frame of such a script: the error may carry what that script
    // holds, whoever called it.
    for (size_t i = 0; i < result.stackTraceData.count; ++i) {
        // With "b.js" muted, an error thrown in "a.js" is still muted if a function of "b.js" is
        // among its callers, and the other way round.
        StringRef* name = result.stackTraceData.data[i].srcName;
        if (!name || !name->length())
            continue;
        String* source = stringFromScriptString(name);
        for (String* muted : m_mutedErrorSources) {
            if (muted->equals(source))
                return true;
        }
    }
    return false;
}

// The caller must still hold the result's frames, so this has to be called before its
// EvaluatorResultScope ends.
void KestroneBindingInstance::reportException(const Evaluator::EvaluatorResult& result)
{
    ScriptErrorReport report;
    // For a muted source the report carries a fixed message, no file name and a null error, and
    // the position keeps the report's initial values. The full error goes only to the log.
    if (hasMutedErrors(result)) {
        report.message = String::fromASCII("Script error.");
        report.filename = String::fromASCII("", 0);
        report.error = ValueRef::createNull();
        reportError(report);
        loggingJSErrorInfo(result);
        return;
    }
    // This can run the error's own toString; if that throws in turn, the message is empty and the
    // report still goes out.
    report.message = valueToString(result.error);
    report.error = result.error;
    if (result.stackTraceData.count) {
        // The position reported is that of the last frame in the array: with three frames,
        // data[2].
        const Evaluator::StackTraceData& last = result.stackTraceData.data[result.stackTraceData.count - 1];
        report.filename = stringFromScriptString(last.srcName);
        report.lineno = static_cast<int32_t>(last.line);
        report.colno = static_cast<int32_t>(last.column);
    } else {
        report.filename = String::fromASCII("", 0);
    }
    // The report goes out before the log lines are written, here as in the muted case.
    reportError(report);
    loggingJSErrorInfo(result);
}

// Logs the error, then per frame its position and, where the source text is at hand, an excerpt
// with a caret under the failing character. It only writes to the log and does not call
// reportError, which is why readCallbackProperty can use it alone.
void KestroneBindingInstance::loggingJSErrorInfo(const Evaluator::EvaluatorResult& result)
{
    const char* function = "loggingJSErrorInfo";
    logErrorInfoLine(LogPriorityError, function, "Uncaught " + result.resultOrErrorToString(m_context)->toStdUTF8String());
    for (size_t i = 0; i < result.stackTraceData.count; ++i) {
        const Evaluator::StackTraceData& frame = result.stackTraceData.data[i];
        std::string name = frame.srcName ? frame.srcName->toStdUTF8String() : std::string();
        logWithLocation(LogPriorityError, "ScriptWrappable", function, __LINE__, "at %s(%d:%d)", name.c_str(),
            static_cast<int>(frame.line), static_cast<int>(frame.column));
        StringRef* source = frame.sourceCode;
        size_t length = source ? source->length() : 0;
        // The frame's position has been logged by now; only the excerpt is left out when there is
        // no source or the index lies outside it. The sign is tested before the cast, which would
        // turn a negative index into a huge one.
        if (!length || frame.sourceIndex < 0 || static_cast<size_t>(frame.sourceIndex) >= length)
            continue;
        size_t position = static_cast<size_t>(frame.sourceIndex);
        // The excerpt: up to 40 characters on each side of the failure,
        // within its line; the source's last character belongs to it.
        size_t start = 0;
        // Steps left from the failing character. At position 100 with no line break near, the
        // characters 100 down to 61 are tested and start becomes 60; a break at 90 makes it 91. At
        // position 5 the loop stops at index 0 and start stays 0, so neither subtraction can go
        // below zero.
        for (size_t stepped = 0;; ++stepped) {
            if (stepped == 40) {
                start = position - 40;
                break;
            }
            size_t index = position - stepped;
            if (isExcerptLineBreak(source->charAt(index))) {
                start = index + 1;
                break;
            }
            if (!index)
                break;
        }
        size_t end = position;
        // The end is exclusive: at position 100 of a long line it becomes 140, and for a failure
        // at the source's last character it becomes the source's length.
        while (end < length && end < position + 40 && !isExcerptLineBreak(source->charAt(end)))
            ++end;
        // Happens when the failing character is itself a line break: start is then position + 1
        // while end stays at position, so there is nothing to show.
        if (start > end)
            continue;
        logErrorInfoLine(LogPriorityInfo, function, source->substring(start, end)->toStdUTF8String());
        // The caret is indented by the distance from the excerpt's start: for position 100 and
        // start 60 that is 40 spaces, which puts it under the failing character.
        logErrorInfoLine(LogPriorityInfo, function, std::string(position - start, ' ') + "^\n");
    }
}

ObjectRef* KestroneBindingInstance::createObject()
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context, +[](ExecutionStateRef* state) -> ValueRef* { return ObjectRef::create(state); });
    EvaluatorResultScope scope(result);
    // Null when the creation threw; the error itself is dropped without a report, and so it is in
    // the other creating methods below that answer null.
    return result.isSuccessful() ? result.result->asObject() : nullptr;
}

Kestrone::ArrayBufferObjectRef* KestroneBindingInstance::createArrayBuffer(size_t byteLength)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, size_t length) -> ValueRef* {
            Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
            // An exception from the allocation, for instance for a length the engine refuses, ends
            // the execution, and the method answers null instead of a buffer without memory.
            buffer->allocateBuffer(state, length);
            return buffer;
        },
        byteLength);
    EvaluatorResultScope scope(result);
    return result.isSuccessful() ? result.result->asArrayBufferObject() : nullptr;
}

// Wraps the memory instead of copying it. The data must come from malloc or a relative of it,
// because the backing store's callback releases it with free; once the buffer is attached, the
// caller must not free it.
Kestrone::ArrayBufferObjectRef* KestroneBindingInstance::createArrayBufferFromMemory(void* data, size_t byteLength)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, void* data, size_t length) -> ValueRef* {
            Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
            buffer->attachBuffer(Kestrone::BackingStoreRef::createNonSharedBackingStore(
                data, length, [](void* memory, size_t, void*) { free(memory); }, nullptr));
            return buffer;
        },
        data, byteLength);
    EvaluatorResultScope scope(result);
    return result.isSuccessful() ? result.result->asArrayBufferObject() : nullptr;
}

// The ownership rule of createArrayBufferFromMemory holds here too, as the data is handed straight
// on to it.
Kestrone::Uint8ArrayObjectRef* KestroneBindingInstance::createUint8ArrayFromMemory(void* data, size_t byteLength)
{
    Kestrone::ArrayBufferObjectRef* buffer = createArrayBufferFromMemory(data, byteLength);
    Kestrone::Uint8ArrayObjectRef* array = buffer ? createUint8Array() : nullptr;
    // The length is given twice, in bytes and in elements; the two are equal because an element
    // has one byte.
    if (array)
        array->setBuffer(buffer, 0, byteLength, byteLength);
    return array;
}

// Defines one create method per view kind. The new view has no buffer yet: the caller attaches one
// with setBuffer, as typedArrayOf does. The downcast holds because the function run just above
// made an object of that very class.
#define QUENDRIL_CREATE_VIEW(Name)                                                                            \
    Kestrone::Name##ArrayObjectRef* KestroneBindingInstance::create##Name##Array()                            \
    {                                                                                                         \
        Evaluator::EvaluatorResult result = Evaluator::execute(                                    \
            m_context, +[](ExecutionStateRef* state) -> ValueRef* {                                \
                return Kestrone::Name##ArrayObjectRef::create(state);                              \
            });                                                                                    \
        EvaluatorResultScope scope(result);                                                                            \
        return result.isSuccessful()                                                               \
            ? static_cast<Kestrone::Name##ArrayObjectRef*>(result.result->asObject())              \
                                     : nullptr;                                                               \
    }
QUENDRIL_CREATE_VIEW(Uint8)
QUENDRIL_CREATE_VIEW(Uint8Clamped)
QUENDRIL_CREATE_VIEW(Float32)
QUENDRIL_CREATE_VIEW(Float64)
#undef QUENDRIL_CREATE_VIEW

ValueRef* KestroneBindingInstance::createArray(ValueRef* const* values, size_t count)
{
    // The elements are set one by one at the indices 0 to count - 1, so a count of 0 gives an
    // empty array without touching `values`.
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, ValueRef* const* values, size_t count) -> ValueRef* {
            ObjectRef* array = Kestrone::ArrayObjectRef::create(state);
            for (size_t i = 0; i < count; ++i)
                array->set(state, ValueRef::createUint32(static_cast<uint32_t>(i)), values[i]);
            return array;
        },
        values, count);
    EvaluatorResultScope scope(result);
    return result.isSuccessful() ? result.result : nullptr;
}

// The two arrays run in parallel and need `count` entries each: the names "x", "y" with 1 and 2
// give { x: 1, y: 2 }. The names must be ASCII; a name that occurs twice keeps its later value.
ValueRef* KestroneBindingInstance::createNumberObject(
    const char* const* names, const double* values, size_t count)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, const char* const* names, const double* values,
             size_t count) -> ValueRef* {
            ObjectRef* object = ObjectRef::create(state);
            for (size_t i = 0; i < count; ++i)
                object->set(state, asciiScriptString(names[i]), ValueRef::createDouble(values[i]));
            return object;
        },
        names, values, count);
    EvaluatorResultScope scope(result);
    return result.isSuccessful() ? result.result : nullptr;
}

namespace {

    // A typed array of the view kind over a new buffer, its elements set from
    // the values one by one (each widened to a script number).
    template <typename View, typename Element>
    ValueRef* typedArrayOf(
        KestroneBindingInstance& instance, View* view, const Element* values, size_t count)
    {
        // A null view, from a failed create call, skips the allocation and leads to the null
        // return below, so callers can pass the view on unchecked.
        Kestrone::ArrayBufferObjectRef* buffer
            = view ? instance.createArrayBuffer(count * sizeof(Element)) : nullptr;
        if (!buffer)
            return nullptr;
        // Three floats take 12 bytes: the arguments are then offset 0, byte length 12 and element
        // count 3. The buffer has to be attached before the loop below, which writes through the
        // view.
        view->setBuffer(buffer, 0, count * sizeof(Element), count);
        Evaluator::EvaluatorResult result = Evaluator::execute(
            instance.context(),
            +[](ExecutionStateRef* state, ObjectRef* array, const Element* values,
                 size_t count) -> ValueRef* {
                // Each element goes through the engine's own property set instead of a memory
                // copy. Widening a float to double is exact, so a finite float is stored back with
                // the same value.
                for (size_t i = 0; i < count; ++i)
                    array->set(state, ValueRef::createUint32(static_cast<uint32_t>(i)),
                        ValueRef::createDouble(static_cast<double>(values[i])));
                return array;
            },
            static_cast<ObjectRef*>(view), values, count);
        EvaluatorResultScope scope(result);
        return result.isSuccessful() ? result.result : nullptr;
    }

} // namespace

ValueRef* KestroneBindingInstance::createFloat32ArrayOf(const float* values, size_t count)
{
    // The element type must match the view kind, since typedArrayOf works out the buffer's size
    // from it; float goes with Float32 and double with Float64.
    return typedArrayOf(*this, createFloat32Array(), values, count);
}

ValueRef* KestroneBindingInstance::createFloat64ArrayOf(const double* values, size_t count)
{
    return typedArrayOf(*this, createFloat64Array(), values, count);
}

ValueRef* KestroneBindingInstance::parseJSON(String* text)
{
    // The parse function and the JSON object, its this value, are fetched in two executions first,
    // because the call itself goes through callFunction, which starts its own.
    Evaluator::EvaluatorResult parser = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state) -> ValueRef* { return state->context()->globalObject()->jsonParse(state); });
    EvaluatorResultScope parserScope(parser);
    Evaluator::EvaluatorResult json = Evaluator::execute(
        m_context, +[](ExecutionStateRef* state) -> ValueRef* { return state->context()->globalObject()->json(state); });
    EvaluatorResultScope jsonScope(json);
    if (!parser.isSuccessful() || !json.isSuccessful())
        return ValueRef::createUndefined();
    ValueRef* argument = ::Quendril::createScriptString(text);
    // Invalid JSON is thus reported like an uncaught script error, and the result is undefined, a
    // value that JSON text cannot produce.
    return callFunction(parser.result, json.result, 1, &argument);
}

// Fetches and calls the parser in one execution and reports nothing. Failure answers null, which
// is also what the valid text "null" gives, so a caller cannot tell the two apart.
ValueRef* KestroneBindingInstance::parseJSONQuietly(String* text)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, StringRef* text) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            ValueRef* argument = text;
            return global->jsonParse(state)->call(state, global->json(state), 1, &argument);
        },
        ::Quendril::createScriptString(text));
    EvaluatorResultScope scope(result);
    return result.isSuccessful() ? result.result : ValueRef::createNull();
}

double KestroneBindingInstance::parseDate(String* text)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, StringRef* text) -> ValueRef* {
            Kestrone::DateObjectRef* date = Kestrone::DateObjectRef::create(state);
            // The date object interprets the text itself, so the formats accepted are the engine's
            // own; the result is its time value as a number.
            date->setTimeValue(state, text);
            return ValueRef::createDouble(date->primitiveValue());
        },
        ::Quendril::createScriptString(text));
    EvaluatorResultScope scope(result);
    // An exception becomes NaN, the script language's own mark for an invalid date.
    return result.isSuccessful() ? result.result->asNumber() : std::nan("");
}

void KestroneBindingInstance::addJavaScriptInterface(String* objectName, String* methodName, ScriptWrappable* handler,
    FunctionObjectRef::NativeFunctionPointer function)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, String* objectName, String* methodName, ScriptWrappable* handler,
             FunctionObjectRef::NativeFunctionPointer function) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            StringRef* key = ::Quendril::createScriptString(objectName);
            ObjectRef* holder;
            // Methods of one object share a holder: adding app.a and then app.b creates the object
            // once and finds it again the second time. An object that the page defined under this
            // name is extended in the same way.
            if (global->hasOwnProperty(state, key)) {
                ValueRef* existing = global->getOwnProperty(state, key);
                // A primitive cannot hold the method, and replacing it would destroy a value that
                // the page may use, so the interface is skipped with a warning.
                if (!existing->isObject()) {
                    QUENDRIL_LOG_WARN("'%s' is not an object: the JavaScript interface is not installed",
                        objectName->toUTF8String().c_str());
                    return ValueRef::createUndefined();
                }
                holder = existing->asObject();
            } else {
                holder = ObjectRef::create(state);
                global->defineDataProperty(state, key, holder, false, false, true);
            }
            // Kept in a local because the atomic string is made from its data pointer and size,
            // which must stay valid during that call.
            std::string method = methodName->toUTF8String();
            Kestrone::AtomicStringRef* name
                = Kestrone::AtomicStringRef::create(state->context(), method.data(), method.size());
            FunctionObjectRef* native = FunctionObjectRef::create(
                state, FunctionObjectRef::NativeFunctionInfo(name, function, 1, true, false));
            // This is how invokeJavaScriptNativeHandler finds its handler: one native function
            // serves all methods, and the callee's extra data tells them apart. It is stored as a
            // ScriptWrappable pointer, the type it is cast back to there.
            native->setExtraData(handler);
            // Defined last, when the handler is attached, so that a script cannot reach the
            // function without it.
            holder->defineDataProperty(state, name->string(), native, false, false, true);
            return ValueRef::createUndefined();
        },
        objectName, methodName, handler, function);
    EvaluatorResultScope scope(result);
}

// Acts on this context alone; an entry in a JavaScriptInterfaceRegistry stays and would be
// installed again by its installInto.
void KestroneBindingInstance::removeJavaScriptInterfaceMethod(String* objectName, String* methodName)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, String* objectName, String* methodName) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            StringRef* key = ::Quendril::createScriptString(objectName);
            if (!global->hasOwnProperty(state, key))
                return ValueRef::createUndefined();
            ValueRef* holder = global->getOwnProperty(state, key);
            StringRef* method = ::Quendril::createScriptString(methodName);
            // A missing object, a global that is not an object and an unknown method all leave
            // things as they are. The holder itself stays even when its last method goes, and a
            // function that a script has saved elsewhere can still be called.
            if (holder->isObject() && holder->asObject()->hasOwnProperty(state, method))
                holder->asObject()->deleteOwnProperty(state, method);
            return ValueRef::createUndefined();
        },
        objectName, methodName);
    EvaluatorResultScope scope(result);
}

void KestroneBindingInstance::removeJavaScriptInterface(String* objectName)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, String* objectName) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            StringRef* key = ::Quendril::createScriptString(objectName);
            // Deletes the global property together with the methods on its object, whatever its
            // value is; a name that is not defined is ignored.
            if (global->hasOwnProperty(state, key))
                global->deleteOwnProperty(state, key);
            return ValueRef::createUndefined();
        },
        objectName);
    EvaluatorResultScope scope(result);
}

ScriptBindingInstance::ValueKind KestroneBindingInstance::kindOfValue(ValueRef* value)
{
    // Null and primitives are sorted out first, so the callable test below only has to split
    // functions from plain objects.
    if (!value || !value->isObject())
        return ValueKind::Other;
    return value->isCallable() ? ValueKind::Callable : ValueKind::Object;
}

// The common path for calls into script: it reports a throw through outcomeOf and also hands it
// back. Whether the function is callable is not tested here; callFunction does that beforehand,
// the other callers leave it to the engine.
ScriptBindingInstance::CallOutcome KestroneBindingInstance::call(
    ValueRef* function, ValueRef* thisValue, size_t argumentCount, ValueRef** arguments)
{
    ClearingScriptRun running;
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, ValueRef* function, ValueRef* thisValue, size_t count,
             ValueRef** arguments) -> ValueRef* { return function->call(state, thisValue, count, arguments); },
        function, thisValue ? thisValue : ValueRef::createUndefined(), argumentCount, arguments);
    return outcomeOf(result, running);
}

// Takes over the result's frames: they are freed on return, so the caller must not read them
// afterwards. The run belongs to the caller and is still open while the error is reported.
ScriptBindingInstance::CallOutcome KestroneBindingInstance::outcomeOf(
    Evaluator::EvaluatorResult& result, const ClearingScriptRun& run)
{
    EvaluatorResultScope scope(result);
    // Comes before the report, which may run further script.
    run.clearMachineStackWhenOutermost();
    if (!result.isSuccessful()) {
        reportException(result);
        return { result.error, true };
    }
    return { result.result, false };
}

// Forgiving form of call: a null or uncallable function is silently skipped, and a throw, already
// reported by then, becomes undefined. The caller cannot tell these cases from a function that
// returned undefined.
ValueRef* KestroneBindingInstance::callFunction(
    ValueRef* function, ValueRef* thisValue, size_t argumentCount, ValueRef** arguments)
{
    if (!function || !function->isCallable())
        return ValueRef::createUndefined();
    CallOutcome outcome = call(function, thisValue, argumentCount, arguments);
    return outcome.threw ? ValueRef::createUndefined() : outcome.value;
}

// Unlike callFunction it keeps the thrown value and the flag, for a caller that passes the
// exception on. The exception has been reported all the same, and the function is not tested for
// being callable.
ScriptBindingInstance::CallOutcome KestroneBindingInstance::callFunctionHandingBackThrow(
    ValueRef* function, ValueRef* thisValue, size_t argumentCount, ValueRef** arguments)
{
    return call(function, thisValue, argumentCount, arguments);
}

// The value must be an object, as it is converted unchecked. Reading the property can run a
// getter, so it may throw: `threw` is then true and the error is returned in place of the
// property.
ValueRef* KestroneBindingInstance::readCallbackProperty(ValueRef* object, const char* name, bool& threw)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, ValueRef* object, const char* name) -> ValueRef* {
            return object->asObject()->get(state, asciiScriptString(name));
        },
        object, name);
    EvaluatorResultScope scope(result);
    threw = !result.isSuccessful();
    if (threw) {
        // Logged only: unlike a throw from the callback itself, one from the getter does not reach
        // reportError.
        loggingJSErrorInfo(result);
        return result.error;
    }
    return result.result;
}

ValueRef* KestroneBindingInstance::callHandleEvent(ValueRef* object, ValueRef* argument)
{
    bool threw = false;
    // Read anew for each call, so a handleEvent that is assigned or replaced after registration
    // takes effect. One that is not callable is skipped by callFunction.
    ValueRef* handler = readCallbackProperty(object, "handleEvent", threw);
    if (threw)
        return ValueRef::createUndefined();
    return callFunction(handler, object, 1, &argument);
}

ScriptBindingInstance::CallOutcome KestroneBindingInstance::callAcceptNode(ValueRef* object, ValueRef* argument)
{
    bool threw = false;
    ValueRef* acceptNode = readCallbackProperty(object, "acceptNode", threw);
    // The thrown error sits in acceptNode here and is handed back as the outcome.
    if (threw)
        return { acceptNode, true };
    // Without callFunction's test, so that an acceptNode which is not a function is left to the
    // engine and not passed over as undefined. The filter object is the this value.
    return call(acceptNode, object, 1, &argument);
}

ScriptBindingInstance::CallOutcome KestroneBindingInstance::constructForUpgrade(ValueRef* constructor, ValueRef* object)
{
    // The embedding interface has no [[Construct]] of a script function: a
    // small function made by the Function constructor runs `new` for it.
    ClearingScriptRun running;
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, ValueRef* constructor, ValueRef* object) -> ValueRef* {
            // Equivalent to Function("C", "return new C()"): the parameter name first, then the
            // body. Calling the result with the constructor as C runs `new` on it.
            ValueRef* source[2] = { asciiScriptString("C"), asciiScriptString("return new C()") };
            ValueRef* construct = state->context()->globalObject()->function(state)->call(
                state, ValueRef::createUndefined(), 2, source);
            ValueRef* made = construct->call(state, ValueRef::createUndefined(), 1, &constructor);
            // A constructor that answers another object than the element
            // failed the upgrade.
            if (made != object)
                state->throwException(
                    Kestrone::TypeErrorObjectRef::create(state, asciiScriptString("custom element constructor did not "
                                                                        "answer the upgraded element")));
            return made;
        },
        constructor, object);
    return outcomeOf(result, running);
}

ValueRef* KestroneBindingInstance::createScriptString(String* string)
{
    // The qualification is needed: inside the class the unqualified name means this method, which
    // would call itself.
    return ::Quendril::createScriptString(string);
}

ValueRef* KestroneBindingInstance::compileEventHandler(Element* owner, String* source)
{
    // Null means no handler: scripts are disabled, or, further below, the text did not compile.
    if (!canExecuteScripts())
        return ValueRef::createNull();
    // The text alone first: its syntax errors are reported at their own
    // positions.
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, StringRef* body) -> ValueRef* {
            // Function("event", body) only compiles the text into a function with one parameter;
            // nothing of the handler runs yet.
            ValueRef* arguments[2] = { asciiScriptString("event"), body };
            return state->context()->globalObject()->function(state)->call(
                state, ValueRef::createUndefined(), 2, arguments);
        },
        ::Quendril::createScriptString(source));
    EvaluatorResultScope scope(result);
    if (!result.isSuccessful()) {
        reportException(result);
        return ValueRef::createNull();
    }
    ObjectRef* elementObject = nullptr;
    ObjectRef* documentObject = nullptr;
    // Without an owner, or without script objects for its scope, the function compiled above is
    // the handler, and its free names resolve on the global object alone.
    if (!owner || !eventHandlerScope(owner, &elementObject, &documentObject))
        return result.result;
    // Then the handler inside the element's scope: names resolve on the
    // element, then on its document, then on the global object. The
    // scope objects are the arguments of an outer function, so that no
    // name of its own reaches the handler.
    StringBuilder factoryText;
    factoryText.appendString("with (arguments[0]) with (arguments[1]) return function (event) {");
    factoryText.appendString(source);
    // The line feed keeps the closing brace alive when the text ends in a line comment: in "go()
    // // now" the brace would otherwise belong to the comment.
    factoryText.appendString("\n}");
    String* factorySource = factoryText.finalize();
    Evaluator::EvaluatorResult scoped = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, StringRef* text, ObjectRef* element, ObjectRef* document) -> ValueRef* {
            ValueRef* factoryArguments[1] = { text };
            FunctionObjectRef* function = state->context()->globalObject()->function(state);
            ValueRef* factory = function->call(state, ValueRef::createUndefined(), 1, factoryArguments);
            // The document is arguments[0], the outer with, and the element arguments[1], the
            // inner one. Swapping them would let a document property hide one of the element with
            // the same name.
            ValueRef* scopes[2] = { document, element };
            return factory->call(state, ValueRef::createUndefined(), 2, scopes);
        },
        ::Quendril::createScriptString(factorySource), elementObject, documentObject);
    EvaluatorResultScope scopedScope(scoped);
    // If the scoped form fails, the plain function from the first step still serves as the
    // handler, and the second error is dropped without a report.
    return scoped.isSuccessful() ? scoped.result : result.result;
}

// Creates the error without throwing it; throwing is left to the caller. The code is cast
// unchecked, so it must be a value of Kestrone::ErrorCode. Null when the creation fails.
ObjectRef* KestroneBindingInstance::createError(int errorCode, String* message)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_context,
        +[](ExecutionStateRef* state, int code, StringRef* message) -> ValueRef* {
            return Kestrone::ErrorObjectRef::create(state, static_cast<Kestrone::ErrorCode>(code), message);
        },
        errorCode, ::Quendril::createScriptString(message));
    EvaluatorResultScope scope(result);
    return result.isSuccessful() ? result.result->asObject() : nullptr;
}

ValueRef* KestroneBindingInstance::valueOf(ObjectRef* object)
{
    // A null object, such as a failed createObject or createError gives, becomes undefined, so the
    // result can go to script without a further check.
    return object ? static_cast<ValueRef*>(object) : ValueRef::createUndefined();
}

} // namespace Quendril
