// What the three source files of the String builtin share: the receiver
// conversion every String.prototype native starts with, and the natives
// that BuiltinString.cpp installs but the other two files define
// (BuiltinStringSearch.cpp: searching, replacing and splitting;
// BuiltinStringTransforms.cpp: the natives that build a new string).
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class Object;
class String;

namespace StringBuiltins {

// RequireObjectCoercible: TypeError "String.prototype.<name>: this value is
// undefined or null".
void requireObjectCoercible(ExecutionState& state, const Value& thisValue, const char* functionName);
// RequireObjectCoercible, then ToString of the receiver (a string receiver
// is taken as it is).
String* thisString(ExecutionState& state, const Value& thisValue, const char* functionName);
// ToString of an argument, a string taken as it is.
inline String* argumentString(ExecutionState& state, const Value& value)
{
    return value.isString() ? value.asString() : value.toString(state);
}

#define KESTRONE_STRING_NATIVE(name) \
    Value name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

// Search, replace and split.
KESTRONE_STRING_NATIVE(indexOf)
KESTRONE_STRING_NATIVE(lastIndexOf)
KESTRONE_STRING_NATIVE(includes)
KESTRONE_STRING_NATIVE(startsWith)
KESTRONE_STRING_NATIVE(endsWith)
KESTRONE_STRING_NATIVE(search)
KESTRONE_STRING_NATIVE(match)
KESTRONE_STRING_NATIVE(matchAll)
KESTRONE_STRING_NATIVE(replace)
KESTRONE_STRING_NATIVE(replaceAll)
KESTRONE_STRING_NATIVE(split)

// Transforms.
KESTRONE_STRING_NATIVE(concat)
KESTRONE_STRING_NATIVE(slice)
KESTRONE_STRING_NATIVE(substring)
KESTRONE_STRING_NATIVE(substr)
KESTRONE_STRING_NATIVE(repeat)
KESTRONE_STRING_NATIVE(padStart)
KESTRONE_STRING_NATIVE(padEnd)
KESTRONE_STRING_NATIVE(trim)
KESTRONE_STRING_NATIVE(trimStart)
KESTRONE_STRING_NATIVE(trimEnd)
KESTRONE_STRING_NATIVE(toLowerCase)
KESTRONE_STRING_NATIVE(toUpperCase)
KESTRONE_STRING_NATIVE(toLocaleLowerCase)
KESTRONE_STRING_NATIVE(toLocaleUpperCase)
KESTRONE_STRING_NATIVE(localeCompare)
KESTRONE_STRING_NATIVE(normalize)
KESTRONE_STRING_NATIVE(isWellFormed)
KESTRONE_STRING_NATIVE(toWellFormed)

// The Annex B HTML methods.
KESTRONE_STRING_NATIVE(anchor)
KESTRONE_STRING_NATIVE(big)
KESTRONE_STRING_NATIVE(blink)
KESTRONE_STRING_NATIVE(bold)
KESTRONE_STRING_NATIVE(fixed)
KESTRONE_STRING_NATIVE(fontcolor)
KESTRONE_STRING_NATIVE(fontsize)
KESTRONE_STRING_NATIVE(italics)
KESTRONE_STRING_NATIVE(link)
KESTRONE_STRING_NATIVE(small)
KESTRONE_STRING_NATIVE(strike)
KESTRONE_STRING_NATIVE(sub)
KESTRONE_STRING_NATIVE(sup)

#undef KESTRONE_STRING_NATIVE

} // namespace StringBuiltins
} // namespace Kestrone
