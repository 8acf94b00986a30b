#include "core/paint/ClientRects.h"

#include "core/dom/Node.h"
#include "core/layout/ContainingBlock.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/InlineBoxPainting.h"
#include "core/paint/PaintDamageCollector.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

    // The boxes directly below a box, in order: a block's block-level
    // children or line boxes, an inline layout box's items.
    ChildFrameBoxIterator childBoxes(const FrameBox& box)
    {
        if (box.isFrameBlockBox())
            return static_cast<const FrameBlockBox&>(box).childFrameBoxIterator();
        if (box.isInlineBoxLayoutParentBox()) {
            auto& parent = static_cast<const InlineBoxLayoutParentBox&>(box);
            return ChildFrameBoxIterator::items(parent.items(), parent.itemCount());
        }
        return ChildFrameBoxIterator::none();
    }

    // Calls visit on box and every box below it, in pre-order. An explicit
    // stack: deep trees must not exhaust the machine stack.
    template <typename Visit> void visitBoxTree(const FrameBox& root, Visit visit)
    {
        std::vector<const FrameBox*> pending { &root };
        std::vector<const FrameBox*> children;
        while (!pending.empty()) {
            const FrameBox* box = pending.back();
            pending.pop_back();
            visit(*box);
            children.clear();
            for (ChildFrameBoxIterator it = childBoxes(*box); it.hasNext();) {
                if (FrameBox* child = it.next())
                    children.push_back(child);
            }
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }

    // The nearest box above frame (itself excluded).
    const FrameBox* enclosingBox(const Frame& frame)
    {
        Frame* box = frame.ancestorBox();
        return box ? static_cast<const FrameBox*>(box) : nullptr;
    }

    // The nearest block box above frame.
    const FrameBox* enclosingBlock(const Frame& frame)
    {
        for (Frame* up = frame.parent(); up; up = up->parent()) {
            if (up->isFrameBlockBox())
                return static_cast<const FrameBox*>(up);
        }
        return nullptr;
    }

    // The owning node of a frame for ranges: a text box's text node, any
    // other frame's node unless the frame is anonymous.
    Node* owningNode(const FrameBox& box)
    {
        if (box.isAnonymous() && !InlineItem::isText(box))
            return nullptr;
        return box.node();
    }

    // The horizontal extent, from the box's left edge, of the characters
    // [from, to) of a text box's run.
    bool textPartExtent(
        const InlineTextItem& box, uint64_t from, uint64_t to, LayoutUnit& left, LayoutUnit& right)
    {
        String* text = box.text();
        ComputedStyle* style = textStyleOf(const_cast<InlineTextItem&>(box));
        Font* font = style ? style->font() : nullptr;
        if (!text || !font)
            return false;
        uint64_t start = box.textStart();
        auto widthOf = [&](uint64_t end) {
            if (end <= start)
                return LayoutUnit();
            return font->textWidth(*text->substring(start, end - start));
        };
        left = widthOf(from);
        right = widthOf(to);
        return true;
    }

} // namespace

LayoutRect viewportRectOfBox(const FrameBox& box)
{
    return transformLayoutRect({ LayoutUnit(), LayoutUnit(), box.width(), box.height() },
        computeAccumulatedTransform(box, 0));
}

void collectElementClientRects(const Frame& frame, std::vector<LayoutRect>& out)
{
    if (frame.isFrameBox()) {
        out.push_back(viewportRectOfBox(static_cast<const FrameBox&>(frame)));
        return;
    }
    if (!frame.isFrameInline())
        return;
    const FrameBox* box = enclosingBox(frame);
    Node* element = frame.node();
    if (!box || !element)
        return;
    visitBoxTree(*box, [&](const FrameBox& visited) {
        if (visited.isInlineNonReplacedBox() && visited.node() == element)
            out.push_back(viewportRectOfBox(visited));
    });
}

void collectRangeRectsAroundText(const Frame& textFrame, const RangeSelection& selection,
    std::unordered_set<const Frame*>& visitedBlocks, std::vector<LayoutRect>& out)
{
    const FrameBox* block = enclosingBlock(textFrame);
    if (!block || !visitedBlocks.insert(block).second)
        return;
    visitBoxTree(*block, [&](const FrameBox& box) {
        // Line boxes only hold the line's content; the block stands for
        // them.
        Node* node = box.isLineBox() ? nullptr : owningNode(box);
        if (!node || !selection.includesNode(node))
            return;
        LayoutRect rect = viewportRectOfBox(box);
        const InlineTextItem* text = InlineItem::asText(&box);
        if (text && node->nodeType() == Node::TextNode && !box.isAnonymous()) {
            const InlineTextItem& textBox = *text;
            uint32_t start = 0, end = UINT32_MAX;
            selection.textOffsets(node, start, end);
            // Only text boxes that show the node's own data map the
            // offsets one to one; generated or transformed text is taken
            // whole.
            Frame* origin = node->frame();
            bool ownData = origin && origin->isFrameText()
                && !static_cast<FrameText*>(origin)->hasGeneratedText();
            uint64_t boxStart = textBox.textStart(), boxEnd = textBox.textEnd();
            if (ownData && !textBox.isView() && (start > boxStart || end < boxEnd)) {
                uint64_t from = std::max<uint64_t>(start, boxStart);
                uint64_t to = std::min<uint64_t>(end, boxEnd);
                if (from >= to && !(start == end && start >= boxStart && start <= boxEnd))
                    return;
                LayoutUnit left, right;
                if (textPartExtent(textBox, from, std::max(from, to), left, right)) {
                    LayoutRect local { left, LayoutUnit(), right - left, box.height() };
                    rect = transformLayoutRect(
                        local, computeAccumulatedTransform(box, 0));
                }
            }
        }
        out.push_back(rect);
    });
}

bool isOnContainingBlockChain(const Frame& target, const Frame& root)
{
    const FrameBox* block = target.isFrameBox()
        ? containingBlock(static_cast<const FrameBox*>(&target))
        : nearestBlockContainer(&target);
    while (block) {
        if (block == &root)
            return true;
        if (block->isFrameDocument())
            return false;
        const FrameBox* next = containingBlock(block);
        if (next == block)
            return false;
        block = next;
    }
    return false;
}

} // namespace Quendril
