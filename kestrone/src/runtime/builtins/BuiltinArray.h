// What the Array family's files share: ArraySpeciesCreate, the message
// helpers of the Array natives and the natives of Array.prototype that live
// in BuiltinArrayIteration.cpp (the walkers) and BuiltinArrayMutators.cpp, so
// that the installer can define them in table order.
#pragma once

#include "kestrone/ErrorCode.h"
#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;
class Object;

// ArraySpeciesCreate: a new array of `length` (at most 2^53 - 1) made by the
// source's species constructor when the source is an array that names one,
// else a plain array of the current realm (RangeError "Invalid array length"
// above 2^32 - 1).
Object* arraySpeciesCreate(ExecutionState& state, Object* source, uint64_t length);

namespace ArrayBuiltins {

#define KESTRONE_DECLARE_ARRAY_NATIVE(name) \
    Value name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

// Array.prototype walkers.
KESTRONE_DECLARE_ARRAY_NATIVE(forEach)
KESTRONE_DECLARE_ARRAY_NATIVE(map)
KESTRONE_DECLARE_ARRAY_NATIVE(filter)
KESTRONE_DECLARE_ARRAY_NATIVE(some)
KESTRONE_DECLARE_ARRAY_NATIVE(every)
KESTRONE_DECLARE_ARRAY_NATIVE(find)
KESTRONE_DECLARE_ARRAY_NATIVE(findIndex)
KESTRONE_DECLARE_ARRAY_NATIVE(findLast)
KESTRONE_DECLARE_ARRAY_NATIVE(findLastIndex)
KESTRONE_DECLARE_ARRAY_NATIVE(indexOf)
KESTRONE_DECLARE_ARRAY_NATIVE(lastIndexOf)
KESTRONE_DECLARE_ARRAY_NATIVE(includes)
KESTRONE_DECLARE_ARRAY_NATIVE(reduce)
KESTRONE_DECLARE_ARRAY_NATIVE(reduceRight)
KESTRONE_DECLARE_ARRAY_NATIVE(at)

// Array.prototype mutators.
KESTRONE_DECLARE_ARRAY_NATIVE(push)
KESTRONE_DECLARE_ARRAY_NATIVE(pop)
KESTRONE_DECLARE_ARRAY_NATIVE(shift)
KESTRONE_DECLARE_ARRAY_NATIVE(unshift)
KESTRONE_DECLARE_ARRAY_NATIVE(fill)
KESTRONE_DECLARE_ARRAY_NATIVE(copyWithin)
KESTRONE_DECLARE_ARRAY_NATIVE(with)

// Array.prototype reordering, cutting, joining and flattening.
KESTRONE_DECLARE_ARRAY_NATIVE(sort)
KESTRONE_DECLARE_ARRAY_NATIVE(toSorted)
KESTRONE_DECLARE_ARRAY_NATIVE(reverse)
KESTRONE_DECLARE_ARRAY_NATIVE(splice)
KESTRONE_DECLARE_ARRAY_NATIVE(concat)
KESTRONE_DECLARE_ARRAY_NATIVE(slice)
KESTRONE_DECLARE_ARRAY_NATIVE(toSpliced)
KESTRONE_DECLARE_ARRAY_NATIVE(toReversed)
KESTRONE_DECLARE_ARRAY_NATIVE(flat)
KESTRONE_DECLARE_ARRAY_NATIVE(flatMap)
KESTRONE_DECLARE_ARRAY_NATIVE(toLocaleString)

#undef KESTRONE_DECLARE_ARRAY_NATIVE

// TypeError "%s: <message>" naming Array.prototype.<functionName>.
[[noreturn]] void throwPrototypeError(
    ExecutionState& state, ErrorCode code, const char* functionName, const char* templateString);

} // namespace ArrayBuiltins
} // namespace Kestrone
