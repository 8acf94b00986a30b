// The start and end values of a transition of a length or background
// property: read from the old and the new computed style and brought to
// units that interpolate. Each function fills start and end and answers
// true, or answers false when the pair cannot be transitioned (then no
// transition starts for it and nothing is reported).
#pragma once

#include <cstdint>

namespace Quendril {

class AnimatedValue;
class ComputedStyle;
class Element;
class FrameBox;
class Length;

namespace TransitionValues {

// Two lengths that resolve without a percentage base (px, font and
// viewport units, calc without percentages), as px. Percentages, auto and
// the rest give false.
bool forLengths(const Length& from, const Length& to, const Element*, AnimatedValue*& start, AnimatedValue*& end);
// A margin, padding, offset or border width of the two styles (margin-top
// and margin-bottom refuse an inline box on either side).
bool forBoxLength(uint32_t property, const ComputedStyle& from, const ComputedStyle& to, const Element*,
    AnimatedValue*& start, AnimatedValue*& end);
// The background position (x or y) of one layer: both layers exist and
// show images of one kind; the result is in px, or in percentages when the
// new position is one (an old position in px becomes a fraction of the
// room the image has to move in).
bool forBackgroundPosition(uint32_t property, const ComputedStyle& from, const ComputedStyle& to, const FrameBox&,
    const Element*, uint64_t layer, AnimatedValue*& start, AnimatedValue*& end);
// The background size of one layer: an image layer with an explicit new
// size; the start is the old size, or the old image's used size in the
// new size's units.
bool forBackgroundSize(const ComputedStyle& from, const ComputedStyle& to, const FrameBox&, const Element*,
    uint64_t layer, AnimatedValue*& start, AnimatedValue*& end);

} // namespace TransitionValues
} // namespace Quendril
