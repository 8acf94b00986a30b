// What the Function builtin shares with the rest of the engine: the native
// behind Function.prototype[Symbol.hasInstance], which `instanceof`
// recognises so that it can answer without calling it, and the tests for
// `apply` and `call`, whose calls the interpreter may make itself.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class Object;
class PointerValue;

// OrdinaryHasInstance(this value, argument 0); false for a non-object this.
Value builtinFunctionHasInstance(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*);

// Whether the value is Function.prototype.apply of some realm.
bool isBuiltinFunctionApply(const Value& value);
// Whether the object is Function.prototype.call of some realm.
bool isBuiltinFunctionCall(const PointerValue* object);
// The most arguments Function.prototype.apply passes on.
constexpr size_t maximumApplyArguments = 65535;

} // namespace Kestrone
