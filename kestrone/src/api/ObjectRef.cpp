/*
 * Carries embedder calls on object handles to the engine objects behind them, and engine calls
 * back to the embedder. Going in, toState, toImpl and toValue turn handles into engine arguments,
 * the engine operation runs, and toRef or toValueRef turns its result into a handle. Going out,
 * small engine-side functions (the native data accessors, the proxy trampolines and the iterator's
 * advance) recover the embedder's function pointer from a slot, a data word or a field and call it
 * with handles. Object handles are the engine pointers recast, so no wrapper object stands between
 * the two sides.
 */
#include "api/ExposableObject.h"
#include "api/GenericIteratorObject.h"
#include "api/HandleConversion.h"
#include "runtime/ArrayObject.h"
#include "runtime/BooleanObject.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/ErrorObject.h"
#include "runtime/GlobalObject.h"
#include "runtime/GlobalObjectProxyObject.h"
#include "runtime/MapObject.h"
#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/NumberObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/SetObject.h"
#include "runtime/String.h"
#include "runtime/StringObject.h"

#include <alloca.h>
#include <gc.h>

namespace Kestrone {

namespace {

ObjectPropertyName keyOf(ExecutionState& state, ValueRef* key)
{
    return ObjectPropertyName::fromKeyValue(state, toValue(key));
}

// A callback's answer as an engine value: null (no answer) reads undefined,
// never the empty value, which the engine cannot use.
Value resultOf(ValueRef* result)
{
    return result ? toValue(result) : Value();
}

// The embedder's record of a native data accessor, kept in the property's slot.
NativeDataAccessorPropertyData* embedderRecordOf(const StoredValue& slot)
{
    return reinterpret_cast<NativeDataAccessorPropertyData*>(slot.word());
}

// Serves every native data accessor property: the embedder's own getter is looked up in the record
// that the slot points to. That getter is called without a null check, so each record must carry
// one.
Value nativeDataGetter(ExecutionState& state, Object* holder, const Value& receiver, const StoredValue& slot)
{
    NativeDataAccessorPropertyData* data = embedderRecordOf(slot);
    return resultOf(
        data->getter(toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(holder), toValueRef(receiver), data));
}

// Needs no null check on data->setter, because defineNativeDataAccessorProperty installs this
// function only for a record that has a setter at that moment.
bool nativeDataSetter(ExecutionState& state, Object* holder, const Value& receiver, StoredValue& slot, const Value& value)
{
    NativeDataAccessorPropertyData* data = embedderRecordOf(slot);
    return data->setter(
        toRef<ExecutionStateRef>(&state), toRef<ObjectRef>(holder), toValueRef(receiver), data, toValueRef(value));
}

// The setter of a property that is marked writable but whose record has no setter: each write is
// answered with false and changes nothing.
bool nativeDataRefusingSetter(ExecutionState&, Object*, const Value&, StoredValue&, const Value&)
{
    return false;
}

} // namespace

ObjectRef* ObjectRef::create(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(new Object(toState(state)));
}

ValueRef* ObjectRef::get(ExecutionStateRef* stateRef, ValueRef* key)
{
    ExecutionState& state = toState(stateRef);
    Object* object = toImpl(this);
    ObjectGetResult result = object->get(state, keyOf(state, key), Value(object));
    // A property that is not found and one that holds undefined look the same to the caller;
    // hasOwnProperty tells them apart.
    if (!result.hasValue())
        return ValueRef::createUndefined();
    return toValueRef(result.value(state, Value(object)));
}

// Gives the property's value, not a descriptor, and passes the object itself as the receiver for
// computing it. Unlike get, it asks for own properties only.
ValueRef* ObjectRef::getOwnProperty(ExecutionStateRef* stateRef, ValueRef* key)
{
    ExecutionState& state = toState(stateRef);
    Object* object = toImpl(this);
    ObjectGetResult result = object->getOwnProperty(state, keyOf(state, key));
    if (!result.hasValue())
        return ValueRef::createUndefined();
    return toValueRef(result.value(state, Value(object)));
}

bool ObjectRef::defineDataProperty(
    ExecutionStateRef* stateRef, ValueRef* key, ValueRef* value, bool writable, bool enumerable, bool configurable)
{
    ExecutionState& state = toState(stateRef);
    // Each attribute is given as either its positive or its negative flag, so none is left
    // unspecified and redefining an existing property states all three anew. For example, true,
    // false, true gives WritablePresent, NonEnumerablePresent and ConfigurablePresent.
    uint32_t flags = (writable ? ObjectPropertyDescriptor::WritablePresent : ObjectPropertyDescriptor::NonWritablePresent)
        | (enumerable ? ObjectPropertyDescriptor::EnumerablePresent : ObjectPropertyDescriptor::NonEnumerablePresent)
        | (configurable ? ObjectPropertyDescriptor::ConfigurablePresent : ObjectPropertyDescriptor::NonConfigurablePresent);
    return toImpl(this)->defineOwnProperty(state, keyOf(state, key), ObjectPropertyDescriptor(toValue(value), flags));
}

bool ObjectRef::defineAccessorProperty(
    ExecutionStateRef* stateRef, ValueRef* key, const AccessorPropertyDescriptor& descriptor)
{
    ExecutionState& state = toState(stateRef);
    // A null getter or setter handle becomes undefined, which in an accessor descriptor means that
    // there is no such function.
    Value getter = descriptor.getter ? toValue(descriptor.getter) : Value();
    Value setter = descriptor.setter ? toValue(descriptor.setter) : Value();
    return toImpl(this)->defineOwnProperty(
        state, keyOf(state, key), ObjectPropertyDescriptor::accessor(getter, setter, descriptor.attributes));
}

// Keeps the data pointer itself in the property's slot, not a copy, so the record must stay alive
// as long as the property can be used. The attributes and the choice of setter are taken from the
// record now, and later changes to its flags do not reach the property; the getter and setter
// pointers are read afresh on each access.
bool ObjectRef::defineNativeDataAccessorProperty(
    ExecutionStateRef* stateRef, ValueRef* key, NativeDataAccessorPropertyData* data, bool actsLikeScriptAccessor)
{
    ExecutionState& state = toState(stateRef);
    uint32_t attributes = (actsLikeScriptAccessor ? NativeAccessorPropertyData::actsLikeScriptAccessor : 0)
        | (data->isWritable ? NativeAccessorPropertyData::writable : 0)
        | (data->isEnumerable ? NativeAccessorPropertyData::enumerable : 0)
        | (data->isConfigurable ? NativeAccessorPropertyData::configurable : 0);
    // Only a writable property has a setter.
    NativeAccessorSetter setter = nullptr;
    // Three cases: a read-only record leaves the setter null, a writable one with a setter gets
    // nativeDataSetter, and a writable one without gets the refusing setter, so that the property
    // still counts as writable.
    if (data->isWritable)
        setter = data->setter ? nativeDataSetter : nativeDataRefusingSetter;
    NativeAccessorPropertyData* record = NativeAccessorPropertyData::create(attributes, nativeDataGetter, setter);
    // The pointer travels as the raw word of a Value only to reach the slot, where
    // embedderRecordOf reads it back; it is not a value that script could use.
    return toImpl(this)->defineNativeAccessorProperty(
        state, keyOf(state, key), record, Value::fromWord(reinterpret_cast<uint64_t>(data)));
}

bool ObjectRef::settleNativeDataAccessorProperty(ExecutionStateRef* stateRef, ValueRef* key, ValueRef* value)
{
    ExecutionState& state = toState(stateRef);
    return toImpl(this)->settleNativeDataProperty(state, keyOf(state, key), toValue(value));
}

bool ObjectRef::set(ExecutionStateRef* stateRef, ValueRef* key, ValueRef* value)
{
    ExecutionState& state = toState(stateRef);
    Object* object = toImpl(this);
    // The object is its own receiver, so a setter found by the lookup runs with this object as its
    // this value.
    return object->set(state, keyOf(state, key), toValue(value), Value(object));
}

bool ObjectRef::deleteOwnProperty(ExecutionStateRef* stateRef, ValueRef* key)
{
    ExecutionState& state = toState(stateRef);
    return toImpl(this)->deleteOwnProperty(state, keyOf(state, key));
}

bool ObjectRef::hasOwnProperty(ExecutionStateRef* stateRef, ValueRef* key)
{
    ExecutionState& state = toState(stateRef);
    return toImpl(this)->hasOwnProperty(state, keyOf(state, key));
}

ValueRef* ObjectRef::getPrototype(ExecutionStateRef* state)
{
    return toValueRef(toImpl(this)->getPrototype(toState(state)));
}

// Answers with an object handle where getPrototype answers with a value; a null pointer passes
// through toRef as a null handle, which the caller has to check for.
ObjectRef* ObjectRef::getPrototypeObject(ExecutionStateRef* state)
{
    return toRef<ObjectRef>(toImpl(this)->getPrototypeObject(toState(state)));
}

bool ObjectRef::setPrototype(ExecutionStateRef* state, ValueRef* prototype)
{
    return toImpl(this)->setPrototype(toState(state), toValue(prototype));
}

// The qualified call runs Object's own setPrototype without virtual dispatch, so an override in
// the object's class is bypassed, unlike in setPrototype above.
bool ObjectRef::setOrdinaryPrototype(ExecutionStateRef* state, ValueRef* prototype)
{
    return toImpl(this)->Object::setPrototype(toState(state), toValue(prototype));
}

ValueVectorRef* ObjectRef::ownPropertyKeys(ExecutionStateRef* state)
{
    ValueVector keys = toImpl(this)->ownPropertyKeys(toState(state));
    // The vector is created at its final size, so the loop fills slots by index, in the order the
    // engine lists the keys.
    ValueVectorRef* result = ValueVectorRef::create(keys.size());
    for (size_t i = 0; i < keys.size(); i++)
        result->set(i, toValueRef(keys[i]));
    return result;
}

void* ObjectRef::extraData()
{
    return toImpl(this)->extraData();
}

void ObjectRef::setExtraData(void* data)
{
    toImpl(this)->setExtraData(data);
}

void ObjectRef::convertToNonTransitionStructure(ExecutionStateRef* state)
{
    toImpl(this)->convertToNonTransitionStructure(toState(state));
}

// Runs this object's construct operation on a receiver that the caller already has. Nothing is
// returned, so the caller sees the outcome through that receiver or an exception.
void ObjectRef::constructWithReceiver(ExecutionStateRef* stateRef, ValueRef* receiver, size_t argc, ValueRef** argv)
{
    ExecutionState& state = toState(stateRef);
    Value receiverValue = toValue(receiver);
    // The cast of the receiver to Object* in the last line is valid only because other values are
    // turned away here with a TypeError.
    if (!receiverValue.isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, String::emptyString(), false,
            String::emptyString(), "Callee is not a function object");
    // Short lists live in this frame, longer ones in a collected block that nobody has to free.
    // With 8-byte values, 63 arguments take 504 bytes and stay on the stack, while 64 take 512 and
    // do not. The alloca has to stay in this function, since its block ends when the calling
    // function returns.
    bool onStack = argc * sizeof(Value) <= 511;
    Value* arguments = onStack ? static_cast<Value*>(alloca(argc * sizeof(Value)))
                               : static_cast<Value*>(GC_MALLOC(argc * sizeof(Value)));
    // A null block is accepted for an empty list, since the loop then writes nothing.
    KESTRONE_RELEASE_ASSERT(arguments || !argc);
    for (size_t i = 0; i < argc; i++)
        arguments[i] = toValue(argv[i]);
    Object* object = toImpl(this);
    object->constructWithReceiver(state, argc, arguments, object, static_cast<Object*>(receiverValue.asPointerValue()));
}

ExposableObjectRef* ExposableObjectRef::create(ExecutionStateRef* state,
    ExposableObjectGetOwnPropertyCallback getOwnProperty, ExposableObjectDefineOwnPropertyCallback defineOwnProperty,
    ExposableObjectEnumerationCallback enumeration, ExposableObjectDeleteOwnPropertyCallback deleteOwnProperty,
    bool inheritedNamesFirst)
{
    // The flag is the embedder's promise that its get callback leaves names found on the prototype
    // chain alone. It selects the class whose tag the read caches look for, so setting it for a
    // callback that does answer such names could let a cached read pass the callback by.
    if (inheritedNamesFirst)
        return toRef<ExposableObjectRef>(new InheritedNamesFirstExposableObject(
            toState(state), getOwnProperty, defineOwnProperty, enumeration, deleteOwnProperty));
    return toRef<ExposableObjectRef>(
        new ExposableObject(toState(state), getOwnProperty, defineOwnProperty, enumeration, deleteOwnProperty));
}

typedef GlobalObjectProxyObjectRef::SecurityCheckCallback EmbedderSecurityCheck;

// The proxy's engine-side check: hands the embedder handles.
static void securityCheckTrampoline(ExecutionState& state, GlobalObjectProxyObject* proxy, GlobalObject* target,
    GlobalObjectProxyObject::AccessKind kind, String* name, void* data)
{
    // The data word is the embedder's function pointer itself, as create passed it. The access
    // kind is cast by number, so both enumerations must list their kinds with the same values.
    auto callback = reinterpret_cast<EmbedderSecurityCheck>(data);
    callback(toRef<ExecutionStateRef>(&state), toRef<GlobalObjectProxyObjectRef>(proxy),
        toRef<GlobalObjectRef>(target), static_cast<GlobalObjectProxyObjectRef::AccessOperationType>(kind),
        toRef<AtomicStringRef>(name));
}

// The trampoline is installed whatever the callback is and calls it without a check, so the
// callback must not be null.
GlobalObjectProxyObjectRef* GlobalObjectProxyObjectRef::create(
    ExecutionStateRef* state, GlobalObjectRef* target, SecurityCheckCallback callback)
{
    return toRef<GlobalObjectProxyObjectRef>(new GlobalObjectProxyObject(
        toState(state), toImpl(target), securityCheckTrampoline, reinterpret_cast<void*>(callback)));
}

GlobalObjectRef* GlobalObjectProxyObjectRef::target()
{
    return toRef<GlobalObjectRef>(static_cast<GlobalObjectProxyObject*>(toImpl(this))->target());
}

void GlobalObjectProxyObjectRef::setTarget(GlobalObjectRef* target)
{
    static_cast<GlobalObjectProxyObject*>(toImpl(this))->setTarget(toImpl(target));
}

// The proxy's engine-side indexed property: hands the embedder handles.
static bool indexedPropertyTrampoline(
    ExecutionState& state, GlobalObjectProxyObject* proxy, uint32_t index, Value& value, void* data)
{
    auto callback = reinterpret_cast<GlobalObjectProxyObjectRef::IndexedPropertyCallback>(data);
    ValueRef* result = callback(toRef<ExecutionStateRef>(&state), toRef<GlobalObjectProxyObjectRef>(proxy), index);
    // Here null is not turned into undefined as resultOf does: it means that the proxy has no such
    // indexed property, and value stays untouched.
    if (!result)
        return false;
    value = toValue(result);
    return true;
}

// A null callback takes the handler away as well, so the trampoline never runs with a null data
// word.
void GlobalObjectProxyObjectRef::setIndexedPropertyCallback(IndexedPropertyCallback callback)
{
    static_cast<GlobalObjectProxyObject*>(toImpl(this))
        ->setIndexedPropertyHandler(callback ? indexedPropertyTrampoline : nullptr, reinterpret_cast<void*>(callback));
}

// Asks the embedder for one step. The result is converted even when done is set, so a final step
// may leave it null and gives undefined.
std::pair<Value, bool> GenericIteratorObject::advance(ExecutionState& state)
{
    GenericIteratorObjectRef::StepResult step = m_callback(toRef<ExecutionStateRef>(&state), m_data);
    return { resultOf(step.result), step.done };
}

GenericIteratorObjectRef* GenericIteratorObjectRef::create(
    ExecutionStateRef* stateRef, GenericIteratorObjectRefCallback callback, void* callbackData)
{
    ExecutionState& state = toState(stateRef);
    // The prototype comes from the global object of the state's context, so the iterator belongs
    // to the realm that is current at creation.
    Object* prototype = state.context()->globalObject()->hostIteratorPrototype(state);
    return toRef<GenericIteratorObjectRef>(new GenericIteratorObject(state, prototype, callback, callbackData));
}

ArrayObjectRef* ArrayObjectRef::create(ExecutionStateRef* state)
{
    return toRef<ArrayObjectRef>(new ArrayObject(toState(state)));
}

MapObjectRef* MapObjectRef::create(ExecutionStateRef* stateRef)
{
    ExecutionState& state = toState(stateRef);
    return toRef<MapObjectRef>(new MapObject(state, state.context()->globalObject()->mapPrototype(state)));
}

// Writes straight to the map's table, so a set method that script has replaced on the prototype is
// not called.
void MapObjectRef::set(ExecutionStateRef* state, ValueRef* key, ValueRef* value)
{
    static_cast<MapObject*>(toImpl(this))->table().set(toState(state), toValue(key), toValue(value));
}

SetObjectRef* SetObjectRef::create(ExecutionStateRef* stateRef)
{
    ExecutionState& state = toState(stateRef);
    return toRef<SetObjectRef>(
        new SetObject(state, state.context()->globalObject()->setConstructorPrototype(state)));
}

// Like MapObjectRef::set, goes to the table directly and not through the script-visible add
// method.
void SetObjectRef::add(ExecutionStateRef* state, ValueRef* value)
{
    static_cast<SetObject*>(toImpl(this))->table().add(toState(state), toValue(value));
}

StringObjectRef* StringObjectRef::create(ExecutionStateRef* state)
{
    return toRef<StringObjectRef>(new StringObject(toState(state), String::emptyString()));
}

// Converting an object to a string can run script and throw. It happens before the store, so a
// throw leaves the earlier string in place.
void StringObjectRef::setPrimitiveValue(ExecutionStateRef* state, ValueRef* value)
{
    static_cast<StringObject*>(toImpl(this))->setPrimitiveValue(toValue(value).toString(toState(state)));
}

StringRef* StringObjectRef::primitiveValue()
{
    return toRef<StringRef>(static_cast<StringObject*>(toImpl(this))->primitiveValue());
}

NumberObjectRef* NumberObjectRef::create(ExecutionStateRef* state)
{
    return toRef<NumberObjectRef>(new NumberObject(toState(state), 0.0));
}

// Converts first and stores second, as for strings: a value that cannot become a number throws and
// the old number stays.
void NumberObjectRef::setPrimitiveValue(ExecutionStateRef* state, ValueRef* value)
{
    static_cast<NumberObject*>(toImpl(this))->setPrimitiveValue(toValue(value).toNumber(toState(state)));
}

double NumberObjectRef::primitiveValue()
{
    return static_cast<NumberObject*>(toImpl(this))->primitiveValue();
}

BooleanObjectRef* BooleanObjectRef::create(ExecutionStateRef* state)
{
    return toRef<BooleanObjectRef>(new BooleanObject(toState(state), false));
}

// The state goes unused because conversion to boolean runs no script and cannot throw.
void BooleanObjectRef::setPrimitiveValue(ExecutionStateRef*, ValueRef* value)
{
    static_cast<BooleanObject*>(toImpl(this))->setPrimitiveValue(toValue(value).toBoolean());
}

bool BooleanObjectRef::primitiveValue()
{
    return static_cast<BooleanObject*>(toImpl(this))->primitiveValue();
}

} // namespace Kestrone
