// What every builtin installer and native builtin function uses: the
// attribute sets of builtin properties, the creation of native functions and
// builtin constructors, the definition of methods and values on a prototype
// or constructor, the lazy placeholders of global names and their final
// replacement by plain data properties.
//
// A native builtin has the signature of `NativeFunctionPointer`:
//   Value f(ExecutionState& state, const Value& thisValue, size_t argc,
//           Value* argv, Object* newTarget)
// argv always holds at least the function's "length" values (the missing ones
// undefined), so a native reads those without testing argc; newTarget is null
// for a call and the target for [[Construct]]. Errors are raised with
// `ErrorObject::throwBuiltinError(state, code, objectName, isPrototype,
// functionName, "%s: ...")`, where "%s" becomes "Object.prototype.toString"
// and the like.
//
// See GlobalObject.h for the steps of adding a builtin, and BuiltinBoolean.cpp
// for the smallest complete example.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/GlobalObject.h"
#include "runtime/NativeAccessorPropertyData.h"
#include "runtime/NativeFunctionObject.h"
#include "runtime/ObjectPropertyDescriptor.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class Symbol;

namespace Builtins {

// Methods, "constructor" links, installed global bindings and prototype data:
// writable, hidden, configurable.
constexpr uint32_t methodAttributes = ObjectPropertyDescriptor::WritablePresent
    | ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent;
// Symbol.toStringTag values: only configurable.
constexpr uint32_t toStringTagAttributes = ObjectPropertyDescriptor::NonWritablePresent
    | ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent;
// Fixed values: neither writable, enumerable nor configurable.
constexpr uint32_t fixedAttributes = ObjectPropertyDescriptor::NonWritablePresent
    | ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::NonConfigurablePresent;
// Accessors made by installers: hidden, configurable.
constexpr uint32_t accessorAttributes
    = ObjectPropertyDescriptor::NonEnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent;
// Properties made by natives as CreateDataProperty does.
constexpr uint32_t dataPropertyAttributes = ObjectPropertyDescriptor::WritablePresent
    | ObjectPropertyDescriptor::EnumerablePresent | ObjectPropertyDescriptor::ConfigurablePresent;

// A strict native function (not a constructor) of the running realm.
NativeFunctionObject* createFunction(
    ExecutionState& state, const AtomicString& name, NativeFunctionPointer function, size_t length);
// A builtin constructor: strict, constructible, with the own properties
// "prototype" (filled by `linkConstructorAndPrototype`), "length" and "name".
NativeFunctionObject* createConstructor(
    ExecutionState& state, const AtomicString& name, NativeFunctionPointer function, size_t length);

// Stores `prototype` as the constructor's "prototype" and defines the
// prototype's "constructor" link (methodAttributes).
void linkConstructorAndPrototype(ExecutionState& state, NativeFunctionObject* constructor, Object* prototype);

// Appends a method named `name` (methodAttributes) and answers it.
NativeFunctionObject* defineMethod(ExecutionState& state, Object* target, const AtomicString& name,
    NativeFunctionPointer function, size_t length);
// Appends a method keyed by a well-known symbol and named after it, as
// "[Symbol.hasInstance]"; `name` is that name's static atom.
NativeFunctionObject* defineSymbolMethod(ExecutionState& state, Object* target, Symbol* key, const AtomicString& name,
    NativeFunctionPointer function, size_t length, uint32_t attributes = methodAttributes);
// Appends a data property.
void defineValue(ExecutionState& state, Object* target, const ObjectPropertyName& name, const Value& value,
    uint32_t attributes = methodAttributes);
// Appends an accessor property whose getter is named "get <name>" and setter
// "set <name>" (either may be null).
void defineAccessor(ExecutionState& state, Object* target, const ObjectPropertyName& name, Object* getter,
    Object* setter, uint32_t attributes = accessorAttributes);

// The native of every "get [Symbol.species]": answers its this value.
Value speciesGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
// Appends the Symbol.species accessor (accessorAttributes) whose getter is a
// function named "get [Symbol.species]" over `speciesGetter`.
void defineSpeciesGetter(ExecutionState& state, Object* constructor);

// The lazy getter of a global name: answers the slot filled by `install`,
// running it first. One instantiation per accessor of GlobalObject.
typedef Object* (GlobalObject::*SlotAccessor)(ExecutionState& state);
template <SlotAccessor accessor>
Value lazyGlobalGetter(ExecutionState& state, Object* holder, const Value& receiver, const StoredValue& slot);
// Registers the placeholder of a lazily installed global name. Nothing
// happens when the global object already has the property or cannot grow.
void registerLazyGlobal(
    ExecutionState& state, GlobalObject* global, const AtomicString& name, NativeAccessorGetter getter);
// Makes the global name a plain data property holding `value` (writable,
// hidden, configurable) in place of its placeholder. A name that a script
// deleted, assigned or redefined before the builtin was installed stays as
// the script left it.
void publishGlobal(ExecutionState& state, GlobalObject* global, const AtomicString& name, const Value& value);
// Appends the global binding of a builtin installed with the realm (Function,
// Object), with the same attributes.
void defineGlobal(ExecutionState& state, GlobalObject* global, const AtomicString& name, const Value& value);

// GetPrototypeFromConstructor: new.target's "prototype" when it is an object,
// else the default of new.target's realm given by `fallback` (a slot accessor
// such as &GlobalObject::booleanPrototype).
Object* prototypeFromNewTarget(ExecutionState& state, Object* newTarget, SlotAccessor fallback);
// The first half of it: new.target's "prototype" when it is an object; else
// null, with `realm` set to the global object of new.target's realm.
Object* prototypeOfNewTarget(ExecutionState& state, Object* newTarget, GlobalObject*& realm);

// Makes a function's "length" and "name" neither writable, enumerable nor
// configurable.
void defineFixedLengthAndName(ExecutionState& state, NativeFunctionObject* function);

// CreateArrayFromList: a new array of the realm holding the values.
Value createArrayFromList(ExecutionState& state, size_t count, const Value* values);

// ToIntegerOrInfinity: NaN gives 0, the infinities stay; every other value
// is truncated towards zero. Kept as a double so that no range is lost.
double toIntegerOrInfinity(ExecutionState& state, const Value& value);

// The argument at `index`, undefined beyond argc (for optional arguments
// past the function's "length").
inline Value argument(size_t argc, Value* argv, size_t index)
{
    return index < argc ? argv[index] : Value();
}

// Runs the getter of a placeholder: the slot value a script stored through
// the placeholder, else the installed value, installing in the realm of the
// global object that holds the name (even when a script of another realm read
// it).
Value runLazyInstaller(Object* holder, const StoredValue& slot, SlotAccessor accessor);

template <SlotAccessor accessor>
Value lazyGlobalGetter(ExecutionState&, Object* holder, const Value&, const StoredValue& slot)
{
    return runLazyInstaller(holder, slot, accessor);
}

} // namespace Builtins
} // namespace Kestrone
