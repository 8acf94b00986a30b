// The boxes that a frame's percentages and positions refer to, and their
// sizes: the nearest block container, the containing block of positioned
// layout and of percentages, and the sums of box offsets up a tree. Pure
// reads of the frame tree, its geometry and the computed styles.
#pragma once

#include "platform/geometry/LayoutUnit.h"

#include <cstdint>

namespace Quendril {

class Frame;
class FrameBox;
class LayoutContext;
class Length;

// The frame itself for the document frame or a frame without a parent;
// otherwise the nearest table cell box or non-anonymous block box above it.
FrameBox* nearestBlockContainer(const Frame*);
// The box under which a positioned box is registered for layout: the
// nearest block container, or for an absolutely or fixed positioned box the
// nearest positioned (or transformed) block container up to the document.
FrameBox* containingBlockForPositionedLayout(const FrameBox*);
// The box whose size a box's percentages use.
FrameBox* containingBlock(const FrameBox*);

// The sum of x (or y) of the boxes from `from` up to, not including,
// `stop` (the whole way up when stop is not an ancestor).
LayoutUnit sumXUpTo(const Frame* from, const Frame* stop);
LayoutUnit sumYUpTo(const Frame* from, const Frame* stop);

// A length that resolves without a percentage base: px, font-relative and
// viewport units, or a calc without percentages.
bool isLengthDefiniteWithoutBase(const Length&);
// A length of unit kind 1-10 or calc: one that resolves to pixels (auto,
// numbers and fit-content do not); how insets count as set.
bool isLengthSet(const Length&);
// Padding plus border on both sides of an axis.
LayoutUnit horizontalEdges(const FrameBox*);
LayoutUnit verticalEdges(const FrameBox*);
// box-sizing: border-box (false without a style).
bool hasBorderBoxSizing(const Frame*);
// The clear value: 0 none, 1 left, 2 right, 3 both.
uint32_t clearOf(const Frame*);
// Whether the style's margin on a side (top, right, bottom, left: 0-3) is
// auto.
bool isMarginAuto(const Frame*, int side);

// A vertical offset (top or bottom of relative positioning) resolved for
// box: percentages need a definite containing block height; auto and
// numbers give 0.
LayoutUnit resolveVerticalOffset(LayoutContext&, const FrameBox*, const Length&);

} // namespace Quendril
