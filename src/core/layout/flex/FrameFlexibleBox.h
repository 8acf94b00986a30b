// The frame of a flexible box container (display flex, inline-flex and the
// legacy -webkit-box and -webkit-inline-box): a block box whose children
// are laid out as flex items in flex lines instead of in block or inline
// flow. Block layout calls layoutFlex in place of its content layout; the
// passes work on one FlexLayout record (FlexLayout.h) per layout or
// preferred-width computation.
#pragma once

#include "core/layout/block/FrameBlockBox.h"

#include <cstdint>
#include <functional>

namespace Quendril {

class FrameFlexibleBox final : public FrameBlockBox {
public:
    FrameFlexibleBox(Node* node, ComputedStyle* style)
        : FrameBlockBox(FrameClass::FrameFlexibleBox, node, style)
    {
    }

    // What a flex base size measurement found.
    struct BasisSize {
        LayoutUnit size;
        // The size depends on a percentage whose base differs between
        // layout and preferred widths.
        bool percentDependent { false };
    };

    // Lays the items out and sets the container's height: the main axis,
    // then (unless a column container is only measured) the cross axis;
    // then the children that are not items, and the line-clamp ellipsis.
    void layoutFlex(LayoutContext&);
    // Whether the container must be laid out again: the frame's own answer,
    // or an item that still needs layout.
    bool isLayoutDamaged(LayoutContext&, LayoutWantToResolve, const Frame* containingBlock) const;
    void computePreferredWidth(ComputePreferredWidthContext&) override;

    // Measures the flex base size of item (Percentages of a flex-basis
    // resolve against availableMainSize). Every style value, box-model
    // value and flag it changes for the measurement is put back, an
    // exception included.
    BasisSize basisSize(LayoutContext&, LayoutUnit availableMainSize, LayoutUnit availableCrossSize, FrameBox* item,
        bool isForLayout);

    // Sets the container's height from the height of its content (its
    // style height, min-height and max-height applied; stretched between
    // the insets of an absolutely positioned container).
    void setHeightFromContent(LayoutContext&, LayoutUnit contentHeight);

    // Whether item takes no automatic minimum height in this container:
    // anything but the items of a column container, and clamped items.
    bool excludesFromAutomaticMinimumHeight(const FrameBox* item) const;

    // The line-clamp value of a column container (flex-direction exactly
    // column, or a vertical legacy box); 0 for any other.
    int32_t lineClamp() const;
    // Whether child is clamped: a line clamp is set, and child is a flex
    // item that is not replaced and whose style height is not in px.
    bool isLineClampTarget(const Frame* child) const;

    // Calls visit with every line box of the block containers in item, in
    // tree order (a block with inline content ends its branch; absolutely
    // positioned boxes are passed over), until visit answers false.
    static void visitLines(FrameBox* item, const std::function<bool(FrameBlockBox*, LineBox*)>& visit);

private:
    // Truncates the last visible line of a clamped item and appends the
    // ellipsis.
    void applyLineClampEllipsis(LayoutContext&, FrameBox* item);
};

} // namespace Quendril
