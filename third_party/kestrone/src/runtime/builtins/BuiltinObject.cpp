// Object and Object.prototype.
#include "runtime/ArrayObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

StaticStrings& stringsOf(ExecutionState& state)
{
    return state.context()->staticStrings();
}

// The cast is unchecked, so the value must already be known to hold an object. Callers here test
// isObject() first.
Object* asObject(const Value& value)
{
    return static_cast<Object*>(value.asPointerValue());
}

// The argument count is ignored and argv[0] is read directly, so argv needs one readable slot even
// when a script passes nothing.
Value builtinObjectConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    // A newTarget other than this constructor means a derived class or Reflect.construct. The
    // argument is then ignored, and the new object takes its prototype from newTarget.
    if (newTarget && newTarget != state.nativeCallee())
        return Value(new Object(state, Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::objectPrototypeSlot)));
    if (argv[0].isUndefinedOrNull())
        return Value(new Object(state));
    return Value(argv[0].toObject(state));
}

// Object.prototype ---------------------------------------------------------------

Value builtinObjectPrototypeToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    StaticStrings& strings = stringsOf(state);
    // Undefined and null are answered before toObject, since neither has an object form.
    if (thisValue.isUndefined())
        return Value(strings.lazyObjectUndefined().string());
    if (thisValue.isNull())
        return Value(strings.lazyObjectNull().string());
    Object* object = thisValue.toObject(state);
    // This tests the C++ class of the object, so an ordinary object that merely inherits from
    // Array.prototype does not count as an array.
    bool isArray = dynamic_cast<ArrayObject*>(object) != nullptr;
    Symbol* toStringTag = state.context()->vmInstance()->toStringTagSymbol();
    // The lookup follows the prototype chain and may run a getter, which sees the wrapper object
    // as its receiver when thisValue is a primitive.
    Value tag = object->get(state, ObjectPropertyName(toStringTag)).value(state, Value(object));
    // A string tag wins over the built-in kind: an array whose tag is "Foo" gives "[object Foo]".
    // A tag of another type is ignored and the tests below decide.
    if (tag.isString()) {
        StringBuilder builder;
        builder.appendBytes("[object ");
        builder.appendString(tag.asString());
        builder.appendChar(']');
        return Value(AtomicString(state.context(), builder.finalize(&state)).string());
    }
    // The first test that holds decides the answer, and an object that passes none of them is a
    // plain "[object Object]".
    if (isArray)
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
    return Value(strings.lazyObjectObject().string());
}

// An object comes back as itself, while a primitive comes back as its wrapper object.
Value builtinObjectPrototypeValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisValue.toObject(state));
}

Value builtinObjectPrototypeHasOwnProperty(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // The key is converted before thisValue. Scripts can observe this order, because converting
    // the key may call a script's toString and may throw.
    ObjectPropertyName key(state, argv[0].toPropertyKey(state));
    return Value(thisValue.toObject(state)->hasOwnProperty(state, key));
}

Value builtinObjectPrototypeIsPrototypeOf(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // A primitive argument has no prototype chain to search. The answer comes before thisValue is
    // converted, so it is false even for an undefined this.
    if (!argv[0].isObject())
        return Value(false);
    Object* object = thisValue.toObject(state);
    Object* walk = asObject(argv[0]);
    // The walk steps to the prototype before it compares, so an object is not reported as its own
    // prototype. It ends with false when a prototype is not an object. The match is by pointer, so
    // a primitive thisValue, wrapped afresh above, is not found in a chain.
    while (true) {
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
    // An absent or merely inherited property has no own value, so it gives false without its
    // attributes being asked for.
    return Value(own.hasValue() && own.isEnumerable());
}

Value builtinObjectPrototypeToLocaleString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* object = thisValue.toObject(state);
    // The method is looked up on the wrapper, but the getter and the call below both receive the
    // original thisValue. A strict mode toString called for the number 5 therefore sees the
    // primitive and not a Number object.
    Value toString = object->get(state, ObjectPropertyName(stringsOf(state).toString)).value(state, thisValue);
    return Object::call(state, toString, thisValue, 0, nullptr);
}

} // namespace

// The constructor passes this method on as a member pointer, which is not tied to a global object,
// so prototypeFromNewTarget can choose the global object whose prototype it reads.
Object* GlobalObject::objectPrototypeSlot(ExecutionState&)
{
    return m_objectPrototype;
}

void GlobalObject::installObject(ExecutionState& state)
{
    // A second call does nothing, so the methods are not defined again over what scripts may have
    // changed.
    if (m_object)
        return;
    StaticStrings& strings = m_context->staticStrings();
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Object, builtinObjectConstructor, 1);
    m_object = constructor;

    // The prototype is only read here and not created, so m_objectPrototype must be set before
    // this runs.
    Object* prototype = m_objectPrototype;
    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineMethod(state, prototype, strings.toString, builtinObjectPrototypeToString, 0);
    Builtins::defineMethod(state, prototype, strings.valueOf, builtinObjectPrototypeValueOf, 0);
    Builtins::defineMethod(state, prototype, strings.hasOwnProperty, builtinObjectPrototypeHasOwnProperty, 1);
    Builtins::defineMethod(state, prototype, strings.isPrototypeOf, builtinObjectPrototypeIsPrototypeOf, 1);
    Builtins::defineMethod(
        state, prototype, strings.propertyIsEnumerable, builtinObjectPrototypePropertyIsEnumerable, 1);
    Builtins::defineMethod(state, prototype, strings.toLocaleString, builtinObjectPrototypeToLocaleString, 0);

    Builtins::defineGlobal(state, this, strings.Object, Value(constructor));
    // The function is also kept in a member of its own, so a script that replaces
    // Object.prototype.toString does not change what the engine reads from here.
    m_objectPrototypeToString = Builtins::createFunction(state, strings.toString, builtinObjectPrototypeToString, 0);
}

} // namespace Kestrone
