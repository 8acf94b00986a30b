// The embedder's way to run engine code that may throw: the callback runs
// inside a sandbox of the context, and the result carries its value or the
// thrown value with the frames of the throw point.
#pragma once

#include "kestrone/ValueRef.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

namespace Kestrone {

class Evaluator {
public:
    // One frame of a stack trace, resolved to line and column.
    struct StackTraceData {
        // The script's source name, or for native frames the text
        // "function <name>() { [native function] } ".
        StringRef* srcName;
        // The script's whole source text; empty for native frames.
        StringRef* sourceCode;
        int64_t line;
        int64_t column;
        int64_t sourceIndex;
        StringRef* functionName;
        FunctionObjectRef* callee; // null for global, module and eval code
        bool isFunction;
        bool isConstructor;
        bool hasScriptCode;
        bool isEval;
    };

    struct StackTrace {
        // In collected memory; the embedder frees it with GC_FREE when done.
        StackTraceData* data = nullptr;
        size_t count = 0;
    };

    struct EvaluatorResult {
        ValueRef* result = ValueRef::createUndefined();
        // Null when the run succeeded.
        ValueRef* error = nullptr;
        // Only when there is an error.
        StackTrace stackTraceData;

        bool isSuccessful() const { return !error; }
        // The error's text when there is one, else the result's; a failed
        // conversion gives a fixed text instead of throwing.
        StringRef* resultOrErrorToString(ContextRef* context) const;
    };

    typedef ValueRef* (*Trampoline)(ExecutionStateRef* state, void* tuple, void* callback);

    // Runs callback(state, arguments...) inside a sandbox of `context`. The
    // arguments convert to the callback's parameter types.
    template<typename... Args, typename... Given>
    static EvaluatorResult execute(
        ContextRef* context, ValueRef* (*callback)(ExecutionStateRef*, Args...), Given&&... arguments)
    {
        static_assert(sizeof...(Args) == sizeof...(Given), "one argument per parameter");
        typedef std::tuple<ExecutionStateRef*, Args...> Tuple;
        Tuple tuple(nullptr, std::forward<Given>(arguments)...);
        return executeFunction(context, trampoline<Args...>, &tuple, reinterpret_cast<void*>(callback));
    }

    static EvaluatorResult executeFunction(ContextRef* context, Trampoline trampoline, void* tuple, void* callback);

    // Functions called as every run of executeFunction starts and ends,
    // nested runs included (an embedder's account of script time); null
    // for none.
    static void setRunHooks(void (*started)(), void (*ended)());

private:
    template<typename... Args>
    static ValueRef* trampoline(ExecutionStateRef* state, void* tuple, void* callback)
    {
        auto* packed = static_cast<std::tuple<ExecutionStateRef*, Args...>*>(tuple);
        std::get<0>(*packed) = state;
        auto function = reinterpret_cast<ValueRef* (*)(ExecutionStateRef*, Args...)>(callback);
        return callWithTuple(function, state, *packed, std::index_sequence_for<Args...>());
    }
    template<typename Function, typename Tuple, size_t... Indexes>
    static ValueRef* callWithTuple(Function function, ExecutionStateRef* state, Tuple& tuple, std::index_sequence<Indexes...>)
    {
        return function(state, std::get<Indexes + 1>(tuple)...);
    }
};

} // namespace Kestrone
