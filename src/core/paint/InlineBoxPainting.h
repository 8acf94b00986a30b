// The painting of the boxes inline layout makes: line boxes, inline box
// fragments and text boxes, in the three passes of a block's lines (0
// inline boxes and text, 1 atomic inline-level boxes, 2 replaced boxes)
// and the pass of their floats, and their painting flags.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

#include <cstdint>

namespace Quendril {

class Canvas;
class ComputedStyle;
class Frame;
class FrameBox;
class InlineBoxLayoutParentBox;
class InlineTextItem;
class VisibleRectContext;

// For each item of box: marks it as inline content, records on box and on
// the inline layout parents above it which line pass its content needs
// (unless it has a stacking context of its own), then computes the item's
// own flags.
void computeInlineItemPaintingFlags(InlineBoxLayoutParentBox&);

// The pass that paints only the floats of lines, each whole: it runs in
// the float stage of the block that holds the lines, so that floats come
// over block backgrounds and under all line content of their stacking
// context.
constexpr int32_t kLineFloatPass = 3;

// Paints a line box, inline box fragment or text box with its corner at
// (x, y) in the pass; other boxes are ignored.
void paintInlineLayoutBox(FrameBox&, Canvas&, int32_t pass, LayoutUnit x, LayoutUnit y);

// The text of the box, its shadows under it, in the text style's font and
// colour with the canvas's decorations; only pass 0 paints.
void paintInlineTextBox(InlineTextItem&, Canvas&, int32_t pass, LayoutUnit x, LayoutUnit y);

// The visible rectangle of a line box, inline box fragment or text box
// (a text box also adds its ink beyond its box while painting); other
// boxes through their own operation.
void computeInlineVisibleRect(FrameBox&, VisibleRectContext&);

// A box that starts a decoration context of its own (floating, absolutely
// positioned, inline-block, inline-table) clears the canvas's text
// decorations; any other adds its style's to them.
void applyTextDecorationsOfBox(Canvas&, const Frame&);

// The style a text box draws with: the first-line style when the box sits
// on a first line that has one, else its own.
ComputedStyle* textStyleOf(InlineTextItem&);

} // namespace Quendril
