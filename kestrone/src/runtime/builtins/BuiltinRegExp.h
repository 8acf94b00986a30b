// What the String builtins use of RegExp, and the parts of the RegExp
// installation that live in files of their own.
#pragma once

#include "kestrone/Value.h"
#include "runtime/RegExpPrototypeObject.h"

#include <cstddef>

namespace Kestrone {

class ExecutionState;
class Object;
class String;
class Symbol;

// RegExpExec: calls R's "exec" when it is callable (its result must be null
// or an object), else the initial exec, which needs a RegExp object.
Value regExpExec(ExecutionState& state, Object* regexp, String* subject);

// Whether `flags` (a flags text) holds the letter.
bool flagsContain(String* flags, char16_t letter);
// Whether a flags text asks for code-point steps after empty matches (u or v).
bool flagsAreFullUnicode(String* flags);

// Whether a String method may match `value` natively, with the same outcome
// as through the symbol protocol: a RegExp object without y whose only own
// property is lastIndex, whose prototype is the realm's RegExp.prototype with
// exec, flags and the flag getters as installed; for split also the
// "constructor" link and RegExp[Symbol.species] as installed.
bool hasInitialRegExpProtocol(ExecutionState& state, const Value& value, bool forSplit);
// hasInitialRegExpProtocol of a value whose protocol method under `method`
// is `initial`, told from RegExp.prototype's remembered method slots in one
// pass, without regExpProtocolMethod's search: false also while those slots
// are not remembered (regExpProtocolMethod remembers them).
bool takesInitialProtocolMethod(
    ExecutionState& state, const Value& value, RegExpPrototypeObject::ProtocolMethod method, Object* initial, bool forSplit);
// Whether `prototype` is the realm's RegExp.prototype with exec, flags and
// the flag getters as installed (their slots are remembered on the first
// call that finds them so).
bool hasInitialFlagGetters(ExecutionState& state, Object* prototype);
// Whether the flags getter would answer the object's own letters: a RegExp
// without own flag or source properties whose prototype is the realm's
// RegExp.prototype, with exec, flags and the flag getters as installed.
bool hasUntouchedFlags(ExecutionState& state, Object* object);

// GetMethod(value, key) for the keys the String methods look up (match,
// replace, search, split, matchAll): for a RegExp whose only own property is
// lastIndex and whose prototype is the realm's RegExp.prototype, a
// callable from that prototype's remembered slot, without a search by key.
Value regExpProtocolMethod(ExecutionState& state, const Value& value, Symbol* key);

namespace RegExpProtocol {

// RegExp.prototype[Symbol.search], [Symbol.split], [Symbol.replace],
// [Symbol.match], [Symbol.matchAll] and the RegExp String Iterator's next.
Value search(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
Value split(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
Value replace(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
Value match(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
Value matchAll(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
Value iteratorNext(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

} // namespace RegExpProtocol

// Defines the legacy accessors (input, lastMatch, $1 ... and their short
// keys) on the realm's RegExp constructor.
void defineLegacyRegExpAccessors(ExecutionState& state, Object* constructor);

} // namespace Kestrone
