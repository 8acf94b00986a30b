// Object and Object.prototype.
#include "interpreter/PropertyInlineCaches.h"
#include "runtime/ArrayLikeOperations.h"
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "kestrone/GCAllocator.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

#include <utility>
#include <vector>

namespace Kestrone {

namespace {

Value builtinObjectConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    // A newTarget other than this function means a derived constructor is running, as in class A
    // extends Object. The argument is then ignored and the new object takes its prototype from
    // newTarget. Plain new Object(x) falls through and behaves like Object(x).
    if (newTarget && newTarget != state.nativeCallee())
        return Value(new Object(state, Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::objectPrototypeSlot)));
    // Undefined and null must be caught here because the language's ToObject throws for them. An
    // existing object comes back as itself from the last line, a primitive as its wrapper.
    if (argv[0].isUndefinedOrNull())
        return Value(new Object(state));
    return Value(argv[0].toObject(state));
}

// Helpers ------------------------------------------------------------------------

[[noreturn]] void throwObjectError(ExecutionState& state, const AtomicString& functionName, const char* messageTemplate)
{
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, stringsOf(state).Object.string(), false, functionName.string(), messageTemplate);
}

// ObjectDefineProperties: every descriptor is read before the first
// definition, so an invalid one leaves the object untouched.
void defineProperties(ExecutionState& state, Object* object, const Value& properties)
{
    StaticStrings& strings = stringsOf(state);
    // Undefined or null as the properties argument throws here, before any key is read.
    Object* source = properties.toObject(state);
    ValueVector keys = source->ownPropertyKeys(state);
    // In collected memory: the descriptors hold values only they reach.
    typedef std::pair<Value, ObjectPropertyDescriptor> Entry;
    std::vector<Entry, GCAllocator<Entry>> descriptors;
    for (const Value& key : keys) {
        ObjectPropertyName name(state, key);
        ObjectGetResult own = source->getOwnProperty(state, name);
        // The key list was taken up front, and a getter run for an earlier key may have removed
        // this one since, so a missing property is skipped like a non-enumerable one.
        if (!own.hasValue() || !own.isEnumerable())
            continue;
        // The source is passed as receiver, so a getter among the properties runs with the object
        // it was read from.
        Value descriptor = own.value(state, Value(source));
        if (!descriptor.isObject())
            throwObjectError(state, strings.defineProperty, "%s: descriptor is not an object");
        descriptors.emplace_back(key, ObjectPropertyDescriptor(state, asObject(descriptor)));
    }
    // This second pass can still throw, for example on a property that may not be redefined.
    // Definitions made before that one stay in place; nothing is rolled back.
    for (auto& entry : descriptors)
        object->defineOwnPropertyThrowsException(state, ObjectPropertyName(state, entry.first), entry.second);
}

// The two levels share their walk over the keys. Sealed concerns only whether properties are
// configurable, Frozen also whether data properties are writable.
enum class IntegrityLevel { Sealed, Frozen };

// Returns false only when the object refuses to become non-extensible, which freeze and seal turn
// into a TypeError. A property that refuses its new attributes throws from inside the loop
// instead, leaving the earlier ones already changed.
bool setIntegrityLevel(ExecutionState& state, Object* object, IntegrityLevel level)
{
    // Extension is stopped before the keys are listed, so that no property can be added after the
    // list is taken and escape the loop.
    if (!object->preventExtensions(state))
        return false;
    ValueVector keys = object->ownPropertyKeys(state);
    for (const Value& key : keys) {
        ObjectPropertyName name(state, key);
        if (level == IntegrityLevel::Sealed) {
            // A descriptor carrying only "configurable" leaves the value, writability and
            // accessors of the property as they are, so sealing has no need to read the property
            // first.
            ObjectPropertyDescriptor sealed;
            sealed.setConfigurable(false);
            object->defineOwnPropertyThrowsException(state, name, sealed);
            continue;
        }
        // Freezing has to know what kind of property it meets: a descriptor with "writable"
        // describes a data property, and applying it to an accessor would be an attempt to change
        // its kind.
        ObjectGetResult own = object->getOwnProperty(state, name);
        // A proxy can list a key and then report no property for it; there is nothing to freeze in
        // that case.
        if (!own.hasValue())
            continue;
        ObjectPropertyDescriptor frozen;
        frozen.setConfigurable(false);
        if (own.isDataProperty())
            frozen.setWritable(false);
        object->defineOwnPropertyThrowsException(state, name, frozen);
    }
    return true;
}

// Changes nothing and stops at the first property that breaks the level. A non-extensible object
// without properties is both sealed and frozen, since the loop finds nothing to object to.
bool testIntegrityLevel(ExecutionState& state, Object* object, IntegrityLevel level)
{
    // An extensible object is neither sealed nor frozen whatever its properties are, so the key
    // list is not even built.
    if (object->isExtensible(state))
        return false;
    ValueVector keys = object->ownPropertyKeys(state);
    for (const Value& key : keys) {
        ObjectGetResult own = object->getOwnProperty(state, ObjectPropertyName(state, key));
        if (!own.hasValue())
            continue;
        if (own.isConfigurable())
            return false;
        // Writability counts for data properties only. A frozen object may still have a setter
        // that works.
        if (level == IntegrityLevel::Frozen && own.isDataProperty() && own.isWritable())
            return false;
    }
    return true;
}

// Selects what enumerableOwnProperties collects for each key, so that keys, values and entries
// follow the same order and filter.
enum class PropertyKind { Keys, Values, Entries };

// EnumerableOwnProperties.
// The string keys that enumeration() reports as enumerable, in its order.
ValueVector keysEnumerationReports(ExecutionState& state, Object* object)
{
    ValueVector keys;
    // The callback captures nothing, so the vector to fill travels through the data pointer. It
    // returns true for skipped keys as well, to let the enumeration go on to the next one.
    object->enumeration(
        state,
        [](ExecutionState& state, Object*, const ObjectPropertyName& name, StructureAttributes attributes,
            void* data) -> bool {
            if (attributes.isEnumerable())
                static_cast<ValueVector*>(data)->push_back(name.toPropertyKeyValue(state));
            return true;
        },
        &keys, true);
    return keys;
}

// Gathers the keys in one of two ways. An object whose enumeration settles which keys are
// enumerable is asked once; for any other, all own keys are listed and each is checked with
// getOwnProperty when its turn comes.
Value enumerableOwnProperties(ExecutionState& state, Object* object, PropertyKind kind)
{
    bool byEnumeration = object->enumerationDecidesEnumerableKeys();
    ValueVector keys = byEnumeration ? keysEnumerationReports(state, object) : object->ownPropertyKeys(state);
    ValueVector result;
    for (const Value& key : keys) {
        // Symbol keys are dropped for all three kinds; {a: 1, [s]: 2} with a symbol s yields only
        // "a".
        if (!key.isString())
            continue;
        ObjectPropertyName name(state, key);
        if (!byEnumeration) {
            // The check is made at the key's turn and not for all keys in advance, because the
            // getter of an earlier property may delete a later one or make it non-enumerable.
            ObjectGetResult own = object->getOwnProperty(state, name);
            if (!own.hasValue() || !own.isEnumerable())
                continue;
        }
        // Keys are collected without reading values, so Object.keys runs no property getters.
        if (kind == PropertyKind::Keys) {
            result.push_back(key);
            continue;
        }
        Value value = object->get(state, name).value(state, Value(object));
        if (kind == PropertyKind::Values) {
            result.push_back(value);
            continue;
        }
        // Each entry is a new two-element array; {a: 1} gives [["a", 1]].
        Value pair[2] = { key, value };
        result.push_back(Builtins::createArrayFromList(state, 2, pair));
    }
    return Builtins::createArrayFromList(state, result.size(), result.data());
}

// Object ---------------------------------------------------------------------------

Value builtinObjectCreate(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    if (!argv[0].isObject() && !argv[0].isNull())
        throwObjectError(state, stringsOf(state).create, "%s: first argument is not an object and not null");
    // Null is turned into a null prototype pointer, which makes an object that inherits nothing,
    // not even toString.
    Object* object = new Object(state, argv[0].isNull() ? nullptr : asObject(argv[0]));
    // Only undefined means "no properties". Null goes on to defineProperties, whose conversion to
    // an object throws.
    if (!argv[1].isUndefined())
        defineProperties(state, object, argv[1]);
    return Value(object);
}

Value builtinObjectDefineProperties(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    if (!argv[0].isObject())
        throwObjectError(state, stringsOf(state).defineProperty, "%s: first argument is not an object");
    defineProperties(state, asObject(argv[0]), argv[1]);
    return argv[0];
}

Value builtinObjectDefineProperty(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    if (!argv[0].isObject())
        throwObjectError(state, stringsOf(state).defineProperty, "%s: first argument is not an object");
    // The key is converted before the descriptor is looked at, so a key with its own toString runs
    // it even when the third argument then turns out not to be an object.
    ObjectPropertyName key(state, argv[1].toPropertyKey(state));
    if (!argv[2].isObject())
        throwTypeError(state, "Property description must be an object");
    // Building the descriptor reads its fields from a script object and may run getters or throw.
    // It is complete before the target is touched.
    ObjectPropertyDescriptor descriptor(state, asObject(argv[2]));
    asObject(argv[0])->defineOwnPropertyThrowsException(state, key, descriptor);
    return argv[0];
}

Value builtinObjectFreeze(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // A primitive is handed back unchanged, without an error. For an object, the message below is
    // used only when it refuses to stop being extensible; other failures throw from
    // setIntegrityLevel itself.
    if (argv[0].isObject() && !setIntegrityLevel(state, asObject(argv[0]), IntegrityLevel::Frozen))
        throwObjectError(state, stringsOf(state).freeze, "%s: illegal first argument");
    return argv[0];
}

Value builtinObjectSeal(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    if (argv[0].isObject() && !setIntegrityLevel(state, asObject(argv[0]), IntegrityLevel::Sealed))
        throwObjectError(state, stringsOf(state).seal, "%s: illegal first argument");
    return argv[0];
}

Value builtinObjectGetOwnPropertyDescriptor(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* object = argv[0].toObject(state);
    ObjectPropertyName key(state, argv[1].toPropertyKey(state));
    return object->getOwnPropertyDescriptor(state, key);
}

Value builtinObjectGetOwnPropertyDescriptors(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* object = argv[0].toObject(state);
    ValueVector keys = object->ownPropertyKeys(state);
    Object* result = new Object(state);
    for (const Value& key : keys) {
        ObjectPropertyName name(state, key);
        Value descriptor = object->getOwnPropertyDescriptor(state, name);
        // An undefined descriptor means the key no longer has a property, which a proxy can bring
        // about, and it is left out. The result is filled by defining rather than setting, so a
        // key named "__proto__" becomes an ordinary property and does not change the result's
        // prototype.
        if (!descriptor.isUndefined())
            result->defineOwnPropertyThrowsException(
                state, name, ObjectPropertyDescriptor(descriptor, Builtins::dataPropertyAttributes));
    }
    return Value(result);
}

// Serves both getOwnPropertyNames and getOwnPropertySymbols. Non-enumerable keys are included,
// which is the difference from Object.keys.
Value ownKeysOfType(ExecutionState& state, const Value& value, bool symbols)
{
    Object* object = value.toObject(state);
    ValueVector keys = object->ownPropertyKeys(state);
    ValueVector result;
    for (const Value& key : keys) {
        // A property key is either a string or a symbol, so one comparison with the flag serves
        // both callers. For {a: 1, [s]: 2}, false keeps "a" and true keeps s.
        if (key.isSymbol() == symbols)
            result.push_back(key);
    }
    return Builtins::createArrayFromList(state, result.size(), result.data());
}

Value builtinObjectGetOwnPropertyNames(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return ownKeysOfType(state, argv[0], false);
}

Value builtinObjectGetOwnPropertySymbols(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return ownKeysOfType(state, argv[0], true);
}

Value builtinObjectGetPrototypeOf(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // A primitive goes through its wrapper, so "x" answers String.prototype. Undefined and null
    // throw in the conversion.
    return argv[0].toObject(state)->getPrototype(state);
}

Value builtinObjectIsExtensible(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // A primitive is never extensible. The matching answers of isFrozen and isSealed below are
    // true, because a primitive has nothing that could be changed.
    return Value(argv[0].isObject() && asObject(argv[0])->isExtensible(state));
}

Value builtinObjectIsFrozen(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return Value(!argv[0].isObject() || testIntegrityLevel(state, asObject(argv[0]), IntegrityLevel::Frozen));
}

Value builtinObjectIsSealed(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return Value(!argv[0].isObject() || testIntegrityLevel(state, asObject(argv[0]), IntegrityLevel::Sealed));
}

Value builtinObjectKeys(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return enumerableOwnProperties(state, argv[0].toObject(state), PropertyKind::Keys);
}

Value builtinObjectValues(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return enumerableOwnProperties(state, argv[0].toObject(state), PropertyKind::Values);
}

Value builtinObjectEntries(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return enumerableOwnProperties(state, argv[0].toObject(state), PropertyKind::Entries);
}

Value builtinObjectPreventExtensions(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    if (argv[0].isObject() && !asObject(argv[0])->preventExtensions(state))
        throwTypeError(state, "PreventExtensions is false");
    return argv[0];
}

Value builtinObjectSetPrototypeOf(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // Both arguments are checked before the shortcut for primitives, so setPrototypeOf(1, 2)
    // throws while setPrototypeOf(1, null) simply returns 1.
    if (argv[0].isUndefinedOrNull() || (!argv[1].isObject() && !argv[1].isNull()))
        throwTypeError(state, "");
    if (!argv[0].isObject())
        return argv[0];
    // False means the object refused, as a non-extensible object does or one that would end up in
    // its own prototype chain.
    if (!asObject(argv[0])->setPrototype(state, argv[1]))
        throwTypeError(state, "can't set prototype of this object");
    return argv[0];
}

Value builtinObjectAssign(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Object* to = argv[0].toObject(state);
    // The sources are open-ended, so argc bounds the loop. They are applied from left to right,
    // and a later source overwrites what an earlier one set: assign({}, {a: 1}, {a: 2}) ends with
    // a as 2.
    for (size_t index = 1; index < argc; index++) {
        if (argv[index].isUndefinedOrNull())
            continue;
        // Primitives count as sources through their wrappers; the string "ab" contributes "0": "a"
        // and "1": "b".
        Object* from = argv[index].toObject(state);
        ValueVector keys = from->ownPropertyKeys(state);
        for (const Value& key : keys) {
            ObjectPropertyName name(state, key);
            ObjectGetResult own = from->getOwnProperty(state, name);
            // Each property is looked at again just before it is copied, since a getter or setter
            // run for an earlier key may have removed it or changed its attributes.
            if (!own.hasValue() || !own.isEnumerable())
                continue;
            // For a proxy the value needs a separate get, because its handler must see that read
            // as well as the descriptor request. For other objects the property found above
            // already leads to the value and saves a second lookup.
            Value value = from->isProxyObject() ? from->get(state, name, Value(from)).value(state, Value(from))
                                                 : own.value(state, Value(from));
            // This sets rather than defines, so setters on the target run and a read-only target
            // property throws. Properties copied before such an error stay on the target.
            to->setThrowsException(state, name, value, Value(to));
        }
    }
    return Value(to);
}

Value builtinObjectIs(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // SameValue differs from === in two cases: NaN is the same as NaN, and 0 is not the same as
    // -0.
    return Value(argv[0].equalsToBySameValue(state, argv[1]));
}

Value builtinObjectHasOwn(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // The object is converted before the key. Object.prototype.hasOwnProperty does it the other
    // way round, which shows when both conversions would throw.
    Object* object = argv[0].toObject(state);
    ObjectPropertyName key(state, argv[1].toPropertyKey(state));
    return Value(object->hasOwnProperty(state, key));
}

// Object.prototype ---------------------------------------------------------------

// The answer for a tag objectStringForTag does not remember yet, which it
// then remembers in `slot` of the cache.
__attribute__((noinline)) Value makeObjectStringForTag(ExecutionState& state, String* tagString, String** cache, size_t slot)
{
    StringBuilder builder;
    builder.appendBytes("[object ");
    builder.appendString(tagString);
    builder.appendChar(']');
    String* answer = AtomicString(state.context(), builder.finalize(&state)).string();
    // The tag and its answer are written as a pair, at an even index and the one after it. A
    // different tag that falls on the same slot simply replaces the pair, so a collision costs a
    // rebuild and not a wrong answer.
    cache[slot] = tagString;
    cache[slot + 1] = answer;
    return Value(answer);
}

// "[object " + tag + "]", remembered by the tag's address: a host object's
// tag is one string of its prototype, asked for again and again (libraries
// test types through this). Strings do not change, and the remembered tag
// stays alive, so the address names it.
__attribute__((always_inline)) inline Value objectStringForTag(ExecutionState& state, String* tagString)
{
    String** cache = state.context()->vmInstance()->toStringTagCache();
    uintptr_t address = reinterpret_cast<uintptr_t>(tagString);
    // The mask works only while the number of slots is a power of two. With 64 slots, address
    // 0x12340 gives 0x1234 ^ 0x48 = 0x127C, masked to 60, so the tag sits at index 120 and its
    // answer at 121.
    size_t slot = 2 * (((address >> 4) ^ (address >> 10)) & (VMInstance::toStringTagCacheSlots - 1));
    // Only the address is compared. An equal tag text held in another string object misses and
    // takes the slow path, which yields the same text.
    if (cache[slot] == tagString)
        return Value(cache[slot + 1]);
    return makeObjectStringForTag(state, tagString, cache, slot);
}

Value builtinObjectPrototypeToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    StaticStrings& strings = stringsOf(state);
    // Undefined and null are answered before anything else, because the conversion to an object
    // further down would throw for them.
    if (thisValue.isUndefined())
        return Value(strings.lazyObjectUndefined().string());
    if (thisValue.isNull())
        return Value(strings.lazyObjectNull().string());
    Symbol* toStringTag = state.context()->vmInstance()->toStringTagSymbol();
    // A number, string or boolean (type tests in libraries pass them all the
    // time): its wrapper would have no own symbol-keyed property, so the tag
    // is its prototype's, and the wrapper is made only when a getter would
    // see it as its receiver.
    if (thisValue.isNumber() || thisValue.isString() || thisValue.isBoolean()) {
        GlobalObject* global = state.context()->globalObject();
        Object* prototype = thisValue.isNumber() ? global->numberPrototype(state)
            : thisValue.isString()               ? state.context()->stringPrototype(state)
                                                 : global->booleanPrototype(state);
        Value tag;
        // When this read does not succeed, control falls through to the general path, which makes
        // the wrapper and repeats the lookup with it as the receiver.
        if (readKeyedDataCached(state, prototype, ObjectPropertyName(toStringTag), tag)) {
            if (tag.isString())
                return objectStringForTag(state, tag.asString());
            // A missing tag or one that is not a string is ignored, and the type of the primitive
            // decides: 5 gives "[object Number]".
            return Value(thisValue.isNumber() ? strings.lazyObjectNumber().string()
                    : thisValue.isString()    ? strings.lazyObjectString().string()
                                              : strings.lazyObjectBoolean().string());
        }
    }
    Object* object = thisValue.toObject(state);
    // IsArray looks through proxies (a revoked one throws) and is asked before
    // the tag is read: a proxy revoked by that read still names its array.
    // Any other object is an array or not for good, so the question waits
    // until no tag answers (host objects, which libraries ask over and over,
    // have one).
    bool isProxy = object->isProxyObject();
    bool isArray = isProxy && ArrayLike::isArray(state, Value(object));
    // Libraries ask host objects for their tag over and over: the read goes
    // through the keyed reads' table.
    Value tag = getThroughKeyedReads(state, object, ObjectPropertyName(toStringTag), Value(object), true);
    // A string tag wins over the kind of object, so an array whose tag is "X" answers "[object
    // X]". A tag of another type, such as 5, counts as absent.
    if (tag.isString())
        return objectStringForTag(state, tag.asString());
    // From here on the first matching test decides, so the order of the tests is part of the
    // result. Proxies use the answer obtained before the tag was read; other objects are asked
    // only now.
    if (isArray || (!isProxy && ArrayObject::isArrayObject(object)))
        return Value(strings.lazyObjectArray().string());
    if (object->isArgumentsObject())
        return Value(strings.lazyObjectArguments().string());
    if (object->isCallable())
        return Value(strings.lazyObjectFunction().string());
    if (object->isErrorObject())
        return Value(strings.lazyObjectError().string());
    if (object->isBooleanObject())
        return Value(strings.lazyObjectBoolean().string());
    if (object->isNumberObject())
        return Value(strings.lazyObjectNumber().string());
    if (object->isStringObject())
        return Value(strings.lazyObjectString().string());
    if (object->isDateObject())
        return Value(strings.lazyObjectDate().string());
    if (object->isRegExpObject())
        return Value(strings.lazyObjectRegExp().string());
    // Whatever matched no kind above ends here, which includes plain objects without a string tag.
    return Value(strings.lazyObjectObject().string());
}

Value builtinObjectPrototypeValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisValue.toObject(state));
}

Value builtinObjectPrototypeHasOwnProperty(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // The key is converted before the receiver. With an undefined this value and a key whose
    // toString throws, the error from the key is the one the script sees.
    ObjectPropertyName key(state, argv[0].toPropertyKey(state));
    return Value(thisValue.toObject(state)->hasOwnProperty(state, key));
}

Value builtinObjectPrototypeIsPrototypeOf(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // An argument that is not an object answers false before the receiver is converted, so even an
    // undefined this value does not throw in that case.
    if (!argv[0].isObject())
        return Value(false);
    Object* object = thisValue.toObject(state);
    Object* walk = asObject(argv[0]);
    while (true) {
        // The walk moves up before it compares, so an object is not counted as its own prototype.
        // It ends with false when a prototype is not an object, that is, at the null that closes
        // the chain.
        Value prototype = walk->getPrototype(state);
        if (!prototype.isObject())
            return Value(false);
        walk = asObject(prototype);
        if (walk == object)
            return Value(true);
    }
}

Value builtinObjectPrototypePropertyIsEnumerable(
    ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    ObjectPropertyName key(state, argv[0].toPropertyKey(state));
    ObjectGetResult own = thisValue.toObject(state)->getOwnProperty(state, key);
    // Only own properties count. An inherited one is not found by getOwnProperty and gives false
    // even if it is enumerable.
    return Value(own.hasValue() && own.isEnumerable());
}

Value builtinObjectPrototypeToLocaleString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    // The method is looked up on the wrapper, but both a getter for it and the call below receive
    // the original this value. A strict toString on a primitive's prototype thus sees the
    // primitive and not a temporary object.
    Value toString = object->get(state, ObjectPropertyName(stringsOf(state).toString)).value(state, thisValue);
    return Object::call(state, toString, thisValue, 0, nullptr);
}

// Common body of __defineGetter__ and __defineSetter__. The steps run in a fixed order that
// scripts can observe: convert the receiver, check the callback, convert the key. A callback that
// cannot be called thus throws before the key's toString runs.
Value builtinDefineAccessor(ExecutionState& state, const Value& thisValue, Value* argv, bool getter)
{
    Object* object = thisValue.toObject(state);
    if (!argv[1].isPointerValue() || !argv[1].asPointerValue()->isCallable()) {
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), true,
            (getter ? stringsOf(state).__defineGetter__ : stringsOf(state).__defineSetter__).string(),
            "%s: callback is not callable");
    }
    ObjectPropertyName key(state, argv[0].toPropertyKey(state));
    // The empty value marks the half of the accessor pair that the caller does not supply. It is
    // distinct from undefined, which would itself be a value for that half.
    Value empty(Value::EmptyValue);
    ObjectPropertyDescriptor descriptor = ObjectPropertyDescriptor::accessor(getter ? argv[1] : empty,
        getter ? empty : argv[1], ObjectPropertyDescriptor::EnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent);
    object->defineOwnPropertyThrowsException(state, key, descriptor);
    return Value();
}

Value builtinObjectPrototypeDefineGetter(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return builtinDefineAccessor(state, thisValue, argv, true);
}

Value builtinObjectPrototypeDefineSetter(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return builtinDefineAccessor(state, thisValue, argv, false);
}

// Walks the prototype chain from the receiver upwards. The getter flag only selects which half of
// the accessor pair found is returned.
Value lookupAccessor(ExecutionState& state, const Value& thisValue, const Value& property, bool getter)
{
    Object* object = thisValue.toObject(state);
    ObjectPropertyName key(state, property.toPropertyKey(state));
    while (object) {
        ObjectGetResult own = object->getOwnProperty(state, key);
        if (own.hasValue()) {
            // The nearest property with the key settles the answer. A data property hides any
            // accessor further up the chain, so the result is undefined and the walk does not go
            // on.
            if (!own.isAccessorProperty())
                return Value();
            return getter ? own.accessorPair()->getterValue() : own.accessorPair()->setterValue();
        }
        Value prototype = object->getPrototype(state);
        // A prototype that is not an object becomes a null pointer and ends the loop, after which
        // undefined is returned.
        object = prototype.isObject() ? asObject(prototype) : nullptr;
    }
    return Value();
}

Value builtinObjectPrototypeLookupGetter(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return lookupAccessor(state, thisValue, argv[0], true);
}

Value builtinObjectPrototypeLookupSetter(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    return lookupAccessor(state, thisValue, argv[0], false);
}

Value builtinObjectPrototypeGetProto(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisValue.toObject(state)->getPrototype(state);
}

Value builtinObjectPrototypeSetProto(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    Object* object = thisValue.toObject(state);
    // Assigning something that is neither an object nor null is silently ignored, so obj.__proto__
    // = 5 leaves the prototype alone. This differs from Object.setPrototypeOf, which throws for
    // such a value.
    if (!argv[0].isObject() && !argv[0].isNull())
        return Value();
    // A valid prototype that the object refuses does throw, unlike an ignored value above.
    if (!object->setPrototype(state, argv[0]))
        throwTypeError(state, "can't set prototype of this object");
    return Value();
}


// Object.fromEntries: each entry's [0] and [1] become a data property. The
// iterator is closed when an entry is not an object or when reading it,
// converting its key or defining the property throws; a throwing step of
// the iterator itself leaves it open.
Value builtinObjectFromEntries(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    StaticStrings& strings = stringsOf(state);
    if (argv[0].isUndefinedOrNull())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, strings.Object.string(), true,
            strings.fromEntries.string(), "%s: this value is undefined or null");
    auto* result = new Object(state);
    IteratorRecord* record = IteratorObject::getIterator(state, argv[0]);
    // The step and the reading of its value stay outside the try block. An error from either comes
    // from the iterator itself, which must not be closed for it.
    while (Object* step = IteratorObject::iteratorStep(state, record)) {
        Value item = IteratorObject::iteratorValue(state, step);
        try {
            if (!item.isObject()) {
                ErrorObject* error = ErrorObject::createError(
                    state, ErrorCode::TypeError, String::fromASCII("TypeError", 9), true);
                // The error is thrown as a Value so that the handler below catches it and closes
                // the iterator, just as it does for errors raised by script code.
                throw Value(error);
            }
            Object* entry = asObject(item);
            // Element 0 is read, then element 1, and only after both is the key converted. Getters
            // on the entry and the key's toString can observe this order.
            Value key = entry->getIndexedPropertyValue(state, Value(0), item);
            Value value = entry->getIndexedPropertyValue(state, Value(1), item);
            ObjectPropertyName name(state, key.toPropertyKey(state));
            // Defining instead of setting keeps a "__proto__" key an ordinary property. A repeated
            // key replaces the earlier value: [["a", 1], ["a", 2]] gives {a: 2}.
            result->defineOwnPropertyThrowsException(
                state, name, ObjectPropertyDescriptor(value, Builtins::dataPropertyAttributes));
        } catch (const Value& thrown) {
            // iteratorClose is handed the caught value and is relied on to throw it again. Nothing
            // else here leaves the loop, so if it returned, the next step would be taken on a
            // closed iterator.
            IteratorObject::iteratorClose(state, record, thrown, true);
        }
    }
    return Value(result);
}

// Object.groupBy: a prototype-less object whose keys are the callback's
// results (as property keys), each holding the array of its items.
Value builtinObjectGroupBy(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // Property coercion turns the callback's results into property keys, so 1 and "1" fall into
    // the same group. For [1, 2, 3] sorted by "odd" and "even" the groups hold [1, 3] and [2].
    KeyedGroupList groups = IteratorObject::groupBy(state, argv[0], argv[1], GroupByKeyCoercion::Property);
    // Without a prototype, a group named "toString" cannot be confused with an inherited method,
    // and looking up a group that does not exist gives undefined.
    auto* result = new Object(state, nullptr);
    for (KeyedGroup* group : groups) {
        Value array = Builtins::createArrayFromList(state, group->values.size(), group->values.data());
        result->defineOwnPropertyThrowsException(state, ObjectPropertyName(state, group->key),
            ObjectPropertyDescriptor(array, Builtins::dataPropertyAttributes));
    }
    return Value(result);
}

} // namespace

// The state parameter is unused but gives the function the signature that prototypeFromNewTarget
// takes as a fallback, the role numberPrototype plays for Number.
Object* GlobalObject::objectPrototypeSlot(ExecutionState&)
{
    return m_objectPrototype;
}

void GlobalObject::installObject(ExecutionState& state)
{
    // As with Number, the filled member marks the installation as done and makes a second call
    // return at once.
    if (m_object)
        return;
    StaticStrings& strings = m_context->staticStrings();
    using Builtins::defineMethod;
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Object, builtinObjectConstructor, 1);
    m_object = constructor;

    // The prototype is not created here but taken from the global object, since other prototypes,
    // such as that of Number, are built on it. It must exist before this function runs.
    Object* prototype = m_objectPrototype;
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);

    // Properties are listed in the order they were added, so moving these definitions changes what
    // Object.getOwnPropertyNames(Object) returns. The function objects for create and freeze are
    // also kept in members, which stay the same if a script replaces the properties.
    m_objectCreate = defineMethod(state, constructor, strings.create, builtinObjectCreate, 2);
    defineMethod(state, constructor, strings.defineProperties, builtinObjectDefineProperties, 2);
    defineMethod(state, constructor, strings.defineProperty, builtinObjectDefineProperty, 3);
    m_objectFreeze = defineMethod(state, constructor, strings.freeze, builtinObjectFreeze, 1);
    defineMethod(state, constructor, strings.fromEntries, builtinObjectFromEntries, 1);
    defineMethod(state, constructor, strings.getOwnPropertyDescriptor, builtinObjectGetOwnPropertyDescriptor, 2);
    defineMethod(state, constructor, strings.getOwnPropertyNames, builtinObjectGetOwnPropertyNames, 1);
    defineMethod(state, constructor, strings.getOwnPropertySymbols, builtinObjectGetOwnPropertySymbols, 1);
    defineMethod(state, constructor, strings.getOwnPropertyDescriptors, builtinObjectGetOwnPropertyDescriptors, 1);
    defineMethod(state, constructor, strings.getPrototypeOf, builtinObjectGetPrototypeOf, 1);
    defineMethod(state, constructor, strings.isExtensible, builtinObjectIsExtensible, 1);
    defineMethod(state, constructor, strings.isFrozen, builtinObjectIsFrozen, 1);
    defineMethod(state, constructor, strings.isSealed, builtinObjectIsSealed, 1);
    defineMethod(state, constructor, strings.keys, builtinObjectKeys, 1);
    defineMethod(state, constructor, strings.preventExtensions, builtinObjectPreventExtensions, 1);
    defineMethod(state, constructor, strings.seal, builtinObjectSeal, 1);
    defineMethod(state, constructor, strings.setPrototypeOf, builtinObjectSetPrototypeOf, 2);
    defineMethod(state, constructor, strings.assign, builtinObjectAssign, 2);
    defineMethod(state, constructor, strings.is, builtinObjectIs, 2);

    defineMethod(state, prototype, strings.toString, builtinObjectPrototypeToString, 0);
    defineMethod(state, prototype, strings.valueOf, builtinObjectPrototypeValueOf, 0);
    defineMethod(state, prototype, strings.hasOwnProperty, builtinObjectPrototypeHasOwnProperty, 1);
    defineMethod(state, prototype, strings.isPrototypeOf, builtinObjectPrototypeIsPrototypeOf, 1);
    defineMethod(state, prototype, strings.propertyIsEnumerable, builtinObjectPrototypePropertyIsEnumerable, 1);
    defineMethod(state, prototype, strings.toLocaleString, builtinObjectPrototypeToLocaleString, 0);
    defineMethod(state, prototype, strings.__defineGetter__, builtinObjectPrototypeDefineGetter, 2);
    defineMethod(state, prototype, strings.__defineSetter__, builtinObjectPrototypeDefineSetter, 2);
    defineMethod(state, prototype, strings.__lookupGetter__, builtinObjectPrototypeLookupGetter, 1);
    defineMethod(state, prototype, strings.__lookupSetter__, builtinObjectPrototypeLookupSetter, 1);
    // __proto__ is an accessor on the prototype, not a data property of each object. An object
    // created with a null prototype therefore does not have it.
    Builtins::defineAccessor(state, prototype, ObjectPropertyName(strings.__proto__),
        Builtins::createFunction(state, strings.getProto, builtinObjectPrototypeGetProto, 0),
        Builtins::createFunction(state, strings.setProto, builtinObjectPrototypeSetProto, 1));

    defineMethod(state, constructor, strings.values, builtinObjectValues, 1);
    defineMethod(state, constructor, strings.entries, builtinObjectEntries, 1);
    defineMethod(state, constructor, strings.hasOwn, builtinObjectHasOwn, 2);
    defineMethod(state, constructor, strings.groupBy, builtinObjectGroupBy, 2);

    Builtins::defineGlobal(state, this, strings.Object, Value(constructor));
    // This makes a second function object over the same native code, so it is not identical to the
    // one scripts find as Object.prototype.toString, and replacing that property does not affect
    // it.
    m_objectPrototypeToString = Builtins::createFunction(state, strings.toString, builtinObjectPrototypeToString, 0);
}

} // namespace Kestrone
