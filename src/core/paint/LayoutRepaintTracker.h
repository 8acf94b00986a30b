// Turns the geometry changes of a layout into damage. After each layout the
// tracker compares every box's rectangle, measured in the coordinates of
// its container (the nearest ancestor that makes a stacking context, or the
// document frame), and the rectangles of each block's text and inline
// boxes, with what it recorded after the previous layout. Differences are
// added to the damage map under the container's node; unchanged text and
// inline boxes lose their needs-repaint flag.
#pragma once

#include "core/paint/DamageMap.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quendril {

class Frame;
class FrameBox;
class InlineBoxLayoutParentBox;

class LayoutRepaintTracker {
public:
    // One pass over the frame tree below root (the document frame); true
    // when a rectangle moved, appeared or vanished, or a line changed.
    bool collectRepaintRects(Frame* root);

    // Damage gathered since the last clearDamage, by container node.
    const DamageMap& damage() const { return m_damage; }
    void clearDamage() { DamageMap().swap(m_damage); }
    // Forgets everything (the document is replaced): memory is given back.
    void reset();

private:
    struct FrameRectRecord {
        LayoutRect rect;
        uintptr_t containerNode;
        bool visited;
    };
    struct LineItemRect {
        LayoutRect rect;
        uint64_t contentKey;
        friend bool operator==(const LineItemRect& a, const LineItemRect& b)
        {
            return a.rect == b.rect && a.contentKey == b.contentKey;
        }
    };
    struct LineItemListEntry {
        std::vector<LineItemRect> items;
        // Compared only: the block may be gone.
        uintptr_t block;
        uintptr_t containerNode;
        bool consumed;
    };
    struct TrackedClip {
        const Frame* container;
        LayoutRect clip;
    };
    using RectMap = std::unordered_map<uintptr_t, FrameRectRecord>;

    void visitFrame(Frame*, Frame* container);
    void recordBox(FrameBox&, Frame* container);
    void trackLineItems(FrameBox& block, Frame* container);
    void collectLineItems(InlineBoxLayoutParentBox&, const std::vector<LineItemRect>* old,
        std::vector<LineItemRect>& items, Frame* container);
    LayoutRect clipToTrackedClips(LayoutRect, const Frame* container) const;

    RectMap m_previous;
    RectMap m_next;
    std::vector<LineItemListEntry> m_previousLines;
    std::vector<LineItemListEntry> m_nextLines;
    DamageMap m_damage;
    std::vector<TrackedClip> m_clips;
    bool m_changed { false };
};

} // namespace Quendril
