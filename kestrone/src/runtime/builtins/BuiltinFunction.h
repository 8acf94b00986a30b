// What the Function builtin shares with the rest of the engine: the native
// behind Function.prototype[Symbol.hasInstance], which `instanceof`
// recognises so that it can answer without calling it, and the tests for
// `apply` and `call`, whose calls the interpreter may make itself.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class NativeFunctionObject;
class Object;
class PointerValue;

// OrdinaryHasInstance(this value, argument 0); false for a non-object this.
Value builtinFunctionHasInstance(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*);

// Whether the value is Function.prototype.apply of some realm.
bool isBuiltinFunctionApply(const Value& value);
// Whether the object is Function.prototype.apply / .call of some realm.
bool isBuiltinFunctionApply(const PointerValue* object);
bool isBuiltinFunctionCall(const PointerValue* object);
// Whether apply reads the argument list `list` without a lookup, as the
// interpreter may then do itself: undefined or null (no arguments), a fast
// array, an arguments object whose "length" is the one it was made with;
// `count` is then the number of arguments. copyDirectApplyArguments writes
// them to `out` without allocating; it answers false, having written a part,
// when an element is not plain (a hole, a redefined or deleted entry): apply
// then reads that one through the ordinary lookup.
bool directApplyLength(ExecutionState& state, const Value& list, size_t& count);
bool copyDirectApplyArguments(ExecutionState& state, const Value& list, size_t count, Value* out);
// `target.call(thisArgument, ...)` where `call` is Function.prototype.call
// (of some realm) and the target a native function: what the built-in does,
// with its native state between the caller's and the target's, without
// looking the target up again as a callable.
Value callNativeThroughCall(
    ExecutionState& state, NativeFunctionObject* call, NativeFunctionObject* target, size_t argc, Value* argv);
// The most arguments Function.prototype.apply passes on.
constexpr size_t maximumApplyArguments = 65535;

} // namespace Kestrone
