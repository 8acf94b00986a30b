// The layouts of flex items made in one pass, kept so that a layout with
// the same inputs is not made twice. A flex container lays each item out
// several times (measurement, the hypothetical size, the cross-size
// relayout, stretching), and a nested container does the same for its own
// items each time; without reuse, d nested containers cost some power of
// d in layouts.
//
// A layout's inputs are the phases asked for, the style sizes and limits
// that the container pins or overrides, the containing block's width and
// height, and (for a height-only layout) the item's current width, padding
// and borders. Its results are the item's border box and box model, and its
// first baseline when one was asked for.
//
// Two uses:
// - the state: the item's subtree as the last real layout left it. A
//   request that needs the subtree laid out (every request but a size
//   probe) is skipped only when that layout had the same inputs, was not a
//   measurement, and no box inside the item was laid out since.
// - sizes: a probe that only needs the resulting size (a later request
//   lays the item out for good) takes it from any earlier layout with the
//   same inputs.
// Layouts that leave an absolutely positioned box waiting for its
// containing block are never reused (the box may belong to a containing
// block outside the item; those laid out inside the item are part of its
// subtree), nor are layouts made inside an open atomic inline box (the line
// baselines of that box come from them).
#pragma once

#include "core/layout/LayoutContext.h"
#include "core/style/Length.h"
#include "platform/geometry/LayoutGeometry.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <vector>

namespace Quendril {

class FrameBox;

class FlexItemLayoutCache {
public:
    // Lays item (a block box) out with want, or takes a layout with the
    // same inputs made before (see above). wantsBaseline: the item's first
    // baseline is asked for; baseline receives its distance below the
    // item's border-box top and the answer tells whether it has one.
    bool layout(LayoutContext&, FrameBox* item, LayoutWantToResolve want, bool sizeOnly, bool wantsBaseline,
        LayoutUnit& baseline);

private:
    struct Inputs {
        uint32_t want { 0 };
        Length width;
        Length height;
        Length minWidth;
        Length maxWidth;
        Length minHeight;
        Length maxHeight;
        LayoutUnit containingWidth;
        LayoutUnit containingHeight;
        bool containingHeightDefinite { false };
        // Height-only layouts: what the width phase left.
        LayoutUnit borderBoxWidth;
        LayoutBoxExtent padding;
        LayoutBoxExtent border;

        bool operator==(const Inputs&) const;
    };
    struct Results {
        Inputs inputs;
        LayoutUnit width;
        LayoutUnit height;
        LayoutBoxExtent padding;
        LayoutBoxExtent border;
        LayoutBoxExtent margin;
        // Made while the context was only measuring.
        bool measured { false };
        bool baselineKnown { false };
        bool hasBaseline { false };
        LayoutUnit baseline;
    };
    struct ItemLayouts {
        // The most recent last; a few per item.
        std::vector<Results> results;
        // The index in results of the layout the subtree shows, or -1.
        int32_t state { -1 };
    };
    static constexpr size_t kKeptPerItem = 4;

    static Inputs inputsOf(FrameBox* item, LayoutWantToResolve want);
    // A box inside each ancestor of item is being laid out: their subtrees
    // no longer show their own last layouts.
    void forgetAncestorStates(const FrameBox* item);

    tsl::robin_map<const FrameBox*, ItemLayouts> m_items;
};

} // namespace Quendril
