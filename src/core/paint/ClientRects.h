// The rectangles that element and range geometry report, read from the
// laid-out frames: each is a box's border box (0, 0, width, height) mapped
// through the box's accumulated transform to the viewport, in layout units
// (the bounds of the mapped rectangle). The caller brings layout up to date
// first.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace Quendril {

class Frame;
class FrameBox;
class Node;

// The border box of a box in viewport coordinates.
LayoutRect viewportRectOfBox(const FrameBox&);

// An element's rectangles from its frame: one for a box; one per line
// fragment of an inline element (the fragments on the lines of its nearest
// enclosing box whose node is the element); none for other frames.
void collectElementClientRects(const Frame&, std::vector<LayoutRect>& out);

// The part of a node that a range selects, for the range's rectangles:
// whether the node is in the range at all, and for a text node the
// selected offsets (UTF-16 units of its data).
struct RangeSelection {
    std::function<bool(Node*)> includesNode;
    std::function<void(Node*, uint32_t& start, uint32_t& end)> textOffsets;
};

// The rectangles of the frames below the block box that holds a text
// frame, for a range: the block itself and every frame under it (its lines,
// fragments and text boxes in pre-order) whose node the range includes. A
// text box of a partly selected text node gives only the part between the
// selected offsets. Each block is visited once per visited set.
void collectRangeRectsAroundText(const Frame& textFrame, const RangeSelection&,
    std::unordered_set<const Frame*>& visitedBlocks, std::vector<LayoutRect>& out);

// Whether root is met on the chain of containing blocks that starts at
// target's containing block, before the document frame or the chain's end.
bool isOnContainingBlockChain(const Frame& target, const Frame& root);

} // namespace Quendril
