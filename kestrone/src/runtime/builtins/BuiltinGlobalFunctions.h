// The value properties of the global object (globalThis, Infinity, NaN,
// undefined) and the global functions parseInt, parseFloat, isNaN and
// isFinite.
#pragma once

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class GlobalObject;

void installGlobalFunctions(ExecutionState& state, GlobalObject* globalObject);

class Value;
// Whether the value is an eval function the global functions installed (a
// call of it by the name eval is a direct eval).
bool isBuiltinEvalFunction(const Value& value);

// The numeric prefix of a string by the parseFloat rules, read in the C
// locale whatever the process locale is: NaN when there is none.
double parseFloatPrefix(const char16_t* units, size_t length);
// parseInt after the string conversion: radix 0 means 10 or 16 by prefix.
double parseIntOfUnits(const char16_t* units, size_t length, int radix);

} // namespace Kestrone
