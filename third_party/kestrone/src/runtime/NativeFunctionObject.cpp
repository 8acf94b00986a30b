/*
 * Wraps a C++ callback as a callable object. The constructor copies the info and defines length
 * and name from it; call then uses the same info to build the callee's frame and choose the this
 * value.
 */
#include "runtime/NativeFunctionObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/StaticStrings.h"

namespace Kestrone {

NativeFunctionObject::NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info)
    : Object(state)
    , m_info(info)
{
    StaticStrings& strings = state.context()->staticStrings();
    const uint32_t fixed = ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
        | ObjectPropertyDescriptor::ConfigurablePresent;
    directDefineOwnProperty(state, ObjectPropertyName(strings.length),
        ObjectPropertyDescriptor(Value(static_cast<double>(info.argumentCount)), fixed));
    directDefineOwnProperty(state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(info.name.string()), fixed));
}

Value NativeFunctionObject::call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv)
{
    // The stack check precedes the new frame, so runaway recursion through native functions stops
    // before the callback runs.
    checkStackLimit(state);
    ExecutionState calleeState
        = ExecutionState::forNativeCall(state.context(), this, &state, argc, argv, m_info.isStrict());
    // A sloppy callback given null receives the global object, a strict one receives null itself.
    // Other this values, primitives included, pass unchanged.
    if (!m_info.isStrict() && thisValue.isUndefinedOrNull())
        return m_info.callback(calleeState, Value(state.context()->globalObject()), argc, argv, nullptr);
    return m_info.callback(calleeState, thisValue, argc, argv, nullptr);
}

} // namespace Kestrone
