// The overlay scroll bars of a scrolling box: 4 px thumbs of dark grey
// along the right (left for right-to-left boxes) and bottom edges, shown
// while the box scrolls and fading out over 500 ms after its last scroll.
#pragma once

#include "platform/canvas/Color.h"

#include <cstdint>

namespace Quendril {

class Canvas;
class Compositor;
class DragScrollState;
class FrameBlockBox;

// The thumbs' rectangles in the box's own coordinates (CSS pixels); a
// rectangle of width 0 is a bar that is not shown.
struct ScrollbarRects {
    FloatRect vertical;
    FloatRect horizontal;
};
ScrollbarRects scrollbarRects(FrameBlockBox&, uint32_t overflowX, uint32_t overflowY);

// Paints the bars of the box (whose origin is the canvas origin) for the
// state's last scroll; nothing without a state or 500 ms after the scroll.
void paintScrollbars(DragScrollState*, Canvas*, FrameBlockBox*, uint32_t overflowX, uint32_t overflowY);
void paintScrollbars(DragScrollState*, Compositor*, FrameBlockBox*, uint32_t overflowX, uint32_t overflowY);
// The bars of a box whose node keeps a drag-scroll state.
void paintScrollbarsOfBox(Canvas&, FrameBlockBox&);

} // namespace Quendril
