/*
 * Finds what a layout moved, added or removed by comparing the rectangles of boxes and line items
 * with those recorded at the layout before. collectRepaintRects walks the frame tree; on the way
 * boxes and line items are written to m_next and matched against m_previous. Differences go to
 * m_damage under the node of the stacking context they lie in, and old records that found no match
 * are damaged after the walk. m_next then becomes m_previous, with sorted indexes for the next
 * walk. A tree with too many frames is not recorded but flagged for a whole repaint.
 */
#include "core/paint/LayoutRepaintTracker.h"

#include "core/dom/Node.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

#include <algorithm>
#include <limits>

namespace Quendril {

namespace {

bool trackerMakesStackingContext(const Frame& frame) { return frame.hasFlag(Frame::EstablishesStackingContext); }

// A null frame gets key 0, which is also what containerAt returns when no run covers an index.
uintptr_t trackerNodeKey(const Frame* frame) { return frame ? damageKey(frame->node()) : 0; }

// Whether the box paints anything of its own that a move must repaint.
bool trackerHasVisibleContent(const FrameBox& box)
{
    // These kinds count as visible whatever their decorations. A plain block without decorations
    // adds no damage when it moves; its children are compared on their own.
    if (box.isFrameReplaced() || InlineItem::isText(box) || box.isInlineBoxLayoutParentBox() || box.isFrameSVGBox())
        return true;
    return hasVisibleBoxDecorations(box);
}

// A float of pixels to layout units: truncated toward zero, saturated.
int32_t trackerUnitsFromFloat(float units)
{
    // Casting a float outside the int32_t range is undefined, so both ends are caught first. The
    // negated comparison also sends NaN to the maximum.
    if (!(units < 2147483648.0f))
        return std::numeric_limits<int32_t>::max();
    if (!(units > -2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(units);
}

// Tells whether a run would paint the same characters as before. A view is keyed by the address of
// its string; any other run by its offsets, so start 3 and end 8 give (3 << 32) | 8.
uint64_t trackerTextKey(const InlineTextItem& box)
{
    uint64_t key = box.isView() ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(box.text()))
                                : (box.start() << 32) | (box.end() & 0xffffffffu);
    // The run's characters join the key: an edit that keeps the offsets and
    // the geometry of the run ("Box 7" to "Box 8") still changes what it
    // paints, and must not count as unchanged.
    const String* text = box.text();
    if (!text)
        return key;
    uint64_t hash = String::hashSeed;
    // The second bound keeps the loop inside the string even if the run's end lies beyond it.
    for (uint64_t i = box.textStart(); i < box.textEnd() && i < text->length(); ++i)
        hash = hash * 131 + static_cast<uint64_t>(text->charAt(i));
    // The multiplication spreads the hash over the high bits too, so that it mixes with both the
    // start and the end offset.
    return key ^ (hash * 0x9E3779B97F4A7C15ull);
}

} // namespace

void LayoutRepaintTracker::reset()
{
    // Assigning and swapping with empty containers gives their memory back, which clear() need not
    // do. m_changed and m_previousLinesCursor can stay as they are, since collectRepaintRects sets
    // them before each walk.
    m_previous = Records();
    m_next = Records();
    std::vector<uint32_t>().swap(m_previousByNode);
    std::vector<uint32_t>().swap(m_previousLinesByBlock);
    std::vector<bool>().swap(m_previousVisited);
    DamageMap().swap(m_damage);
    std::vector<TrackedClip>().swap(m_clips);
    m_untracked = false;
    m_repaintsEverything = false;
}

bool LayoutRepaintTracker::exceedsTrackedFrames(Frame* root)
{
    size_t count = 0;
    for (Frame* frame = root; frame; frame = frame->traverseNext(root)) {
        // Counting stops at the first frame over the maximum, so a huge tree costs no more than
        // the limit. A tree of exactly the maximum is still tracked.
        if (++count > maximumTrackedFrames)
            return true;
    }
    return false;
}

bool LayoutRepaintTracker::collectRepaintRects(Frame* root)
{
    // The first tracked layout after an untracked one has no old rectangles to compare with, so it
    // too is repainted whole. Its walk still runs, to make the records for the layout after it.
    bool wasUntracked = m_untracked;
    m_untracked = root && exceedsTrackedFrames(root);
    m_repaintsEverything = m_untracked || wasUntracked;
    if (m_untracked) {
        // The records of an earlier, smaller tree are given back with the
        // rest: this layout and the next are repainted whole.
        m_previous = Records();
        m_next = Records();
        std::vector<uint32_t>().swap(m_previousByNode);
        std::vector<uint32_t>().swap(m_previousLinesByBlock);
        std::vector<bool>().swap(m_previousVisited);
        return true;
    }
    m_next = Records();
    m_clips.clear();
    m_changed = wasUntracked;
    // One flag for each old box record; recordBox sets it on a match, and those still false after
    // the walk belong to boxes that are gone or hidden.
    m_previousVisited.assign(m_previous.rects.size(), false);
    m_previousLinesCursor = 0;
    // Without a root nothing is visited, so every old box and line entry falls to the two loops
    // below and is damaged as removed.
    if (root)
        visitFrame(root, root);
    for (size_t i = 0; i < m_previousByNode.size(); ++i) {
        uint32_t index = m_previousByNode[i];
        const FrameRectRecord& record = m_previous.rects[index];
        // A node can have several records, made when it was new and had more than one frame.
        // recordBox matches the first of them, so the others stay unvisited and must not pass for
        // removed boxes. The sort puts them side by side: for records 5 and 9 of one node, 9 is
        // skipped here.
        bool laterOfNode = i && m_previous.rects[m_previousByNode[i - 1]].node == record.node;
        if (laterOfNode || m_previousVisited[index])
            continue;
        m_changed = true;
        addDamage(m_damage, containerAt(m_previous.rectContainers, index), record.rect);
    }
    for (size_t index = 0; index < m_previous.lines.size(); ++index) {
        // An entry left unconsumed belongs to a block that the walk did not meet with line
        // content: it was removed, hidden, or now holds block-level children. The union of its old
        // items is damaged in the container they were recorded in.
        const LineItemListEntry& entry = m_previous.lines[index];
        if (entry.consumed)
            continue;
        m_changed = true;
        LayoutRect all;
        for (size_t i = entry.first; i < size_t(entry.first) + entry.count; ++i)
            all = LayoutRect::unite(all, m_previous.lineItems[i].rect);
        if (all.width.raw())
            addDamage(m_damage, containerAt(m_previous.lineContainers, index), all);
    }
    // The next layout looks the boxes up by node.
    m_previous = Records();
    std::swap(m_previous, m_next);
    // Indexes are sorted rather than the records themselves, because the container runs refer to
    // records by their position in walk order.
    m_previousByNode.resize(m_previous.rects.size());
    for (size_t i = 0; i < m_previousByNode.size(); ++i)
        m_previousByNode[i] = static_cast<uint32_t>(i);
    const std::deque<FrameRectRecord>& rects = m_previous.rects;
    std::sort(m_previousByNode.begin(), m_previousByNode.end(), [&rects](uint32_t a, uint32_t b) {
        // The tie on index makes the lookup find the node's first recorded frame, the one
        // recordBox compares with; std::sort alone does not keep equal elements in order.
        return rects[a].node != rects[b].node ? rects[a].node < rects[b].node : a < b;
    });
    // And the blocks' line items by block.
    m_previousLinesByBlock.resize(m_previous.lines.size());
    for (size_t i = 0; i < m_previousLinesByBlock.size(); ++i)
        m_previousLinesByBlock[i] = static_cast<uint32_t>(i);
    const std::deque<LineItemListEntry>& lines = m_previous.lines;
    std::sort(m_previousLinesByBlock.begin(), m_previousLinesByBlock.end(),
        [&lines](uint32_t a, uint32_t b) { return lines[a].block < lines[b].block; });
    return m_changed;
}

// Stores the container once for a run of neighbouring records. Records 0 to 4 in A, 5 and 6 in B
// and 7 in A give the runs (0, A), (5, B), (7, A). It must be called with the index the next
// record will get, before that record is pushed.
void LayoutRepaintTracker::noteContainer(std::vector<ContainerRun>& runs, size_t index, uintptr_t containerNode)
{
    if (runs.empty() || runs.back().containerNode != containerNode)
        runs.push_back({ index, containerNode });
}

uintptr_t LayoutRepaintTracker::containerAt(const std::vector<ContainerRun>& runs, size_t index)
{
    // Finds the first run that starts after the index and steps back one: with runs starting at 0,
    // 5 and 7, index 6 stops at 7 and belongs to the run from 5.
    auto after = std::upper_bound(runs.begin(), runs.end(), index,
        [](size_t position, const ContainerRun& run) { return position < run.first; });
    return after == runs.begin() ? 0 : (after - 1)->containerNode;
}

// Returns the position in m_previous.rects, or -1 for a node without a record; int64_t holds any
// uint32_t index besides -1. For a node with several records it is the lowest position.
int64_t LayoutRepaintTracker::previousRectOf(uintptr_t node) const
{
    const std::deque<FrameRectRecord>& rects = m_previous.rects;
    auto found = std::lower_bound(m_previousByNode.begin(), m_previousByNode.end(), node,
        [&rects](uint32_t index, uintptr_t key) { return rects[index].node < key; });
    if (found == m_previousByNode.end() || rects[*found].node != node)
        return -1;
    return *found;
}

LayoutRepaintTracker::LineItemListEntry* LayoutRepaintTracker::previousLinesOf(uintptr_t block)
{
    // A layout meets a block once, so at most one entry is the block's.
    // Blocks come in the same order from one layout to the next: the entry
    // after the last one found is the likely one; a block new to this
    // layout is looked up, not searched for entry by entry (a page that
    // grows while it loads would make that quadratic).
    std::deque<LineItemListEntry>& lines = m_previous.lines;
    size_t index;
    if (m_previousLinesCursor < lines.size() && lines[m_previousLinesCursor].block == block) {
        index = m_previousLinesCursor;
    } else {
        auto found = std::lower_bound(m_previousLinesByBlock.begin(), m_previousLinesByBlock.end(), block,
            [&lines](uint32_t entry, uintptr_t key) { return lines[entry].block < key; });
        if (found == m_previousLinesByBlock.end() || lines[*found].block != block)
            return nullptr;
        index = *found;
    }
    LineItemListEntry& entry = lines[index];
    // trackLineItems has already compared this entry, so a second request for the block is treated
    // as if it had no old lines.
    if (entry.consumed)
        return nullptr;
    // The cursor also moves after a lookup by search, so the quick path resumes behind blocks that
    // were removed or reordered. A block that is not found leaves it in place.
    m_previousLinesCursor = index + 1;
    return &entry;
}

LayoutRect LayoutRepaintTracker::clipToTrackedClips(LayoutRect rect, const Frame* container) const
{
    for (const TrackedClip& clip : m_clips) {
        // A clip is held in the coordinates of its container, so it can be intersected only with
        // rectangles measured from the same one.
        if (clip.container == container)
            rect = LayoutRect::intersect(rect, clip.clip);
    }
    return rect;
}

// Compares the box with its node's old record, damages what differs, and records the new
// rectangle. Every path that finds an unvisited old record must mark it visited, or
// collectRepaintRects would damage it again as removed.
void LayoutRepaintTracker::recordBox(FrameBox& box, Frame* container)
{
    uintptr_t node = damageKey(box.node());
    LayoutPoint offset = box.isFrameDocument() ? LayoutPoint() : offsetInAncestor(box, container, true);
    LayoutRect rect { offset.x, offset.y, box.width(), box.height() };
    uintptr_t containerNode = trackerNodeKey(container);
    int64_t previous = previousRectOf(node);
    FrameRectRecord* old = previous < 0 ? nullptr : &m_previous.rects[static_cast<size_t>(previous)];
    if (old && m_previousVisited[static_cast<size_t>(previous)]) {
        // A later frame of a node already met (a block split around an
        // inline one): only the first is recorded, so this one has no
        // previous rectangle to compare with; its area is repainted.
        if (trackerHasVisibleContent(box))
            addDamage(m_damage, containerNode, rect);
        return;
    }
    // A box with its own stacking context takes its damage under its own node and is not clipped
    // here. The root is its own container at the start of the walk, so it goes to the other
    // branch.
    if (trackerMakesStackingContext(box) && &box != container) {
        if (old && old->rect == rect) {
            m_previousVisited[static_cast<size_t>(previous)] = true;
        } else {
            m_changed = true;
            if (old) {
                // The context's content moved with it: its whole own area,
                // in its own coordinates, is damaged.
                LayoutRect both = LayoutRect::unite(old->rect, { box.x(), box.y(), box.width(), box.height() });
                addDamage(m_damage, node, { LayoutUnit(), LayoutUnit(), both.width, both.height });
                m_previousVisited[static_cast<size_t>(previous)] = true;
            }
            if (trackerHasVisibleContent(box))
                box.setFlag(Frame::NeedsRepaint);
        }
    } else {
        // The clipped rectangle is the one compared and recorded. A box 100 by 300 inside a clip
        // of 100 by 200 that grows to 400 keeps the record 100 by 200 and causes no damage.
        if (!m_clips.empty())
            rect = clipToTrackedClips(rect, container);
        if (old && old->rect == rect) {
            m_previousVisited[static_cast<size_t>(previous)] = true;
        } else {
            m_changed = true;
            LayoutRect damage = rect;
            if (old) {
                // One rectangle covers the old place, the new one and the gap: a box 20 high that
                // moves from y 0 to y 30 damages 0 to 50.
                damage = LayoutRect::unite(old->rect, rect);
                m_previousVisited[static_cast<size_t>(previous)] = true;
            }
            if (trackerHasVisibleContent(box))
                addDamage(m_damage, containerNode, damage);
        }
    }
    noteContainer(m_next.rectContainers, m_next.rects.size(), containerNode);
    m_next.rects.push_back({ node, rect });
}

void LayoutRepaintTracker::visitFrame(Frame* frame, Frame* container)
{
    // The whole subtree is skipped, so the old records of a box that has become invisible stay
    // unmatched and their areas are repainted.
    if (frame->isFrameBox() && frame->isInvisible())
        return;
    Frame* childContainer = container;
    bool pushedClip = false;
    if (frame->isFrameBox()) {
        auto* box = static_cast<FrameBox*>(frame);
        if (!frame->isAnonymous())
            recordBox(*box, container);
        if (trackerMakesStackingContext(*frame))
            childContainer = frame;
        // A box that makes a stacking context measures its lines and children from itself,
        // although its own rectangle was recorded in the outer container.
        if (frame->isFrameBlockBox() && !static_cast<FrameBlockBox*>(frame)->childrenAreBlockLevel())
            trackLineItems(*box, childContainer);
        if (frame->hasFlag(Frame::ClipsOverflow) && !frame->isFrameDocument()) {
            LayoutPoint offset = childContainer == frame ? LayoutPoint() : offsetInAncestor(*box, childContainer, true);
            // The clip is pushed after the box and its lines have been handled, so it applies to
            // the children alone, and it is popped once they are done.
            m_clips.push_back({ childContainer, { offset.x, offset.y, box->width(), box->height() } });
            pushedClip = true;
        }
    }
    for (Frame* child = frame->firstChild(); child; child = child->nextSibling())
        visitFrame(child, childContainer);
    if (pushedClip)
        m_clips.pop_back();
}

void LayoutRepaintTracker::trackLineItems(FrameBox& box, Frame* container)
{
    auto& block = static_cast<FrameBlockBox&>(box);
    // The key is the block's address rather than its node, since anonymous blocks are sent here
    // too.
    uintptr_t blockKey = reinterpret_cast<uintptr_t>(&block);
    LineItemListEntry* old = previousLinesOf(blockKey);
    // Item indices fit 32 bits: 4G items would be 100 GB of records.
    size_t first = m_next.lineItems.size();
    for (uint64_t i = 0; i < block.lineBoxCount(); ++i) {
        LineBox* line = block.lineBoxAt(i);
        collectLineItems(*line, offsetInAncestor(*line, container, true), first, old, container);
    }
    LineItemListEntry entry { blockKey, static_cast<uint32_t>(first),
        static_cast<uint32_t>(m_next.lineItems.size() - first), false };
    uintptr_t containerNode = trackerNodeKey(container);
    if (old) {
        LayoutRect damage;
        size_t count = std::max(old->count, entry.count);
        // Items are paired by position, not identity. When X is put before A, B and C, the pairs
        // are A/X, B/A and C/B with C left over, so everything from the insertion on is damaged.
        for (size_t i = 0; i < count; ++i) {
            bool inOld = i < old->count;
            bool inNew = i < entry.count;
            const LineItemRect* oldItem = inOld ? &m_previous.lineItems[size_t(old->first) + i] : nullptr;
            const LineItemRect* newItem = inNew ? &m_next.lineItems[size_t(entry.first) + i] : nullptr;
            if (inOld && inNew) {
                if (!(*oldItem == *newItem)) {
                    damage = LayoutRect::unite(damage, oldItem->rect);
                    damage = LayoutRect::unite(damage, newItem->rect);
                }
            } else {
                damage = LayoutRect::unite(damage, inOld ? oldItem->rect : newItem->rect);
            }
        }
        // Line items are recorded unclipped and only their damage is clipped, so a change wholly
        // outside the clip leaves nothing to repaint.
        if (!m_clips.empty())
            damage = clipToTrackedClips(damage, container);
        if (damage.width.raw()) {
            m_changed = true;
            addDamage(m_damage, containerNode, damage);
        }
        // Marked even when nothing differed, so that the loop over leftover entries does not take
        // the block for a removed one.
        old->consumed = true;
    }
    noteContainer(m_next.lineContainers, m_next.lines.size(), containerNode);
    m_next.lines.push_back(entry);
}

// Appends the text and inline boxes under parent in depth-first order, a box before its contents.
// first and old belong to the whole block and pass unchanged through the recursion, so positions
// count on across lines and nesting levels.
void LayoutRepaintTracker::collectLineItems(InlineBoxLayoutParentBox& parent, LayoutPoint parentOffset,
    size_t first, const LineItemListEntry* old, Frame* container)
{
    std::deque<LineItemRect>& items = m_next.lineItems;
    // An item placed in parent lies at its own place from parent's offset:
    // the boxes of a line scroll nothing themselves. A fixed position item
    // (which would stop the scrolls above from counting) and an item whose
    // box stands elsewhere are measured up the whole chain.
    auto offsetOf = [&](const Frame& item) {
        if (item.parent() != &parent || &parent == container || !InlineItem::hasBoxGeometry(item)
            || scrollIsFixedPositioned(item))
            return offsetInAncestor(item, container, true);
        const auto& box = static_cast<const FrameBox&>(item);
        return LayoutPoint { parentOffset.x + box.x(), parentOffset.y + box.y() };
    };
    for (uint64_t i = 0; i < parent.itemCount(); ++i) {
        FrameBox* item = parent.itemAt(i);
        if (!item)
            continue;
        bool appended = false;
        LayoutPoint position;
        bool placed = false;
        if (InlineTextItem* text = InlineItem::asText(item)) {
            position = offsetOf(*text);
            placed = true;
            const ComputedStyle* style = text->style();
            // At a font size of 16 the margin is 16 * 0.0625 * 1.5 = 1.5 pixels on each side. Text
            // at x 10 and 100 wide is then recorded from 8.5 with width 103, which is 544 and 6592
            // in raw units of 1/64 pixel.
            float size = style ? style->fontSize().value() : 0;
            // Glyphs may ink a little beyond their advance.
            float grow = size * 0.0625f * 1.5f;
            int32_t x = trackerUnitsFromFloat((position.x.toFloat() - grow) * 64);
            int32_t width = trackerUnitsFromFloat((text->width().toFloat() + 2 * grow) * 64);
            items.push_back({ { LayoutUnit::fromRaw(x), position.y, LayoutUnit::fromRaw(width), text->height() },
                trackerTextKey(*text) });
            appended = true;
        } else if (item->isInlineNonReplacedBox()) {
            position = offsetOf(*item);
            placed = true;
            // Inline boxes have no text to key, so with key 0 they match on their rectangle alone.
            items.push_back({ { position.x, position.y, item->width(), item->height() }, 0 });
            appended = true;
        }
        if (appended) {
            // The item's position within the block: with first at 40 and 43 items after the push
            // it is 2, compared with the old item at old->first + 2. If both are equal the item is
            // unchanged and loses its repaint flag.
            size_t index = items.size() - 1 - first;
            if (old && index < old->count && m_previous.lineItems[size_t(old->first) + index] == items.back())
                item->clearFlag(Frame::NeedsRepaint);
        }
        if (item->isInlineBoxLayoutParentBox()) {
            auto* inner = static_cast<InlineBoxLayoutParentBox*>(item);
            // A nested parent that was not recorded above has no position yet, so it is measured
            // up the chain to the container.
            collectLineItems(*inner, placed ? position : offsetInAncestor(*inner, container, true), first, old,
                container);
        }
    }
}

} // namespace Quendril
