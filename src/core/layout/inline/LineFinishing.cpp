// Finishing a line box once its items are fixed: trailing spaces go, inline
// fragments get their final vertical extent and the edges they keep, the
// content is shifted by text-align and placed from left to right,
// absolutely positioned boxes get their static positions and neighbouring
// text boxes are merged; a text frame whose whole text is one merged box
// takes that box's place.
#include "core/layout/inline/LineFormattingContext.h"

#include "core/dom/PseudoElement.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FirstLineStyle.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

namespace {

    // Whether the text boxes [first, end) of parent read, one after the
    // other, as one range of the text they were cut from: word boxes of one
    // string back to back, each collapsed space standing for one ' ' of that
    // string. Then the merged box can keep that range instead of a copy.
    bool mergedRangeOfSource(
        InlineBoxLayoutParentBox& parent, uint64_t first, uint64_t end, String*& text, uint64_t& start, uint64_t& stop)
    {
        String* source = nullptr;
        uint64_t position = 0;
        uint64_t leadingSpaces = 0;
        for (uint64_t j = first; j < end; ++j) {
            auto* box = static_cast<InlineTextBox*>(parent.itemAt(j));
            if (box->isCollapsedSpace()) {
                if (!source) {
                    ++leadingSpaces;
                    continue;
                }
                if (position >= source->length() || source->charAt(position) != ' ')
                    return false;
                ++position;
                continue;
            }
            if (box->isForcedBreak() || box->isView())
                return false;
            if (source) {
                if (box->text() != source || box->textStart() != position)
                    return false;
                position = box->textEnd();
                continue;
            }
            source = box->text();
            if (box->textStart() < leadingSpaces)
                return false;
            start = box->textStart() - leadingSpaces;
            for (uint64_t c = start; c < box->textStart(); ++c) {
                if (source->charAt(c) != ' ')
                    return false;
            }
            position = box->textEnd();
        }
        if (!source)
            return false;
        text = source;
        stop = position;
        return true;
    }

    // How far the content of block starts past the border edge of the list
    // item that owns marker: an outside marker hangs outside the item's box,
    // not inside its padding. Zero when block is not inside that item.
    LayoutUnit outsideMarkerHang(const FrameBox& marker, FrameBlockBox& block)
    {
        Node* node = marker.node();
        Element* host = node && node->isPseudoElement() ? static_cast<PseudoElement*>(node)->host() : nullptr;
        Frame* item = host ? host->frame() : nullptr;
        LayoutUnit distance = block.border().left + block.padding().left;
        Frame* frame = &block;
        for (; frame && frame != item; frame = frame->parent()) {
            if (!frame->isFrameBox())
                return LayoutUnit();
            distance += static_cast<FrameBox*>(frame)->x();
        }
        return frame ? distance : LayoutUnit();
    }

    // The last (first) text box or in-flow atomic box below parent.
    FrameBox* lastLeaf(InlineBoxLayoutParentBox& parent)
    {
        for (uint64_t i = parent.itemCount(); i-- > 0;) {
            FrameBox* child = parent.itemAt(i);
            if (InlineItem::isText(*child))
                return child;
            if (InlineNonReplacedBox* fragment = InlineItem::asFragment(child)) {
                if (FrameBox* leaf = lastLeaf(*fragment))
                    return leaf;
                continue;
            }
            if (!InlineItem::isOutOfFlow(*child))
                return child;
        }
        return nullptr;
    }

    FrameBox* firstLeaf(InlineBoxLayoutParentBox& parent)
    {
        for (uint64_t i = 0; i < parent.itemCount(); ++i) {
            FrameBox* child = parent.itemAt(i);
            if (InlineItem::isText(*child))
                return child;
            if (InlineNonReplacedBox* fragment = InlineItem::asFragment(child)) {
                if (FrameBox* leaf = firstLeaf(*fragment))
                    return leaf;
                continue;
            }
            if (!InlineItem::isOutOfFlow(*child))
                return child;
        }
        return nullptr;
    }

    ComputedStyle* edgeStyleOfFragment(InlineNonReplacedBox& fragment, FrameBlockBox* block, bool blockHasFirstLine)
    {
        if (blockHasFirstLine && fragment.hasFlag(Frame::UsesFirstLineStyle))
            return firstLineStyleFor(&fragment, block, nullptr);
        return fragment.style();
    }

    void removeFragmentEdges(InlineNonReplacedBox& fragment, bool left)
    {
        if (fragment.boxModelData()) {
            LayoutBoxExtent padding = fragment.padding();
            LayoutBoxExtent border = fragment.border();
            LayoutBoxExtent margin = fragment.margin();
            (left ? padding.left : padding.right) = LayoutUnit();
            (left ? border.left : border.right) = LayoutUnit();
            (left ? margin.left : margin.right) = LayoutUnit();
            fragment.setPadding(padding);
            fragment.setBorder(border);
            fragment.setMargin(margin);
        }
        fragment.setFlag(left ? Frame::LeftEdgesRemoved : Frame::RightEdgesRemoved);
    }

    // Word spacing counts for text boxes that are all white space or begin
    // with U+00A0.
    bool takesWordSpacing(FrameBox& item)
    {
        InlineTextItem* text = InlineItem::asText(&item);
        if (!text || !text->textLength())
            return false;
        return !text->hasVisibleText() || text->text()->charAt(text->textStart()) == 0xa0;
    }

} // namespace

FrameBox* LineFormattingContext::stripTrailingSpaces(LineBox& line)
{
    for (;;) {
        FrameBox* leaf = lastLeaf(line);
        InlineTextItem* text = InlineItem::asText(leaf);
        if (!text || !text->isCollapsedSpace())
            return leaf;
        text->removeFromLine();
        lineWidthUsed -= InlineItem::marginBoxWidth(*text);
    }
}

void LineFormattingContext::placeInlineBoxesVertically(InlineBoxLayoutParentBox& parent, LayoutUnit shift)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* child = parent.itemAt(i);
        InlineNonReplacedBox* fragment = InlineItem::asFragment(child);
        if (!fragment) {
            if (!child->isFloating())
                child->setY(child->y() - shift);
            continue;
        }
        FontMetrics font = InlineItem::fontMetrics(fragment->style());
        LayoutBoxExtent padding = fragment->padding();
        LayoutBoxExtent border = fragment->border();
        LayoutUnit e = ((boxVerticalMetrics(fragment).ascent - font.ascent) - border.top) - padding.top;
        fragment->setY(fragment->y() + (e - shift));
        fragment->setHeight(((font.ascent - font.descent) + (padding.top + padding.bottom))
            + (border.top + border.bottom));
        placeInlineBoxesVertically(*fragment, e);
    }
}

void LineFormattingContext::keepLeftEdges(InlineBoxLayoutParentBox& parent)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        InlineNonReplacedBox* child = InlineItem::asFragment(parent.itemAt(i));
        if (!child)
            continue;
        keepLeftEdges(*child);
        uint32_t& state = edgeState(*child);
        ComputedStyle* style = edgeStyleOfFragment(*child, block, blockHasFirstLineStyle);
        bool rtl = style && style->direction() == 1;
        uint32_t committed = rtl ? EndEdgesCommitted : StartEdgesCommitted;
        if (!(state & LeftEdgesGiven) && (state & committed)) {
            child->applyLeftEdges();
            state |= LeftEdgesGiven;
        } else if (style && LayoutStyle::decorationBreakClones(*style)) {
            child->applyLeftEdges();
        } else {
            removeFragmentEdges(*child, true);
        }
    }
}

void LineFormattingContext::keepRightEdges(InlineBoxLayoutParentBox& parent)
{
    for (uint64_t i = parent.itemCount(); i-- > 0;) {
        InlineNonReplacedBox* child = InlineItem::asFragment(parent.itemAt(i));
        if (!child)
            continue;
        keepRightEdges(*child);
        uint32_t& state = edgeState(*child);
        ComputedStyle* style = edgeStyleOfFragment(*child, block, blockHasFirstLineStyle);
        bool rtl = style && style->direction() == 1;
        uint32_t committed = rtl ? StartEdgesCommitted : EndEdgesCommitted;
        if (!(state & RightEdgesGiven) && (state & committed)) {
            child->applyRightEdges();
            state |= RightEdgesGiven;
        } else if (style && LayoutStyle::decorationBreakClones(*style)) {
            child->applyRightEdges();
        } else {
            removeFragmentEdges(*child, false);
        }
    }
}

LayoutUnit LineFormattingContext::alignmentOffset() const
{
    LayoutUnit R = lineWidthAvailable - lineWidthUsed;
    LayoutUnit I = textIndent;
    auto halved = [](LayoutUnit v) {
        return LayoutUnit::fromRaw(static_cast<int32_t>((int64_t(v.raw()) * 64) / 128));
    };
    ComputedStyle* style = block->style();
    uint32_t align = style ? style->textAlign() : 0;
    enum { Start = 0, End = 1, Left = 2, Right = 3, Center = 4, WebkitCenter = 5 };
    if (!rightToLeft) {
        switch (align) {
        case End:
        case Right:
            return max(R, I);
        case Center:
        case WebkitCenter:
            return R <= I ? I : halved(R + I);
        default:
            return I;
        }
    }
    switch (align) {
    case Left:
    case End:
        return I < R ? LayoutUnit() : R - I;
    case Center:
    case WebkitCenter:
        return R <= I ? R - I : halved(R - I);
    default:
        return R - I;
    }
}

void LineFormattingContext::finalizeLineBox()
{
    LineBox* line = lastLineBox();
    if (containerNeedsReordering(block))
        reorderLine(*line, rightToLeft);
    keepLeftEdges(*line);
    keepRightEdges(*line);
    line->setX(lineLeft);
    line->setWidth(lineWidthAvailable);
    placeChildrenHorizontally(*line, alignmentOffset());
}

void LineFormattingContext::placeChildrenHorizontally(InlineBoxLayoutParentBox& parent, LayoutUnit pen)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* child = parent.itemAt(i);
        if (child->isFloating())
            continue;
        if (child->isAbsolutelyPositioned()) {
            child->setX(pen);
            continue;
        }
        LayoutBoxExtent margin = child->margin();
        child->setX(pen + margin.left);
        // An outside marker stays at the start of the line, whatever the
        // alignment of its content.
        if (!rightToLeft && parent.isLineBox() && InlineItem::isOutsideListMarker(*child))
            child->setX((textIndent + margin.left) - outsideMarkerHang(*child, *block));
        if (InlineNonReplacedBox* fragment = InlineItem::asFragment(child))
            placeChildrenHorizontally(*fragment, fragment->border().left + fragment->padding().left);
        // A negative margin pulls what follows back over the box, as it
        // lowered the width the line has used: the advance is not held at 0.
        LayoutUnit advance = child->width() + (margin.left + margin.right);
        if (takesWordSpacing(*child))
            advance += wordSpacingFor(*child, parent);
        pen += advance;
    }
}

void LineFormattingContext::placePositionedBoxes()
{
    LineBox* line = lastLineBox();
    FrameBox* first = firstLeaf(*line);
    bool hasLimit = !deferredItems.empty() && hasItemOrder(deferredItems.front());
    uint64_t limit = hasLimit ? itemOrderOf(deferredItems.front()) : 0;
    while (!positionedBoxes.empty()) {
        FrameBox* box = positionedBoxes.front();
        if (hasLimit && (!hasItemOrder(box) || itemOrderOf(box) > limit))
            break;
        ComputedStyle* style = box->style();
        if (!style || !InlineItem::keepsPlaceholder(style->originalDisplay())) {
            box->setX(((rightToLeft ? contentRight : contentLeft) - blockOffsetX) - lineLeft);
            box->setY(first && itemOrderOf(first) < itemOrderOf(box) ? line->height() : LayoutUnit());
            line->appendChild(box);
            addOpenChild(line, 1);
        } else if (box->parent() != line) {
            moveToLineBox(box->parent(), *box, *line);
        } else {
            box->setY(LayoutUnit());
        }
        positionedBoxes.erase(positionedBoxes.begin());
    }
}

void LineFormattingContext::moveToLineBox(Frame* oldParent, FrameBox& box, LineBox& line)
{
    // The box keeps its place on the page: its x becomes relative to the
    // line box.
    LayoutUnit x = box.x();
    for (Frame* up = oldParent; up && up != &line; up = up->parent()) {
        if (up->isFrameBox())
            x += static_cast<FrameBox*>(up)->x();
    }
    box.setX(x);
    box.setY(LayoutUnit());
    if (oldParent && oldParent->isInlineBoxLayoutParentBox()) {
        static_cast<InlineBoxLayoutParentBox*>(oldParent)->removeItem(&box);
        addOpenChild(oldParent, -1);
    }
    line.appendChild(&box);
    addOpenChild(&line, 1);
}

void LineFormattingContext::mergeTextBoxes(InlineBoxLayoutParentBox& parent)
{
    if (hasTextOverflow || block->isFrameInputBox())
        return;
    // Boxes of a reordered line are no longer in text order.
    if (containerNeedsReordering(bidiContainerOf(parent)))
        return;
    ComputedStyle* style = parent.isLineBox() ? block->style() : parent.style();
    if (style) {
        Length spacing = style->wordSpacing();
        if (!spacing.isFixed() || spacing.value() != 0.0f)
            return;
    }
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* child = parent.itemAt(i);
        if (InlineNonReplacedBox* fragment = InlineItem::asFragment(child)) {
            mergeTextBoxes(*fragment);
            continue;
        }
        // A preserved tab keeps its box: its width is the way to the next
        // tab stop, not its character's advance.
        auto isTab = [](FrameBox* box) {
            auto* text = static_cast<InlineTextBox*>(box);
            return text->textEnd() == text->textStart() + 1 && text->text()->charAt(text->textStart()) == '\t';
        };
        InlineTextBox* first = InlineItem::asTextBox(child);
        if (!first || isTab(first))
            continue;
        uint64_t end = i + 1;
        while (end < parent.itemCount() && parent.itemAt(end)->isInlineTextBox() && !isTab(parent.itemAt(end)))
            ++end;
        if (end == i + 1)
            continue;
        LayoutUnit width;
        for (uint64_t j = i; j < end; ++j)
            width += parent.itemAt(j)->width();
        String* source = nullptr;
        uint64_t start = 0;
        uint64_t stop = 0;
        if (mergedRangeOfSource(parent, i, end, source, start, stop)) {
            // The usual line of text: a range of its text node's string, so
            // a page of text does not hold its text twice.
            first->setText(source, start, stop);
        } else {
            StringBuilder builder;
            for (uint64_t j = i; j < end; ++j) {
                auto* text = static_cast<InlineTextBox*>(parent.itemAt(j));
                for (uint64_t c = text->textStart(); c < text->textEnd(); ++c)
                    builder.appendChar(text->text()->charAt(c));
            }
            String* merged = builder.finalize();
            first->setText(merged, 0, merged->length());
        }
        first->setWidth(width);
        for (uint64_t j = end; j-- > i + 1;) {
            FrameBox* merged = parent.itemAt(j);
            parent.removeItemAt(j);
            merged->setParent(nullptr);
            mergedTextBoxes.push_back(merged);
        }
    }
    // Most texts of a page fit on their line whole: their frame stands in
    // for the box, which goes (a frame and its box would keep twice the
    // words).
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        InlineTextBox* box = InlineItem::asTextBox(parent.itemAt(i));
        if (FrameText* frame = box ? box->wholeTextFrame() : nullptr)
            mergedTextBoxes.push_back(parent.placeTextFrame(i, *frame));
    }
    parent.shrinkToFit();
}

bool LineFormattingContext::inlineBoxIsEmpty(InlineBoxLayoutParentBox& box)
{
    if (openChildCountOf(&box))
        return false;
    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        InlineNonReplacedBox* child = InlineItem::asFragment(box.itemAt(i));
        if (child && !inlineBoxIsEmpty(*child))
            return false;
    }
    return true;
}

bool LineFormattingContext::inlineBoxHasVisibleBox(InlineBoxLayoutParentBox& box)
{
    for (uint64_t i = 0; i < box.itemCount(); ++i) {
        FrameBox* child = box.itemAt(i);
        if (InlineNonReplacedBox* fragment = InlineItem::asFragment(child)) {
            if (inlineBoxHasVisibleBox(*fragment))
                return true;
        } else if (!InlineItem::isText(*child) && (child->width().raw() || child->height().raw())) {
            return true;
        }
    }
    return false;
}

bool LineFormattingContext::lineHoldsOnlyEmptyInlineBoxes(LineBox& line)
{
    for (uint64_t i = line.itemCount(); i-- > 0;) {
        InlineNonReplacedBox* child = InlineItem::asFragment(line.itemAt(i));
        if (!child || child->width().raw())
            return false;
        LayoutBoxExtent margin = child->margin();
        LayoutBoxExtent padding = child->padding();
        LayoutBoxExtent border = child->border();
        if (margin.left.raw() || margin.right.raw() || padding.left.raw() || padding.right.raw()
            || border.left.raw() || border.right.raw())
            return false;
        if (!inlineBoxIsEmpty(*child) || inlineBoxHasVisibleBox(*child))
            return false;
    }
    return true;
}

// ---- Lines of a kept layout ------------------------------------------------------------------------

namespace {

    // A display that lays its box out as a formatting context of its own.
    bool hasOwnLayoutMode(const FrameBox& box)
    {
        if (box.hasFlag(Frame::EstablishesBlockFormattingContext))
            return true;
        if (!box.style())
            return false;
        uint32_t display = box.display();
        return display == ComputedStyle::Flex || display == ComputedStyle::Grid || display == ComputedStyle::WebkitBox;
    }

    // Undoes what the layout of an absolutely positioned box added to the
    // static position it started from: the start margin horizontally (when
    // no left or right inset places it), the top margin vertically (when no
    // top or bottom inset does). Its next layout starts from there again.
    void restoreStaticPosition(FrameBox& box)
    {
        ComputedStyle* style = box.style();
        LayoutBoxExtent margin = box.margin();
        Frame* treeParent = box.treeParent();
        Frame* outer = treeParent ? treeParent->treeParent() : nullptr;
        bool placedByFlexibleBox = treeParent && treeParent->isAnonymous() && !treeParent->hasFlag(Frame::IsFlexItem)
            && outer && outer->isFrameFlexibleBox();
        bool horizontalInset = style && (isLengthSet(style->insetLeft()) || isLengthSet(style->insetRight()));
        if (!horizontalInset && !placedByFlexibleBox) {
            FrameBox* container = nearestBlockContainer(&box);
            ComputedStyle* direction = container ? container->style() : nullptr;
            if (direction && direction->direction() == 1)
                box.setX((box.x() + box.width()) + margin.right);
            else
                box.setX(box.x() - margin.left);
        }
        bool verticalInset = style && (isLengthSet(style->insetTop()) || isLengthSet(style->insetBottom()));
        if (!verticalInset && !placedByFlexibleBox)
            box.setY(box.y() - margin.top);
    }

} // namespace

void LineFormattingContext::realignLineChildren(InlineBoxLayoutParentBox& parent)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* child = parent.itemAt(i);
        if (InlineItem::isText(*child))
            continue;
        // The box still carries the offsets applied when its containing
        // block finished (its own, and for a box not inside a fragment
        // those of the relatively positioned inlines around it): they come
        // off before anything lays the box out (a layout registers the box,
        // after which nothing would take them off), and are applied again
        // when the containing block finishes.
        InlineNonReplacedBox* fragment = InlineItem::asFragment(child);
        ComputedStyle* style = child->style();
        if (fragment) {
            if (style && style->position() == ComputedStyle::Relative) {
                layoutContext->removeRelativeOffset(child);
                layoutContext->registerRelativelyPositionedBox(child, true);
            }
        } else {
            layoutContext->removeRelativeOffset(child);
            child->registerRelativePositioning(*layoutContext);
        }
        if (fragment) {
            realignLineChildren(*fragment);
            resetLineChildren(*fragment, *layoutContext);
            computeVerticalProperties(*fragment, false);
            continue;
        }
        if (child->isAbsolutelyPositioned()) {
            restoreStaticPosition(*child);
            layoutContext->registerAbsolutelyPositionedBox(child);
            continue;
        }
        if (child->isFloating()) {
            child->layout(*layoutContext, ResolveWidthAndHeight);
            continue;
        }
        if (child->isFrameBlockBox()) {
            layoutAtomicInlineBox(*child);
            continue;
        }
        if (hasOwnLayoutMode(*child))
            child->layout(*layoutContext, ResolveWidthAndHeight);
        else
            child->replayLayout(*layoutContext);
    }
}

void LineFormattingContext::resetLineChildren(InlineBoxLayoutParentBox& parent, LayoutContext& context)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* child = parent.itemAt(i);
        if (child->isFloating()) {
            ComputedStyle* style = child->style();
            if (style && style->position() == ComputedStyle::Relative) {
                context.removeRelativeOffset(child);
                context.registerRelativelyPositionedBox(child, true);
            }
            continue;
        }
        // An absolutely positioned box keeps the static position it got
        // back: vertical alignment does not place it, and a box after the
        // line's content stands below the line, not at its top.
        if (child->isAbsolutelyPositioned())
            continue;
        child->setY(LayoutUnit());
    }
}

void LineFormattingContext::registerRelativeChildren(InlineBoxLayoutParentBox& parent, LayoutContext& context)
{
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* child = parent.itemAt(i);
        // Text boxes move with their fragment.
        if ((child->isFrameBlockBox() && !child->isFloating()) || InlineItem::isText(*child))
            continue;
        ComputedStyle* style = child->style();
        if (style && style->position() == ComputedStyle::Relative)
            context.registerRelativelyPositionedBox(child, true);
        if (InlineNonReplacedBox* fragment = InlineItem::asFragment(child))
            registerRelativeChildren(*fragment, context);
    }
}

} // namespace Quendril
