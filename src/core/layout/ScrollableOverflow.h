// How far a block's content reaches beyond its padding box, computed on
// demand and cached in its box-model record, and the scroll offsets that
// extent allows.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

namespace Quendril {

class FrameBlockBox;

// The union of the padding box and what the children or line boxes paint,
// in the block's own coordinates.
LayoutRect childrenOverflowRect(FrameBlockBox&, bool stopAtFlexibleBoxes);
// Recomputes the cached extent when layout marked it dirty.
void updateScrollableOverflowIfNeeded(FrameBlockBox&);
// The largest scroll offsets the extent allows (never negative).
LayoutPoint scrollLimit(FrameBlockBox&);
// The offset clamped to [0, limit] on each axis.
LayoutPoint clampScrollOffset(FrameBlockBox&, LayoutPoint offset);

} // namespace Quendril
