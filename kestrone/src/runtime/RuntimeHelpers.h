// Small helpers that the builtins and the run-time objects share: the callable
// test, the object view of a value known to be an object, the realm's static
// strings, an ordinary [[Get]] and a TypeError with a message alone.
#pragma once

#include "kestrone/Value.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/StaticStrings.h"

namespace Kestrone {

inline bool isCallable(const Value& value)
{
    return value.isPointerValue() && value.asPointerValue()->isCallable();
}

// The caller has checked that `value` is an object.
inline Object* asObject(const Value& value)
{
    return static_cast<Object*>(value.asPointerValue());
}

inline StaticStrings& stringsOf(ExecutionState& state)
{
    return state.context()->staticStrings();
}

inline Value getProperty(ExecutionState& state, Object* object, const ObjectPropertyName& name)
{
    return object->get(state, name).value(state, Value(object));
}

[[noreturn]] inline void throwTypeError(ExecutionState& state, const char* message)
{
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", message);
}

} // namespace Kestrone
