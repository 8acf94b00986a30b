// Iterator, %IteratorPrototype%, %AsyncIteratorPrototype%, the iterator
// helper object and Iterator.prototype.map. Installed with the realm, since
// every other iterator prototype inherits from these.
#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorHelperObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <gc.h>

namespace Kestrone {

// The helper object ----------------------------------------------------------------

IteratorHelperObject::IteratorHelperObject(
    ExecutionState& state, IteratorHelperAdvanceFunction advance, IteratorRecord* underlying, void* data)
    : IteratorObject(state, state.context()->globalObject()->iteratorHelperPrototype(state))
    , m_advance(advance)
    , m_underlying(underlying)
    , m_data(data)
{
}

// Runs one step of the helper through m_advance and returns the produced value with a done flag.
// m_running is set for the duration and cleared both on a normal return and when a Value is
// thrown, so a helper whose callback threw can be stepped again. A callback that calls next on its
// own helper gets a TypeError instead of re-entering the step function.
std::pair<Value, bool> IteratorHelperObject::advance(ExecutionState& state)
{
    // This test sits outside the try block, so rejecting a nested call leaves m_running true for
    // the outer step that is still in progress.
    if (m_running)
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "", false, "", "You cannot call Iterator helper advance function recursively");
    m_running = true;
    try {
        std::pair<Value, bool> step = m_advance(state, this, m_data);
        m_running = false;
        return step;
    } catch (const Value&) {
        m_running = false;
        throw;
    }
}

namespace {

// Being noreturn, this lets callers cast the receiver or end a non-void function right after the
// call without a dummy return.
[[noreturn]] void throwIncompatibleReceiver(ExecutionState& state, const char* functionName)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "Iterator", true, functionName, "%s: called on incompatible receiver");
}

// Installed under both Symbol.iterator and Symbol.asyncIterator, which makes every inheriting
// iterator its own iterable. The receiver is returned as it came, without an object check.
Value builtinReturnThis(ExecutionState&, const Value& thisValue, size_t, Value*, Object*)
{
    return thisValue;
}

// Usable only through a derived class: a plain call and a direct `new Iterator()` both throw. For
// `class A extends Iterator`, new.target is A, so the result is an ordinary object whose prototype
// is resolved from A.
Value builtinIteratorConstructor(ExecutionState& state, const Value&, size_t, Value*, Object* newTarget)
{
    if (!newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Constructor requires 'new'");
    // The comparison uses the Iterator of new.target's own realm, not the current one, so an
    // Iterator constructor taken from another realm is rejected too.
    if (newTarget->isFunctionObject()
        && newTarget == newTarget->getFunctionRealm(state)->globalObject()->iterator(state))
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "", false, "", "Abstract class Iterator is not constructable");
    return Value(new Object(state, Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::iteratorPrototype)));
}

// The "next" of iterators made around embedder callbacks.
Value builtinHostIteratorNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // static_cast does no checking of its own, so the object test and the brand test must both
    // pass first.
    if (thisValue.isObject() && thisValue.asPointerValue()->isGenericIteratorObject())
        return static_cast<IteratorObject*>(thisValue.asPointerValue())->next(state);
    throwIncompatibleReceiver(state, "next");
}

// The engine makes no wrap-for-valid iterators (there is no Iterator.from):
// these natives only ever meet receivers that fail their brand check.
Value builtinWrapForValidNext(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    throwIncompatibleReceiver(state, "next");
}

Value builtinWrapForValidReturn(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    throwIncompatibleReceiver(state, "return");
}

// Brand check shared by the helper's next and return. The function name is used only for the
// error; the cast is valid only once the check has passed.
IteratorHelperObject* thisHelper(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIteratorHelperObject())
        throwIncompatibleReceiver(state, functionName);
    return static_cast<IteratorHelperObject*>(thisValue.asPointerValue());
}

Value builtinIteratorHelperNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisHelper(state, thisValue, "next")->next(state);
}

// Ends the helper early and closes the underlying iterator at most once. A second call finds the
// record done, skips the close and still answers with an undefined value and done set to true.
Value builtinIteratorHelperReturn(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    IteratorRecord* record = thisHelper(state, thisValue, "return")->underlying();
    if (!record->done()) {
        // Marked done before closing because the close can run the underlying iterator's own
        // return method. If that script calls return on this helper again, it must not start a
        // second close.
        record->setDone(true);
        IteratorObject::iteratorClose(state, record, Value(), false);
    }
    return Value(IteratorObject::createIterResultObject(state, Value(), true));
}

// Iterator.prototype.map -----------------------------------------------------------

struct MapHelperData {
    Value counter;
    Value mapper;
};

// One step of map: takes a value from the underlying iterator, calls the mapper with that value
// and the running index, and yields the result. The mapper is not called once the underlying
// iterator is exhausted.
std::pair<Value, bool> mapHelperAdvance(ExecutionState& state, IteratorHelperObject* helper, void* rawData)
{
    auto* data = static_cast<MapHelperData*>(rawData);
    IteratorRecord* record = helper->underlying();
    // The flag here has the opposite sense to the one this function returns: first is true when a
    // value was obtained, while the returned second is true when iteration is over. The call stays
    // outside the try block, so an error from the underlying iterator itself does not lead to
    // closing it.
    std::pair<bool, Value> step = IteratorObject::iteratorStepValue(state, record);
    if (!step.first) {
        record->setDone(true);
        return { Value(), true };
    }
    Value arguments[2] = { step.second, data->counter };
    Value mapped;
    // Only a failure of the mapper closes the underlying iterator. The code after the catch relies
    // on iteratorClose rethrowing when its last argument is true, since there is no mapped value
    // to return in that case.
    try {
        mapped = Object::call(state, data->mapper, Value(), 2, arguments);
    } catch (const Value& thrown) {
        IteratorObject::iteratorClose(state, record, thrown, true);
    }
    // Advanced only after the mapper has returned, so for a source of three values it sees the
    // indexes 0, 1 and 2.
    data->counter = Value(data->counter.asNumber() + 1);
    return { mapped, false };
}

// Checks the receiver, then the mapper, and only then sets up the iterator record. The work is
// lazy: no value is taken from the source here, only when the returned helper is stepped.
Value builtinIteratorPrototypeMap(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "this value is not Object");
    if (!argv[0].isPointerValue() || !argv[0].asPointerValue()->isCallable()) {
        // The iterator is closed (its `next` not yet read) before the error leaves.
        auto* iterated = new IteratorRecord(static_cast<Object*>(thisValue.asPointerValue()), Value());
        static const char message[] = "mapper is not callable";
        ErrorObject* error
            = ErrorObject::createError(state, ErrorCode::TypeError, String::fromASCII(message, sizeof(message) - 1), true);
        IteratorObject::iteratorClose(state, iterated, Value(error), true);
    }
    IteratorRecord* record
        = IteratorObject::getIteratorDirect(state, static_cast<Object*>(thisValue.asPointerValue()));
    HeapStress::countAllocation();
    // GC_MALLOC returns collector-scanned memory, so the mapper stays reachable through this block
    // while the helper holds it. No constructors run, so both fields must be assigned before the
    // helper is handed out.
    auto* data = static_cast<MapHelperData*>(GC_MALLOC(sizeof(MapHelperData)));
    KESTRONE_RELEASE_ASSERT(data);
    data->counter = Value(0);
    data->mapper = argv[0];
    return Value(new IteratorHelperObject(state, mapHelperAdvance, record, data));
}

// The argument is the parent in the prototype chain, not the object being made.
Object* newIteratorPrototype(ExecutionState& state, Object* prototype)
{
    auto* object = new PrototypeObject(state, prototype);
    object->convertToNonTransitionStructure(state, true);
    return object;
}

} // namespace

// Builds the iterator prototypes parents first: the host, wrap-for-valid and helper prototypes all
// take m_iteratorPrototype as their parent, so it must exist before them. Later calls return at
// once.
void GlobalObject::installIterator(ExecutionState& state)
{
    if (m_iteratorPrototype)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    AtomicString iteratorTag(state, "Iterator");

    m_asyncIteratorPrototype = newIteratorPrototype(state, m_objectPrototype);
    Builtins::defineSymbolMethod(state, m_asyncIteratorPrototype, vm->asyncIteratorSymbol(),
        AtomicString(state, "[Symbol.asyncIterator]"), builtinReturnThis, 0);

    m_iteratorPrototype = newIteratorPrototype(state, m_objectPrototype);
    Builtins::defineSymbolMethod(state, m_iteratorPrototype, vm->iteratorSymbol(),
        AtomicString(state, "[Symbol.iterator]"), builtinReturnThis, 0);
    Builtins::defineValue(
        state, m_iteratorPrototype, ObjectPropertyName(vm->toStringTagSymbol()), Value(iteratorTag.string()));

    m_hostIteratorPrototype = newIteratorPrototype(state, m_iteratorPrototype);
    Builtins::defineMethod(state, m_hostIteratorPrototype, strings.next, builtinHostIteratorNext, 0);
    Builtins::defineValue(state, m_hostIteratorPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(iteratorTag.string()), Builtins::toStringTagAttributes);

    NativeFunctionObject* constructor
        = Builtins::createConstructor(state, strings.Iterator, builtinIteratorConstructor, 0);
    m_iterator = constructor;
    // "prototype" is the constructor's first own property; Iterator.prototype
    // has no "constructor" link.
    constructor->setValueAt(0, Value(m_iteratorPrototype));

    // Gets no tag of its own, so a lookup of Symbol.toStringTag finds the "Iterator" inherited
    // from m_iteratorPrototype.
    m_wrapForValidIteratorPrototype = newIteratorPrototype(state, m_iteratorPrototype);
    Builtins::defineMethod(state, m_wrapForValidIteratorPrototype, strings.next, builtinWrapForValidNext, 0);
    Builtins::defineMethod(
        state, m_wrapForValidIteratorPrototype, strings.stringReturn, builtinWrapForValidReturn, 0);

    m_iteratorHelperPrototype = newIteratorPrototype(state, m_iteratorPrototype);
    Builtins::defineValue(state, m_iteratorHelperPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(AtomicString(state, "Iterator Helper").string()), Builtins::toStringTagAttributes);
    Builtins::defineMethod(state, m_iteratorHelperPrototype, strings.next, builtinIteratorHelperNext, 0);
    Builtins::defineMethod(state, m_iteratorHelperPrototype, strings.stringReturn, builtinIteratorHelperReturn, 0);

    // Placed on the shared parent, so helpers inherit it as well and calls such as
    // `it.map(f).map(g)` can be chained.
    Builtins::defineMethod(state, m_iteratorPrototype, strings.map, builtinIteratorPrototypeMap, 1);

    Builtins::defineGlobal(state, this, strings.Iterator, Value(constructor));
}

} // namespace Kestrone
