// The await step of async functions and async generators: the awaited value
// becomes a promise of the realm's Promise, whose reactions are two natives
// that resume the paused body with the value or throw the reason into it.
#pragma once

#include "runtime/NativeFunctionObject.h"

namespace Kestrone {

class ExecutionPauser;

class AwaitResumeFunctionObject : public NativeFunctionObject {
public:
    AwaitResumeFunctionObject(ExecutionState& state, NativeFunctionPointer callback, ExecutionPauser* pauser, Object* source);

    // Hands `value` to the await of the body of `pauser`: answers the promise
    // the body waits for.
    static Value awaitValue(ExecutionState& state, ExecutionPauser* pauser, const Value& value, Object* source);

private:
    static Value awaitFulfilled(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value awaitRejected(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static void resume(ExecutionState& state, const Value& value, bool isThrow);

    ExecutionPauser* m_pauser;
    Object* m_source;
};

} // namespace Kestrone
