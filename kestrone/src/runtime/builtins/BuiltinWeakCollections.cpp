// WeakMap, WeakSet, WeakRef and FinalizationRegistry with their prototypes.
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/FinalizationRegistryObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/IteratorRecord.h"
#include "runtime/PrototypeObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/WeakMapObject.h"
#include "runtime/WeakRefObject.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// newTarget is null when the constructor is called as a plain function. Each constructor here
// calls this first, before it reads a prototype from newTarget or creates an object.
void requireNew(ExecutionState& state, Object* newTarget)
{
    if (!newTarget)
        throwTypeError(state, "Constructor requires 'new'");
}

// The iterable argument of WeakMap and WeakSet, fed to the adder ("set" with
// the entry's two elements, or "add" with the value); the iterator is closed
// when an entry is not an object or the adder throws.
void addFromIterable(ExecutionState& state, Object* collection, const Value& iterable, bool pairs)
{
    // Both `new WeakMap()` and `new WeakMap(null)` end here with an empty collection, without
    // looking up the adder.
    if (iterable.isUndefinedOrNull())
        return;
    StaticStrings& strings = state.context()->staticStrings();
    // The adder is read once, as an ordinary property of the new collection, so a subclass or
    // script that overrides "set" or "add" sees the initial entries. Reading it before the
    // iterator is opened means a failure here leaves no iterator to close.
    Value adder = collection->get(state, ObjectPropertyName(pairs ? strings.set : strings.add)).value(state, Value(collection));
    if (!isCallable(adder))
        throwTypeError(state, "Callee is not a function object");
    IteratorRecord* record = IteratorObject::getIterator(state, iterable);
    // Errors from stepping or from reading the step's value arise outside the try block, so they
    // propagate without closing an iterator that has itself failed.
    while (Object* step = IteratorObject::iteratorStep(state, record)) {
        Value item = IteratorObject::iteratorValue(state, step);
        if (pairs && !item.isObject()) {
            ErrorObject* error = ErrorObject::createError(state, ErrorCode::TypeError, String::fromASCII("TypeError", 9), true);
            // This call has to leave by throwing the given error. The code after it casts the item
            // to an object without testing again.
            IteratorObject::iteratorClose(state, record, Value(error), true);
        }
        // The reads of elements 0 and 1 are covered as well as the adder call, since an entry's
        // getters can run script code and throw. Script exceptions travel as C++ exceptions of
        // type Value, which is what the catch below takes.
        try {
            if (pairs) {
                auto* entry = static_cast<Object*>(item.asPointerValue());
                Value pair[2];
                // For [[a, 1], [b, 2]] the adder is called as set(a, 1) and then set(b, 2). The
                // entry itself is the receiver for its getters.
                pair[0] = entry->getIndexedPropertyValue(state, Value(static_cast<int32_t>(0)), item);
                pair[1] = entry->getIndexedPropertyValue(state, Value(static_cast<int32_t>(1)), item);
                Object::call(state, adder, Value(collection), 2, pair);
            } else {
                // The item is not tested here. With the built-in "add" an unsuitable value makes
                // builtinWeakSetAdd throw, and the handler below then closes the iterator.
                Object::call(state, adder, Value(collection), 1, &item);
            }
        } catch (const Value& thrown) {
            // Hands the caught value on as the error to report, so the caller sees the adder's own
            // failure once the iterator is closed.
            IteratorObject::iteratorClose(state, record, thrown, true);
        }
    }
}

// The type test is what makes the downcast valid, because script code can call these methods on
// any receiver, for example WeakMap.prototype.get on a WeakSet. `name` fills the "%s" of the
// message.
WeakMapObject* thisWeakMap(ExecutionState& state, const Value& thisValue, const char* name)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isWeakMapObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "WeakMap", true, name, "%s: called on incompatible receiver");
    return static_cast<WeakMapObject*>(thisValue.asPointerValue());
}

WeakSetObject* thisWeakSet(ExecutionState& state, const Value& thisValue, const char* name)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isWeakSetObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "WeakSet", true, name, "%s: called on incompatible receiver");
    return static_cast<WeakSetObject*>(thisValue.asPointerValue());
}

// Every registry method goes through this test before it looks at its arguments, so a wrong
// receiver is reported ahead of a wrong argument.
FinalizationRegistryObject* thisRegistry(ExecutionState& state, const Value& thisValue, const char* name)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isFinalizationRegistryObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "FinalizationRegistry", true, name, "%s: called on incompatible receiver");
    return static_cast<FinalizationRegistryObject*>(thisValue.asPointerValue());
}

Value builtinWeakMapConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    requireNew(state, newTarget);
    // newTarget, not the constructor itself, decides the prototype, so an instance of a subclass
    // gets the subclass's prototype.
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::weakMapPrototype);
    auto* map = new WeakMapObject(state, prototype);
    // Filling comes last because the adder is found through the finished object's prototype. If it
    // throws, the map is never returned.
    addFromIterable(state, map, Builtins::argument(argc, argv, 0), true);
    return Value(map);
}

Value builtinWeakMapDelete(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakMapObject* map = thisWeakMap(state, thisValue, "delete");
    // set refuses such keys, so one can never be present and the answer is false without an error.
    // The test also has to precede asPointerValue, which is meant for values that hold a pointer.
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        return Value(false);
    return Value(map->table().remove(argv[0].asPointerValue()));
}

Value builtinWeakMapGet(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakMapObject* map = thisWeakMap(state, thisValue, "get");
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        return Value();
    Value value = map->table().get(argv[0].asPointerValue());
    // The table answers a missing key with the empty value, an internal marker that must not reach
    // script code, so it becomes undefined. A key stored with undefined therefore looks the same
    // as a missing one; has tells them apart.
    return value.isEmpty() ? Value() : value;
}

Value builtinWeakMapHas(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakMapObject* map = thisWeakMap(state, thisValue, "has");
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        return Value(false);
    return Value(map->table().has(argv[0].asPointerValue()));
}

Value builtinWeakMapSet(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakMapObject* map = thisWeakMap(state, thisValue, "set");
    // Only the storing methods throw for an unsuitable key. Lookups and removals treat it as
    // absent.
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        throwTypeError(state, "Invalid value used as weak map key");
    map->table().set(argv[0].asPointerValue(), argv[1]);
    // Returning the receiver allows chained calls such as map.set(a, 1).set(b, 2).
    return thisValue;
}

Value builtinWeakSetConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    requireNew(state, newTarget);
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::weakSetPrototype);
    auto* set = new WeakSetObject(state, prototype);
    addFromIterable(state, set, Builtins::argument(argc, argv, 0), false);
    return Value(set);
}

Value builtinWeakSetAdd(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakSetObject* set = thisWeakSet(state, thisValue, "add");
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        throwTypeError(state, "Invalid value used as weak set key");
    // The set shares the key-to-value table interface of the map. Only the key matters; true
    // merely fills the value, and adding a key again leaves the membership as it was.
    set->table().set(argv[0].asPointerValue(), Value(true));
    return thisValue;
}

Value builtinWeakSetDelete(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakSetObject* set = thisWeakSet(state, thisValue, "delete");
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        return Value(false);
    return Value(set->table().remove(argv[0].asPointerValue()));
}

Value builtinWeakSetHas(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    WeakSetObject* set = thisWeakSet(state, thisValue, "has");
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        return Value(false);
    return Value(set->table().has(argv[0].asPointerValue()));
}

Value builtinWeakRefConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    requireNew(state, newTarget);
    // The target is tested before newTarget's prototype is read, because that read can run script
    // code.
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        throwTypeError(state, "target is not object");
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::weakRefPrototype);
    return Value(new WeakRefObject(state, prototype, argv[0].asPointerValue()));
}

Value builtinWeakRefDeref(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isWeakRefObject())
        throwTypeError(state, "%s: called on incompatible receiver");
    // The result can be undefined once the target has been collected, so a caller has to test it
    // at each use.
    return static_cast<WeakRefObject*>(thisValue.asPointerValue())->deref();
}

Value builtinFinalizationRegistryConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    requireNew(state, newTarget);
    // Checked at construction, since the callback is not called until some later cleanup, far from
    // the code that passed it.
    if (!isCallable(argv[0]))
        throwTypeError(state, "cleanup Callback is not callable");
    Object* prototype
        = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::finalizationRegistryPrototype);
    return Value(new FinalizationRegistryObject(state, prototype, argv[0]));
}

Value builtinFinalizationRegistryRegister(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    FinalizationRegistryObject* registry = thisRegistry(state, thisValue, "register");
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        throwTypeError(state, "target is not object");
    // The target is already known to be held by pointer, so equal words mean the same object. A
    // registry keeps the held value strongly, and holding the target itself that way would keep it
    // from ever being collected.
    if (argv[0].word() == argv[1].word())
        throwTypeError(state, "target and heldValue is the same");
    // The token is the optional third argument, beyond the declared length of 2, so it is fetched
    // with a check against argc.
    Value token = Builtins::argument(argc, argv, 2);
    PointerValue* weakToken = nullptr;
    // Three cases: a value that can be held weakly becomes the token, undefined leaves the pointer
    // null, and anything else, such as the number 5, is an error. With a null pointer the cell has
    // no token for unregister to match.
    if (WeakMapObject::canBeHeldWeakly(state, token))
        weakToken = token.asPointerValue();
    else if (!token.isUndefined())
        throwTypeError(state, "unregisterToken is not undefined");
    registry->registerCell(state, argv[0].asPointerValue(), argv[1], weakToken);
    return Value();
}

Value builtinFinalizationRegistryUnregister(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    FinalizationRegistryObject* registry = thisRegistry(state, thisValue, "unregister");
    // Throws for an unsuitable token, where the delete methods of the weak collections answer
    // false.
    if (!WeakMapObject::canBeHeldWeakly(state, argv[0]))
        throwTypeError(state, "unregisterToken is not object");
    return Value(registry->unregister(argv[0].asPointerValue()));
}

Value builtinFinalizationRegistryCleanupSome(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    FinalizationRegistryObject* registry = thisRegistry(state, thisValue, "cleanupSome");
    Value callback = Builtins::argument(argc, argv, 0);
    if (!callback.isUndefined() && !isCallable(callback))
        throwTypeError(state, "callback is not callable");
    // The empty value tells the registry that no callback was passed. Undefined is translated to
    // it, so an omitted argument and an explicit undefined behave alike.
    registry->cleanupSome(state, callback.isUndefined() ? Value(Value::EmptyValue) : callback);
    return Value();
}

// Rows live only for the duration of the installing call. The name is a reference, so it has to
// refer to a string that outlives the row, as the entries of StaticStrings do.
struct MethodRow {
    const AtomicString& name;
    NativeFunctionPointer function;
    // Becomes the function's "length". The functions here index argv directly just for positions
    // below their declared length and use Builtins::argument beyond it, so lowering a length means
    // changing the body as well.
    size_t length;
};

// Makes one weak collection's constructor and prototype (tagged `tag`, with
// `methods` in order), stores them in the realm's slots and publishes the
// constructor as a global.
void installWeakCollection(ExecutionState& state, GlobalObject* global, Object* objectPrototype,
    const AtomicString& name, NativeFunctionPointer constructorFunction, size_t constructorLength,
    std::initializer_list<MethodRow> methods, const char* tag, Object*& constructorSlot, Object*& prototypeSlot)
{
    NativeFunctionObject* constructor = Builtins::createConstructor(state, name, constructorFunction, constructorLength);
    // The slots are references to the global object's own members. Filling this one is what makes
    // the guard at the top of the matching installer hold from now on.
    constructorSlot = constructor;
    auto* prototype = new PrototypeObject(state, objectPrototype);
    prototype->convertToNonTransitionStructure(state, true);
    prototypeSlot = prototype;
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    // Methods are defined in the order of the list, which is also the order in which script code
    // sees the property keys.
    for (const MethodRow& method : methods)
        Builtins::defineMethod(state, prototype, method.name, method.function, method.length);
    // Makes Object.prototype.toString report, for instance, "[object WeakMap]".
    Builtins::defineValue(state, prototype, ObjectPropertyName(state.context()->vmInstance()->toStringTagSymbol()),
        Value(AtomicString(state, tag).string()), Builtins::toStringTagAttributes);
    // Comes last, so the global name never shows a constructor whose prototype is still
    // incomplete.
    Builtins::publishGlobal(state, global, name, Value(constructor));
}

} // namespace

void GlobalObject::installWeakMap(ExecutionState& state)
{
    // A second call must change nothing: new objects would break the identity of constructors that
    // scripts already hold and drop their changes to the prototype.
    if (m_weakMap)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // The constructor's length is 0 because its iterable is optional; set takes a key and a value,
    // hence 2.
    installWeakCollection(state, this, m_objectPrototype, strings.WeakMap, builtinWeakMapConstructor, 0,
        { { strings.stringDelete, builtinWeakMapDelete, 1 }, { strings.get, builtinWeakMapGet, 1 },
            { strings.has, builtinWeakMapHas, 1 }, { strings.set, builtinWeakMapSet, 2 } },
        "WeakMap", m_weakMap, m_weakMapPrototype);
}

void GlobalObject::installWeakSet(ExecutionState& state)
{
    if (m_weakSet)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // Differs from the map in having add in place of set and get, as a set has no value to return.
    installWeakCollection(state, this, m_objectPrototype, strings.WeakSet, builtinWeakSetConstructor, 0,
        { { strings.add, builtinWeakSetAdd, 1 }, { strings.stringDelete, builtinWeakSetDelete, 1 },
            { strings.has, builtinWeakSetHas, 1 } },
        "WeakSet", m_weakSet, m_weakSetPrototype);
}

void GlobalObject::installWeakRef(ExecutionState& state)
{
    if (m_weakRef)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // Length 1 reflects the required target. deref takes no arguments and reads none.
    installWeakCollection(state, this, m_objectPrototype, strings.WeakRef, builtinWeakRefConstructor, 1,
        { { strings.deref, builtinWeakRefDeref, 0 } }, "WeakRef", m_weakRef, m_weakRefPrototype);
}

void GlobalObject::installFinalizationRegistry(ExecutionState& state)
{
    if (m_finalizationRegistry)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // register declares 2 although it accepts a third, optional token; cleanupSome declares 0
    // because its callback is optional.
    installWeakCollection(state, this, m_objectPrototype, strings.FinalizationRegistry,
        builtinFinalizationRegistryConstructor, 1,
        { { strings.stringRegister, builtinFinalizationRegistryRegister, 2 },
            { strings.unregister, builtinFinalizationRegistryUnregister, 1 },
            { strings.cleanupSome, builtinFinalizationRegistryCleanupSome, 0 } },
        "FinalizationRegistry", m_finalizationRegistry, m_finalizationRegistryPrototype);
}

} // namespace Kestrone
