// Turns the geometry changes of a layout into damage. After each layout the
// tracker compares every box's rectangle, measured in the coordinates of
// its container (the nearest ancestor that makes a stacking context, or the
// document frame), and the rectangles of each block's text and inline
// boxes, with what it recorded after the previous layout. Differences are
// added to the damage map under the container's node; unchanged text and
// inline boxes lose their needs-repaint flag.
#pragma once

#include "core/paint/DamageMap.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace Quendril {

class Frame;
class FrameBox;
class InlineBoxLayoutParentBox;

class LayoutRepaintTracker {
public:
    // A frame tree larger than this keeps no records: they would grow with
    // the page (about 50 bytes a frame), while what a change can damage is
    // bounded by the view, which such a layout repaints whole instead.
    static constexpr size_t maximumTrackedFrames = 100000;

    // One pass over the frame tree below root (the document frame); true
    // when a rectangle moved, appeared or vanished, or a line changed.
    bool collectRepaintRects(Frame* root);
    // The last pass compared nothing (the tree is too large to track, or the
    // pass before kept no records): everything is to be repainted.
    bool repaintsEverything() const { return m_repaintsEverything; }

    // Damage gathered since the last clearDamage, by container node.
    const DamageMap& damage() const { return m_damage; }
    void clearDamage() { DamageMap().swap(m_damage); }
    // Forgets everything (the document is replaced): memory is given back.
    void reset();

private:
    // The rectangle of a box, under its node.
    struct FrameRectRecord {
        uintptr_t node;
        LayoutRect rect;
    };
    struct LineItemRect {
        LayoutRect rect;
        uint64_t contentKey;
        friend bool operator==(const LineItemRect& a, const LineItemRect& b)
        {
            return a.rect == b.rect && a.contentKey == b.contentKey;
        }
    };
    // The line items of a block: items [first, first + count) of the
    // layout's item list.
    struct LineItemListEntry {
        // Compared only: the block may be gone.
        uintptr_t block;
        uint32_t first;
        uint32_t count : 31;
        uint32_t consumed : 1;
    };
    // The records from first on (up to the next run) lie in the container
    // of node containerNode. Boxes come in tree order, so a container's
    // boxes follow one another: a run per container entered or left, not a
    // word per record.
    struct ContainerRun {
        size_t first;
        uintptr_t containerNode;
    };
    // What one layout recorded, in the order the pass met it. Deques, whose
    // blocks never move: a large page's records grow without a copy of
    // them all, and take about the bytes of the records (150,000 boxes and
    // 75,000 blocks with lines: 11 MB, not the 21 MB of a map of boxes and
    // a vector of items per block).
    struct Records {
        // A node whose box is split keeps its first rectangle: its later
        // ones follow it and are never compared.
        std::deque<FrameRectRecord> rects;
        std::deque<LineItemListEntry> lines;
        std::deque<LineItemRect> lineItems;
        std::vector<ContainerRun> rectContainers;
        std::vector<ContainerRun> lineContainers;
    };
    struct TrackedClip {
        const Frame* container;
        LayoutRect clip;
    };
    // Whether the tree below root has more than maximumTrackedFrames frames.
    static bool exceedsTrackedFrames(Frame* root);
    void visitFrame(Frame*, Frame* container);
    void recordBox(FrameBox&, Frame* container);
    void trackLineItems(FrameBox& block, Frame* container);
    // Appends the items of parent to the block's list, which starts at
    // first, comparing each with the previous layout's item at its place.
    // parentOffset: parent's offset in container.
    void collectLineItems(InlineBoxLayoutParentBox&, LayoutPoint parentOffset, size_t first,
        const LineItemListEntry* old, Frame* container);
    LayoutRect clipToTrackedClips(LayoutRect, const Frame* container) const;
    // The index in m_previous.rects of the first record of node, or -1.
    int64_t previousRectOf(uintptr_t node) const;
    // The unconsumed entry of the previous layout for block, or null.
    LineItemListEntry* previousLinesOf(uintptr_t block);
    // Appends to the runs the container of the record at index.
    static void noteContainer(std::vector<ContainerRun>&, size_t index, uintptr_t containerNode);
    // The container node of the record at index.
    static uintptr_t containerAt(const std::vector<ContainerRun>&, size_t index);

    Records m_previous;
    Records m_next;
    // The indices of m_previous.rects by node, and by order within a node.
    std::vector<uint32_t> m_previousByNode;
    // Per record of m_previous.rects: its box was met in this layout.
    std::vector<bool> m_previousVisited;
    // The indices of m_previous.lines by block.
    std::vector<uint32_t> m_previousLinesByBlock;
    // Where the search of m_previous.lines starts: after the entry found
    // last, as the blocks come in the same order from one layout to the next.
    size_t m_previousLinesCursor { 0 };
    DamageMap m_damage;
    std::vector<TrackedClip> m_clips;
    bool m_changed { false };
    // The last pass kept no records.
    bool m_untracked { false };
    bool m_repaintsEverything { false };
};

} // namespace Quendril
