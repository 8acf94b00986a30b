/*
 * Stores a box's padding, border and margins in the lightest form that can hold them, and derives
 * its content and padding-box sizes from them. The parent slot holds the parent itself or a record
 * that carries the parent: kind 3 for all three sets of sides, kind 4 for margins alone. Without a
 * record, a class bit can say that the margins are read from the style. Getters treat what is not
 * stored as zero, and setters move to a heavier form only when a value needs it. The rest marks
 * flex and grid items and walks the boxes of a subtree.
 */
#include "core/layout/FrameBox.h"

#include "core/layout/ScrollableOverflow.h"
#include "core/layout/inline/FrameText.h"

#include "core/style/ComputedStyle.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>

namespace Quendril {

namespace {

    bool isZero(const LayoutBoxExtent& sides)
    {
        return !sides.top.raw() && !sides.right.raw() && !sides.bottom.raw() && !sides.left.raw();
    }

    // An anonymous block whose children are only white-space text is not an
    // item of a flex or grid container.
    bool isWhiteSpaceOnlyAnonymousBlock(const Frame* frame)
    {
        if (!frame->isAnonymous() || !frame->isFrameBlockBox())
            return false;
        // A block without children passes too, since the loop finds nothing against it.
        for (Frame* child = frame->firstChild(); child; child = child->nextSibling()) {
            if (!child->isFrameText())
                return false;
            if (!static_cast<const FrameText*>(child)->text()->isAllSpaceOrNewline())
                return false;
        }
        return true;
    }

} // namespace

void FrameBox::initializeRecord(BoxModelData* record, Frame* parent)
{
    record->kind = 3;
    record->parent = parent;
    record->padding = {};
    record->border = {};
    record->margin = {};
    record->stackingContext = nullptr;
}

// Leaves the parent slot alone: ensureBoxModelData installs the record once the old margins are
// copied. Block boxes override this to allocate their longer record.
BoxModelData* FrameBox::createBoxModelData()
{
    auto* record = static_cast<BoxModelData*>(GC_MALLOC(sizeof(BoxModelData)));
    RELEASE_ASSERT(record);
    initializeRecord(record, parent());
    return record;
}

// The slot's first word tells the cases apart: a frame starts with its virtual table pointer, a
// record with its small kind number. A null slot gives null.
BoxModelData* FrameBox::boxModelData() const
{
    auto* record = static_cast<BoxModelData*>(parentSlot());
    return record && record->kind == 3 ? record : nullptr;
}

MarginRecord* FrameBox::marginRecord() const
{
    auto* record = static_cast<MarginRecord*>(parentSlot());
    return record && record->kind == 4 ? record : nullptr;
}

BoxModelData* FrameBox::ensureBoxModelData()
{
    if (BoxModelData* record = boxModelData())
        return record;
    MarginRecord* margins = marginRecord();
    LayoutBoxExtent styleMargins;
    bool fromStyle = hasClassBit(kMarginsFromStyle) && fixedMarginsFromStyle(styleMargins);
    // Must run before the margin record is freed, because the new record's parent is read through
    // the slot, which still points at the old one.
    BoxModelData* record = createBoxModelData();
    if (margins) {
        record->margin = margins->margin;
        GC_FREE(margins);
    } else if (fromStyle) {
        record->margin = styleMargins;
    }
    // From here the full record alone answers for the margins.
    setClassBit(kMarginsFromStyle, false);
    setParentSlot(record);
    return record;
}

LayoutBoxExtent FrameBox::padding() const
{
    BoxModelData* record = boxModelData();
    return record ? record->padding : LayoutBoxExtent();
}

LayoutBoxExtent FrameBox::border() const
{
    BoxModelData* record = boxModelData();
    return record ? record->border : LayoutBoxExtent();
}

LayoutBoxExtent FrameBox::margin() const
{
    if (BoxModelData* record = boxModelData())
        return record->margin;
    if (MarginRecord* margins = marginRecord())
        return margins->margin;
    LayoutBoxExtent sides;
    if (hasClassBit(kMarginsFromStyle) && fixedMarginsFromStyle(sides))
        return sides;
    return LayoutBoxExtent();
}

void FrameBox::setPadding(const LayoutBoxExtent& sides)
{
    // Missing sides already read as zero, so zeros need no record; an existing record must still
    // be overwritten, or the old padding would stay.
    if (!boxModelData() && isZero(sides))
        return;
    ensureBoxModelData()->padding = sides;
}

void FrameBox::setBorder(const LayoutBoxExtent& sides)
{
    if (!boxModelData() && isZero(sides))
        return;
    ensureBoxModelData()->border = sides;
}

void FrameBox::setMargin(const LayoutBoxExtent& sides)
{
    if (BoxModelData* record = boxModelData()) {
        record->margin = sides;
        return;
    }
    if (MarginRecord* margins = marginRecord()) {
        margins->margin = sides;
        return;
    }
    LayoutBoxExtent styleMargins;
    bool styleGivesSides = fixedMarginsFromStyle(styleMargins) && styleMargins == sides;
    if (hasClassBit(kMarginsFromStyle)) {
        if (styleGivesSides)
            return;
        // Cleared before the zero test: with style margins of 10 and new sides of 0, a bit left
        // set would make margin() go on answering 10.
        setClassBit(kMarginsFromStyle, false);
    }
    if (isZero(sides))
        return;
    // Only a plain block box takes the margin record or the class bit: the
    // other kinds read their record's presence as "some side is set". A
    // box that clips its overflow keeps its scroll extent in the full
    // record.
    if (frameClass() != FrameClass::FrameBlockBox || hasFlag(ClipsOverflow)) {
        ensureBoxModelData()->margin = sides;
        return;
    }
    if (styleGivesSides) {
        setClassBit(kMarginsFromStyle, true);
        return;
    }
    auto* margins = static_cast<MarginRecord*>(GC_MALLOC(sizeof(MarginRecord)));
    RELEASE_ASSERT(margins);
    margins->kind = 4;
    // Read before the slot is replaced, as the record must carry the parent from then on.
    margins->parent = parent();
    margins->margin = sides;
    setParentSlot(margins);
}

// A width of 200 with padding 10 and border 2 on each side gives 200 - 20 - 4 = 176.
LayoutUnit FrameBox::contentWidth() const
{
    LayoutBoxExtent pad = padding();
    LayoutBoxExtent bor = border();
    return m_width - (pad.left + pad.right) - (bor.right + bor.left);
}

LayoutUnit FrameBox::contentHeight() const
{
    LayoutBoxExtent pad = padding();
    LayoutBoxExtent bor = border();
    return m_height - (pad.top + pad.bottom) - (bor.top + bor.bottom);
}

LayoutUnit FrameBox::paddingBoxWidth() const
{
    LayoutBoxExtent pad = padding();
    return contentWidth() + pad.left + pad.right;
}

LayoutUnit FrameBox::paddingBoxHeight() const
{
    LayoutBoxExtent pad = padding();
    return contentHeight() + pad.top + pad.bottom;
}

LayoutUnit FrameBox::marginBorderPaddingLeft() const
{
    if (BoxModelData* record = boxModelData())
        return record->margin.left + record->border.left + record->padding.left;
    // Without a full record, border and padding are zero, so the margin is the whole sum.
    return margin().left;
}

LayoutUnit FrameBox::marginBorderPaddingRight() const
{
    if (BoxModelData* record = boxModelData())
        return record->margin.right + record->border.right + record->padding.right;
    return margin().right;
}

LayoutPoint FrameBox::offsetFromAncestor(const Frame* ancestor, bool includeAncestorScroll) const
{
    if (ancestor == this)
        return {};
    return offsetInAncestor(*this, ancestor, includeAncestorScroll);
}

void FrameBox::markAsFlexItem()
{
    // A repeated call stops here, so an item already marked is not flagged for layout again.
    if (hasFlag(IsFlexItem) || !qualifiesAsFlexItem())
        return;
    setFlag(IsFlexItem | NeedsLayout | EstablishesBlockFormattingContext);
    // An explicit z-index gives a flex item a stacking context even when it is not positioned.
    if (hasExplicitZIndex())
        setFlag(EstablishesStackingContext);
}

bool FrameBox::qualifiesAsGridItem() const { return !isWhiteSpaceOnlyAnonymousBlock(this); }

void FrameBox::markAsGridItem()
{
    if (hasFlag(IsGridItem) || !qualifiesAsGridItem())
        return;
    setFlag(IsGridItem | NeedsLayout | EstablishesBlockFormattingContext);
    if (hasExplicitZIndex())
        setFlag(EstablishesStackingContext);
}

// Visits this box, then the boxes below it in pre-order. Only the first result counts: false for
// this box ends the walk, while false for a descendant does not skip its subtree. The next frame
// is found from the one just visited, so visit must not unlink it.
void FrameBox::iterateChildBoxes(const std::function<bool(FrameBox*)>& visit)
{
    if (!visit(this))
        return;
    for (Frame* frame = firstChild(); frame; frame = frame->traverseNext(this)) {
        if (frame->isFrameBox())
            visit(static_cast<FrameBox*>(frame));
    }
}

} // namespace Quendril
