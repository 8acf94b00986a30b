// Set, Set.prototype and the Set Iterator prototype, over the ordered hash
// table of SetObject.
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/SetObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// The check looks at the kind of object, not its prototype chain: a subclass instance made by the
// Set constructor passes, while a plain object inheriting from Set.prototype gets a TypeError that
// names functionName.
SetObject* thisSet(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isSetObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "Set", true, functionName, "%s: called on incompatible receiver");
    return static_cast<SetObject*>(thisValue.asPointerValue());
}

Value builtinSetConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Constructor requires 'new'");
    // The prototype comes from newTarget, so with class S extends Set the new object gets
    // S.prototype. The lookup can run script, and it happens before the set is created.
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::setConstructorPrototype);
    auto* set = new SetObject(state, prototype);
    Value iterable = Builtins::argument(argc, argv, 0);
    if (iterable.isUndefinedOrNull())
        return Value(set);
    // add is looked up once, before the iterator is obtained, and through the normal property
    // path, so an override in a subclass receives each item. It is read even for an empty
    // iterable, but not when the argument is undefined or null.
    Value adder = set->get(state, ObjectPropertyName(state.context()->staticStrings().add)).value(state, Value(set));
    if (!isCallable(adder))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a function object");
    IteratorRecord* record = IteratorObject::getIterator(state, iterable);
    while (Object* step = IteratorObject::iteratorStep(state, record)) {
        Value item = IteratorObject::iteratorValue(state, step);
        // Only the call of add is covered. An exception from stepping the iterator or reading its
        // value comes from the iterator itself and passes through without closing it, while a
        // failing add closes it with the thrown value.
        try {
            Object::call(state, adder, Value(set), 1, &item);
        } catch (const Value& thrown) {
            IteratorObject::iteratorClose(state, record, thrown, true);
        }
    }
    return Value(set);
}

Value builtinSetClear(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    thisSet(state, thisValue, "clear")->table().clear();
    return Value();
}

Value builtinSetDelete(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return Value(thisSet(state, thisValue, "delete")->table().remove(state, argv[0]));
}

// A lookup that finds no entry yields null, which becomes false; the set is not changed.
Value builtinSetHas(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return Value(thisSet(state, thisValue, "has")->table().find(state, argv[0]) != nullptr);
}

Value builtinSetAdd(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    thisSet(state, thisValue, "add")->table().add(state, argv[0]);
    // Returns the receiver so that calls can be chained, as in s.add(1).add(2).
    return thisValue;
}

Value builtinSetForEach(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    SetObject* set = thisSet(state, thisValue, "forEach");
    if (!isCallable(argv[0]))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Set", true, "forEach", "%s: callback is not callable");
    Value callbackThis = Builtins::argument(argc, argv, 1);
    // The cursor is handed the table again at each step instead of holding a fixed end, because
    // the callback may add, delete or clear entries while the walk is under way.
    OrderedHashTable::Cursor cursor(set->table());
    while (const OrderedHashTable::Entry* entry = cursor.next(set->table())) {
        // A set has no separate value, so the key is passed twice to keep the (value, key,
        // collection) order that Map callbacks use. The arguments are copied out of the entry
        // before the callback can change the table.
        Value arguments[3] = { entry->key, entry->key, thisValue };
        Object::call(state, argv[0], callbackThis, 3, arguments);
    }
    return Value();
}

Value builtinSetValues(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new SetIteratorObject(state, thisSet(state, thisValue, "values"), CollectionIteratorKind::Values));
}

Value builtinSetEntries(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new SetIteratorObject(state, thisSet(state, thisValue, "entries"), CollectionIteratorKind::Entries));
}

Value builtinSetSizeGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(static_cast<double>(thisSet(state, thisValue, "size")->table().size()));
}

Value builtinSetIteratorNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isSetIteratorObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "SetIterator", true, "next", "%s: called on incompatible receiver");
    return static_cast<SetIteratorObject*>(thisValue.asPointerValue())->next(state);
}

} // namespace

// The cursor is set up over the set's table when the iterator is created, not at the first next.
SetIteratorObject::SetIteratorObject(ExecutionState& state, SetObject* set, CollectionIteratorKind kind)
    : IteratorObject(state, state.context()->globalObject()->setIteratorPrototype(state))
    , m_set(set)
    , m_cursor(set->table())
    , m_kind(kind)
{
}

std::pair<Value, bool> SetIteratorObject::advance(ExecutionState& state)
{
    // A null m_set marks an iterator that has finished. It is cleared when the cursor first runs
    // out, so entries added to the set afterwards do not revive the iterator, and the iterator no
    // longer refers to the set.
    if (!m_set)
        return { Value(), true };
    const OrderedHashTable::Entry* entry = m_cursor.next(m_set->table());
    if (!entry) {
        m_set = nullptr;
        return { Value(), true };
    }
    // Kinds other than Entries give the bare key. Entries builds a new two-element array for each
    // step, so a set holding 5 yields [5, 5] and script may keep or change the pair freely.
    if (m_kind != CollectionIteratorKind::Entries)
        return { entry->key, false };
    Value pair[2] = { entry->key, entry->key };
    auto* array = new ArrayObject(state, 2);
    array->defineLiteralElements(state, 0, 2, pair);
    return { Value(array), false };
}

void GlobalObject::installSet(ExecutionState& state)
{
    // Installation runs once per global object. m_set is filled right after the constructor is
    // created, so a repeated call returns here instead of replacing the objects script may already
    // hold.
    if (m_set)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    using Builtins::defineMethod;

    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Set, builtinSetConstructor, 0);
    m_set = constructor;
    Builtins::defineSpeciesGetter(state, constructor);

    auto* prototype = new PrototypeObject(state, m_objectPrototype);
    m_setPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    defineMethod(state, prototype, strings.clear, builtinSetClear, 0);
    defineMethod(state, prototype, strings.stringDelete, builtinSetDelete, 1);
    defineMethod(state, prototype, strings.has, builtinSetHas, 1);
    defineMethod(state, prototype, strings.add, builtinSetAdd, 1);
    defineMethod(state, prototype, strings.forEach, builtinSetForEach, 1);
    // The function object is kept because keys and Symbol.iterator must be the same function as
    // values: Set.prototype.keys === Set.prototype.values holds in script, which separate
    // defineMethod calls would break.
    NativeFunctionObject* values = defineMethod(state, prototype, strings.values, builtinSetValues, 0);
    Builtins::defineValue(state, prototype, ObjectPropertyName(strings.keys), Value(values));
    defineMethod(state, prototype, strings.entries, builtinSetEntries, 0);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->iteratorSymbol()), Value(values));
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(strings.Set.string()), Builtins::toStringTagAttributes);
    // size is an accessor without a setter, so it is computed from the receiver's table on each
    // read and cannot be assigned.
    Builtins::defineAccessor(state, prototype, ObjectPropertyName(strings.size),
        Builtins::createFunction(state, strings.getSize, builtinSetSizeGetter, 0), nullptr);

    // Set iterators have a prototype of their own that inherits from the shared iterator
    // prototype. It must be stored in m_setIteratorPrototype, since SetIteratorObject's
    // constructor asks the global object for it.
    auto* iteratorPrototype = new PrototypeObject(state, this->iteratorPrototype(state));
    m_setIteratorPrototype = iteratorPrototype;
    iteratorPrototype->convertToNonTransitionStructure(state, true);
    defineMethod(state, iteratorPrototype, strings.next, builtinSetIteratorNext, 0);
    Builtins::defineValue(state, iteratorPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(AtomicString(state, "Set Iterator").string()), Builtins::toStringTagAttributes);

    // The global binding is published last, once the constructor and both prototypes have all
    // their properties.
    Builtins::publishGlobal(state, this, strings.Set, Value(constructor));
}

} // namespace Kestrone
