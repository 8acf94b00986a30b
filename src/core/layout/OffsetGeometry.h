// The frame side of the DOM's offset members (offsetParent, offsetLeft,
// offsetTop, offsetWidth, offsetHeight): pure reads of the laid-out frame
// tree and its styles. They take any frame of an element, a box or an
// inline frame; the caller brings layout up to date first.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

namespace Quendril {

class Element;
class Frame;
class FrameBox;
class InlineNonReplacedBox;

// The element that offsetLeft and offsetTop are measured from, or null:
// none for an anonymous frame, the root element's, the body's or a fixed
// box; else the nearest ancestor element that is positioned or is the
// body, or (for a static box) the nearest table or table cell, passing over
// what an anonymous frame separates.
Element* offsetParent(const Frame&);

// The box whose position stands for the frame: the frame itself when it is
// a box; for an inline frame the first box in its first fragment on a line,
// or its nearest block container when it has no such box.
const FrameBox* offsetGeometryBox(const Frame&);

// The first fragment that inline layout made on a line for the inline
// frame's element (its nearest block container's lines), or null: for a
// box, outside a block container, or before lines are made.
const InlineNonReplacedBox* firstInlineFragment(const Frame&);

// offsetLeft and offsetTop before rounding: the position of the frame's
// geometry box from the padding edge of its offset parent's box (the
// document frame's when the offset parent has no box), relative to the
// body's parent when the offset parent is the body. (0, 0) for the body
// and for a frame outside the tree; a box less than one unit wide and high
// sits at the offset parent's origin.
LayoutPoint offsetPosition(const Frame&);

// The union of the boxes that inline layout made for the inline frame's
// element (its fragments on every line, and the boxes inside them of the
// same element), measured from its nearest block container; an empty box
// adds its position only. Empty before inline layout has made lines.
LayoutRect inlineFragmentsRect(const Frame&);

} // namespace Quendril
