/*
 * Runs an embedder's callback inside a sandbox and reports its value or the error it threw as
 * handles. executeFunction packs the call into one record, lets the sandbox run it between two
 * optional hooks, and has evaluatorResultOf copy the outcome out of the sandbox's own result.
 */
#include "kestrone/Evaluator.h"

#include "api/HandleConversion.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"

#include <gc.h>

namespace Kestrone {

// The embedder's copy of a sandbox's result: values as handles, the frames
// of an error copied into collected memory.
Evaluator::EvaluatorResult evaluatorResultOf(SandBoxResult& sandBoxResult)
{
    Evaluator::EvaluatorResult result;
    result.result = toValueRef(sandBoxResult.result);
    // The engine's empty value becomes a null handle, which resultOrErrorToString tests to choose
    // between error and result.
    result.error = sandBoxResult.error.isEmpty() ? nullptr : toValueRef(sandBoxResult.error);
    if (result.error && sandBoxResult.stackTrace.count) {
        size_t count = sandBoxResult.stackTrace.count;
        // GC_MALLOC memory is scanned by the collector, so the frames' strings and callees stay
        // alive as long as the array is reachable.
        auto* data = static_cast<Evaluator::StackTraceData*>(GC_MALLOC(count * sizeof(Evaluator::StackTraceData)));
        KESTRONE_RELEASE_ASSERT(data);
        for (size_t i = 0; i < count; i++) {
            const StackTraceData& frame = sandBoxResult.stackTrace.data[i];
            data[i] = { toRef<StringRef>(frame.sourceName), toRef<StringRef>(frame.sourceText), frame.line,
                frame.column, frame.sourceIndex, toRef<StringRef>(frame.functionName),
                toRef<FunctionObjectRef>(frame.callee), frame.isFunction != 0, frame.isConstructor != 0,
                frame.hasScriptCode != 0, frame.isEval != 0 };
        }
        result.stackTraceData.data = data;
        result.stackTraceData.count = count;
    }
    // Must follow the copy above, which reads the frames being cleared.
    sandBoxResult.stackTrace.clear();
    return result;
}

namespace {

// Shared by runs of all contexts; either may be null.
void (*runStarted)() = nullptr;
void (*runEnded)() = nullptr;

} // namespace

void Evaluator::setRunHooks(void (*started)(), void (*ended)())
{
    runStarted = started;
    runEnded = ended;
}

Evaluator::EvaluatorResult Evaluator::executeFunction(
    ContextRef* context, Trampoline trampoline, void* tuple, void* callback)
{
    // Declared before the sandbox and so destroyed after it: the end hook runs once the result is
    // built and the sandbox is gone, on every way out of the function.
    struct RunHooks {
        RunHooks()
        {
            if (runStarted)
                runStarted();
        }
        ~RunHooks()
        {
            if (runEnded)
                runEnded();
        }
    } hooks;
    // The lambda below captures nothing, so what it needs travels through the sandbox's data
    // pointer.
    struct Call {
        Trampoline trampoline;
        void* tuple;
        void* callback;
    } call { trampoline, tuple, callback };

    SandBox sandBox(toImpl(context));
    SandBoxResult sandBoxResult = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            auto* call = static_cast<Call*>(data);
            return toValue(call->trampoline(toRef<ExecutionStateRef>(&state), call->tuple, call->callback));
        },
        &call);
    return evaluatorResultOf(sandBoxResult);
}

StringRef* Evaluator::EvaluatorResult::resultOrErrorToString(ContextRef* context) const
{
    return (error ? error : result)->toStringNoThrow(context);
}

} // namespace Kestrone
