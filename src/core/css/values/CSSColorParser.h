// Reading colours from CSS text: the hexadecimal, rgb(), rgba(), hsl() and
// hsla() forms and "transparent", and the colour value parser of the colour
// properties, which adds "currentcolor" and the named colours.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <string>

namespace Quendril {

struct CSSValueTokenList;

// One colour word as the value tokenizer delivers it (nothing is trimmed).
// On success stores kColor and the colour in the pair and returns true.
bool parseCSSColor(const std::string& text, CSSStyleValuePair& pair);
bool parseCSSColor(const char* text, size_t length, CSSStyleValuePair& pair);

// parseCSSColor, then "currentcolor" as kNamedColor 149, then a colour
// keyword as kNamedColor with its index; false otherwise.
bool updateValueColor(CSSStyleValuePair& pair, const std::string& word);
// updateValueColor on the only word of the value; false for any other count.
bool updateValueSingleColor(CSSStyleValuePair& pair, const CSSValueTokenList& words);

} // namespace Quendril
