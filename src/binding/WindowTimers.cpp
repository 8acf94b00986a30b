/*
 * Gives a window's global object its timer, animation-frame and microtask functions and runs their
 * handlers later. installWindowTimers defines the functions, each with the WindowTimerHost as its
 * extra data, which is how a call finds its host again. A scheduling call packs handler, extra
 * arguments and host into a WindowTimerHandler and hands it to the host with a plain callback.
 * When that callback runs, it asks the host for the binding instance afresh and calls the handler
 * through it, or does nothing if there is no instance or the handler is not callable.
 */
#include "binding/WindowTimers.h"

#include "binding/KestroneBindingInstance.h"
#include "binding/ScriptWrappable.h"
#include "kestrone/ErrorObjectRef.h"
#include "kestrone/Evaluator.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/memory/Collected.h"

#include <cstring>
#include <string>

namespace Quendril {

using Kestrone::Evaluator;
using Kestrone::ExecutionStateRef;
using Kestrone::FunctionObjectRef;
using Kestrone::StringRef;
using Kestrone::ValueRef;

namespace {

// One call of setTimeout, setInterval, requestAnimationFrame or
// queueMicrotask: what the entry runs when it fires.
struct WindowTimerHandler : public Collected {
    // A callable, or what compileHandlerText left for a text that did not compile; the run
    // functions test for this before calling.
    ValueRef* handler { nullptr };
    // Null when the script passed no extra arguments; argumentCount is then 0.
    ValueRef** arguments { nullptr };
    size_t argumentCount { 0 };
    WindowTimerHost* host { nullptr };
};

StringRef* asciiString(const char* text) { return StringRef::createFromASCII(text, strlen(text)); }

// Does not return, and callers rely on that: they go on after a failed check without a return of
// their own.
[[noreturn]] void throwTypeError(ExecutionStateRef* state, const std::string& message)
{
    state->throwException(Kestrone::ErrorObjectRef::create(
        state, Kestrone::ErrorCode::TypeError, StringRef::createFromUTF8(message.data(), message.size())));
}

// The host of the function being called; a this value other than
// undefined, null or a window is refused.
WindowTimerHost* receiver(ExecutionStateRef* state, ValueRef* thisValue)
{
    if (!thisValue->isUndefinedOrNull()) {
        ScriptWrappable* native = nativeObjectFromValue(thisValue);
        if (!native || !native->isWindow())
            throwTypeError(state, "Illegal invocation");
    }
    // The host comes from the function object being called, not from the this value, so a bare
    // setTimeout(f) with an undefined this finds it too.
    return static_cast<WindowTimerHost*>(state->resolveCallee()->extraData());
}

void requireArguments(ExecutionStateRef* state, size_t argc, size_t required, const char* operation)
{
    if (argc >= required)
        return;
    throwTypeError(state, std::string("Failed to execute '") + operation + "' on 'Window': needs "
            + std::to_string(required) + " parameter, but only " + std::to_string(argc) + " present.");
}

// Copies the arguments from index firstExtra on, because the entry fires after the script's call
// has returned. For setTimeout(f, 10, "a", "b"), argc is 4 and firstExtra 2, so the record keeps
// two arguments, "a" and "b". The caller still has to fill in the handler.
WindowTimerHandler* newHandler(WindowTimerHost* host, size_t argc, ValueRef** argv, size_t firstExtra)
{
    auto* record = new WindowTimerHandler;
    record->host = host;
    if (argc > firstExtra) {
        record->argumentCount = argc - firstExtra;
        // GC_MALLOC memory is scanned by the collector, so the copied values stay alive as long as
        // the record is reachable.
        record->arguments = static_cast<ValueRef**>(GC_MALLOC(record->argumentCount * sizeof(ValueRef*)));
        if (!record->arguments)
            throw std::bad_alloc();
        for (size_t i = 0; i < record->argumentCount; ++i)
            record->arguments[i] = argv[firstExtra + i];
    }
    return record;
}

// A text handler as the body of a function without parameters. A text
// that does not compile is reported at once; its error value stands for the
// handler, which then does nothing when the entry fires.
ValueRef* compileHandlerText(ExecutionStateRef* state, ValueRef* text)
{
    // Converted in the calling script's state, outside the evaluator below, so an exception from
    // the conversion reaches the caller and is not reported as a compile error.
    StringRef* body = text->toString(state);
    KestroneBindingInstance* instance = KestroneBindingInstance::fromState(state);
    if (!instance)
        return ValueRef::createUndefined();
    Evaluator::EvaluatorResult result = Evaluator::execute(
        instance->context(),
        +[](ExecutionStateRef* inner, StringRef* source) -> ValueRef* {
            ValueRef* arguments[2] = { StringRef::createFromASCII("", 0), source };
            // Calls the global object's Function constructor with the parameter list first and the
            // body second. A syntax error ends up in the evaluator's result instead of unwinding
            // through the scheduling call.
            return inner->context()->globalObject()->function(inner)->call(
                inner, ValueRef::createUndefined(), 2, arguments);
        },
        body);
    ValueRef* handler = result.isSuccessful() ? result.result : result.error;
    if (!result.isSuccessful())
        instance->reportException(result);
    // Freed only after reportException has had the result.
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    return handler;
}

// The handler of the first argument; null when the eval check refuses a
// text.
ValueRef* makeHandler(ExecutionStateRef* state, WindowTimerHost* host, ValueRef* value)
{
    if (value->isCallable())
        return value;
    if (!host->allowsEval())
        return nullptr;
    return compileHandlerText(state, value);
}

// Serves timers directly and microtasks through runMicrotaskCallback. The instance is looked up at
// firing time, since the host may no longer have one by then.
void runTimerHandler(void* data)
{
    auto* record = static_cast<WindowTimerHandler*>(data);
    ScriptBindingInstance* instance = record->host->handlerBindingInstance();
    if (!instance || instance->kindOfValue(record->handler) != ScriptBindingInstance::ValueKind::Callable)
        return;
    instance->callFunction(record->handler, ValueRef::createUndefined(), record->argumentCount, record->arguments);
}

void runAnimationFrameCallback(void* data)
{
    auto* record = static_cast<WindowTimerHandler*>(data);
    ScriptBindingInstance* instance = record->host->handlerBindingInstance();
    if (!instance || instance->kindOfValue(record->handler) != ScriptBindingInstance::ValueKind::Callable)
        return;
    // One slot more than the stored arguments, for the timestamp in front:
    // requestAnimationFrame(f, "x") ends in f(timestamp, "x"), with a count of 2.
    size_t count = record->argumentCount + 1;
    auto* arguments = static_cast<ValueRef**>(GC_MALLOC(count * sizeof(ValueRef*)));
    if (!arguments)
        return;
    arguments[0] = ValueRef::createDouble(record->host->animationFrameTimestamp());
    for (size_t i = 0; i < record->argumentCount; ++i)
        arguments[i + 1] = record->arguments[i];
    instance->callFunction(record->handler, ValueRef::createUndefined(), count, arguments);
    GC_FREE(arguments);
}

// Adapts runTimerHandler to the signature queueMicrotask takes; the leading integer is not used.
void runMicrotaskCallback(uint64_t, void* data) { runTimerHandler(data); }

// The delay of a timer: 0 for undefined and null, else ToInt32 with
// negative values waiting no time at all.
uint32_t timerDelay(ExecutionStateRef* state, size_t argc, ValueRef** argv)
{
    if (argc < 2 || argv[1]->isUndefinedOrNull())
        return 0;
    // ToInt32 wraps at 32 bits, so large delays do not simply wait longer: 2147483648 becomes
    // negative and gives 0, while 4294967301 gives 5.
    int32_t delay = argv[1]->toInt32(state);
    return delay < 0 ? 0 : static_cast<uint32_t>(delay);
}

// The common body of setTimeout and setInterval; repeat also picks the name in the error message.
// The delay is converted before the handler is made, so if that conversion throws, no text is
// compiled and no timer is added.
ValueRef* addTimer(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool repeat)
{
    WindowTimerHost* host = receiver(state, thisValue);
    requireArguments(state, argc, 1, repeat ? "setInterval" : "setTimeout");
    WindowTimerHandler* record = newHandler(host, argc, argv, 2);
    uint32_t delay = timerDelay(state, argc, argv);
    record->handler = makeHandler(state, host, argv[0]);
    // The eval check refused a text: nothing is scheduled, and the script gets 0, which
    // clearTimerFunction ignores.
    if (!record->handler)
        return ValueRef::createInt32(0);
    uint32_t id = host->addTimer(delay, repeat, runTimerHandler, record);
    return ValueRef::createInt32(static_cast<int32_t>(id));
}

ValueRef* setTimeoutFunction(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    return addTimer(state, thisValue, argc, argv, false);
}

ValueRef* setIntervalFunction(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    return addTimer(state, thisValue, argc, argv, true);
}

// clearTimeout and clearInterval: one table of timers serves both.
ValueRef* clearTimerFunction(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    WindowTimerHost* host = receiver(state, thisValue);
    // A missing argument counts as 0. Zero and negative ids are skipped without an error, so the
    // cast to unsigned below only sees positive values.
    int32_t id = argc ? argv[0]->toInt32(state) : 0;
    if (id > 0)
        host->removeTimer(static_cast<uint32_t>(id));
    return ValueRef::createUndefined();
}

ValueRef* requestAnimationFrameFunction(
    ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    WindowTimerHost* host = receiver(state, thisValue);
    requireArguments(state, argc, 1, "requestAnimationFrame");
    // There is no delay argument here, so the extra arguments start at index 1 instead of 2.
    WindowTimerHandler* record = newHandler(host, argc, argv, 1);
    record->handler = makeHandler(state, host, argv[0]);
    if (!record->handler)
        return ValueRef::createUint32(0);
    return ValueRef::createUint32(host->requestAnimationFrame(runAnimationFrameCallback, record));
}

ValueRef* cancelAnimationFrameFunction(
    ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    WindowTimerHost* host = receiver(state, thisValue);
    requireArguments(state, argc, 1, "cancelAnimationFrame");
    host->cancelAnimationFrame(argv[0]->toUint32(state));
    return ValueRef::createUndefined();
}

ValueRef* queueMicrotaskFunction(ExecutionStateRef* state, ValueRef* thisValue, size_t argc, ValueRef** argv, bool)
{
    WindowTimerHost* host = receiver(state, thisValue);
    requireArguments(state, argc, 1, "queueMicrotask");
    // Unlike the timers, a text is refused here and not compiled, so the host's eval check plays
    // no part.
    if (!argv[0]->isCallable())
        throwTypeError(state, "Failed to execute 'queueMicrotask' on 'Window': The callback provided as parameter 1 is not a function.");
    // With an argc of 0 nothing is copied and the null argv is never read: the callback runs
    // without arguments, even if the script passed more.
    WindowTimerHandler* record = newHandler(host, 0, nullptr, 0);
    record->handler = argv[0];
    host->queueMicrotask(runMicrotaskCallback, record);
    return ValueRef::createUndefined();
}

} // namespace

void installWindowTimers(KestroneBindingInstance* instance, WindowTimerHost* host)
{
    struct Entry {
        const char* name;
        FunctionObjectRef::NativeFunctionPointer function;
        size_t length;
    };
    // Static, so the lambda below can use the table without capturing it; a lambda with captures
    // would not convert to the plain function pointer made by the plus sign. The host is passed as
    // an argument for the same reason.
    static const Entry entries[] = {
        { "setTimeout", setTimeoutFunction, 1 },
        { "setInterval", setIntervalFunction, 1 },
        { "clearTimeout", clearTimerFunction, 0 },
        { "clearInterval", clearTimerFunction, 0 },
        { "requestAnimationFrame", requestAnimationFrameFunction, 1 },
        { "cancelAnimationFrame", cancelAnimationFrameFunction, 1 },
        { "queueMicrotask", queueMicrotaskFunction, 1 },
    };
    Evaluator::EvaluatorResult result = Evaluator::execute(
        instance->context(),
        +[](ExecutionStateRef* state, WindowTimerHost* timerHost) -> ValueRef* {
            Kestrone::GlobalObjectRef* global = state->context()->globalObject();
            for (const Entry& entry : entries) {
                Kestrone::AtomicStringRef* name = Kestrone::AtomicStringRef::create(state->context(), entry.name);
                FunctionObjectRef* function = FunctionObjectRef::create(
                    state, FunctionObjectRef::NativeFunctionInfo(name, entry.function, entry.length, true, false));
                // receiver reads this back through resolveCallee, so it must be set before script
                // can call the function.
                function->setExtraData(timerHost);
                global->defineDataProperty(state, asciiString(entry.name), function, true, true, true);
            }
            return ValueRef::createUndefined();
        },
        host);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
}

} // namespace Quendril
