// Function and Function.prototype.
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/builtins/BuiltinInstallation.h"

namespace Kestrone {

namespace {

// Function.prototype itself: callable, answers undefined.
Value builtinFunctionPrototype(ExecutionState&, const Value&, size_t, Value*, Object*)
{
    return Value();
}

Value builtinFunctionConstructor(ExecutionState& state, const Value&, size_t, Value*, Object*)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Function", false, "", "%s: not supported yet");
}

// Throws a TypeError unless `thisValue` is callable. The pointer test comes first because a
// primitive has no object to ask. Callers rely on the throw and use the value without another
// check.
void requireCallable(ExecutionState& state, const Value& thisValue, const AtomicString& functionName)
{
    if (!thisValue.isPointerValue() || !thisValue.asPointerValue()->isCallable())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, state.context()->staticStrings().Function.string(),
            true, functionName.string(), "%s: this value is not a function");
}

Value builtinFunctionCall(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    requireCallable(state, thisValue, state.context()->staticStrings().call);
    // The first argument becomes the this value and the rest move down by one: f.call(o, 1, 2)
    // arrives with argc 3 and forwards two arguments from argv + 1. Testing argc keeps 0 - 1 from
    // wrapping to a huge count.
    return Object::call(state, thisValue, argv[0], argc ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr);
}

Value builtinFunctionApply(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    StaticStrings& strings = state.context()->staticStrings();
    requireCallable(state, thisValue, strings.apply);
    // f.apply(o) and f.apply(o, null) both call with no arguments.
    if (argv[1].isUndefinedOrNull())
        return Object::call(state, thisValue, argv[0], 0, nullptr);
    // CreateListFromArrayLike.
    if (!argv[1].isObject())
        ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, strings.Function.string(), true,
            strings.apply.string(), "%s: argument list is not an object");
    auto* list = static_cast<Object*>(argv[1].asPointerValue());
    // Reading the length can run script, through a getter or the number conversion, and so can
    // throw.
    double length = list->get(state, ObjectPropertyName(strings.length)).value(state, argv[1]).toNumber(state);
    // NaN and negative lengths give 0, and 2.7 gives 2. The cap is applied before the cast,
    // because converting Infinity to an integer is undefined.
    uint64_t count = length > 0 ? static_cast<uint64_t>(length < 4294967295.0 ? length : 4294967295.0) : 0;
    // The limit is tested before the vector is allocated, so a huge length costs no memory; 65535
    // arguments still pass.
    if (count > 65535)
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, strings.Function.string(), true,
            strings.apply.string(), "%s: too many arguments");
    ValueVector arguments(count);
    // Elements are read in index order with the list as receiver, so getters see the original
    // object.
    for (uint64_t index = 0; index < count; index++)
        arguments[index] = list->getIndexedPropertyValue(state, Value(static_cast<double>(index)), argv[1]);
    return Object::call(state, thisValue, argv[0], count, arguments.data());
}

} // namespace

void GlobalObject::installFunction(ExecutionState& state)
{
    // The prototype field is the guard, and it is set before the constructor exists. A nested
    // request for functionPrototype during the install therefore gets the object instead of
    // starting again.
    if (m_functionPrototype)
        return;
    StaticStrings& strings = m_context->staticStrings();
    // Function.prototype comes first: every native function, the Function
    // constructor included, has it as prototype.
    auto* prototype = new NativeFunctionObject(state,
        NativeFunctionInfo { NativeFunctionInfo::Strict, AtomicString(), builtinFunctionPrototype, 0 }, m_objectPrototype);
    m_functionPrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);

    NativeFunctionObject* constructor
        = Builtins::createConstructor(state, strings.Function, builtinFunctionConstructor, 1);
    m_function = constructor;

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    Builtins::defineMethod(state, prototype, strings.call, builtinFunctionCall, 1);
    // The method is kept in a field so that functionApply returns the original even after a script
    // replaces the property.
    m_functionApply = Builtins::defineMethod(state, prototype, strings.apply, builtinFunctionApply, 2);

    Builtins::defineGlobal(state, this, strings.Function, Value(constructor));
}

} // namespace Kestrone
