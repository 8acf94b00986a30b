/*
 * Carries a paused body across an await by way of the promise it waits for. awaitValue puts two
 * function objects on that promise, each holding the pauser and its source object. When the
 * promise settles, the one called reaches resume, which reads both back from the callee and starts
 * the body again.
 */
#include "runtime/AwaitResumeFunctionObject.h"

#include "runtime/AsyncGeneratorObject.h"
#include "runtime/Context.h"
#include "runtime/ExecutionPauser.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/PromiseObject.h"

namespace Kestrone {

AwaitResumeFunctionObject::AwaitResumeFunctionObject(
    ExecutionState& state, NativeFunctionPointer callback, ExecutionPauser* pauser, Object* source)
    : NativeFunctionObject(state, NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(), callback, 1 })
    , m_pauser(pauser)
    , m_source(source)
{
}

Value AwaitResumeFunctionObject::awaitValue(ExecutionState& state, ExecutionPauser* pauser, const Value& value, Object* source)
{
    GlobalObject* global = state.context()->globalObject();
    // By the language's rules, a value that is already a promise of this constructor comes back
    // unchanged, so awaiting it adds no wrapper.
    Value promise = PromiseObject::promiseResolve(state, global->promise(state), value);
    auto* onFulfilled = new AwaitResumeFunctionObject(state, awaitFulfilled, pauser, source);
    auto* onRejected = new AwaitResumeFunctionObject(state, awaitRejected, pauser, source);
    static_cast<PromiseObject*>(promise.asPointerValue())->then(state, Value(onFulfilled), Value(onRejected));
    return promise;
}

void AwaitResumeFunctionObject::resume(ExecutionState& state, const Value& value, bool isThrow)
{
    // The cast holds because resume is called from the two callbacks only, which awaitValue
    // installs on objects of this class.
    auto* self = static_cast<AwaitResumeFunctionObject*>(state.nativeCallee());
    Object* source = self->m_source;
    if (source->isAsyncGeneratorObject()) {
        auto* generator = static_cast<AsyncGeneratorObject*>(source);
        ExecutionPauser::start(
            state, self->m_pauser, source, value, false, isThrow, ExecutionPauser::StartFrom::AsyncGenerator);
        // A yield or the end of the body lets the queue go on.
        AsyncGeneratorObject::asyncGeneratorResumeNext(state, generator);
        // Falling through would start the same body a second time.
        return;
    }
    ExecutionPauser::start(state, self->m_pauser, source, value, false, isThrow, ExecutionPauser::StartFrom::Async);
}

Value AwaitResumeFunctionObject::awaitFulfilled(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    resume(state, argv[0], false);
    return Value();
}

Value AwaitResumeFunctionObject::awaitRejected(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // A reaction gets the rejection reason as its one argument; true makes the await throw it
    // inside the body.
    resume(state, argv[0], true);
    return Value();
}

} // namespace Kestrone
