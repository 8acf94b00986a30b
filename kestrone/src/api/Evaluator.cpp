#include "api/Evaluator.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/KestroneAssert.h"
#include "runtime/String.h"

#include <gc.h>
#include <cstring>

namespace Kestrone {

Evaluator::EvaluatorResult Evaluator::executeFunction(
    Context* context, Trampoline trampoline, void* tuple, void* callback)
{
    struct Call {
        Trampoline trampoline;
        void* tuple;
        void* callback;
    } call { trampoline, tuple, callback };

    EvaluatorResult result;
    SandBox sandBox(context);
    SandBoxResult sandBoxResult = sandBox.run(
        [](ExecutionState& state, void* data, void*) -> Value {
            auto* call = static_cast<Call*>(data);
            return call->trampoline(state, call->tuple, call->callback);
        },
        &call);
    result.result = sandBoxResult.result;
    result.error = sandBoxResult.error;
    if (!result.error.isEmpty() && sandBoxResult.stackTrace.count) {
        size_t count = sandBoxResult.stackTrace.count;
        auto* data = static_cast<StackTraceData*>(GC_MALLOC(count * sizeof(StackTraceData)));
        KESTRONE_RELEASE_ASSERT(data);
        for (size_t i = 0; i < count; i++)
            data[i] = sandBoxResult.stackTrace.data[i];
        result.stackTrace.data = data;
        result.stackTrace.count = count;
    }
    sandBoxResult.stackTrace.clear();
    return result;
}

String* Evaluator::EvaluatorResult::resultOrErrorToString(Context* context) const
{
    return (error.isEmpty() ? result : error).toStringWithoutException(context);
}

} // namespace Kestrone
