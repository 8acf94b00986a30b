// %AsyncFromSyncIteratorPrototype%: next, return and throw of the wrapper
// that iterates a synchronous iterator asynchronously. None of them throws:
// every failure rejects the promise it answers.
#include "runtime/AsyncFromSyncIteratorObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/IteratorRecord.h"
#include "runtime/NativeFunctionObjectWithSlots.h"
#include "runtime/PromiseObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <cstring>

namespace Kestrone {

namespace {

// Calls the capability's reject function and answers its promise, so a member can return the
// failure directly. The reason is copied because the call takes a pointer to a modifiable
// argument.
Value rejectWith(ExecutionState& state, const PromiseCapability& capability, const Value& reason)
{
    Value argument = reason;
    Object::call(state, capability.reject, Value(), 1, &argument);
    return Value(capability.promise);
}

// Creates the error without throwing it; it reaches the script as the reason of the rejected
// promise.
Value rejectWithTypeError(ExecutionState& state, const PromiseCapability& capability, const char* message)
{
    return rejectWith(state, capability,
        Value(ErrorObject::createError(state, ErrorCode::TypeError, String::fromASCII(message, strlen(message)), true)));
}

// The unwrap function: {value, done} with the done of its slot.
Value unwrapValue(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // The slot belongs to the function object being called. It was filled when the step was taken,
    // so done survives until the value's promise settles.
    bool done = NativeFunctionObjectWithSlots::callee(state)->slot(0).isTrue();
    return Value(IteratorObject::createIterResultObject(state, argv[0], done));
}

// AsyncFromSyncIteratorContinuation.
Value continuation(ExecutionState& state, Object* result, const PromiseCapability& capability)
{
    GlobalObject* global = state.context()->globalObject();
    // done is read before value, and both reads can run getters. What they throw passes to the
    // catch in runMember and becomes a rejection.
    bool done = IteratorObject::iteratorComplete(state, result);
    Value value = IteratorObject::iteratorValue(state, result);
    // A promise yielded by the sync iterator is thereby awaited: the answer waits for it, and the
    // script gets the settled value instead of the promise.
    Value wrapper = PromiseObject::promiseResolve(state, global->promise(state), value);
    auto* onFulfilled = new NativeFunctionObjectWithSlots(state, unwrapValue, 1, 1);
    onFulfilled->setSlot(0, Value(done));
    // The reaction settles the capability's promise, the one already promised to the caller. There
    // is no rejection handler, so a rejected value passes its reason on unchanged.
    static_cast<PromiseObject*>(wrapper.asPointerValue())->then(state, Value(onFulfilled), Value(), capability);
    return Value(capability.promise);
}

// Tells runMember which method of the sync iterator to call and what to do when that method is
// absent.
enum class Member { Next, Return, Throw };

// Common body of the three members. It makes the promise, checks the receiver, calls the matching
// method of the sync iterator and hands the result object to continuation.
Value runMember(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Member member)
{
    GlobalObject* global = state.context()->globalObject();
    // Made ahead of the checks, so that a wrong receiver already has a promise to reject.
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, global->promise(state));
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isAsyncFromSyncIteratorObject())
        return rejectWithTypeError(state, capability, "given this value is not Async-from-Sync Iterator");
    IteratorRecord* record = static_cast<AsyncFromSyncIteratorObject*>(thisValue.asPointerValue())->syncIteratorRecord();
    Value iterator(record->iterator());
    // Covers the method lookup, the calls and the reads in continuation, so a script exception
    // from any of them rejects the promise. Only thrown Values are caught; a C++ exception of
    // another type passes through.
    try {
        if (member == Member::Next) {
            // A call without arguments passes the empty value, which differs from an explicit
            // undefined.
            Object* result = IteratorObject::iteratorNext(state, record, argc ? argv[0] : Value(Value::EmptyValue));
            return continuation(state, result, capability);
        }
        StaticStrings& strings = state.context()->staticStrings();
        // Looked up on the iterator at each call, so a method added or removed between steps
        // counts.
        Value method = IteratorObject::getMethod(state, iterator,
            member == Member::Return ? ObjectPropertyName(strings.stringReturn) : ObjectPropertyName(AtomicString(state, "throw")));
        if (method.isUndefined()) {
            // A sync iterator without throw cannot take the error: it is
            // closed (a failing close rejects with its error) and the
            // promise rejects with a TypeError.
            if (member == Member::Throw) {
                IteratorObject::iteratorClose(state, record, Value(), false);
                return rejectWithTypeError(state, capability, "the iterator does not have a throw method");
            }
            // Without a return method there is nothing to tell the iterator: the promise resolves
            // at once to a finished result that holds the argument. The value goes in as it is,
            // without the await that continuation gives it.
            Value done(IteratorObject::createIterResultObject(state, argv[0], true));
            Object::call(state, capability.resolve, Value(), 1, &done);
            return Value(capability.promise);
        }
        // return() without an argument reaches the sync method without one too, so that method can
        // tell it from return(undefined). throw passes one argument in either case.
        Value result = member == Member::Return && !argc ? Object::call(state, method, iterator, 0, nullptr)
                                                         : Object::call(state, method, iterator, 1, argv);
        // Has to precede the cast to Object below.
        if (!result.isObject())
            return rejectWithTypeError(state, capability, "result of iterator is not Object");
        return continuation(state, static_cast<Object*>(result.asPointerValue()), capability);
    } catch (const Value& thrown) {
        return rejectWith(state, capability, thrown);
    }
}

Value builtinNext(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return runMember(state, thisValue, argc, argv, Member::Next);
}

Value builtinReturn(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return runMember(state, thisValue, argc, argv, Member::Return);
}

Value builtinThrow(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return runMember(state, thisValue, argc, argv, Member::Throw);
}

} // namespace

void GlobalObject::installAsyncFromSyncIterator(ExecutionState& state)
{
    // Makes repeated calls harmless: the prototype is built once per global object and then kept.
    if (m_asyncFromSyncIteratorPrototype)
        return;
    VMInstance* vm = m_context->vmInstance();
    // Inherits from the async iterator prototype, which supplies the Symbol.asyncIterator method.
    auto* prototype = new PrototypeObject(state, asyncIteratorPrototype(state));
    prototype->convertToNonTransitionStructure(state, true);
    m_asyncFromSyncIteratorPrototype = prototype;
    // 24 is the number of characters in the tag text and has to change with it.
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(String::fromASCII("Async-from-Sync Iterator", 24)), Builtins::toStringTagAttributes);
    Builtins::defineMethod(state, prototype, AtomicString(state, "next"), builtinNext, 1);
    Builtins::defineMethod(state, prototype, AtomicString(state, "return"), builtinReturn, 1);
    Builtins::defineMethod(state, prototype, AtomicString(state, "throw"), builtinThrow, 1);
}

} // namespace Kestrone
