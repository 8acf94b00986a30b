/*
 * Ties a script promise to a native peer, so that native code can settle it and learn when that
 * has happened. The constructor creates the promise and stores the peer in its extra data; resolve
 * and reject both go through settle. Settling does not call the notification itself: the VM's hook
 * finds the peer through the extra data and does so.
 */
#include "binding/Promise.h"

#include "binding/KestroneBindingInstance.h"
#include "kestrone/PromiseObjectRef.h"
#include "kestrone/VMInstanceRef.h"
#include "platform/logging/Assertions.h"

namespace Quendril {

using Kestrone::Evaluator;
using Kestrone::ExecutionStateRef;
using Kestrone::PromiseObjectRef;
using Kestrone::ValueRef;

Promise::Promise(KestroneBindingInstance* instance)
    : ScriptWrappable()
    , m_instance(instance)
{
    Evaluator::EvaluatorResult result = Evaluator::execute(
        instance->context(),
        +[](ExecutionStateRef* state, Promise* self) -> ValueRef* {
            PromiseObjectRef* promise = PromiseObjectRef::create(state);
            // The link is set before the promise leaves this function, so the hook can find the
            // peer however early it is settled.
            promise->setExtraData(self);
            return promise;
        },
        this);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
    // If creation failed, m_promise stays null: promise() returns null and settle does nothing.
    if (result.isSuccessful())
        m_promise = result.result;
}

ScriptBindingInstance* Promise::scriptBindingInstance() { return m_instance; }

void Promise::settle(ValueRef* value, bool fulfill)
{
    if (!m_promise)
        return;
    Evaluator::EvaluatorResult result = Evaluator::execute(
        m_instance->context(),
        +[](ExecutionStateRef* state, ValueRef* promise, ValueRef* value, bool fulfill) -> ValueRef* {
            if (fulfill)
                promise->asPromiseObject()->fulfill(state, value);
            else
                promise->asPromiseObject()->reject(state, value);
            return ValueRef::createUndefined();
        },
        m_promise, value, fulfill);
    if (result.stackTraceData.data)
        GC_FREE(result.stackTraceData.data);
}

void Promise::resolve(ValueRef* value) { settle(value, true); }

void Promise::reject(ValueRef* value) { settle(value, false); }

void Promise::hook(ExecutionStateRef*, int kind, PromiseObjectRef* promise, ValueRef*)
{
    if (kind < 0 || kind > 3)
        RELEASE_ASSERT_NOT_REACHED();
    if (kind != 1 || !promise)
        return;
    // Promises made here carry a Promise; other extra data is left alone.
    Promise* native = dynamic_cast<Promise*>(static_cast<ScriptWrappable*>(promise->extraData()));
    // Null extra data ends here too, since dynamic_cast of a null pointer gives null.
    if (!native)
        return;
    // Set before the call, so the callback already sees isNotified() as true. A notification
    // registered later is not called for this settlement, but its owner can check the flag.
    native->m_notified = true;
    if (native->m_notification)
        native->m_notification(native, native->m_notificationData);
}

} // namespace Quendril
