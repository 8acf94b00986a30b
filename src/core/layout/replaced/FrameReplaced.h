// The frame of an element whose content is not made of child frames:
// images, canvases, inline frames and objects. Its size comes from what the
// content reports (an intrinsic size, maybe with a ratio to keep), the
// element's width and height attributes, the CSS sizes and their minimum
// and maximum; it is laid out as one box (block-level, floated, absolutely
// positioned or as an atomic inline on a line), draws its content into its
// content box, and is hit as a whole.
#pragma once

#include "core/layout/FrameBox.h"
#include "core/style/Length.h"

#include <cstdint>

namespace Quendril {

class Canvas;
class LayoutContext;

// What the content reports about its size.
struct IntrinsicSize {
    bool hasSize { false };
    bool hasRatio { false };
    // Only a root SVG element sets it: its size was given in absolute units.
    bool hasSpecifiedSize { false };
    LayoutUnit width;
    LayoutUnit height;
};

// The intrinsic size together with the element's width and height
// attributes as lengths (auto, a percentage or px).
struct PresentationalSize {
    bool hasRatio { false };
    LayoutUnit intrinsicWidth;
    LayoutUnit intrinsicHeight;
    Length widthAttribute;
    Length heightAttribute;
};

// x * numerator / denominator in 64 bits with the division last, clamped to
// the LayoutUnit range; 0 for a zero denominator. Keeping a ratio as a
// rounded quotient first loses precision (3000 by 2000 scaled to 1500 wide
// would be 984.375 tall, not 1000).
LayoutUnit scaleByRatio(LayoutUnit x, LayoutUnit numerator, LayoutUnit denominator);

class FrameReplaced : public FrameBox {
public:
    // The replaced frame behind frame, or null.
    static FrameReplaced* from(Frame*);

    virtual IntrinsicSize intrinsicSize() const = 0;
    // Draws the content in the box's coordinates; the default only clips
    // to the rounded border box.
    virtual void paintReplaced(Canvas&);

    // ---- Sizing ---------------------------------------------------------------------------------
    PresentationalSize presentationalSize() const;
    // The size the content and the attributes ask for. containingWidth is
    // LayoutUnit::kMaxWholePixels when it is unknown; heightKind 2 when the
    // containing height is definite, else 0.
    void computeIntrinsicSize(LayoutContext&, LayoutUnit& width, LayoutUnit& height, bool& hasRatio,
        LayoutUnit containingWidth, float containingHeightPixels, int heightKind) const;
    // Computes and stores the border-box width and height.
    void computeReplacedSize(LayoutContext&, FrameBox* containingBlock);
    // The content size after min and max sizes (one constraint per axis).
    void constrainReplacedSize(LayoutContext&, LayoutUnit& width, LayoutUnit& height, LayoutUnit containingWidth,
        LayoutUnit containingHeight, bool hasRatio, bool containingHeightDefinite) const;
    // The content size the preferred-width computation uses: percentages
    // have no base there.
    LayoutUnit preferredContentWidth(LayoutContext&) const;
    // An image showing the broken-image placeholder keeps the placeholder's
    // size while a CSS dimension is auto.
    virtual bool showsBrokenImage() const;

    // ---- Layout, painting, hit testing ------------------------------------------------------
    void layout(LayoutContext&, LayoutWantToResolve) override;
    void computePreferredWidth(ComputePreferredWidthContext&) override;
    // Where the content of the given intrinsic size goes (object-fit and
    // object-position), relative to the border box.
    LayoutRect computeObjectFit(LayoutUnit intrinsicWidth, LayoutUnit intrinsicHeight) const;
    void paintContent(PaintingContext&) override;
    // The frame when (x, y), relative to its border box, falls inside it
    // and it can be hit; null otherwise.
    virtual FrameReplaced* hitTest(LayoutUnit x, LayoutUnit y);

protected:
    FrameReplaced(FrameClass frameClass, Node* node, ComputedStyle* style)
        : FrameBox(frameClass, node, style)
    {
    }

private:
    void placeAbsolutelyHorizontally(LayoutContext&, FrameBox* containingBlock, bool rightToLeft);

    // An svg root holds the frames of its content.
    QUENDRIL_FRAME_LINKS(FrameReplaced, ContainerLinks, FrameBox)
};

} // namespace Quendril
