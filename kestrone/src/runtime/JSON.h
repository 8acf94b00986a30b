// JSON.parse and JSON.stringify as the builtins and the engine call them.
//
// parse reads the text with RapidJSON's reader (events straight into
// JavaScript values, no document tree) and, with a callable reviver, walks
// the result bottom-up. Syntax errors are SyntaxErrors with the reader's
// English text. Numbers have no range limit (overflow gives an infinity), and
// only the real end of the text ends it: a U+0000 unit after the value is
// "other values".
//
// stringify writes into one growing buffer of 16-bit units and makes the
// String at the end.
//
// Nesting is bounded by the engine's stack limit in both directions: too
// deep a text or value gives RangeError "Maximum call stack size exceeded".
// Every value read, and every element and member written, spends a step of
// the execution budget.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;

namespace JSON {

Value parse(ExecutionState& state, const Value& text, const Value& reviver);
// The text as 16-bit units; throws the SyntaxError of a malformed text.
Value parseJSONText(ExecutionState& state, const char16_t* units, size_t length);
// The JSON text of `value`, or undefined when it serialises to nothing.
Value stringify(ExecutionState& state, const Value& value, const Value& replacer, const Value& space);

} // namespace JSON
} // namespace Kestrone
