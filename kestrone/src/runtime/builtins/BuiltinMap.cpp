// Map, Map.prototype, Map.groupBy and the Map Iterator prototype, over the
// ordered hash table of MapObject.
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/MapObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Implements Map as natives over the ordered hash table inside each MapObject. The prototype
// methods pass their receiver through this brand check, which throws a TypeError for anything but
// a MapObject, and then work on the table directly. The constructor instead adds entries through
// the script-visible set method. keys, values and entries create a MapIteratorObject that pairs
// the map with a cursor, and each next call on it moves that cursor through advance. installMap
// creates the constructor and both prototypes and publishes the global.
MapObject* thisMap(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isMapObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "Map", true, functionName, "%s: called on incompatible receiver");
    return static_cast<MapObject*>(thisValue.asPointerValue());
}

// Fills the new map by calling its set method for each entry, so a subclass that overrides set
// sees them all. An undefined or null iterable yields an empty map without set being read. For
// `new Map([[1, "a"], [1, "b"]])` set runs twice and one entry remains, 1 with "b".
Value builtinMapConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Constructor requires 'new'");
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::mapPrototype);
    auto* map = new MapObject(state, prototype);
    Value iterable = Builtins::argument(argc, argv, 0);
    if (iterable.isUndefinedOrNull())
        return Value(map);
    // Looked up once, before the iterable is opened: a set that is not callable throws while there
    // is no iterator to close, and replacing set during the loop has no effect on this
    // construction.
    Value adder = map->get(state, ObjectPropertyName(state.context()->staticStrings().set)).value(state, Value(map));
    if (!isCallable(adder))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Callee is not a function object");
    IteratorRecord* record = IteratorObject::getIterator(state, iterable);
    // A null step means the iterable is exhausted. Errors from stepping or from reading the value
    // leave directly, without closing the iterator, because they come from the iterator itself.
    while (Object* step = IteratorObject::iteratorStep(state, record)) {
        Value item = IteratorObject::iteratorValue(state, step);
        // The cast further down needs an object, so this branch must not fall through; it relies
        // on iteratorClose throwing the given error when its last argument is true.
        if (!item.isObject()) {
            ErrorObject* error
                = ErrorObject::createError(state, ErrorCode::TypeError, String::fromASCII("TypeError", 9), true);
            IteratorObject::iteratorClose(state, record, Value(error), true);
        }
        // Reading elements 0 and 1 can run getters and the adder can be script, so all three are
        // inside the try: a failure in any of them closes the iterator before the error leaves.
        try {
            auto* entry = static_cast<Object*>(item.asPointerValue());
            Value pair[2];
            pair[0] = entry->getIndexedPropertyValue(state, Value(static_cast<int32_t>(0)), item);
            pair[1] = entry->getIndexedPropertyValue(state, Value(static_cast<int32_t>(1)), item);
            Object::call(state, adder, Value(map), 2, pair);
        } catch (const Value& thrown) {
            IteratorObject::iteratorClose(state, record, thrown, true);
        }
    }
    return Value(map);
}

// Groups the items by callback result and stores each group as an array. For the items 1, 2, 3 and
// a callback returning x % 2, the map holds 1 with [1, 3] and 0 with [2]. Entries go straight into
// the table, so a patched Map.prototype.set is not called, and the receiver is ignored, so calling
// this on a subclass still gives a plain Map.
Value builtinMapGroupBy(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    KeyedGroupList groups = IteratorObject::groupBy(state, argv[0], argv[1], GroupByKeyCoercion::Zero);
    auto* map = new MapObject(state, state.context()->globalObject()->mapPrototype(state));
    for (KeyedGroup* group : groups)
        map->table().set(state, group->key,
            Builtins::createArrayFromList(state, group->values.size(), group->values.data()));
    return Value(map);
}

Value builtinMapClear(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    thisMap(state, thisValue, "clear")->table().clear();
    return Value();
}

Value builtinMapDelete(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return Value(thisMap(state, thisValue, "delete")->table().remove(state, argv[0]));
}

// A missing key and a key stored with undefined give the same result here; has tells them apart
// because it tests for the entry rather than its value.
Value builtinMapGet(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    OrderedHashTable::Entry* entry = thisMap(state, thisValue, "get")->table().find(state, argv[0]);
    return entry ? entry->value : Value();
}

Value builtinMapHas(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return Value(thisMap(state, thisValue, "has")->table().find(state, argv[0]) != nullptr);
}

// Returns the receiver, so calls can be chained.
Value builtinMapSet(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    thisMap(state, thisValue, "set")->table().set(state, argv[0], argv[1]);
    return thisValue;
}

Value builtinMapForEach(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    MapObject* map = thisMap(state, thisValue, "forEach");
    // Checked before the walk begins, so a bad callback throws even when the map is empty.
    if (!isCallable(argv[0]))
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Map", true, "forEach", "%s: callback is not callable");
    Value callbackThis = Builtins::argument(argc, argv, 1);
    OrderedHashTable::Cursor cursor(map->table());
    // The callback may add, delete or clear entries, so the cursor is given the live table on each
    // round and no list of entries is taken beforehand. The entry pointer is read only before the
    // call, never after it.
    while (const OrderedHashTable::Entry* entry = cursor.next(map->table())) {
        Value arguments[3] = { entry->value, entry->key, thisValue };
        Object::call(state, argv[0], callbackThis, 3, arguments);
    }
    return Value();
}

Value builtinMapKeys(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new MapIteratorObject(state, thisMap(state, thisValue, "keys"), CollectionIteratorKind::Keys));
}

Value builtinMapValues(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new MapIteratorObject(state, thisMap(state, thisValue, "values"), CollectionIteratorKind::Values));
}

Value builtinMapEntries(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(new MapIteratorObject(state, thisMap(state, thisValue, "entries"), CollectionIteratorKind::Entries));
}

Value builtinMapSizeGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(static_cast<double>(thisMap(state, thisValue, "size")->table().size()));
}

Value builtinMapIteratorNext(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isMapIteratorObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "MapIterator", true, "next", "%s: called on incompatible receiver");
    return static_cast<MapIteratorObject*>(thisValue.asPointerValue())->next(state);
}

} // namespace

// A [key, value] array.
static Value entryPair(ExecutionState& state, const Value& key, const Value& value)
{
    Value pair[2] = { key, value };
    auto* entry = new ArrayObject(state, 2);
    entry->defineLiteralElements(state, 0, 2, pair);
    return Value(entry);
}

// Records a position in the map's table rather than a copy of its entries, so changes made to the
// map between steps can show up in the iteration.
MapIteratorObject::MapIteratorObject(ExecutionState& state, MapObject* map, CollectionIteratorKind kind)
    : IteratorObject(state, state.context()->globalObject()->mapIteratorPrototype(state))
    , m_map(map)
    , m_cursor(map->table())
    , m_kind(kind)
{
}

// Yields the next key, value or pair according to m_kind; the second member of the result is true
// once iteration is over.
std::pair<Value, bool> MapIteratorObject::advance(ExecutionState& state)
{
    if (!m_map)
        return { Value(), true };
    const OrderedHashTable::Entry* entry = m_cursor.next(m_map->table());
    if (!entry) {
        // Dropping the map makes the end final: entries added afterwards are not visited, and the
        // iterator no longer keeps the map alive.
        m_map = nullptr;
        return { Value(), true };
    }
    if (m_kind == CollectionIteratorKind::Keys)
        return { entry->key, false };
    if (m_kind == CollectionIteratorKind::Values)
        return { entry->value, false };
    // Copied out before entryPair allocates, so nothing depends on the entry pointer after that
    // point.
    Value key = entry->key, value = entry->value;
    return { entryPair(state, key, value), false };
}

// Runs once per global object, with m_map as the installed flag. The global name is published
// last, when the constructor and both prototypes are complete.
void GlobalObject::installMap(ExecutionState& state)
{
    if (m_map)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    using Builtins::defineMethod;

    // The declared length is 0 although an iterable is accepted, which is why the constructor
    // reads it through Builtins::argument instead of indexing argv.
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Map, builtinMapConstructor, 0);
    m_map = constructor;
    Builtins::defineSpeciesGetter(state, constructor);
    defineMethod(state, constructor, strings.groupBy, builtinMapGroupBy, 2);

    auto* prototype = new MapObject(state, m_objectPrototype);
    m_mapPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    defineMethod(state, prototype, strings.clear, builtinMapClear, 0);
    defineMethod(state, prototype, strings.stringDelete, builtinMapDelete, 1);
    defineMethod(state, prototype, strings.get, builtinMapGet, 1);
    defineMethod(state, prototype, strings.has, builtinMapHas, 1);
    defineMethod(state, prototype, strings.set, builtinMapSet, 2);
    defineMethod(state, prototype, strings.forEach, builtinMapForEach, 1);
    defineMethod(state, prototype, strings.keys, builtinMapKeys, 0);
    defineMethod(state, prototype, strings.values, builtinMapValues, 0);
    // The same function object is stored again under Symbol.iterator, so
    // `Map.prototype[Symbol.iterator] === Map.prototype.entries` holds and for-of over a map
    // yields pairs.
    NativeFunctionObject* entries = defineMethod(state, prototype, strings.entries, builtinMapEntries, 0);
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->iteratorSymbol()), Value(entries));
    Builtins::defineValue(state, prototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(strings.Map.string()), Builtins::toStringTagAttributes);
    // An accessor with no setter: the size is read from the receiver's table at each access and
    // cannot be assigned.
    Builtins::defineAccessor(state, prototype, ObjectPropertyName(strings.size),
        Builtins::createFunction(state, strings.getSize, builtinMapSizeGetter, 0), nullptr);

    // Inheriting from the shared iterator prototype gives map iterators their Symbol.iterator
    // method, so only next and the tag are defined here.
    auto* iteratorPrototype = new PrototypeObject(state, this->iteratorPrototype(state));
    m_mapIteratorPrototype = iteratorPrototype;
    iteratorPrototype->convertToNonTransitionStructure(state, true);
    defineMethod(state, iteratorPrototype, strings.next, builtinMapIteratorNext, 0);
    Builtins::defineValue(state, iteratorPrototype, ObjectPropertyName(vm->toStringTagSymbol()),
        Value(AtomicString(state, "Map Iterator").string()), Builtins::toStringTagAttributes);

    Builtins::publishGlobal(state, this, strings.Map, Value(constructor));
}

} // namespace Kestrone
