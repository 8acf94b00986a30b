// var() substitution: a stored value text that refers to custom properties
// is rewritten token by token for one element, giving plain text that the
// property's parser then reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

class CustomPropertyMap;
class String;
struct CSSStyleValuePair;
struct CSSValueTokenList;

// Where the names of one element are looked up: the map being cascaded for
// the element (null when it declares none), then its ancestors' computed
// custom properties from the nearest outwards (null entries are passed over).
struct CustomPropertyScope {
    const CustomPropertyMap* own { nullptr };
    const CustomPropertyMap* const* ancestors { nullptr };
    size_t ancestorCount { 0 };
};

// The first "var(" at or after from and the first ")" after it (nesting is
// not considered). False, with -1 positions, when either is missing.
bool findVariableReference(const char* text, size_t length, int32_t from, int32_t& start, int32_t& end);

// Splits a value text into tokens: white space and "," end a token outside
// parentheses and quotes, a "," is a token of its own, white-space runs
// inside a function or a quote become one space, and a ")" closing the
// outermost "(" ends its token. A function still open at the end is dropped.
void splitValueTokens(CSSValueTokenList& out, const char* text, size_t length);

// The text with every valid var() reference replaced by its value: tokens
// joined by single spaces, white space trimmed at both ends. An invalid
// reference leaves its token as it was. A custom property's value is
// substituted in its turn before it is used, as are references that a pass
// leaves as written (a fallback item that is a reference).
//
// The value is invalid where it is computed, and the result empty, when a
// reference names a custom property without a fallback to take instead and
// that property is defined nowhere, or is invalid itself: it refers to
// itself, directly or through others (found at once, however large the text
// would grow), or it names such a property in its turn. The value is invalid
// too when it passes a fixed bound, which logs one warning: a text of a
// megabyte (a value that doubles at each of twenty levels), sixteen written
// at all levels together, or more than 128 custom properties substituted one
// inside another. invalid, when given, is set when the value is invalid.
std::string resolveVariableReferences(
    const CustomPropertyScope&, const char* text, size_t length, bool* invalid = nullptr);

// The value text of the custom property name with its references
// substituted as above; a reference back to the property itself, directly or
// through others, makes it invalid.
std::string resolveCustomPropertyValue(
    const CustomPropertyScope&, String* name, const char* text, size_t length, bool* invalid = nullptr);

// The text of a kVariableReference pair with its references resolved; a
// pair whose secondary kind is kCalc keeps its calc( ... ) wrapper around the
// resolved inside (an invalid value gives the empty text).
std::string resolveVariablePairText(
    const CustomPropertyScope&, const CSSStyleValuePair&, bool* invalid = nullptr);

} // namespace Quendril
