// Reading the functions of the CSS filter property: one word of the value
// (blur(4px), drop-shadow(2px 2px black), url(#f) ...) into the
// CSSFilterFunctionValue that a kFilterFunction pair holds.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <string>

namespace Quendril {

struct CSSFilterFunctionValue;

namespace CSSFilterFunction {

// A new function for a word (url() as written, named functions in any
// ASCII case); null when the word is no filter function.
CSSFilterFunctionValue* create(const std::string& word);
// The argument text of a named function (type 0 to 9) into pair.
bool parseArguments(int32_t type, const std::string& text, CSSStyleValuePair& pair);
// The function name of a type; "" for 10 and above.
const char* nameOf(int32_t type);

} // namespace CSSFilterFunction

// drop-shadow(): two to four lengths and at most one colour, in any order,
// as a space-separated value list.
bool parseDropShadowArguments(const std::string& text, CSSStyleValuePair&);
// One drop-shadow word: a length (negative allowed) or a colour.
bool parseShadowLengthOrColor(const std::string& word, CSSStyleValuePair&);

} // namespace Quendril
