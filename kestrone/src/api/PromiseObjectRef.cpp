/*
 * Lets the embedder create and settle promises, and create errors and dates, through opaque
 * handles. Each method turns its handles into engine objects, calls the engine and wraps what
 * comes back. The promise methods also report to the promise hook, before the new handle is
 * returned or the promise is settled.
 */
#include "api/HandleConversion.h"
#include "runtime/DateObject.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/PromiseObject.h"
#include "runtime/String.h"

namespace Kestrone {

PromiseObjectRef* PromiseObjectRef::create(ExecutionStateRef* stateRef)
{
    ExecutionState& state = toState(stateRef);
    auto* promise = new PromiseObject(state);
    PromiseObject::callPromiseHook(state, PromiseObject::HookInit, promise, Value());
    return toRef<PromiseObjectRef>(promise);
}

void PromiseObjectRef::fulfill(ExecutionStateRef* stateRef, ValueRef* value)
{
    ExecutionState& state = toState(stateRef);
    PromiseObject* promise = toImpl(this);
    // The hook runs ahead of the settling call, so it sees the promise as it was before fulfill
    // changes it.
    PromiseObject::callPromiseHook(state, PromiseObject::HookResolve, promise, Value());
    promise->fulfill(state, toValue(value));
}

void PromiseObjectRef::reject(ExecutionStateRef* stateRef, ValueRef* reason)
{
    ExecutionState& state = toState(stateRef);
    PromiseObject* promise = toImpl(this);
    // Rejection reports the same HookResolve event as fulfilment; the event number alone does not
    // tell a hook which of the two follows.
    PromiseObject::callPromiseHook(state, PromiseObject::HookResolve, promise, Value());
    promise->reject(state, toValue(reason));
}

PromiseObjectRef::PromiseState PromiseObjectRef::state()
{
    // The cast carries the number over unchanged, so PromiseState must keep the same values as the
    // engine's own states.
    return static_cast<PromiseState>(toImpl(this)->promiseState());
}

ValueRef* PromiseObjectRef::promiseResult()
{
    return toValueRef(toImpl(this)->promiseResult());
}

ErrorObjectRef* ErrorObjectRef::create(ExecutionStateRef* state, ErrorCode code, StringRef* message)
{
    return toRef<ErrorObjectRef>(ErrorObject::createError(toState(state), code, toImpl(message), true));
}

TypeErrorObjectRef* TypeErrorObjectRef::create(ExecutionStateRef* state, StringRef* message)
{
    return toRef<TypeErrorObjectRef>(ErrorObject::createError(toState(state), ErrorCode::TypeError, toImpl(message), true));
}

DateObjectRef* DateObjectRef::create(ExecutionStateRef* state)
{
    return toRef<DateObjectRef>(new DateObject(toState(state)));
}

void DateObjectRef::setTimeValue(ExecutionStateRef* state, ValueRef* value)
{
    // The cast is not checked at run time: the handle must really stand for a DateObject.
    static_cast<DateObject*>(toImpl(this))->setTimeValue(toState(state), toValue(value));
}

double DateObjectRef::primitiveValue()
{
    return static_cast<DateObject*>(toImpl(this))->timeValueAsDouble();
}

} // namespace Kestrone
