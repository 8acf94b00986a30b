// How far a block's content reaches beyond its padding box, computed on
// demand and cached in its box-model record, and the scroll offsets that
// extent allows.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

namespace Quendril {

class Frame;
class FrameBlockBox;

// The union of the padding box and what the children or line boxes paint,
// in the block's own coordinates.
LayoutRect childrenOverflowRect(FrameBlockBox&, bool stopAtFlexibleBoxes);
// Recomputes the cached extent when layout marked it dirty.
void updateScrollableOverflowIfNeeded(FrameBlockBox&);
// How far the content reaches on each axis: the scrollable overflow where
// it passes the padding box, else the padding box.
LayoutSize scrollExtent(FrameBlockBox&);
// The largest scroll offsets the extent allows (never negative).
LayoutPoint scrollLimit(FrameBlockBox&);
// The offset clamped to [0, limit] on each axis.
LayoutPoint clampScrollOffset(FrameBlockBox&, LayoutPoint offset);

// How far the frame's content is scrolled: the document frame's scroll
// position, the stored offsets of a block box's element, else zero.
LayoutPoint scrollOffsetOf(const Frame&);
// After a layout: each box's stored offsets clamped to [0, limit] of its
// new extent; an axis whose overflow is visible drops its offset.
void clampScrollOffsetsInTree(Frame& root);
// The position of frame in ancestor's coordinates: the positions of frame
// and of its ancestors below ancestor, minus the scroll offsets of the
// block boxes between them (and of ancestor itself with
// subtractAncestorScroll). A fixed-position frame does not move with the
// scrolling of anything above it. An ancestor off frame's parent chain is
// reached through the document origin.
LayoutPoint offsetInAncestor(const Frame& frame, const Frame* ancestor, bool subtractAncestorScroll);
// Whether the frame is fixed-positioned, so that no scrolling above it
// moves it.
bool scrollIsFixedPositioned(const Frame&);

} // namespace Quendril
