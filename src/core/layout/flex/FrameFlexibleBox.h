// The frame of a flexible box container (display flex, inline-flex and the
// legacy -webkit-box and -webkit-inline-box): a block box whose children
// are laid out as flex items in flex lines instead of in block or inline
// flow. Block layout calls layoutFlex in place of its content layout; the
// passes work on one FlexLayout record (FlexLayout.h) per layout or
// preferred-width computation.
#pragma once

#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "platform/memory/GCVector.h"

#include <cstdint>
#include <functional>
#include <vector>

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

    // The min-content width of a row item's automatic minimum, kept from
    // an earlier pass: found (into width) when it was measured with the
    // same available width. The flex passes forget an item's width before
    // they measure the item (which marks it for layout) when anything in
    // it changed since its last layout; the answers of the boxes inside it
    // whose content did not change are then given to the pass, so the new
    // measurement takes them instead of measuring those boxes again.
    // measured: the answers the measurement found or stored (see
    // LayoutContext::setPreferredWidthRecording).
    bool keptMinContentWidth(const FrameBox* item, LayoutUnit available, LayoutUnit& width) const;
    void keepMinContentWidth(const FrameBox* item, LayoutUnit available, LayoutUnit width,
        const std::vector<RecordedPreferredWidths>& measured);
    void forgetChangedMinContentWidth(LayoutContext&, const FrameBox* item);

private:
    // A few items' widths, the latest last: the item holding a page's
    // content beside a sidebar is measured in every pass, and its content
    // may be the whole page.
    struct KeptMinContentWidth {
        const FrameBox* item { nullptr };
        LayoutUnit available;
        LayoutUnit width;
        // The answers of the measurement, the item's own included.
        GCVector<RecordedPreferredWidths> measured;
    };
    static constexpr size_t kKeptMinContentWidths = 2;
    KeptMinContentWidth m_keptMinContentWidths[kKeptMinContentWidths];

    // Whether item's flex base size, measured with the container's content
    // width width offered, comes out the same at any narrower width down to
    // needed (raised to the width it needs): a basis or width that resolves
    // without the container's width, or content measured without
    // wrapping. A preferred-width answer of a row container is reused at
    // other widths only when all of its items' bases are.
    bool basisHoldsAtNarrowerWidths(LayoutContext&, FrameBox* item, LayoutUnit width, LayoutUnit& needed) const;
    // Truncates the last visible line of a clamped item and appends the
    // ellipsis.
    void applyLineClampEllipsis(LayoutContext&, FrameBox* item);
};

} // namespace Quendril
