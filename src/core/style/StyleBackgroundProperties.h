// The position steps of the background and mask longhands: the setters that
// write one layer's position, and the readers that turn a position value
// (a keyword, a side with an offset, a length or a list of them) into
// Lengths and hand each to a setter with its layer index.
#pragma once

#include <cstdint>

namespace Quendril {

class ComputedStyle;
class Length;
struct CSSStyleValuePair;

// Writes the position of one layer, growing the layer list and raising the
// property's count to index + 1.
using LayerPositionSetter = void (*)(ComputedStyle*, const Length&, uint32_t index);

// Background layers (the style's BackgroundData, created when absent).
void backgroundPositionXCallback(ComputedStyle*, const Length&, uint32_t index);
void backgroundPositionYCallback(ComputedStyle*, const Length&, uint32_t index);
// Mask layers (the style's mask layer list, created when absent).
void maskPositionXCallback(ComputedStyle*, const Length&, uint32_t index);
void maskPositionYCallback(ComputedStyle*, const Length&, uint32_t index);

// Horizontal positions: left 0%, center 50%, right 100%, "right <offset>"
// as calc(100% - offset), lengths as they convert (0% otherwise); a list
// gives item k to layer k.
void setComputedStyleUnitPositionX(ComputedStyle*, const CSSStyleValuePair&, uint32_t index, LayerPositionSetter);
// The same with top, center and bottom.
void setComputedStyleUnitPositionY(ComputedStyle*, const CSSStyleValuePair&, uint32_t index, LayerPositionSetter);

} // namespace Quendril
