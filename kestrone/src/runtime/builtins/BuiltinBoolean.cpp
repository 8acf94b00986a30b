// Boolean and Boolean.prototype: the smallest complete builtin, and the
// example to follow for new ones (see GlobalObject.h).
#include "runtime/BooleanObject.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// The argument is converted before newTarget is looked at, so both call forms share one result:
// Boolean("") returns the primitive false, while new Boolean("") returns an object holding false,
// which is itself truthy.
Value builtinBooleanConstructor(ExecutionState& state, const Value&, size_t, Value* argv, Object* newTarget)
{
    bool value = argv[0].toBoolean();
    if (!newTarget)
        return Value(value);
    // The prototype comes from newTarget, so an instance of a subclass gets the subclass's
    // prototype; booleanPrototype is the fallback.
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::booleanPrototype);
    return Value(new BooleanObject(state, prototype, value));
}

// The boolean of a this value that is a boolean or a Boolean object.
bool thisBooleanValue(ExecutionState& state, const Value& thisValue)
{
    // A primitive is answered directly. The cast further down relies on isBooleanObject having
    // passed first.
    if (thisValue.isBoolean())
        return thisValue.isTrue();
    if (thisValue.isObject() && thisValue.asPointerValue()->isBooleanObject())
        return static_cast<BooleanObject*>(thisValue.asPointerValue())->primitiveValue();
    // Control does not come back from the throw, which is why no return follows.
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "", false, "", "%s: this value is not Boolean nor Boolean object");
}

Value builtinBooleanToString(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // The bool is wrapped in a Value again to reuse the general string conversion, giving "true"
    // or "false".
    return Value(Value(thisBooleanValue(state, thisValue)).toString(state));
}

Value builtinBooleanValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return Value(thisBooleanValue(state, thisValue));
}

} // namespace

void GlobalObject::installBoolean(ExecutionState& state)
{
    // A second call finds m_boolean set and leaves the existing constructor and prototype in
    // place.
    if (m_boolean)
        return;
    StaticStrings& strings = m_context->staticStrings();
    NativeFunctionObject* constructor
        = Builtins::createConstructor(state, strings.Boolean, builtinBooleanConstructor, 1);
    m_boolean = constructor;

    // The prototype is itself a Boolean object holding false, so Boolean.prototype.valueOf()
    // passes thisBooleanValue and returns false.
    auto* prototype = new BooleanObject(state, m_objectPrototype, false);
    m_booleanPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineMethod(state, prototype, strings.toString, builtinBooleanToString, 0);
    Builtins::defineMethod(state, prototype, strings.valueOf, builtinBooleanValueOf, 0);

    m_booleanProxy = new BooleanObject(state, prototype, false);
    Builtins::publishGlobal(state, this, strings.Boolean, Value(constructor));
}

} // namespace Kestrone
