// Inline elements across lines: an inline element gets one fragment per
// line it spans, nested in the fragments of the elements around it. Its
// start margin, border and padding wait (in pendingEdgeWidth) until its
// first content is placed, so that they travel with it to the next line;
// its end edges are counted when it closes. A break inside it closes its
// fragments on the old line and continues them on the new one.
#include "core/layout/inline/LineFormattingContext.h"

#include "core/layout/LayoutContext.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/InlineItemQueries.h"

namespace Quendril {

namespace {

    bool fragmentRunsRightToLeft(const Frame& frame)
    {
        ComputedStyle* style = frame.style();
        return style && style->direction() == 1;
    }

} // namespace

void LineFormattingContext::layoutInlineElement(FrameInline& frame)
{
    resolveSoftHyphen(false);
    ComputedStyle* style = frame.style();
    if (style && style->wordWrap())
        commitPendingWord(&frame);
    auto* fragment = new InlineNonReplacedBox(frame);
    fragment->setFlag(Frame::UsesFirstLineStyle, onFirstLine());
    fragment->updateFlagsFromStyle();
    edgeState(*fragment);
    if (!pendingWord.empty()) {
        fragment->setParent(currentParent);
        pendingWord.push_back(fragment);
    } else {
        currentParent->appendChild(fragment);
        if (currentParent->isLineBox())
            setItemOrder(fragment);
    }
    fillFragment(*fragment);
    setCurrentParent(*static_cast<InlineBoxLayoutParentBox*>(currentParent->parent()));
}

void LineFormattingContext::fillFragment(InlineNonReplacedBox& fragment)
{
    fragment.resolveBoxModel(*layoutContext, block->contentWidth());
    fragment.saveVerticalEdges();
    LayoutBoxExtent padding = fragment.padding();
    LayoutBoxExtent border = fragment.border();
    LayoutBoxExtent margin = fragment.margin();
    if (fragmentRunsRightToLeft(fragment))
        pendingEdgeWidth += padding.right + (margin.right + border.right);
    else
        pendingEdgeWidth += padding.left + (margin.left + border.left);
    setCurrentParent(fragment);
    layoutInlineChildren(*fragment.origin());
    if (pendingWord.empty())
        closeInlineBox(nullptr, true);
}

void LineFormattingContext::commitStartEdges(FrameBox& start)
{
    for (FrameBox* fragment = &start; fragment && fragment->isInlineNonReplacedBox();) {
        uint32_t& state = edgeState(*fragment);
        if (state & StartEdgesCommitted)
            return;
        LayoutUnit edge = fragmentRunsRightToLeft(*fragment) ? fragment->marginBorderPaddingRight()
                                                   : fragment->marginBorderPaddingLeft();
        lineWidthUsed += edge;
        pendingEdgeWidth -= edge;
        state |= StartEdgesCommitted;
        Frame* parent = fragment->parent();
        if (!parent || parent->isLineBox())
            return;
        fragment = static_cast<FrameBox*>(parent);
    }
}

void LineFormattingContext::commitEndEdge(FrameBox& fragment)
{
    LayoutBoxExtent padding = fragment.padding();
    LayoutBoxExtent border = fragment.border();
    LayoutBoxExtent margin = fragment.margin();
    if (fragmentRunsRightToLeft(fragment))
        lineWidthUsed += padding.left + (margin.left + border.left);
    else
        lineWidthUsed += padding.right + (margin.right + border.right);
    edgeState(fragment) |= EndEdgesCommitted;
}

void LineFormattingContext::closeInlineBox(Frame* breaker, bool atEnd)
{
    InlineBoxLayoutParentBox* fragment = currentParent;
    if (atEnd) {
        commitStartEdges(*fragment);
        commitEndEdge(*fragment);
        resolveSoftHyphen(false);
    }
    // Up to the line box, or only the one fragment at the element's end.
    for (int depth = 0; fragment && fragment->isInlineNonReplacedBox() && depth < 100000; ++depth) {
        auto* parent = static_cast<InlineBoxLayoutParentBox*>(fragment->parent());
        parent->setWidth(parent->width() + fragment->width());
        computeVerticalProperties(*fragment, breaker);
        // An embed or isolate element is ordered on its own, in its
        // direction; its line sees it as one item.
        ComputedStyle* style = fragment->style();
        if (style && style->unicodeBidi() != 0 && fragment->isInlineNonReplacedBox()
            && containerNeedsReordering(static_cast<InlineNonReplacedBox*>(fragment)->origin()))
            reorderLine(*fragment, style->direction() == 1);
        if (atEnd)
            return;
        if (parent->isLineBox())
            return;
        fragment = parent;
    }
}

void LineFormattingContext::breakLineInsideInlineBox(Frame* breaker)
{
    auto* current = static_cast<InlineNonReplacedBox*>(currentParent);
    LineBox* oldLine = lastLineBox();
    if (!current->itemCount() && current->parent() == oldLine) {
        // Nothing of the element is on this line yet: it moves whole.
        oldLine->removeItem(current);
        setCurrentParent(*oldLine);
        breakLine(breaker, false, false);
        setCurrentParent(*current);
        lastLineBox()->appendChild(current);
        return;
    }
    closeInlineBox(breaker, false);
    // Continuations from the innermost fragment out, each inside the next.
    InlineNonReplacedBox* innermost = nullptr;
    InlineNonReplacedBox* outermost = nullptr;
    for (Frame* up = current; up && up->isInlineNonReplacedBox(); up = up->parent()) {
        auto* previous = static_cast<InlineNonReplacedBox*>(up);
        auto* next = InlineNonReplacedBox::continuationOf(*previous);
        next->updateFlagsFromStyle();
        // One edge state for all fragments of an element.
        uint32_t* shared = &edgeState(*previous);
        inlineEdgeState[next] = shared;
        auto found = verticalMetrics.find(previous);
        if (found != verticalMetrics.end())
            setBoxVerticalMetrics(*next, found->second.ascent, found->second.descent);
        if (outermost)
            next->appendChild(outermost);
        else
            innermost = next;
        outermost = next;
    }
    setCurrentParent(*oldLine);
    breakLine(breaker, false, false);
    lastLineBox()->appendChild(outermost);
    setItemOrder(outermost);
    setCurrentParent(*innermost);
}

} // namespace Quendril
