// Promise, its static functions and Promise.prototype, over PromiseObject.
// The combinators (all, allSettled, any, race) reject the promise they
// return for every error after the capability exists; the iterator is closed
// first unless the error came from the iterator itself.
#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/NativeFunctionObjectWithSlots.h"
#include "runtime/PromiseObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <gc.h>

#include <new>

namespace Kestrone {

namespace {

[[noreturn]] void throwPromiseError(ExecutionState& state, const char* functionName, const char* templateString)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Promise", false, functionName, templateString);
}

// SpeciesConstructor(object, the realm's Promise).
Object* speciesConstructor(ExecutionState& state, Object* object)
{
    // The result is this fallback when "constructor" is undefined, or when its species is
    // undefined or null. A null "constructor" is not covered by that and throws, as does a species
    // that is set but is not a constructor. builtinPromiseThen and builtinPromiseFinally both
    // choose their constructor here.
    Object* fallback = state.context()->globalObject()->promise(state);
    Value constructor = getProperty(state, object, ObjectPropertyName(stringsOf(state).constructor));
    if (constructor.isUndefined())
        return fallback;
    if (!constructor.isObject())
        throwTypeError(state, "constructor is not an object");
    Value species = getProperty(
        state, asObject(constructor), ObjectPropertyName(state.context()->vmInstance()->speciesSymbol()));
    if (species.isUndefinedOrNull())
        return fallback;
    if (!species.isConstructor())
        throwTypeError(state, "Symbol.species is not a constructor");
    return asObject(species);
}

// Turns an error into the combinator's normal return value: the caller gets the rejected promise
// and no exception. An exception thrown by the reject function itself still propagates, since
// nothing here catches it.
Value rejectAndReturn(ExecutionState& state, const PromiseCapability& capability, const Value& error)
{
    Value argument = error;
    Object::call(state, capability.reject, Value(), 1, &argument);
    return Value(capability.promise);
}

// Constructor ----------------------------------------------------------------

Value builtinPromiseConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    // A null newTarget means a plain call without new. Both argument checks come before the
    // prototype lookup and the allocation, so a bad call throws before any promise exists.
    if (!newTarget)
        throwPromiseError(state, "", "%s: Promise constructor should be called with new Promise()");
    if (!isCallable(argv[0]))
        throwPromiseError(state, "", "%s: Promise executor is not a function object");
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::promisePrototype);
    auto* promise = new PromiseObject(state, prototype);
    // The two functions settle this one promise. They go to the executor as its arguments, and the
    // reject half is kept for the catch below. The hook runs once they exist but before any
    // executor code.
    PromiseCapability functions = PromiseObject::createResolvingFunctions(state, promise);
    PromiseObject::callPromiseHook(state, PromiseObject::HookInit, promise, Builtins::argument(argc, argv, 1));
    Value arguments[2] = { functions.resolve, functions.reject };
    try {
        Object::call(state, argv[0], Value(), 2, arguments);
    } catch (const Value& thrown) {
        // An executor that throws makes a rejected promise, and the constructor still returns
        // normally. If the executor had already called resolve or reject, this later rejection has
        // no effect, because a pair of resolving functions acts only once.
        Value error = thrown;
        Object::call(state, functions.reject, Value(), 1, &error);
    }
    return Value(promise);
}

// Reads "resolve" from the constructor once per combinator call, and the function found is then
// used for every element. runCombinator calls this before it asks for the iterator, so a failure
// here leaves no iterator to close.
Value getPromiseResolve(ExecutionState& state, Object* constructor)
{
    Value resolve = getProperty(state, constructor, ObjectPropertyName(stringsOf(state).resolve));
    if (!isCallable(resolve))
        throwTypeError(state, "Promise resolve is not callable");
    return resolve;
}

// Element functions ----------------------------------------------------------

// What the element functions of one combinator call share: the values (or
// errors) list and the count of elements still to settle (starting at 1).
// In collected memory; its second word is zero, so that a slot holding it
// never passes for a heap value of any kind.
struct CombinatorRecord {
    // These two words have to stay first. The layout matters because pointerSlot stores the
    // record's address as a raw slot word, so code that inspects the slot may look at the start of
    // this memory.
    uintptr_t unused = 0;
    uintptr_t kindTag = 0;
    // Has one entry per element in iteration order, whatever order the elements settle in.
    // performCombinator appends an undefined placeholder first, and the element function later
    // overwrites it by index.
    ValueVector values;
    // The extra 1 stands for the iteration itself, so elements that settle during the loop cannot
    // bring the count to zero early. With two elements it goes 1, 2, 3, drops to 2 when the
    // iterator ends, and reaches 0 when the second element settles.
    size_t remaining = 1;

    static CombinatorRecord* create()
    {
        HeapStress::countAllocation();
        void* memory = GC_MALLOC(sizeof(CombinatorRecord));
        KESTRONE_RELEASE_ASSERT(memory);
        return new (memory) CombinatorRecord();
    }
};

// An element's already-called flag, in pointer-free collected memory (two
// words, the second zero for the same reason).
bool* createAlreadyCalledFlag()
{
    HeapStress::countAllocation();
    auto* words = static_cast<uintptr_t*>(GC_MALLOC_ATOMIC(2 * sizeof(uintptr_t)));
    KESTRONE_RELEASE_ASSERT(words);
    // GC_MALLOC_ATOMIC does not clear the memory it returns, so both words are zeroed by hand. The
    // flag is the first byte of the first word and starts out false.
    words[0] = words[1] = 0;
    return reinterpret_cast<bool*>(words);
}

// Stores the address as the raw slot word, without making it a language value. Such a slot must be
// read back with word() and a cast, as takeElementCall does, and must never be handed to script.
Value pointerSlot(void* pointer)
{
    return Value::fromWord(reinterpret_cast<uint64_t>(pointer));
}

// Slots of an element function.
enum ElementSlot { ElementFlag, ElementIndex, ElementRecord, ElementResolve, ElementReject, ElementSlotCount };

// Binds one callback to one element. Every element function gets all five slots, although
// storeElement uses only the resolve slot and anyRejectElement only the reject slot. The record is
// shared by the whole combinator call, while the flag belongs to a single element.
NativeFunctionObjectWithSlots* createElementFunction(ExecutionState& state, NativeFunctionPointer callback,
    bool* flag, uint32_t index, CombinatorRecord* record, const PromiseCapability& capability)
{
    auto* function = new NativeFunctionObjectWithSlots(state, callback, 1, ElementSlotCount);
    function->setSlot(ElementFlag, pointerSlot(flag));
    function->setSlot(ElementIndex, Value(index));
    function->setSlot(ElementRecord, pointerSlot(record));
    function->setSlot(ElementResolve, capability.resolve);
    function->setSlot(ElementReject, capability.reject);
    return function;
}

// The element's record when this is its first call, else null.
CombinatorRecord* takeElementCall(NativeFunctionObjectWithSlots* self)
{
    // The flag is set before any work is done, so a repeated call, even one made while the first
    // is still running, gets null and cannot lower the count twice. For allSettled both functions
    // of an element point at the same flag, so whichever runs first disables the other.
    bool* flag = reinterpret_cast<bool*>(self->slot(ElementFlag).word());
    if (*flag)
        return nullptr;
    *flag = true;
    return reinterpret_cast<CombinatorRecord*>(self->slot(ElementRecord).word());
}

// Builds the entry that allSettled stores for one element. A fulfilment with 5 gives status
// "fulfilled" and value 5, while a rejection with 5 gives status "rejected" and reason 5.
Value settledResultObject(ExecutionState& state, bool fulfilled, const Value& value)
{
    StaticStrings& strings = stringsOf(state);
    auto* object = new Object(state);
    object->defineOwnProperty(state, ObjectPropertyName(strings.lazyStatus()),
        ObjectPropertyDescriptor(
            Value(fulfilled ? strings.lazyFulfilled().string() : strings.lazyRejected().string()),
            Builtins::dataPropertyAttributes));
    object->defineOwnProperty(state, ObjectPropertyName(fulfilled ? strings.value : strings.lazyReason()),
        ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes));
    return Value(object);
}

// Stores the element's value; the last one resolves the capability with the
// array of values.
Value storeElement(ExecutionState& state, NativeFunctionObjectWithSlots* self, CombinatorRecord* record, const Value& value)
{
    // The index is in range because performCombinator appends the placeholder for an element
    // before it creates that element's function.
    record->values[static_cast<size_t>(self->slot(ElementIndex).asNumber())] = value;
    // A count above zero means that other elements are pending or the iteration is still running,
    // so the call just returns undefined. The array is built only at zero, when each entry holds
    // its final value.
    if (--record->remaining)
        return Value();
    Value array = Builtins::createArrayFromList(state, record->values.size(), record->values.data());
    return Object::call(state, self->slot(ElementResolve), Value(), 1, &array);
}

Value allResolveElement(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    CombinatorRecord* record = takeElementCall(self);
    return record ? storeElement(state, self, record, argv[0]) : Value();
}

Value allSettledResolveElement(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    CombinatorRecord* record = takeElementCall(self);
    // The result object is created only when the record was obtained, so a repeated call allocates
    // nothing.
    return record ? storeElement(state, self, record, settledResultObject(state, true, argv[0])) : Value();
}

Value allSettledRejectElement(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    CombinatorRecord* record = takeElementCall(self);
    return record ? storeElement(state, self, record, settledResultObject(state, false, argv[0])) : Value();
}

// The AggregateError of Promise.any with the errors list as "errors".
Value createAnyError(ExecutionState& state, const ValueVector& errors)
{
    // The message length is passed by hand and must be changed together with the text, as must the
    // 6 for "errors" below.
    ErrorObject* error = ErrorObject::createError(state, ErrorCode::AggregateError,
        String::fromASCII("Got AggregateError on processing Promise.any", 44), true);
    Value array = Builtins::createArrayFromList(state, errors.size(), errors.data());
    AtomicString errorsName(state.context(), "errors", 6);
    error->defineOwnPropertyThrowsException(
        state, ObjectPropertyName(errorsName), ObjectPropertyDescriptor(array, Builtins::methodAttributes));
    return Value(error);
}

// The mirror image of storeElement: it collects rejection reasons, and the last one rejects the
// capability. A fulfilled element never gets here, because its promise was given the capability's
// own resolve function, so its share of the count is never taken off and the error is not created.
Value anyRejectElement(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    CombinatorRecord* record = takeElementCall(self);
    if (!record)
        return Value();
    record->values[static_cast<size_t>(self->slot(ElementIndex).asNumber())] = argv[0];
    if (--record->remaining)
        return Value();
    Value error = createAnyError(state, record->values);
    return Object::call(state, self->slot(ElementReject), Value(), 1, &error);
}

// Combinators ----------------------------------------------------------------

enum class Combinator { All, AllSettled, Any, Race };

// Calls target.then(onFulfilled, onRejected) for the promise an element
// became (a primitive is converted to an object first).
void callThen(ExecutionState& state, const Value& nextPromise, const Value& onFulfilled, const Value& onRejected)
{
    // The converted object serves both for the lookup of "then" and as the this value of the call.
    // An exception from either step leaves performCombinator with the iterator not yet done, so
    // runCombinator closes it.
    Object* target = nextPromise.toObject(state);
    Value then = getProperty(state, target, ObjectPropertyName(stringsOf(state).then));
    Value arguments[2] = { onFulfilled, onRejected };
    Object::call(state, then, Value(target), 2, arguments);
}

// Walks the iterator, turns each value into a promise through promiseResolve and subscribes to it.
// Errors leave as exceptions for runCombinator to convert. The iterator's done flag carries the
// one extra fact needed there: whether the iterator must still be closed.
Value performCombinator(ExecutionState& state, Combinator kind, IteratorRecord* iterator, Object* constructor,
    const PromiseCapability& capability, const Value& promiseResolve)
{
    // Race needs neither a list nor a count, since the first promise to settle decides the result.
    // Its record is null, so each use of the record below must be guarded or lie in a branch for
    // another kind.
    CombinatorRecord* record = kind == Combinator::Race ? nullptr : CombinatorRecord::create();
    uint32_t index = 0;
    while (true) {
        Object* next;
        Value value;
        try {
            next = IteratorObject::iteratorStep(state, iterator);
            if (next)
                value = IteratorObject::iteratorValue(state, next);
        } catch (const Value&) {
            // An error from stepping or from reading the value came from the iterator itself.
            // Marking it done keeps runCombinator from calling its close step after such a
            // failure.
            iterator->setDone(true);
            throw;
        }
        if (!next) {
            iterator->setDone(true);
            // Testing for Race first avoids touching the null record. The decrement gives up the
            // iteration's own share. If elements are still pending, the promise is returned
            // unsettled and the last element function settles it.
            if (kind == Combinator::Race || --record->remaining)
                return Value(capability.promise);
            // Reached when every element has already rejected or there were none, so an empty
            // iterable rejects with an empty errors list. The exception reaches runCombinator,
            // which sees the iterator done and only rejects. For the other kinds an empty iterable
            // resolves with an empty array.
            if (kind == Combinator::Any)
                state.context()->throwException(state, createAnyError(state, record->values));
            Value array = Builtins::createArrayFromList(state, record->values.size(), record->values.data());
            Object::call(state, capability.resolve, Value(), 1, &array);
            return Value(capability.promise);
        }
        ExecutionBudget::spend();
        // The placeholder goes in before promiseResolve or "then" can run script, which keeps the
        // list's last position equal to index for this element.
        if (record)
            record->values.push_back(Value());
        Value nextPromise = Object::call(state, promiseResolve, Value(constructor), 1, &value);
        switch (kind) {
        case Combinator::Race:
            // Each element gets the capability's own functions. The first to settle wins, and
            // later calls do nothing when the constructor is the built-in Promise.
            callThen(state, nextPromise, capability.resolve, capability.reject);
            break;
        case Combinator::All: {
            auto* onFulfilled = createElementFunction(
                state, allResolveElement, createAlreadyCalledFlag(), index, record, capability);
            // The count goes up before "then" is called, because a custom "then" may call the
            // element function at once. Raising it afterwards would let that call count down a
            // share not yet added.
            record->remaining++;
            // A rejection goes straight to the capability's reject function, so the first failing
            // element rejects the whole result without waiting for the rest.
            callThen(state, nextPromise, Value(onFulfilled), capability.reject);
            break;
        }
        case Combinator::AllSettled: {
            // One flag is made for both functions, unlike the other kinds, which need only one
            // element function. Two separate flags would let an element be counted twice if both
            // functions were called.
            bool* flag = createAlreadyCalledFlag();
            auto* onFulfilled = createElementFunction(state, allSettledResolveElement, flag, index, record, capability);
            auto* onRejected = createElementFunction(state, allSettledRejectElement, flag, index, record, capability);
            record->remaining++;
            Value then = IteratorObject::getMethod(state, nextPromise, ObjectPropertyName(stringsOf(state).then));
            Value arguments[2] = { Value(onFulfilled), Value(onRejected) };
            Object::call(state, then, nextPromise, 2, arguments);
            break;
        }
        case Combinator::Any: {
            auto* onRejected
                = createElementFunction(state, anyRejectElement, createAlreadyCalledFlag(), index, record, capability);
            record->remaining++;
            callThen(state, nextPromise, capability.resolve, Value(onRejected));
            break;
        }
        }
        index++;
    }
}

Value runCombinator(ExecutionState& state, const Value& thisValue, const Value& iterable, Combinator kind,
    const char* functionName)
{
    if (!thisValue.isObject()) {
        if (kind == Combinator::AllSettled)
            throwTypeError(state, "this value of allSettled is not Object");
        throwPromiseError(state, functionName, "%s: this value is not an object");
    }
    Object* constructor = asObject(thisValue);
    // Errors up to and including this call are thrown to the caller, since there is no promise to
    // reject yet. From here on, failures are reported through the capability.
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, constructor);
    Value promiseResolve;
    IteratorRecord* iterator;
    try {
        promiseResolve = getPromiseResolve(state, constructor);
        iterator = IteratorObject::getIterator(state, iterable);
    } catch (const Value& thrown) {
        // Neither of the two failures caught here leaves an open iterator behind, so the promise
        // is rejected without a close step.
        return rejectAndReturn(state, capability, thrown);
    }
    try {
        return performCombinator(state, kind, iterator, constructor, capability, promiseResolve);
    } catch (const Value& thrown) {
        Value error = thrown;
        if (!iterator->done()) {
            try {
                // Runs only when the failure came from resolving or subscribing to an element, not
                // from the iterator. Anything thrown while closing is dropped, so the promise is
                // rejected with the first error.
                IteratorObject::iteratorClose(state, iterator, error, true);
            } catch (const Value&) {
            }
        }
        return rejectAndReturn(state, capability, error);
    }
}

Value builtinPromiseAll(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return runCombinator(state, thisValue, argv[0], Combinator::All, "all");
}

Value builtinPromiseAllSettled(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return runCombinator(state, thisValue, argv[0], Combinator::AllSettled, "allSettled");
}

Value builtinPromiseAny(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return runCombinator(state, thisValue, argv[0], Combinator::Any, "any");
}

Value builtinPromiseRace(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return runCombinator(state, thisValue, argv[0], Combinator::Race, "race");
}

Value builtinPromiseReject(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, thisValue.toObject(state));
    Object::call(state, capability.reject, Value(), 1, argv);
    return Value(capability.promise);
}

Value builtinPromiseResolve(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        throwPromiseError(state, "resolve", "%s: PromiseResolve called on non-object");
    // Unlike reject, this may hand back an existing promise: by the standard's PromiseResolve, a
    // promise whose "constructor" is this same constructor is returned as it is.
    return PromiseObject::promiseResolve(state, asObject(thisValue), argv[0]);
}

Value builtinPromiseWithResolvers(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject())
        throwTypeError(state, "Callee is not a constructor");
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, asObject(thisValue));
    StaticStrings& strings = stringsOf(state);
    auto* result = new Object(state);
    result->defineOwnPropertyThrowsException(state, ObjectPropertyName(strings.lazyPromise()),
        ObjectPropertyDescriptor(Value(capability.promise), Builtins::dataPropertyAttributes));
    result->defineOwnPropertyThrowsException(state, ObjectPropertyName(strings.resolve),
        ObjectPropertyDescriptor(capability.resolve, Builtins::dataPropertyAttributes));
    result->defineOwnPropertyThrowsException(state, ObjectPropertyName(strings.reject),
        ObjectPropertyDescriptor(capability.reject, Builtins::dataPropertyAttributes));
    return Value(result);
}

// Promise.prototype ----------------------------------------------------------

Value builtinPromiseThen(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // This check must come before the static_cast, which does no checking of its own.
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isPromiseObject())
        throwPromiseError(state, "then", "%s: not a Promise object");
    auto* promise = static_cast<PromiseObject*>(thisValue.asPointerValue());
    Object* constructor = speciesConstructor(state, promise);
    PromiseCapability capability = PromiseObject::newPromiseCapability(state, constructor, thisValue);
    return Value(promise->then(state, argv[0], argv[1], capability));
}

// Does no promise work itself but calls the object's own "then" with undefined as the first
// handler. It therefore works on any object with a callable "then", and an overridden "then" is
// respected.
Value builtinPromiseCatch(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* target = thisValue.toObject(state);
    Value then = getProperty(state, target, ObjectPropertyName(stringsOf(state).then));
    Value arguments[2] = { Value(), argv[0] };
    return Object::call(state, then, Value(target), 2, arguments);
}

// The then-finally and catch-finally functions: slots {constructor,
// onFinally}. The value thunk and the thrower: slot {value}.
enum FinallySlot { FinallyConstructor, FinallyCallback, FinallySlotCount };

Value valueThunk(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    return NativeFunctionObjectWithSlots::callee(state)->slot(0);
}

Value thrower(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    // Control leaves by the exception, so there is no return. The reason saved by runFinally
    // becomes the rejection of the promise that "then" returned.
    state.context()->throwException(state, NativeFunctionObjectWithSlots::callee(state)->slot(0));
}

// Calls onFinally without arguments, waits for its result as a promise, then continues with the
// original outcome. After a fulfilment with 7, a callback returning 9 still gives 7, through
// valueThunk. If the callback throws or its promise rejects, that error replaces the original
// outcome.
Value runFinally(ExecutionState& state, const Value& argument, NativeFunctionPointer continuation)
{
    auto* self = NativeFunctionObjectWithSlots::callee(state);
    Value result = Object::call(state, self->slot(FinallyCallback), Value(), 0, nullptr);
    Value promise
        = PromiseObject::promiseResolve(state, asObject(self->slot(FinallyConstructor)), result);
    auto* next = new NativeFunctionObjectWithSlots(state, continuation, 0, 1);
    next->setSlot(0, argument);
    Object* target = promise.toObject(state);
    Value then = getProperty(state, target, ObjectPropertyName(stringsOf(state).then));
    Value nextValue(next);
    return Object::call(state, then, promise, 1, &nextValue);
}

Value thenFinally(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return runFinally(state, argv[0], valueThunk);
}

Value catchFinally(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return runFinally(state, argv[0], thrower);
}

Value builtinPromiseFinally(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        throwPromiseError(state, "finally", "%s: not a Promise object");
    Object* promise = asObject(thisValue);
    Object* constructor = speciesConstructor(state, promise);
    // A handler that is not callable is passed on to "then" unchanged for both cases. Only a
    // callable one is wrapped, so that it runs without arguments and the original value or reason
    // is kept.
    Value onThen = argv[0];
    Value onCatch = argv[0];
    if (isCallable(argv[0])) {
        auto* thenFunction = new NativeFunctionObjectWithSlots(state, thenFinally, 1, FinallySlotCount);
        auto* catchFunction = new NativeFunctionObjectWithSlots(state, catchFinally, 1, FinallySlotCount);
        for (NativeFunctionObjectWithSlots* function : { thenFunction, catchFunction }) {
            function->setSlot(FinallyConstructor, Value(constructor));
            function->setSlot(FinallyCallback, argv[0]);
        }
        onThen = Value(thenFunction);
        onCatch = Value(catchFunction);
    }
    Value then = getProperty(state, promise, ObjectPropertyName(stringsOf(state).then));
    Value arguments[2] = { onThen, onCatch };
    return Object::call(state, then, thisValue, 2, arguments);
}

} // namespace

void GlobalObject::installPromise(ExecutionState& state)
{
    if (m_promise)
        return;
    StaticStrings& strings = m_context->staticStrings();
    NativeFunctionObject* constructor
        = Builtins::createConstructor(state, strings.Promise, builtinPromiseConstructor, 1);
    // Set before the methods are defined, so the guard above already holds if installation is
    // entered again.
    m_promise = constructor;
    Builtins::defineSpeciesGetter(state, constructor);
    // The array positions are fixed by this order: all, race, reject, resolve, allSettled, any.
    // Code that reads the array by index depends on it, so a new entry belongs at the end.
    // withResolvers is defined but not stored.
    m_promiseStatics[0] = Builtins::defineMethod(state, constructor, strings.all, builtinPromiseAll, 1);
    m_promiseStatics[1] = Builtins::defineMethod(state, constructor, strings.race, builtinPromiseRace, 1);
    m_promiseStatics[2] = Builtins::defineMethod(state, constructor, strings.reject, builtinPromiseReject, 1);
    m_promiseStatics[3] = Builtins::defineMethod(state, constructor, strings.resolve, builtinPromiseResolve, 1);
    m_promiseStatics[4] = Builtins::defineMethod(state, constructor, strings.allSettled, builtinPromiseAllSettled, 1);
    m_promiseStatics[5] = Builtins::defineMethod(state, constructor, strings.any, builtinPromiseAny, 1);
    Builtins::defineMethod(state, constructor, strings.withResolvers, builtinPromiseWithResolvers, 0);

    auto* prototype = new Object(state, m_objectPrototype);
    m_promisePrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineValue(state, prototype, ObjectPropertyName(state.context()->vmInstance()->toStringTagSymbol()),
        Value(strings.Promise.string()), Builtins::toStringTagAttributes);
    Builtins::defineMethod(state, prototype, strings.stringCatch, builtinPromiseCatch, 1);
    Builtins::defineMethod(state, prototype, strings.then, builtinPromiseThen, 2);
    Builtins::defineMethod(state, prototype, strings.finally, builtinPromiseFinally, 1);
    constructor->convertToNonTransitionStructure(state);
    Builtins::publishGlobal(state, this, strings.Promise, Value(constructor));
}

} // namespace Kestrone
