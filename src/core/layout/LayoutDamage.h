// Whether a length of a box's style depends on what changed since the last
// layout: the base its percentages resolve against, the viewport's width or
// height. Formatting-context roots ask it (through Frame::needsLayout)
// before they lay out again; a root whose lengths are all unaffected keeps
// its previous layout.
#pragma once

namespace Quendril {

class ComputedStyle;
class Length;

struct LayoutDamage {
    bool percentBaseChanged { false };
    bool autoChanged { false };
    bool viewportWidthChanged { false };
    bool viewportHeightChanged { false };
    // The answer for the fit-content width keyword.
    bool extraUnitChanged { false };
};

// By the length's unit: percentages by percentBaseChanged, vw and vh by
// the viewport flags (vmin and vmax by either), auto and fit-content by
// their flags, fixed and font-relative units never. A calc is damaged when
// any of its length or percentage terms is, nested groups included.
bool isLayoutDamaged(const LayoutDamage&, const Length&);

// Whether a length of the style that boxes inside a kept layout resolve
// (sizes, margins, padding, insets) holds a viewport unit that changed:
// plain viewport units become pixels when the style is computed, calc
// keeps them.
bool styleDependsOnViewport(const ComputedStyle&, bool widthChanged, bool heightChanged);

} // namespace Quendril
