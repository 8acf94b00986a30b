/*
 * Answers offset queries by walking the frame tree and the line boxes, without changing either or
 * starting layout. A position is the sum of box positions from a frame's geometry box up to its
 * offset parent's box. An inline frame has no box of its own, so its fragments are looked up on
 * the lines of the nearest block container. The results therefore reflect the last layout.
 */
#include "core/layout/OffsetGeometry.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/style/ComputedStyle.h"

#include <vector>

namespace Quendril {

namespace {

    // The block that holds frame's content: the nearest table cell (even an
    // anonymous one) or non-anonymous block box above it; the frame itself
    // for the document frame and for a frame outside the tree.
    const Frame* nearestBlockContainer(const Frame& frame)
    {
        if (!frame.parent() || frame.isFrameDocument())
            return &frame;
        for (const Frame* up = frame.parent(); up; up = up->parent()) {
            if (up->isFrameTableCellBox())
                return up;
            if (up->isFrameBlockBox() && !up->isAnonymous())
                return up;
        }
        // Reached when no ancestor qualifies. The callers test for null, and also for a block box,
        // because the early return above can hand back a frame of another type.
        return nullptr;
    }

    // Calls visit (box, position of the box from the block) for every box on
    // the block's lines, the line boxes excepted, in line order.
    template <typename Visit> void forEachBoxOnLines(const FrameBlockBox& block, Visit visit)
    {
        // A box's x and y are relative to its parent, so each entry carries the parent's origin
        // measured from the block.
        struct Entry {
            const FrameBox* box;
            LayoutPoint parentOrigin;
        };
        std::vector<Entry> pending;
        for (uint64_t line = block.lineBoxCount(); line-- > 0;)
            pending.push_back({ block.lineBoxAt(line), {} });
        while (!pending.empty()) {
            Entry entry = pending.back();
            pending.pop_back();
            LayoutPoint origin { entry.parentOrigin.x + entry.box->x(),
                entry.parentOrigin.y + entry.box->y() };
            // A visitor that returns false ends the whole walk, not just this branch. Line boxes
            // are not visited, but they go on to the code below so that their items are.
            if (!entry.box->isLineBox() && !visit(*entry.box, origin))
                return;
            if (!entry.box->isInlineBoxLayoutParentBox())
                continue;
            auto* parent = static_cast<const InlineBoxLayoutParentBox*>(entry.box);
            for (uint64_t item = parent->itemCount(); item-- > 0;)
                pending.push_back({ parent->itemAt(item), origin });
        }
    }

    bool hasPosition(const Frame& frame, uint32_t position)
    {
        ComputedStyle* style = frame.style();
        return style && style->position() == position;
    }

} // namespace

Element* offsetParent(const Frame& frame)
{
    Node* node = frame.node();
    if (frame.isAnonymous() || frame.isRootElementFrame() || (node && node->isHTMLBodyElement())
        || hasPosition(frame, ComputedStyle::Fixed))
        return nullptr;
    // Tables and table cells can be the answer just for a box that is not positioned; a positioned
    // one passes over them.
    bool staticBox = !frame.isPositioned();
    Node* answer = nullptr;
    // The last node passed since the latest anonymous ancestor. It is the fallback when no
    // ancestor qualifies, and an anonymous frame clears it, so nodes below that frame cannot be
    // returned.
    Node* remembered = nullptr;
    for (const Frame* up = frame.parent(); up; up = up->parent()) {
        if (up->isAnonymous()) {
            remembered = nullptr;
            continue;
        }
        Node* candidate = up->node();
        if (!candidate)
            continue;
        if (up->isPositioned() || candidate->isHTMLBodyElement()
            || (staticBox
                && (candidate->isHTMLTableElement() || candidate->isHTMLTableCellElement()))) {
            answer = candidate;
            break;
        }
        remembered = candidate;
    }
    if (!answer)
        answer = remembered;
    // The walk may end on a node that is not an element, such as a document, which gives null.
    return answer && answer->isElement() ? static_cast<Element*>(answer) : nullptr;
}

const InlineNonReplacedBox* firstInlineFragment(const Frame& frame)
{
    if (frame.isFrameBox())
        return nullptr;
    const Frame* container = nearestBlockContainer(frame);
    if (!container || !container->isFrameBlockBox())
        return nullptr;
    const InlineNonReplacedBox* first = nullptr;
    forEachBoxOnLines(*static_cast<const FrameBlockBox*>(container), [&](const FrameBox& box, LayoutPoint) {
        // Fragments are matched by the frame they came from, so a nested inline's fragment is
        // passed over and the walk goes on into it.
        if (!box.isInlineNonReplacedBox() || static_cast<const InlineNonReplacedBox&>(box).origin() != &frame)
            return true;
        first = static_cast<const InlineNonReplacedBox*>(&box);
        return false;
    });
    return first;
}

const FrameBox* offsetGeometryBox(const Frame& frame)
{
    if (frame.isFrameBox())
        return static_cast<const FrameBox*>(&frame);
    const Frame* container = nearestBlockContainer(frame);
    if (!container || !container->isFrameBlockBox())
        return nullptr;
    const InlineNonReplacedBox* fragment = firstInlineFragment(frame);
    // A fragment without items has no box to stand for the frame, so the block container is used,
    // as it is when there is no fragment.
    if (fragment && fragment->itemCount())
        return fragment->itemAt(0);
    return static_cast<const FrameBox*>(container);
}

LayoutPoint offsetPosition(const Frame& frame)
{
    Node* node = frame.node();
    if ((node && node->isHTMLBodyElement()) || !frame.parent())
        return {};
    const Frame* reference = nullptr;
    // An offset parent that is itself an inline frame has no box to measure from, so the
    // document's frame takes its place below.
    if (Element* parent = offsetParent(frame)) {
        if (parent->frame() && parent->frame()->isFrameBox())
            reference = parent->frame();
    }
    if (!reference) {
        Document* document = frame.document();
        reference = document ? document->frame() : nullptr;
    }
    const FrameBox* geometry = offsetGeometryBox(frame);
    if (!reference || !reference->isFrameBox() || !geometry)
        return {};
    auto* parentBox = static_cast<const FrameBox*>(reference);
    LayoutPoint position;
    // A box with no extent at all stands at the offset parent's origin; one
    // with a width or a height (an empty block) keeps its place.
    if (geometry->width().raw() >= 1 || geometry->height().raw() >= 1) {
        // Frames that are not boxes add nothing. For a box at (10, 5) in a block at (20, 30),
        // inside a reference with 2px borders, the sum is (30, 35) and the subtraction below gives
        // (28, 33).
        for (const Frame* up = geometry; up && up != reference; up = up->parent()) {
            if (up->isFrameBox()) {
                position.x = position.x + static_cast<const FrameBox*>(up)->x();
                position.y = position.y + static_cast<const FrameBox*>(up)->y();
            }
        }
        // The sum runs from the reference's border edge; taking off its left and top borders moves
        // the origin to the padding edge.
        position.x = position.x - parentBox->border().left;
        position.y = position.y - parentBox->border().top;
    }
    Node* parentNode = reference->node();
    if (parentNode && parentNode->isHTMLBodyElement()) {
        position.x = position.x + parentBox->x();
        position.y = position.y + parentBox->y();
    }
    return position;
}

LayoutRect inlineFragmentsRect(const Frame& frame)
{
    Node* node = frame.node();
    const Frame* container = nearestBlockContainer(frame);
    if (!node || !container || !container->isFrameBlockBox())
        return {};
    bool found = false;
    // These hold nothing meaningful until found is set. Starting the union from zeros instead
    // would stretch it to the block's origin: fragments spanning x 20 to 50 and 10 to 30 must give
    // 10 to 50, a width of 40.
    LayoutUnit left, top, right, bottom;
    auto include = [&](LayoutUnit x, LayoutUnit y, LayoutUnit maxX, LayoutUnit maxY) {
        if (!found) {
            left = x;
            top = y;
            right = maxX;
            bottom = maxY;
            found = true;
            return;
        }
        left = min(left, x);
        top = min(top, y);
        right = max(right, maxX);
        bottom = max(bottom, maxY);
    };
    forEachBoxOnLines(*static_cast<const FrameBlockBox*>(container),
        [&](const FrameBox& box, LayoutPoint origin) {
            // The match is by node, not by frame, so boxes of other elements nested in the inline
            // are left out even though the walk passes through them.
            if (box.node() != node)
                return true;
            LayoutRect rect { origin.x, origin.y, box.width(), box.height() };
            if (rect.isEmpty())
                include(rect.x, rect.y, rect.x, rect.y);
            else
                include(rect.x, rect.y, rect.maxX(), rect.maxY());
            return true;
        });
    if (!found)
        return {};
    return { left, top, right - left, bottom - top };
}

} // namespace Quendril
