// What the Function builtin shares with the rest of the engine: the native
// behind Function.prototype[Symbol.hasInstance], which `instanceof`
// recognises so that it can answer without calling it.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class Object;

// OrdinaryHasInstance(this value, argument 0); false for a non-object this.
Value builtinFunctionHasInstance(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*);

} // namespace Kestrone
