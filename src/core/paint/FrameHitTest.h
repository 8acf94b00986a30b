// Which frame lies under a point, asked of the boxes of one stacking
// context stage by stage. Hit-test stages run in the reverse of the paint
// stages: 0 positioned boxes' content, 1 inline-level boxes and flex items,
// 2 floats, 3 in-flow blocks and inline content.
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <cstdint>

namespace Quendril {

class Frame;
class FrameBox;

// The frame hit inside frame (or frame itself) at (x, y) in its own
// coordinates for the stage, or null.
Frame* hitTestFrame(Frame*, LayoutUnit x, LayoutUnit y, int32_t stage);
// The first frame hit among the boxes inside box, from the last painted to
// the first, or null.
Frame* hitTestChildren(FrameBox*, LayoutUnit x, LayoutUnit y, int32_t stage);
// Whether the frame's style lets pointer events reach it.
bool acceptsPointerEvents(const Frame&);

} // namespace Quendril
