// CSS colour keywords carried as a small index: 0 to 147 the standard named
// colours, 148 "transparent", 149 the current colour.
#pragma once

#include "platform/canvas/Color.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class String;

constexpr uint32_t kNamedColorTransparent = 148;
constexpr uint32_t kNamedColorCurrentColor = 149;

// Exact, case-sensitive match of a lower-case keyword of indices 0 to 148;
// false (index untouched) otherwise, "currentcolor" included.
bool namedColorFromName(const char* bytes, size_t length, uint32_t& index);
// The keyword of an index (149 gives "currentColor"); null above 149.
const char* namedColorName(uint32_t index);
// 0xRRGGBB of indices 0 to 147; false for any other index.
bool namedColorRGB(uint32_t index, uint32_t& rgb);

// The keyword as a String; aborts above 149.
String* namedColorToString(uint32_t index);
// The colour of indices 0 to 148 (transparent is all zero); aborts otherwise.
Color namedColorToColor(uint32_t index);

} // namespace Quendril
