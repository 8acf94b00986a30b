// The grid container frame: its flags from style, its layout entry, its
// damage test and its preferred widths. The run itself is GridLayout's.
#include "core/layout/grid/FrameGridBox.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/PreferredWidth.h"
#include "core/layout/grid/GridLayout.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

FrameGridBox::FrameGridBox(Node* node, ComputedStyle* style)
    : FrameBlockBox(FrameClass::FrameGridBox, node, style)
{
    readFlagsFromStyle();
}

void FrameGridBox::readFlagsFromStyle()
{
    ComputedStyle* own = style();
    auto isPixels = [&](RareDataKind kind) {
        return own && own->findRareData(kind) && own->rareLength(kind).type() == Length::Fixed;
    };
    m_widthIsFixed = isPixels(RareDataKind::Width);
    m_heightIsFixed = isPixels(RareDataKind::Height);
}

void FrameGridBox::updateFlagsFromStyle()
{
    FrameBlockBox::updateFlagsFromStyle();
    readFlagsFromStyle();
}

bool FrameGridBox::stretchesAutoColumns() const
{
    FrameBox* block = hasFlag(IsFlexItem) ? containingBlock(this) : nullptr;
    if (block && block->isFrameFlexibleBox() && block->isColumnDirection()) {
        ComputedStyle* flexStyle = block->style();
        return flexStyle && !flexStyle->flexWrap() && flexStyle->alignItems() == 6;
    }
    ComputedStyle* own = style();
    uint32_t justify = own ? own->justifyContent() : 0;
    return justify == 0 || justify == 8;
}

void FrameGridBox::layoutGrid(LayoutContext& context)
{
    GridLayout grid(context, this, contentWidth());
    grid.layout();
    m_columnTracks.clear();
    for (const GridTrack& track : grid.columns) {
        // Only the sizes are kept: the breadths point into the style.
        GridTrack kept;
        kept.baseSize = track.baseSize;
        kept.growthLimit = track.growthLimit;
        kept.flexFactor = track.flexFactor;
        kept.isImplicit = track.isImplicit;
        kept.type = track.type;
        m_columnTracks.append(kept);
    }
}

bool FrameGridBox::isLayoutDamaged(LayoutContext& context, LayoutWantToResolve want, const Frame* block) const
{
    return hasDamagedItems(context, want, block, IsGridItem);
}

void FrameGridBox::computePreferredWidth(ComputePreferredWidthContext& context)
{
    FrameBox* block = containingBlock(this);
    PreferredWidthBoxModelSnapshot snapshot(this);
    resolveBoxModel(context.layoutContext, block && block != this ? block->contentWidth() : LayoutUnit());
    if (addSpecifiedPreferredWidth(context))
        return;
    // The minimum: the columns sized without room; the maximum: sized in
    // the offered width, growing towards their largest contributions but
    // not stretched or flexed into the rest of it. A grid is made narrow
    // only when it has to be, like any other shrink-to-fit box.
    GridLayout narrowest(context.layoutContext, this, LayoutUnit());
    narrowest.measuresPreferredWidths = true;
    narrowest.sizeColumns();
    GridLayout widest(context.layoutContext, this, max(context.availableWidth, LayoutUnit()));
    widest.measuresPreferredWidths = true;
    widest.sizeColumns();
    LayoutUnit minimum = narrowest.columnsExtent();
    context.minPreferredWidth = max(context.minPreferredWidth, minimum);
    context.maxPreferredWidth = max(context.maxPreferredWidth, max(minimum, widest.columnsExtent()));
    setFlag(NeedsLayout);
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (child->hasFlag(IsGridItem))
            child->setFlag(NeedsLayout);
    }
}

} // namespace Quendril
