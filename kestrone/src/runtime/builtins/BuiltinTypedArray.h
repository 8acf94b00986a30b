// What the ArrayBuffer, DataView and typed-array builtins share: ToIndex,
// SpeciesConstructor, the typed-array creation operations and the length
// getter.
#pragma once

#include "runtime/TypedArrayType.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;
class GlobalObject;
class Object;
class TypedArrayObject;

namespace Builtins {

// ToIndex: undefined gives 0; false (nothing stored) for a negative value or
// one above 2^53 - 1.
bool toIndex(ExecutionState& state, const Value& value, uint64_t& index);
// SpeciesConstructor(object, fallback).
Object* speciesConstructor(ExecutionState& state, Object* object, Object* fallback);
// TypedArrayCreate(constructor, arguments).
TypedArrayObject* typedArrayCreate(ExecutionState& state, Object* constructor, size_t argc, Value* argv);
// TypedArraySpeciesCreate(exemplar, arguments).
TypedArrayObject* typedArraySpeciesCreate(ExecutionState& state, TypedArrayObject* exemplar, size_t argc, Value* argv);
// TypedArrayCreateSameType(exemplar, «length»).
TypedArrayObject* typedArrayCreateSameType(ExecutionState& state, TypedArrayObject* exemplar, size_t length);
// Defines the members of %TypedArray%.prototype in their fixed order.
void defineTypedArrayPrototypeMembers(ExecutionState& state, GlobalObject* global, Object* prototype);
} // namespace Builtins

// The getter of %TypedArray%.prototype.length, which the interpreter's
// property caches recognise so that they can answer without calling it.
Value builtinTypedArrayLengthGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*);

} // namespace Kestrone
