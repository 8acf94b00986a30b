// Reflect: one function per internal operation of objects, each checking its
// target and calling that operation (so a proxy target runs its traps).
#include "runtime/ArrayLikeOperations.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/RuntimeHelpers.h"
#include "runtime/StaticStrings.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Does not return, so targetOf and the functions below may treat the code after a check as reached
// only with a valid value.
[[noreturn]] void throwReflectError(ExecutionState& state, const char* templateString)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Reflect", false, "", templateString);
}

// No wrapping of primitives: a number or string target throws. Callers run this before keyOf, so
// Reflect.get(1, key) fails without running a toString that key may have.
Object* targetOf(ExecutionState& state, const Value& target, const char* templateString)
{
    if (!target.isObject())
        throwReflectError(state, templateString);
    return asObject(target);
}

// Converting an object key can run script and can throw, so each function converts its key once
// and only after its target check.
ObjectPropertyName keyOf(ExecutionState& state, const Value& key)
{
    return ObjectPropertyName::fromKeyValue(state, key);
}

Value builtinReflectApply(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    // Checked before the argument list is read, so a target that cannot be called throws before a
    // getter of the array-like runs.
    if (!argv[0].isPointerValue() || !argv[0].asPointerValue()->isCallable())
        throwReflectError(state, "%s: calling a not-callable target in apply function is forbidden");
    // The list is complete before the call starts. An array-like { length: 2, 0: "a" } gives two
    // arguments, "a" and undefined.
    ValueVector arguments = ArrayLike::listFromArrayLike(state, argv[2], false, "Reflect", "apply");
    return Object::call(state, argv[0], argv[1], arguments.size(), arguments.data());
}

Value builtinReflectConstruct(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // The count decides, not the value: Reflect.construct(F, [], undefined) has argc 3, so
    // undefined becomes the new target and fails the check below, while two arguments fall back to
    // F.
    Value newTarget = argc <= 2 ? argv[0] : argv[2];
    if (!argv[0].isConstructor())
        throwReflectError(state, "%s: The target of Reflect.construct should has a construct method");
    if (!newTarget.isConstructor())
        throwReflectError(state, "%s: The new target of Reflect.construct should be a constructor");
    ValueVector arguments = ArrayLike::listFromArrayLike(state, argv[1], false, "Reflect", "construct");
    // The code of argv[0] runs, but new.target is the other constructor: Reflect.construct(A, [],
    // B) usually gives an object that inherits from B.prototype.
    return asObject(argv[0])->construct(state, arguments.size(), arguments.data(), asObject(newTarget));
}

Value builtinReflectDefineProperty(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.defineProperty should be an Object");
    // The key is converted before the attributes are checked, an order a script can see when the
    // key has its own toString.
    ObjectPropertyName key = keyOf(state, argv[1]);
    if (!argv[2].isObject())
        throwReflectError(state, "%s: The attributes of Reflect.defineProperty should be an Object");
    ObjectPropertyDescriptor descriptor(state, asObject(argv[2]));
    // A refused definition, such as a new property on a non-extensible object, comes back as
    // false, where Object.defineProperty would throw.
    return Value(target->defineOwnProperty(state, key, descriptor));
}

Value builtinReflectDeleteProperty(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.deleteProperty should be an Object");
    // A property that is not configurable gives false here, even for strict callers.
    return Value(target->deleteOwnProperty(state, keyOf(state, argv[1])));
}

// The receiver goes to every step of the lookup, proxies met on the way
// included.
Value builtinReflectGet(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.get should be an Object");
    ObjectPropertyName key = keyOf(state, argv[1]);
    // An explicit undefined as third argument is kept as the receiver; only a missing one is
    // replaced by the target.
    Value receiver = argc >= 3 ? argv[2] : argv[0];
    // The receiver is needed a second time to get the value, since a getter found by the lookup
    // runs with it as its this.
    return target->get(state, key, receiver).value(state, receiver);
}

Value builtinReflectGetOwnPropertyDescriptor(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target
        = targetOf(state, argv[0], "%s: The target of Reflect.getOwnPropertyDescriptor should be an Object");
    return target->getOwnProperty(state, keyOf(state, argv[1])).toPropertyDescriptor(state, argv[0]);
}

Value builtinReflectGetPrototypeOf(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return targetOf(state, argv[0], "%s: The target of Reflect.getPrototypeOf should be an Object")->getPrototype(state);
}

Value builtinReflectHas(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.has should be an Object");
    // Inherited properties count as well, and asking runs no getter of the property.
    return Value(target->hasProperty(state, keyOf(state, argv[1])).hasProperty());
}

Value builtinReflectIsExtensible(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    return Value(targetOf(state, argv[0], "%s: The target of Reflect.isExtensible should be an Object")->isExtensible(state));
}

Value builtinReflectOwnKeys(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.ownKeys should be an Object");
    // Strings and symbols both, non-enumerable ones included. The list is then copied into a new
    // array that the caller may change freely.
    ValueVector keys = target->ownPropertyKeys(state);
    return Builtins::createArrayFromList(state, keys.size(), keys.data());
}

Value builtinReflectPreventExtensions(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.preventExtension should be an Object");
    return Value(target->preventExtensions(state));
}

Value builtinReflectSet(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.set should be an Object");
    ObjectPropertyName key = keyOf(state, argv[1]);
    // argv[3] lies beyond the declared length of 3, so it is read only when the call passed it.
    Value receiver = argc >= 4 ? argv[3] : argv[0];
    // With a separate receiver, a writable data property found on the target is written to the
    // receiver: Reflect.set(a, "x", 1, b) changes b, not a.
    return Value(target->set(state, key, argv[2], receiver));
}

Value builtinReflectSetPrototypeOf(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* target = targetOf(state, argv[0], "%s: The target of Reflect.setPrototypeOf should be an Object");
    // A missing second argument arrives as undefined and throws; it does not stand for null.
    if (!argv[1].isObject() && !argv[1].isNull())
        throwReflectError(state, "%s: The proto of Reflect.setPrototypeOf should be an Object or Null");
    return Value(target->setPrototype(state, argv[1]));
}

} // namespace

void GlobalObject::installReflect(ExecutionState& state)
{
    if (m_reflect)
        return;
    StaticStrings& strings = m_context->staticStrings();
    using Builtins::defineMethod;
    auto* reflect = new Object(state);
    reflect->convertToNonTransitionStructure(state);
    // Stored before the methods are defined, so a nested call finds it set and does not build a
    // second object.
    m_reflect = reflect;
    // The last number is the function's length and also how many argv entries it reads without
    // looking at argc. Raising what a function reads means raising this number or testing argc, as
    // get does for argv[2] and set for argv[3].
    defineMethod(state, reflect, strings.apply, builtinReflectApply, 3);
    defineMethod(state, reflect, strings.construct, builtinReflectConstruct, 2);
    defineMethod(state, reflect, strings.defineProperty, builtinReflectDefineProperty, 3);
    defineMethod(state, reflect, strings.deleteProperty, builtinReflectDeleteProperty, 2);
    defineMethod(state, reflect, strings.get, builtinReflectGet, 2);
    defineMethod(state, reflect, strings.getOwnPropertyDescriptor, builtinReflectGetOwnPropertyDescriptor, 2);
    defineMethod(state, reflect, strings.getPrototypeOf, builtinReflectGetPrototypeOf, 1);
    defineMethod(state, reflect, strings.has, builtinReflectHas, 2);
    defineMethod(state, reflect, strings.isExtensible, builtinReflectIsExtensible, 1);
    defineMethod(state, reflect, strings.preventExtensions, builtinReflectPreventExtensions, 1);
    defineMethod(state, reflect, strings.ownKeys, builtinReflectOwnKeys, 1);
    defineMethod(state, reflect, strings.set, builtinReflectSet, 3);
    defineMethod(state, reflect, strings.setPrototypeOf, builtinReflectSetPrototypeOf, 2);
    Builtins::defineValue(state, reflect, ObjectPropertyName(m_context->vmInstance()->toStringTagSymbol()),
        Value(strings.Reflect.string()), Builtins::toStringTagAttributes);
    // Published last, when the object has all its properties.
    Builtins::publishGlobal(state, this, strings.Reflect, Value(reflect));
}

} // namespace Kestrone
