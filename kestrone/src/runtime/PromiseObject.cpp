/*
 * Settles promises and turns their waiting reactions into jobs. While a promise is pending, then()
 * stores a reaction in each of two lists; once it is settled, then() queues a single job instead.
 * fulfill() and reject() record state and result, queue jobs from the matching list and release
 * both lists. Resolving functions lead script to these two: they are native functions whose slots
 * hold the promise and a flag shared by the pair, so only the first call of either one has an
 * effect. Capabilities bundle such a pair with its promise, made here directly or collected from a
 * foreign constructor through an executor.
 */
#include "runtime/PromiseObject.h"

#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeFunctionObjectWithSlots.h"
#include "runtime/PromiseJobs.h"
#include "runtime/StaticStrings.h"
#include "runtime/VMInstance.h"

#include <gc.h>

#include <cstring>

namespace Kestrone {

namespace {

bool isCallableValue(const Value& value)
{
    return value.isPointerValue() && value.asPointerValue()->isCallable();
}

// The already-resolved flag shared by a pair of resolving functions, in
// pointer-free collected memory. It is held in a slot as a pointer value;
// its second word stays zero, the kind tag of no heap value, so that the
// slot never passes for an object.
bool* createAlreadyResolvedFlag()
{
    HeapStress::countAllocation();
    // GC_MALLOC_ATOMIC does not clear the block it returns, so both words are zeroed by hand. The
    // flag is the first byte and has to start out false.
    auto* words = static_cast<uintptr_t*>(GC_MALLOC_ATOMIC(2 * sizeof(uintptr_t)));
    KESTRONE_RELEASE_ASSERT(words);
    words[0] = words[1] = 0;
    return reinterpret_cast<bool*>(words);
}

// Slots of a resolving function: the promise and the address of the shared
// flag (kept as a pointer value of the collected byte).
enum ResolvingSlot { ResolvingPromise, ResolvingFlag, ResolvingSlotCount };

// Common entry of both resolving functions: finds the promise in the callee's slots and claims the
// shared flag. Answers true only to the first call of the pair, though `promise` is filled in
// either way. The hook runs before the flag is tested, so it also hears of repeated calls.
bool takeResolvingCall(ExecutionState& state, PromiseObject*& promise)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    promise = static_cast<PromiseObject*>(self->slot(ResolvingPromise).asPointerValue());
    PromiseObject::callPromiseHook(state, PromiseObject::HookResolve, promise, Value());
    bool* alreadyResolved = reinterpret_cast<bool*>(self->slot(ResolvingFlag).word());
    // The flag is taken before the caller does any work, so a "then" getter that calls resolve or
    // reject again finds it set and changes nothing.
    if (*alreadyResolved)
        return false;
    *alreadyResolved = true;
    return true;
}

Value promiseResolveFunction(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    PromiseObject* promise;
    if (!takeResolvingCall(state, promise))
        return Value();
    const Value& resolution = argv[0];
    // A promise waiting for its own settlement would stay pending forever, so this case rejects
    // with a TypeError.
    if (resolution.isPointerValue() && resolution.asPointerValue() == promise) {
        ErrorObject* error = ErrorObject::createError(
            state, ErrorCode::TypeError, String::fromASCII("Self resolution error", 21), true);
        promise->reject(state, Value(error));
        return Value();
    }
    if (!resolution.isObject()) {
        promise->fulfill(state, resolution);
        return Value();
    }
    Object* thenable = static_cast<Object*>(resolution.asPointerValue());
    Value then;
    // Reading "then" may run a getter. A value it throws becomes the rejection reason instead of
    // leaving the resolving function.
    try {
        then = thenable->get(state, ObjectPropertyName(state.context()->staticStrings().then)).value(state, resolution);
    } catch (const Value& thrown) {
        promise->reject(state, thrown);
        return Value();
    }
    if (!isCallableValue(then)) {
        promise->fulfill(state, resolution);
        return Value();
    }
    // The promise is still pending here, but this pair is used up. The job settles it through a
    // new pair with a flag of its own, and receives the "then" already read so that a getter does
    // not run twice.
    state.context()->vmInstance()->enqueueJob(
        new PromiseResolveThenableJob(state.context(), promise, resolution, then));
    return Value();
}

// Unlike resolving, rejecting never looks into its argument: a promise or thenable becomes the
// reason as it stands.
Value promiseRejectFunction(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    PromiseObject* promise;
    if (takeResolvingCall(state, promise))
        promise->reject(state, argv[0]);
    return Value();
}

// The executor that NewPromiseCapability hands to a constructor other than
// the realm's Promise: slots {resolve, reject}, undefined until it is called.
Value capabilityExecutor(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    // The slots themselves record whether the executor was called. A call with two undefined
    // arguments therefore leaves it open: executor(undefined, undefined) followed by executor(f,
    // g) is accepted, and a third call throws.
    if (!self->slot(0).isUndefined() || !self->slot(1).isUndefined())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Executor function has already called");
    self->setSlot(0, argv[0]);
    self->setSlot(1, argv[1]);
    return Value();
}

Object* realmPromisePrototype(ExecutionState& state)
{
    return state.context()->globalObject()->promisePrototype(state);
}

} // namespace

PromiseObject::PromiseObject(ExecutionState& state)
    : Object(state, realmPromisePrototype(state))
{
}

PromiseObject::PromiseObject(ExecutionState& state, Object* prototype)
    : Object(state, prototype)
{
}

void PromiseObject::ReactionList::append(const PromiseReaction& reaction)
{
    if (count == capacity) {
        // Growth by a quarter, truncated, yet always room for one more: from empty the capacities
        // run 1, 2, 3, 5, 7, the last from (5 + 1) * 1.25 = 7.5.
        size_t newCapacity = static_cast<size_t>(static_cast<float>(count + 1) * 1.25f);
        HeapStress::countAllocation();
        auto* grown = static_cast<PromiseReaction*>(GC_MALLOC(newCapacity * sizeof(PromiseReaction)));
        KESTRONE_RELEASE_ASSERT(grown);
        // Reactions are moved as plain bytes and the old buffer is freed without running
        // destructors, so PromiseReaction must stay a type that allows this.
        if (count)
            memcpy(static_cast<void*>(grown), data, count * sizeof(PromiseReaction));
        if (data)
            GC_FREE(data);
        data = grown;
        capacity = newCapacity;
    }
    new (&data[count++]) PromiseReaction(reaction);
}

// The buffer is freed at once, which is sound only because jobs copy their reaction. Resetting the
// fields makes a second release do nothing.
void PromiseObject::ReactionList::release()
{
    if (data)
        GC_FREE(data);
    data = nullptr;
    count = capacity = 0;
}

void PromiseObject::callPromiseHook(ExecutionState& state, HookEvent event, PromiseObject* promise, const Value& parent)
{
    VMInstance* vm = state.context()->vmInstance();
    // A hook counts as registered only when both the function and its data are set.
    if (vm->promiseHook() && vm->promiseHookData())
        vm->promiseHook()(state, event, promise, parent, vm->promiseHookData());
}

PromiseCapability PromiseObject::createResolvingFunctions(ExecutionState& state, PromiseObject* promise)
{
    // The flag's address travels as a raw word, which takeResolvingCall turns back into a pointer.
    // Storing the same word in both functions is what ties them together.
    Value flag = Value::fromWord(reinterpret_cast<uint64_t>(createAlreadyResolvedFlag()));
    auto* resolve = new NativeFunctionObjectWithSlots(state, promiseResolveFunction, 1, ResolvingSlotCount);
    resolve->setSlot(ResolvingPromise, Value(promise));
    resolve->setSlot(ResolvingFlag, flag);
    auto* reject = new NativeFunctionObjectWithSlots(state, promiseRejectFunction, 1, ResolvingSlotCount);
    reject->setSlot(ResolvingPromise, Value(promise));
    reject->setSlot(ResolvingFlag, flag);
    PromiseCapability capability;
    capability.promise = promise;
    capability.resolve = Value(resolve);
    capability.reject = Value(reject);
    return capability;
}

PromiseCapability PromiseObject::newPromiseCapability(ExecutionState& state, Object* constructor, const Value& parent)
{
    GlobalObject* global = state.context()->globalObject();
    VMInstance* vm = state.context()->vmInstance();
    // Compared by identity, so a subclass of Promise takes the longer way below.
    if (constructor == global->promise(state)) {
        auto* promise = new PromiseObject(state, global->promisePrototype(state));
        callPromiseHook(state, HookInit, promise, parent);
        return createResolvingFunctions(state, promise);
    }
    if (!constructor->isConstructor())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a constructor");
    auto* executor = new NativeFunctionObjectWithSlots(state, capabilityExecutor, 2, 2);
    Value arguments[2] = { Value(executor), parent };
    // The parent is passed only while a hook is registered; otherwise the constructor sees just
    // the executor.
    bool withParent = vm->promiseHook() && vm->promiseHookData();
    Value constructed = constructor->construct(state, withParent ? 2 : 1, arguments, constructor);
    Object* promise = constructed.toObject(state);
    // The constructor must have called the executor before returning. If it did not, the slots are
    // still undefined and this throws.
    if (!isCallableValue(executor->slot(0)) || !isCallableValue(executor->slot(1)))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Promise resolve or reject function is not callable");
    PromiseCapability capability;
    capability.promise = promise;
    capability.resolve = executor->slot(0);
    capability.reject = executor->slot(1);
    return capability;
}

Value PromiseObject::promiseResolve(ExecutionState& state, Object* constructor, const Value& value)
{
    if (value.isObject() && value.asPointerValue()->isPromiseObject()) {
        auto* promise = static_cast<Object*>(value.asPointerValue());
        Value valueConstructor
            = promise->get(state, ObjectPropertyName(state.context()->staticStrings().constructor)).value(state, value);
        if (valueConstructor.isPointerValue() && valueConstructor.asPointerValue() == constructor)
            return value;
    }
    PromiseCapability capability = newPromiseCapability(state, constructor);
    Value argument = value;
    Object::call(state, capability.resolve, Value(), 1, &argument);
    return Value(capability.promise);
}

void PromiseObject::releaseReactions()
{
    m_fulfillReactions.release();
    m_rejectReactions.release();
}

void PromiseObject::fulfill(ExecutionState& state, const Value& value)
{
    KESTRONE_ASSERT(m_state == Pending);
    m_state = Fulfilled;
    m_result = value;
    // Jobs copy m_result as they are created, so state and result must be set first.
    triggerPromiseReactions(state, m_fulfillReactions);
    releaseReactions();
}

void PromiseObject::reject(ExecutionState& state, const Value& reason)
{
    KESTRONE_ASSERT(m_state == Pending);
    m_state = Rejected;
    m_result = reason;
    // then() adds to both lists, so an empty one means that nobody called then() while the promise
    // was pending. Only such a rejection is reported to the tracker.
    if (m_rejectReactions.count) {
        triggerPromiseReactions(state, m_rejectReactions);
    } else {
        VMInstance* vm = state.context()->vmInstance();
        if (vm->promiseRejectionTracker() && vm->promiseRejectionTrackerData())
            vm->promiseRejectionTracker()(state, this, reason, RejectedWithoutHandler, vm->promiseRejectionTrackerData());
    }
    releaseReactions();
}

void PromiseObject::triggerPromiseReactions(ExecutionState& state, ReactionList& reactions)
{
    VMInstance* vm = state.context()->vmInstance();
    // Queuing in list order makes handlers run in the order of their then() calls.
    for (size_t index = 0; index < reactions.count; index++)
        vm->enqueueJob(new PromiseReactionJob(state.context(), reactions.data[index], m_result));
}

Object* PromiseObject::then(
    ExecutionState& state, const Value& onFulfilled, const Value& onRejected, const PromiseCapability& capability)
{
    PromiseReaction fulfillReaction { capability, onFulfilled, PromiseReaction::Handler };
    if (!isCallableValue(onFulfilled)) {
        fulfillReaction.handler = Value();
        fulfillReaction.kind = PromiseReaction::Identity;
    }
    PromiseReaction rejectReaction { capability, onRejected, PromiseReaction::Handler };
    if (!isCallableValue(onRejected)) {
        rejectReaction.handler = Value();
        rejectReaction.kind = PromiseReaction::Thrower;
    }
    VMInstance* vm = state.context()->vmInstance();
    switch (m_state) {
    case Pending:
        // Both lists grow together, which lets pendingReactionCount() look at one of them.
        m_fulfillReactions.append(fulfillReaction);
        m_rejectReactions.append(rejectReaction);
        break;
    case Fulfilled:
        vm->enqueueJob(new PromiseReactionJob(state.context(), fulfillReaction, m_result));
        break;
    case Rejected:
        vm->enqueueJob(new PromiseReactionJob(state.context(), rejectReaction, m_result));
        // The tracker is told on every then() on a rejected promise, not only the first.
        if (vm->promiseRejectionTracker() && vm->promiseRejectionTrackerData())
            vm->promiseRejectionTracker()(state, this, m_result, HandlerAddedAfterReject, vm->promiseRejectionTrackerData());
        break;
    }
    return capability.promise;
}

} // namespace Kestrone
