// The ::first-line style that content on a block's first formatted line
// uses: which block's ::first-line rules apply to a frame, and the styles
// built (and cached in the block's style) from them.
#pragma once

namespace Quendril {

class ComputedStyle;
class Element;
class Frame;
class FrameBlockBox;

// The style for frame's content on the first line of block; the frame's own
// style when no ::first-line rule applies.
ComputedStyle* firstLineStyleFor(Frame* frame, Frame* block, Element* element);
// The first-line style (kind 1, or 5 for an inline element on the first
// line) that applies to frame, or null.
ComputedStyle* firstLineStyleForBlock(Frame* frame, Element* element);
// The block whose ::first-line rules apply to box, or null.
FrameBlockBox* firstLineBlock(Frame* box);
// The block's pseudo style of the kind: first-line kinds (1, 5) built under
// parentStyle and cached in the block's style; the others resolved for
// the element. Null without an element or without rules of the kind.
ComputedStyle* blockPseudoStyle(FrameBlockBox* block, unsigned kind, ComputedStyle* parentStyle);

} // namespace Quendril
