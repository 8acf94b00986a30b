/*
 * Builds function objects around native callbacks and routes calls and constructions to them. Two
 * constructors fill "length" and "name" through a ready-made structure, while the one for builtin
 * constructors defines its properties one by one because "prototype" comes first. Both call and
 * construct end in invoke, which differs for them only in this value and new.target, and which
 * takes the copying path here when fewer arguments arrive than "length" announces.
 */
#include "runtime/NativeFunctionObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/StaticStrings.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

static Object* realmFunctionPrototype(ExecutionState& state)
{
    return state.context()->globalObject()->functionPrototype(state);
}

NativeFunctionObject::NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info)
    : Object(state, realmFunctionPrototype(state), 2)
    , m_info(info)
    , m_realm(state.context())
{
    setLengthAndName(state);
}

NativeFunctionObject::NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info, BuiltinConstructorTag)
    : Object(state, realmFunctionPrototype(state))
    , m_info(info)
    , m_realm(state.context())
{
    // Must be defined before "length" and "name" so that it takes the first place; the shared
    // structure used by the other constructors has no room for it.
    directDefineOwnProperty(state, ObjectPropertyName(state.context()->staticStrings().prototype),
        ObjectPropertyDescriptor(Value(),
            ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
                | ObjectPropertyDescriptor::NonConfigurablePresent));
    defineLengthAndName(state);
}

// Does not ask the realm for Function.prototype, so it can build that very object.
NativeFunctionObject::NativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info, Object* prototype)
    : Object(state, prototype, 2)
    , m_info(info)
    , m_realm(state.context())
{
    setLengthAndName(state);
}

void NativeFunctionObject::setLengthAndName(ExecutionState& state)
{
    // The object is new, with room for two values: it takes the shared
    // structure that defining "length" and then "name" (both read-only,
    // hidden and configurable) on the empty one leads to, without looking up
    // the two transitions (errors make two functions each for "stack").
    m_structure = state.context()->vmInstance()->structureWithLengthName();
    // The slot order must match the structure: "length" in 0, "name" in 1.
    m_values[0] = StoredValue(Value(static_cast<double>(m_info.argumentCount)));
    m_values[1] = StoredValue(Value(m_info.name.string()));
}

void NativeFunctionObject::defineLengthAndName(ExecutionState& state)
{
    StaticStrings& strings = state.context()->staticStrings();
    const uint32_t fixed = ObjectPropertyDescriptor::NonWritablePresent | ObjectPropertyDescriptor::NonEnumerablePresent
        | ObjectPropertyDescriptor::ConfigurablePresent;
    directDefineOwnProperty(state, ObjectPropertyName(strings.length),
        ObjectPropertyDescriptor(Value(static_cast<double>(m_info.argumentCount)), fixed));
    directDefineOwnProperty(
        state, ObjectPropertyName(strings.name), ObjectPropertyDescriptor(Value(m_info.name.string()), fixed));
}

Context* NativeFunctionObject::getFunctionRealm(ExecutionState&)
{
    return m_realm;
}

// Entered only with argc below argumentCount, so the copy always fits. For a "length" of 3 and one
// argument, slot 0 is filled and slots 1 and 2 stay undefined. The callback still receives argc as
// 1, so it can tell a missing argument from a passed undefined, yet may read up to argv[2].
Value NativeFunctionObject::invokeWithMissingArguments(
    ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget)
{
    // The copy lives on the native stack, which the collector scans.
    constexpr size_t inlineCount = 8;
    Value inlineArguments[inlineCount];
    ValueVector heapArguments;
    Value* arguments = inlineArguments;
    // Up to 8 declared arguments stay on the stack; from 9 on the vector is used, sized once so
    // that the pointer taken from it stays valid through the call.
    if (m_info.argumentCount > inlineCount) {
        heapArguments.resize(m_info.argumentCount);
        arguments = heapArguments.data();
    }
    for (size_t index = 0; index < argc; index++)
        arguments[index] = argv[index];
    return invokeCallback(state, thisValue, argc, arguments, newTarget);
}

// Uses the realm of the state passed in, not m_realm.
Value NativeFunctionObject::realmGlobalObject(ExecutionState& state)
{
    return Value(state.context()->globalObject());
}

Value NativeFunctionObject::call(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv)
{
    return invoke(state, thisValue, argc, argv, nullptr);
}

Value NativeFunctionObject::construct(ExecutionState& state, size_t argc, Value* argv, Object* newTarget)
{
    if (!m_info.isConstructor())
        return constructDefault(state);
    // new.target is never null here, which is how invokeCallback knows a construction and leaves
    // the undefined this value alone, even for a sloppy function.
    return invoke(state, Value(), argc, argv, newTarget ? newTarget : this);
}

} // namespace Kestrone
