/*
 * Builds native functions and properties for the installers, and manages global names whose
 * builtins are created on first use. Such a name starts as a native accessor with an empty slot;
 * reading it runs an accessor of GlobalObject in the holder's realm, and `publishGlobal` turns the
 * placeholder into a data property. The empty slot and the address of the placeholder setter
 * together tell an untouched name from one a script has changed. Other functions here choose the
 * prototype for a new object from new.target and convert lists and numbers for natives.
 */
#include "runtime/builtins/BuiltinInstallation.h"

#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/StaticStrings.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"

#include <cmath>

namespace Kestrone {
namespace Builtins {

NativeFunctionObject* createFunction(
    ExecutionState& state, const AtomicString& name, NativeFunctionPointer function, size_t length)
{
    return new NativeFunctionObject(state, NativeFunctionInfo { NativeFunctionInfo::Strict, name, function, length });
}

// Slot 0, the "prototype", still has to be filled by the caller, through
// `linkConstructorAndPrototype` or a direct write. The structure is converted before installers
// add static members.
NativeFunctionObject* createConstructor(
    ExecutionState& state, const AtomicString& name, NativeFunctionPointer function, size_t length)
{
    auto* constructor = new NativeFunctionObject(state,
        NativeFunctionInfo { NativeFunctionInfo::Strict | NativeFunctionInfo::Constructor, name, function, length },
        NativeFunctionObject::BuiltinConstructor);
    constructor->convertToNonTransitionStructure(state);
    return constructor;
}

// An int32 needs no conversion. Otherwise toNumber may run user code or throw. 2.7 gives 2 and
// -2.7 gives -2; -0.5 gives negative zero, so callers that care about the sign of zero must handle
// it.
double toIntegerOrInfinity(ExecutionState& state, const Value& value)
{
    if (value.isInt32())
        return value.asInt32();
    double number = value.toNumber(state);
    if (std::isnan(number))
        return 0;
    return std::trunc(number);
}

// `constructor` must come from `createConstructor`, since the write goes by position rather than
// by name.
void linkConstructorAndPrototype(ExecutionState& state, NativeFunctionObject* constructor, Object* prototype)
{
    // "prototype" is the constructor's first own property.
    constructor->setValueAt(0, Value(prototype));
    defineValue(state, prototype, ObjectPropertyName(state.context()->staticStrings().constructor), Value(constructor));
}

// One atom serves as both the property key and the function's own name, so the two cannot differ.
NativeFunctionObject* defineMethod(ExecutionState& state, Object* target, const AtomicString& name,
    NativeFunctionPointer function, size_t length)
{
    NativeFunctionObject* method = createFunction(state, name, function, length);
    defineValue(state, target, ObjectPropertyName(name), Value(method));
    return method;
}

// Key and name are separate because the property is found by symbol while the function's "name" is
// text.
NativeFunctionObject* defineSymbolMethod(ExecutionState& state, Object* target, Symbol* key, const AtomicString& name,
    NativeFunctionPointer function, size_t length, uint32_t attributes)
{
    NativeFunctionObject* method = createFunction(state, name, function, length);
    defineValue(state, target, ObjectPropertyName(key), Value(method), attributes);
    return method;
}

// Takes the direct path that appends, so it is meant for a name the target does not yet have;
// `publishGlobal` uses the replacing call instead.
void defineValue(ExecutionState& state, Object* target, const ObjectPropertyName& name, const Value& value, uint32_t attributes)
{
    target->directDefineOwnProperty(state, name, ObjectPropertyDescriptor(value, attributes));
}

// A null half becomes undefined, which is how a property descriptor expresses a missing getter or
// setter.
void defineAccessor(ExecutionState& state, Object* target, const ObjectPropertyName& name, Object* getter,
    Object* setter, uint32_t attributes)
{
    target->directDefineOwnProperty(state, name,
        ObjectPropertyDescriptor::accessor(
            getter ? Value(getter) : Value(), setter ? Value(setter) : Value(), attributes));
}

Value speciesGetter(ExecutionState&, const Value& thisValue, size_t, Value*, Object*)
{
    return thisValue;
}

// There is no setter, so assigning to the property does not change it.
void defineSpeciesGetter(ExecutionState& state, Object* constructor)
{
    NativeFunctionObject* getter
        = createFunction(state, state.context()->staticStrings().getSymbolSpecies, speciesGetter, 0);
    defineAccessor(state, constructor, ObjectPropertyName(state.context()->vmInstance()->speciesSymbol()), getter,
        nullptr);
}

namespace {

// A script that assigns or redefines the value of a placeholder keeps that
// value in the placeholder's slot; the getter then answers it.
bool placeholderSetter(ExecutionState&, Object*, const Value&, StoredValue& slot, const Value& value)
{
    // Filling the slot is also what marks the name as taken over by a script: both the getter and
    // `publishGlobal` test it.
    slot.set(value);
    return true;
}

// The empty value is distinct from undefined, so a script that assigns undefined to a lazy name
// still counts as having set it.
bool slotIsEmpty(const StoredValue& slot)
{
    return slot.toValue().isEmpty();
}

} // namespace

// `holder` must be a GlobalObject, which holds because `registerLazyGlobal` puts placeholders
// nowhere else.
Value runLazyInstaller(Object* holder, const StoredValue& slot, SlotAccessor accessor)
{
    if (!slotIsEmpty(slot))
        return slot.toValue();
    auto* global = static_cast<GlobalObject*>(holder);
    // A fresh state over the holder's own context makes the builtin belong to that realm. The
    // answer comes from the accessor rather than from `slot`, which installing may have replaced.
    ExecutionState installState(global->context());
    return Value((global->*accessor)(installState));
}

// The placeholder is writable and configurable but not enumerable, matching the property that
// later replaces it, so scripts see the same attributes before and after.
void registerLazyGlobal(ExecutionState& state, GlobalObject* global, const AtomicString& name, NativeAccessorGetter getter)
{
    NativeAccessorPropertyData* data = NativeAccessorPropertyData::create(
        NativeAccessorPropertyData::writable | NativeAccessorPropertyData::configurable, getter, placeholderSetter);
    global->defineNativeAccessorProperty(state, ObjectPropertyName(name), data, Value(Value::EmptyValue));
}

void publishGlobal(ExecutionState& state, GlobalObject* global, const AtomicString& name, const Value& value)
{
    ObjectPropertyName key(name);
    ObjectStructure::FindResult found = global->structure()->findProperty(key.toStructureKey(state));
    // A name a script deleted before an engine path installed the builtin
    // stays deleted.
    if (!found.found())
        return;
    StructureAttributes attributes = found.entry->attributes;
    // The setter's address identifies a placeholder. An ordinary property, or an accessor of
    // another origin, is left untouched.
    if (!attributes.isNativeAccessor() || attributes.nativeAccessorData()->setter != placeholderSetter)
        return;
    // A filled slot means a script assigned the name, and its value wins over the builtin.
    if (!slotIsEmpty(global->values()[found.index]))
        return;
    // Still the untouched placeholder, though perhaps with attributes a script
    // gave it: those stay.
    uint32_t bits = attributes.nativeAccessorData()->attributes;
    // Each attribute is spelled out as present or negated, so the new property states all three.
    // If a script made the placeholder enumerable, that bit becomes EnumerablePresent here and
    // survives the replacement.
    uint32_t flags = ((bits & NativeAccessorPropertyData::writable) ? ObjectPropertyDescriptor::WritablePresent
                                                                     : ObjectPropertyDescriptor::NonWritablePresent)
        | ((bits & NativeAccessorPropertyData::enumerable) ? ObjectPropertyDescriptor::EnumerablePresent
                                                            : ObjectPropertyDescriptor::NonEnumerablePresent)
        | ((bits & NativeAccessorPropertyData::configurable) ? ObjectPropertyDescriptor::ConfigurablePresent
                                                              : ObjectPropertyDescriptor::NonConfigurablePresent);
    global->directReplaceOwnProperty(state, key, ObjectPropertyDescriptor(value, flags));
}

void defineGlobal(ExecutionState& state, GlobalObject* global, const AtomicString& name, const Value& value)
{
    defineValue(state, global, ObjectPropertyName(name), value);
}

// A null newTarget answers null with the running realm. Reading "prototype" can run user code or
// throw, and the function's realm is looked up only when that read gives no object. If it does
// give one, `realm` is still the running realm, so callers should use it only with a null answer.
Object* prototypeOfNewTarget(ExecutionState& state, Object* newTarget, GlobalObject*& realm)
{
    realm = state.context()->globalObject();
    if (!newTarget)
        return nullptr;
    Value prototype = newTarget->get(state, ObjectPropertyName(state.context()->staticStrings().prototype))
                          .value(state, Value(newTarget));
    if (prototype.isObject())
        return static_cast<Object*>(prototype.asPointerValue());
    realm = newTarget->getFunctionRealm(state)->globalObject();
    return nullptr;
}

// The fallback runs on the global object of new.target's realm, not the running one, so an object
// made through a foreign constructor gets that realm's default prototype.
Object* prototypeFromNewTarget(ExecutionState& state, Object* newTarget, SlotAccessor fallback)
{
    GlobalObject* realm;
    if (Object* prototype = prototypeOfNewTarget(state, newTarget, realm))
        return prototype;
    return (realm->*fallback)(state);
}

Value createArrayFromList(ExecutionState& state, size_t count, const Value* values)
{
    // A short list goes into the array's own block, like a literal's: one
    // allocation, not a pointer-free vector replaced by a scanned one once
    // the first collected value is stored.
    auto* array = ArrayObject::createForLiteral(state, count);
    array->defineLiteralElements(state, 0, count, values);
    return Value(array);
}

// Uses the ordinary defineOwnProperty because the function may already have both properties, which
// the appending `defineValue` is not meant for. The values come from the function's own info, so
// they stay the same and the attributes become fixed.
void defineFixedLengthAndName(ExecutionState& state, NativeFunctionObject* function)
{
    StaticStrings& strings = state.context()->staticStrings();
    function->defineOwnProperty(state, ObjectPropertyName(strings.length),
        ObjectPropertyDescriptor(Value(static_cast<double>(function->info().argumentCount)), fixedAttributes));
    function->defineOwnProperty(
        state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(function->info().name.string()), fixedAttributes));
}

} // namespace Builtins
} // namespace Kestrone
