// The embedder's way to run engine code that may throw: the callback runs
// inside a sandbox of the context and the result record carries its value,
// or the thrown value with the stack trace of the throw point.
#pragma once

#include "runtime/SandBox.h"

#include <cstddef>
#include <tuple>
#include <utility>

namespace Kestrone {

class Context;
class ExecutionState;
class String;

class Evaluator {
public:
    struct StackTrace {
        // In collected memory; the embedder frees it with GC_FREE when done.
        StackTraceData* data = nullptr;
        size_t count = 0;
    };

    struct EvaluatorResult {
        Value result;
        // Empty when the run succeeded.
        Value error = Value(Value::EmptyValue);
        // Only when there is an error.
        StackTrace stackTrace;

        bool isSuccessful() const { return error.isEmpty(); }
        // The error's text when there is one, else the result's; conversion
        // failures give a fixed text instead of throwing.
        String* resultOrErrorToString(Context* context) const;
    };

    typedef Value (*Trampoline)(ExecutionState& state, void* tuple, void* callback);

    // Runs callback(state, arguments...) inside a sandbox of `context`.
    // The arguments convert to the callback's parameter types.
    template<typename... Args, typename... Given>
    static EvaluatorResult executeImpl(Context* context, Value (*callback)(ExecutionState&, Args...), Given&&... arguments)
    {
        static_assert(sizeof...(Args) == sizeof...(Given), "one argument per parameter");
        typedef std::tuple<ExecutionState*, Args...> Tuple;
        Tuple tuple(nullptr, std::forward<Given>(arguments)...);
        return executeFunction(context, trampoline<Args...>, &tuple, reinterpret_cast<void*>(callback));
    }

    static EvaluatorResult executeFunction(Context* context, Trampoline trampoline, void* tuple, void* callback);

private:
    template<typename... Args>
    static Value trampoline(ExecutionState& state, void* tuple, void* callback)
    {
        auto* packed = static_cast<std::tuple<ExecutionState*, Args...>*>(tuple);
        std::get<0>(*packed) = &state;
        auto function = reinterpret_cast<Value (*)(ExecutionState&, Args...)>(callback);
        return callWithTuple(function, state, *packed, std::index_sequence_for<Args...>());
    }
    template<typename Function, typename Tuple, size_t... Indexes>
    static Value callWithTuple(Function function, ExecutionState& state, Tuple& tuple, std::index_sequence<Indexes...>)
    {
        return function(state, std::get<Indexes + 1>(tuple)...);
    }
};

} // namespace Kestrone
