// A stacking context: the box that owns it, the context it paints inside,
// and the contexts painted inside it, kept in lists of equal z-index in
// ascending z-index order. Painting walks these records; which of them
// become composited layers is decided on the flag byte.
#pragma once

#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class Canvas;
class Frame;
class FrameBox;
struct PaintRecord;

class StackingContext : public Collected {
public:
    enum Flag : uint8_t {
        // Painted as a separate composited layer.
        Composited = 1u << 0,
        // Further layer flags.
        LayerFlagsMask = 7u << 4,
    };

    struct ZOrderList {
        int32_t zIndex;
        std::vector<StackingContext*, GCAllocator<StackingContext*>> contexts;
    };

    // A context for owner inside parent (null for a root context); entered
    // into the parent's list for the owner's z-index (0 for auto).
    static StackingContext* create(FrameBox* owner, StackingContext* parent);

    FrameBox* owner() const { return m_owner; }
    StackingContext* parent() const { return m_parent; }
    int32_t zIndex() const { return m_zIndex; }
    uint8_t flags() const { return m_flags; }
    void setFlags(uint8_t flags) { m_flags = flags; }
    bool isComposited() const { return m_flags & Composited; }
    bool hasLayerFlags() const { return m_flags & (Composited | LayerFlagsMask); }

    // The child lists, lowest z-index first.
    const std::vector<ZOrderList, GCAllocator<ZOrderList>>& zOrderLists() const { return m_lists; }
    // Whether this context is other or one of its ancestors.
    bool isAncestorOrSelfOf(const StackingContext* other) const;

    // The owner's transform as last painted (the identity without one) and
    // its origin in the owner's coordinates.
    const SkMatrix& cachedTransform() const { return m_transform; }
    void setCachedTransform(const SkMatrix& matrix) { m_transform = matrix; }
    LayoutPoint transformOrigin() const;
    // Recomputes the cached transform from the owner's style: the identity
    // without transforms, the invalid matrix for one that cannot be
    // inverted or has an entry above 65535.
    void computeTransform();
    // Whether the cached transform hides everything (it cannot be inverted).
    bool hasSingularTransform() const;

    // The properties pass before painting: each context's transform, in
    // painting order.
    static void updateLayers(StackingContext* root);

    // Whether a box that establishes a stacking context also groups the
    // contexts of its descendants (a positioned box with z-index auto does
    // not); clipping counts only when withClipping is set.
    static bool groupsDescendants(const Frame&, bool withClipping);

    // Paints the context with the canvas at its owner's origin: background
    // and borders, negative z-index children, the owner's content and
    // outline, then the other children, each in list order.
    void paint(Canvas&, PaintRecord&);
    // The offset from this context's owner coordinates to child's owner
    // coordinates.
    LayoutPoint childOffset(const StackingContext* child) const;
    // The frame hit at (x, y) in the owner's coordinates, searched in the
    // reverse of painting order, or null.
    Frame* hitTest(LayoutUnit x, LayoutUnit y) const;

private:
    StackingContext(FrameBox* owner, StackingContext* parent);
    void addChild(StackingContext*);
    void paintChild(StackingContext* child, Canvas&, PaintRecord&);

    FrameBox* m_owner;
    StackingContext* m_parent;
    int32_t m_zIndex { 0 };
    uint8_t m_flags { 0 };
    SkMatrix m_transform;
    std::vector<ZOrderList, GCAllocator<ZOrderList>> m_lists;
};

} // namespace Quendril
