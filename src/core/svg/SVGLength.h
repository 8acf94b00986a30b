// SVG lengths. parseLengthValue is the reader of one length or percentage
// token that the SVG presentation attributes and the CSS border-width,
// border-spacing and filter-argument parsers share.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

// A number followed by a length unit (px em ex in cm mm pt pc vw vh vmin
// vmax rem ch, exact bytes), or by nothing when the number is 0 or bit 8 is
// set (px), or by "%" with bit 2 (kPercentage, the fraction); bit 1 allows
// negative numbers. The whole text must be read. No keywords, no calc. The
// pair may be written when the result is false.
bool parseLengthValue(const char* text, size_t length, uint32_t flags, CSSStyleValuePair&);

} // namespace Quendril
