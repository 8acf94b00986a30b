/*
 * Sizes a caption from the width inside its table's horizontal edges, or from zero without a
 * parent box. A set width is resolved against that space, while an auto or fit-content one takes
 * the caption's preferred width; the min and max limits then apply, and the edges are added last
 * because the frame stores its outer width.
 */
#include "core/layout/table/FrameTableCaptionBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/table/TableLengths.h"
#include "core/style/Length.h"

namespace Quendril {

FrameTableCaptionBox::FrameTableCaptionBox(Node* node, ComputedStyle* style)
    : FrameTableObjectBox(FrameClass::FrameTableCaptionBox, node, style)
{
}

void FrameTableCaptionBox::layoutCaptionWidth(LayoutContext& context)
{
    Frame* up = parent();
    FrameBox* table = up && up->isFrameBox() ? static_cast<FrameBox*>(up) : nullptr;
    LayoutUnit available = table ? table->width() - horizontalEdges(table) : LayoutUnit();
    resolveBoxModel(context, available);
    LayoutBoxExtent margin = this->margin();
    LayoutUnit edges = horizontalEdges(this);
    Length style = TableLengths::widthOf(this);
    LayoutUnit width;
    if (style.isAuto() || style.type() == Length::FitContent) {
        LayoutUnit inner = max(LayoutUnit(), available - (margin.left + margin.right) - edges);
        ComputePreferredWidthContext measure(context, this, inner);
        measure.computeWithCache();
        width = max(measure.minPreferredWidth, measure.maxPreferredWidth);
    } else {
        width = TableLengths::fromPixels(style.toPixelValueForFrame(available, this));
        // Under border-box sizing the set width already holds the edges: 200 with edges of 20
        // becomes 180 here and 200 again in setWidth.
        if (hasBorderBoxSizing(this))
            width = max(LayoutUnit(), width - edges);
    }
    width = applyMinMaxWidth(context, width, available, false);
    setWidth(width + edges);
}

} // namespace Quendril
