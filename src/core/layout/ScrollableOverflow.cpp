/*
 * Measures how far a block's content reaches, caches the result, and uses it to bound and apply
 * scroll offsets. The measuring functions build on each other: clampScrollOffset asks scrollLimit,
 * which asks scrollExtent, which first refreshes the cached overflow if layout left it dirty.
 * Offsets themselves live on the document frame or on a box's element, so scrollOffsetOf reads
 * both places. offsetInAncestor turns frame positions and those offsets into coordinates relative
 * to an ancestor.
 */
#include "core/layout/ScrollableOverflow.h"

#include "core/dom/Element.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/paint/InlineBoxPainting.h"
#include "core/paint/VisibleRectContext.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

LayoutRect childrenOverflowRect(FrameBlockBox& block, bool stopAtFlexibleBoxes)
{
    LayoutBoxExtent border = block.border();
    LayoutRect result { border.left, border.top, block.width() - border.horizontal(),
        block.height() - border.vertical() };
    SkMatrix transform;
    // The context is given pointers to transform and result, so the children's visible rects are
    // gathered in result itself, which starts as the padding box. Both locals have to outlive the
    // context.
    VisibleRectContext context(&block, &transform, &result, stopAtFlexibleBoxes);
    if (block.childrenAreBlockLevel()) {
        for (Frame* child = block.firstChild(); child; child = child->nextSibling()) {
            if (child->isFrameBox())
                child->computeVisibleRect(context);
        }
    } else {
        for (uint64_t i = 0; i < block.lineBoxCount(); ++i)
            computeInlineVisibleRect(*block.lineBoxAt(i), context);
    }
    return result;
}

void updateScrollableOverflowIfNeeded(FrameBlockBox& block)
{
    if (!block.hasFlag(Frame::ScrollableOverflowDirty))
        return;
    // The early return above makes repeated calls cheap: until the flag is set again, callers read
    // the extent kept in the record.
    block.clearFlag(Frame::ScrollableOverflowDirty);
    // With no left border, a padding box 100 wide and content from -20 to 150 give x = -20 and
    // width 170, so extentX is 150.
    LayoutRect overflow = childrenOverflowRect(block, false);
    // Content reaching left of or above the box does not scroll: it
    // shortens the extent.
    LayoutUnit extentX = overflow.x.raw() < 0 ? overflow.width + overflow.x : overflow.width;
    LayoutUnit extentY = overflow.y.raw() < 0 ? overflow.height + overflow.y : overflow.height;
    // A box without a box-model record gets one to keep an extent in (its
    // padding, borders and margins are zero or kept as they were).
    bool overflowsX = extentX > block.paddingBoxWidth();
    bool overflowsY = extentY > block.paddingBoxHeight();
    // Returning here avoids creating a record just to say that nothing overflows; scrollExtent
    // then starts from the padding box size.
    if (!overflowsX && !overflowsY)
        return;
    auto* record = static_cast<BlockBoxModelData*>(block.ensureBoxModelData());
    // Each axis has its own valid flag, so a block that overflows in one direction stores nothing
    // for the other, and scrollExtent falls back to the padding box there.
    if (overflowsX) {
        record->scrollableOverflowWidth = extentX;
        block.setFlag(Frame::ScrollableOverflowWidthValid);
    }
    if (overflowsY) {
        record->scrollableOverflowHeight = extentY;
        block.setFlag(Frame::ScrollableOverflowHeightValid);
    }
}

LayoutSize scrollExtent(FrameBlockBox& block)
{
    updateScrollableOverflowIfNeeded(block);
    LayoutSize extent { block.paddingBoxWidth(), block.paddingBoxHeight() };
    // Without a record the content fits the padding box.
    if (auto* record = static_cast<BlockBoxModelData*>(block.boxModelData())) {
        if (block.hasFlag(Frame::ScrollableOverflowWidthValid))
            extent.width = record->scrollableOverflowWidth;
        if (block.hasFlag(Frame::ScrollableOverflowHeightValid))
            extent.height = record->scrollableOverflowHeight;
    }
    return extent;
}

LayoutPoint scrollLimit(FrameBlockBox& block)
{
    // The content scrolls through the padding box.
    LayoutSize extent = scrollExtent(block);
    LayoutUnit limitX = extent.width - block.paddingBoxWidth();
    LayoutUnit limitY = extent.height - block.paddingBoxHeight();
    // An extent of 150 over a padding box of 100 leaves a limit of 50. A negative difference
    // becomes zero, which keeps the range used by clampScrollOffset from being inverted.
    return { limitX.raw() > 0 ? limitX : LayoutUnit(), limitY.raw() > 0 ? limitY : LayoutUnit() };
}

LayoutPoint clampScrollOffset(FrameBlockBox& block, LayoutPoint offset)
{
    LayoutPoint limit = scrollLimit(block);
    // With a limit of 50, an offset of 80 becomes 50 and one of -5 becomes 0.
    auto clamp = [](LayoutUnit value, LayoutUnit upper) {
        if (value > upper)
            value = upper;
        return value.raw() < 0 ? LayoutUnit() : value;
    };
    return { clamp(offset.x, limit.x), clamp(offset.y, limit.y) };
}

bool scrollIsFixedPositioned(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->position() == ComputedStyle::Fixed;
}

namespace {

// The element whose rare members hold the box's offsets, or null.
Element* scrollElementOf(const Frame& frame)
{
    // The document frame is excluded because its scroll position is kept in the frame, not on an
    // element.
    if (!frame.isFrameBlockBox() || frame.isFrameDocument() || frame.isAnonymous())
        return nullptr;
    Node* node = frame.node();
    return node && node->nodeType() == Node::ElementNode ? static_cast<Element*>(node) : nullptr;
}

void clampBoxScrollOffsets(FrameBlockBox& box)
{
    Element* element = scrollElementOf(box);
    if (!element || !element->rareMembers())
        return;
    LayoutPoint stored = element->storedScrollOffset();
    // An unscrolled box is already in range, so leaving here spares it the extent computation that
    // clampScrollOffset may start.
    if (!stored.x.raw() && !stored.y.raw())
        return;
    LayoutPoint clamped = clampScrollOffset(box, stored);
    element->storeScrollOffsets(
        box.overflowX() ? clamped.x : LayoutUnit(), box.overflowY() ? clamped.y : LayoutUnit());
}

LayoutPoint offsetToDocumentOrigin(const Frame& frame)
{
    return offsetInAncestor(frame, nullptr, false);
}

} // namespace

LayoutPoint scrollOffsetOf(const Frame& frame)
{
    if (frame.isFrameDocument()) {
        const auto& document = static_cast<const FrameDocument&>(frame);
        return { document.scrollPositionX(), document.scrollPositionY() };
    }
    Element* element = scrollElementOf(frame);
    if (!element || !element->rareMembers())
        return {};
    return element->storedScrollOffset();
}

void clampScrollOffsetsInTree(Frame& root)
{
    // The walk is bounded by root, so a subtree can be clamped without touching the rest of the
    // tree.
    for (Frame* frame = &root; frame; frame = frame->traverseNext(&root)) {
        // A text control scrolls itself to keep its caret in view.
        if (frame->isFrameBlockBox() && !frame->isFrameDocument() && !frame->isFrameInputBox())
            clampBoxScrollOffsets(*static_cast<FrameBlockBox*>(frame));
    }
}

LayoutPoint offsetInAncestor(const Frame& frame, const Frame* ancestor, bool subtractAncestorScroll)
{
    LayoutPoint offset;
    // Once scrolls is false, no further scroll offset is subtracted in this walk. It starts false
    // when the frame itself is fixed.
    bool scrolls = !scrollIsFixedPositioned(frame);
    for (const Frame* up = &frame; up; up = up->parent()) {
        // Tested before the position is added, so ancestor's own x and y stay out of the sum; a
        // frame measured against itself starts from zero.
        if (up == ancestor) {
            if (subtractAncestorScroll && scrolls && up->isFrameBlockBox()) {
                LayoutPoint scroll = scrollOffsetOf(*up);
                offset.x = offset.x - scroll.x;
                offset.y = offset.y - scroll.y;
            }
            return offset;
        }
        if (!InlineItem::hasBoxGeometry(*up))
            continue;
        auto* box = static_cast<const FrameBox*>(up);
        offset.x = offset.x + box->x();
        offset.y = offset.y + box->y();
        // A box's own scroll offset moves its content and not the box, so the starting frame's is
        // skipped. A frame at x 10 in a box at x 30 scrolled by 5 ends up at 35.
        if (up != &frame) {
            if (scrolls && up->isFrameBlockBox()) {
                LayoutPoint scroll = scrollOffsetOf(*up);
                offset.x = offset.x - scroll.x;
                offset.y = offset.y - scroll.y;
            }
            // Checked after this box's scroll was subtracted: the frame still moves with the
            // content of a fixed box, but not with anything scrolled above that box.
            if (scrollIsFixedPositioned(*up))
                scrolls = false;
        }
    }
    // A null ancestor never matches in the loop, so the sum runs up to the root. This also ends
    // the recursion through offsetToDocumentOrigin, which passes null.
    if (!ancestor)
        return offset;
    // The ancestor is not on the parent chain (a frame-tree ancestor that
    // places nothing): measure both from the document origin.
    LayoutPoint base = offsetToDocumentOrigin(*ancestor);
    if (subtractAncestorScroll && ancestor->isFrameBlockBox()) {
        LayoutPoint scroll = scrollOffsetOf(*ancestor);
        // Adding the scroll to base subtracts it from the result: a frame at 50 and an ancestor at
        // 20 scrolled by 5 give 50 - 25 = 25.
        base.x = base.x + scroll.x;
        base.y = base.y + scroll.y;
    }
    return { offset.x - base.x, offset.y - base.y };
}

} // namespace Quendril
