// Visual order of a finished line that holds text of both directions: inline
// boxes of unicode-bidi normal are split into one wrapper fragment per child
// so that their pieces can move apart, digits join the right-to-left text
// before them, undetermined items take the direction around them, and the
// items are rebuilt left to right, runs against the line's direction coming
// out reversed.
#include "core/layout/inline/LineFormattingContext.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"

#include <deque>

namespace Quendril {

namespace {

    bool isNormalInlineBox(FrameBox& item)
    {
        if (!item.isInlineNonReplacedBox())
            return false;
        ComputedStyle* style = item.style();
        return !style || style->unicodeBidi() == 0;
    }

    int storedDirection(const InlineTextItem& box) { return static_cast<int>((box.flags() & Frame::TextDirectionMask) >> 21); }

    void storeDirection(InlineTextItem& box, int direction)
    {
        box.clearFlag(Frame::TextDirectionMask);
        box.setFlag((static_cast<uint32_t>(direction) << 21) & Frame::TextDirectionMask);
    }

    bool isDigitText(const InlineTextItem& box)
    {
        return box.textLength() && BidiText::isAllDigits(*box.text(), box.textStart(), box.textEnd());
    }

} // namespace

FrameBox* LineFormattingContext::leafOf(FrameBox& item)
{
    FrameBox* leaf = &item;
    while (isNormalInlineBox(*leaf) && static_cast<InlineNonReplacedBox*>(leaf)->itemCount())
        leaf = static_cast<InlineNonReplacedBox*>(leaf)->itemAt(0);
    return leaf;
}

int LineFormattingContext::directionOf(FrameBox& item) const
{
    if (InlineTextItem* text = InlineItem::asText(&item))
        return storedDirection(*text);
    if (InlineNonReplacedBox* fragment = InlineItem::asFragment(&item)) {
        if (!isNormalInlineBox(*fragment))
            return BidiNeutral;
        for (uint64_t i = 0; i < fragment->itemCount(); ++i) {
            int d = directionOf(*fragment->itemAt(i));
            if (d == BidiLeftToRight || d == BidiRightToLeft)
                return d;
        }
        return BidiNeutral;
    }
    auto found = directionOfFrame.find(&item);
    if (found == directionOfFrame.end())
        return BidiNeutral;
    return found->second ? BidiRightToLeft : BidiLeftToRight;
}

void LineFormattingContext::flattenInlineBoxes(InlineBoxLayoutParentBox& parent)
{
    std::vector<FrameBox*> children;
    for (uint64_t i = 0; i < parent.itemCount();) {
        FrameBox* item = parent.itemAt(i);
        if (!isNormalInlineBox(*item)) {
            ++i;
            continue;
        }
        auto* box = static_cast<InlineNonReplacedBox*>(item);
        flattenInlineBoxes(*box);
        if (!box->itemCount()) {
            box->setWidth(LayoutUnit());
            ++i;
            continue;
        }
        children.assign(box->items(), box->items() + box->itemCount());
        uint32_t* sharedState = &edgeState(*box);
        // A copy: giving the wrappers their metrics inserts into the same
        // table, which may move its entries.
        auto found = verticalMetrics.find(box);
        bool hasMetrics = found != verticalMetrics.end();
        BoxVerticalMetrics metrics = hasMetrics ? found->second : BoxVerticalMetrics();
        parent.removeItemAt(i);
        for (FrameBox* child : children) {
            // Each wrapper is a fragment of the same element, sharing its
            // edge state, so the edge passes give the edges to one of them.
            auto* wrapper = InlineNonReplacedBox::continuationOf(*box);
            wrapper->setFlag(Frame::UsesFirstLineStyle, onFirstLine());
            wrapper->updateFlagsFromStyle();
            inlineEdgeState[wrapper] = sharedState;
            if (hasMetrics)
                setBoxVerticalMetrics(*wrapper, metrics.ascent, metrics.descent);
            wrapper->setY(box->y());
            wrapper->appendChild(child);
            if (InlineItem::isOutOfFlow(*child)) {
                addOpenChild(wrapper, 1);
            } else {
                // A fragment counts without its side edges, as while the
                // line was filled; other boxes with their margins.
                wrapper->setWidth(child->isInlineNonReplacedBox() ? child->width() : InlineItem::marginBoxWidth(*child));
                wrapper->setHeight(box->height());
            }
            itemOrder[wrapper] = hasItemOrder(child) ? itemOrderOf(child) : UINT64_MAX;
            parent.insertItemAt(i++, wrapper);
            wrapper->setParent(&parent);
        }
    }
}

void LineFormattingContext::reorderLine(InlineBoxLayoutParentBox& parent, bool rtlBase)
{
    flattenInlineBoxes(parent);
    uint64_t count = parent.itemCount();
    if (!count)
        return;
    std::vector<FrameBox*> items(parent.items(), parent.items() + count);
    std::vector<FrameBox*> leaves(count);
    for (uint64_t i = 0; i < count; ++i)
        leaves[i] = leafOf(*items[i]);

    // Digits take the direction of the text before them: right to left
    // after right-to-left text in an ltr line, left to right after
    // left-to-right text in an rtl line. lastText holds the direction of
    // the nearest earlier text item that has one of the two.
    int lastText = -1;
    for (uint64_t i = 0; i < count; ++i) {
        InlineTextItem* text = InlineItem::asText(leaves[i]);
        if (!text)
            continue;
        if (isDigitText(*text)) {
            int wanted = rtlBase ? BidiLeftToRight : BidiRightToLeft;
            if (lastText == wanted)
                storeDirection(*text, wanted);
        }
        int d = storedDirection(*text);
        if (d == BidiLeftToRight || d == BidiRightToLeft)
            lastText = d;
    }

    std::vector<int> directions(count);
    for (uint64_t i = 0; i < count; ++i)
        directions[i] = directionOf(*leaves[i]);
    // The next decided direction after each item, -1 when none follows.
    std::vector<int> nextDecided(count);
    int following = -1;
    for (uint64_t i = count; i-- > 0;) {
        nextDecided[i] = following;
        if (directions[i] != BidiNeutral)
            following = directions[i];
    }

    int c = rtlBase ? BidiRightToLeft : BidiLeftToRight;
    std::deque<FrameBox*> out;
    std::deque<FrameBox*> run;
    for (uint64_t i = 0; i < count; ++i) {
        int d = directions[i];
        if (d == BidiNeutral) {
            int next = nextDecided[i];
            int resolved = c;
            if (!rtlBase && c == BidiRightToLeft && (next == BidiLeftToRight || next == -1))
                resolved = BidiLeftToRight;
            if (rtlBase && c == BidiLeftToRight && (next == BidiRightToLeft || next == -1))
                resolved = BidiRightToLeft;
            InlineTextItem* text = InlineItem::asText(leaves[i]);
            if (text && text->hasVisibleText())
                storeDirection(*text, isDigitText(*text) ? c : resolved);
            c = resolved;
        } else {
            c = d;
        }
        FrameBox* item = items[i];
        if (!rtlBase) {
            if (c == BidiLeftToRight) {
                out.insert(out.end(), run.begin(), run.end());
                run.clear();
                out.push_back(item);
            } else {
                run.push_front(item);
            }
        } else if (c == BidiRightToLeft) {
            out.insert(out.begin(), run.begin(), run.end());
            run.clear();
            out.push_front(item);
        } else {
            run.push_back(item);
        }
    }
    if (!rtlBase)
        out.insert(out.end(), run.begin(), run.end());
    else
        out.insert(out.begin(), run.begin(), run.end());
    parent.clearItems();
    for (FrameBox* item : out)
        parent.appendChild(item);
}

} // namespace Quendril
