// How the animation code reads and writes the animated properties of a
// computed style, and which task class animates which property. Every
// reader answers the value the element shows when the style stores none
// (a border or outline without a colour of its own shows the current
// colour, a style without opacity shows 1), so the start value of a
// transition, the value a task writes and the value it compares for
// retargeting are read the same way.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/Length.h"
#include "platform/canvas/Color.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ComputedStyle;
class Element;

namespace AnimatedProperties {

using Key = CSSStyleValuePair::KeyKind;

// The property numbers the animation code dispatches on.
enum : uint32_t {
    kColor = 1,
    kBackgroundColor = 3,
    kBackgroundSize = 5,
    kBackgroundPositionX = 11,
    kBackgroundPositionY = 12,
    kPaddingTop = 21,
    kPaddingRight = 22,
    kPaddingBottom = 23,
    kPaddingLeft = 24,
    kMarginTop = 29,
    kMarginRight = 30,
    kMarginBottom = 31,
    kMarginLeft = 32,
    kTop = 37,
    kBottom = 38,
    kLeft = 39,
    kRight = 40,
    kWidth = 41,
    kHeight = 42,
    kMaxWidth = 43,
    kMinWidth = 44,
    kMaxHeight = 45,
    kMinHeight = 46,
    kTextDecorationColor = 51,
    kBorderTopColor = 62,
    kBorderRightColor = 63,
    kBorderBottomColor = 64,
    kBorderLeftColor = 65,
    kBorderTopWidth = 78,
    kBorderRightWidth = 79,
    kBorderBottomWidth = 80,
    kBorderLeftWidth = 81,
    kTransform = 95,
    kVisibility = 97,
    kOpacity = 104,
    kX = 122,
    kY = 123,
    kX1 = 124,
    kY1 = 125,
    kX2 = 126,
    kY2 = 127,
    kR = 128,
    kRx = 129,
    kRy = 130,
    kCx = 131,
    kCy = 132,
    kAll = 139,
    kOutlineColor = 147,
    kFontSize = 163,
    kCaretColor = 185,
    kBorder = 211,
    kBorderTop = 212,
    kBorderRight = 213,
    kBorderBottom = 214,
    kBorderLeft = 215,
    kBorderWidth = 218,
    kBorderColor = 219,
    kBackground = 225,
    kBackgroundPosition = 227,
    kTextDecoration = 231,
    kMargin = 232,
    kPadding = 235,
    kFont = 238,
    kOutline = 239,
};

// The longhands a transition-property entry starts: the entry itself for
// an animated longhand, each animated longhand a shorthand sets (border:
// the four widths and colours; background: its colour, positions and size;
// margin and padding: the four sides; font: the size; ...). Writes at most
// kMaxLonghands numbers to out and returns their count; 0 for an entry
// that animates nothing (all is expanded by the caller).
constexpr size_t kMaxLonghands = 8;
size_t transitionLonghands(uint32_t entry, uint32_t* out);
// Whether an entry starts (covers) the longhand property.
bool entryCovers(uint32_t entry, uint32_t property);

// The classifiers that choose a keyframe task's class.
bool isColorProperty(uint32_t property);
bool isLengthProperty(uint32_t property);
bool isLengthSizeProperty(uint32_t property);

// ---- Colours ------------------------------------------------------------------------
// The colour shown for a colour property; false for another property.
bool colorOf(const ComputedStyle&, uint32_t property, Color& out);
// Writes a colour property (creating the record that holds it); false for
// another property.
bool setColor(ComputedStyle&, uint32_t property, const Color&);

// ---- Lengths ------------------------------------------------------------------------
// The Length a length property holds (box sides, offsets, sizes, border
// widths, font size, the SVG geometry lengths (x, y, x1 ... cy), and the background
// position of layer modulo the position count); the initial value when
// the style stores none. The border side shorthands 212-215 read that
// side's width. False for another property.
bool lengthOf(const ComputedStyle&, uint32_t property, uint64_t layer, Length& out);
// Writes a length property; a background position grows the layers up to
// layer. A font size also picks the style's font again for element.
bool setLength(ComputedStyle&, uint32_t property, uint64_t layer, const Length&, Element*);

// ex, em, rem, ch and the viewport units: lengths that become px through
// the element's fonts or its window.
inline bool isFontOrViewportRelative(const Length& length)
{
    return length.type() >= Length::Ex && length.type() <= Length::Vmax;
}

// ---- Other values -------------------------------------------------------------------
// 1 without an opacity.
float opacityOf(const ComputedStyle&);
void setOpacity(ComputedStyle&, float);

} // namespace AnimatedProperties
} // namespace Quendril
