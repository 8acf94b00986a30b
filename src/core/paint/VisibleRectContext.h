// The state of a walk that unites the rectangles a subtree paints (or, in
// mode 0, the extent of a block's content for scrollable overflow) in the
// coordinates of one box: the transform from the innermost open box, the
// open boxes, the clips of those that clip their overflow, and the result.
#pragma once

#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/GCAllocator.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class FrameBox;
class StackingContext;

struct VisibleRectClip {
    FrameBox* box;
    LayoutRect rect;
};

class VisibleRectContext {
public:
    // A painting walk (mode above 0) of the stacking context's subtree,
    // the result in its owner's coordinates; an owner that clips registers
    // its clip first.
    VisibleRectContext(int32_t mode, StackingContext*, SkMatrix* transform, LayoutRect* result);
    // A measuring walk (mode 0) of owner's content.
    VisibleRectContext(FrameBox* owner, SkMatrix* transform, LayoutRect* result, bool stopAtFlexibleBoxes);
    VisibleRectContext(const VisibleRectContext&) = delete;
    VisibleRectContext& operator=(const VisibleRectContext&) = delete;

    // Adds a rectangle given in the coordinates of the innermost open box:
    // mapped, clipped by the open boxes whose clips apply to it, united.
    void addRect(const LayoutRect&);

    int32_t mode;
    bool skipFirstBox;
    bool stopAtFlexibleBoxes { false };
    bool filterDecorations;
    StackingContext* stackingContext { nullptr };
    FrameBox* owner { nullptr };
    SkMatrix* transform;
    LayoutRect* result;
    std::vector<FrameBox*, GCAllocator<FrameBox*>> openBoxes;
    std::vector<VisibleRectClip, GCAllocator<VisibleRectClip>> clipRects;
};

// Opens a box on the context for its lifetime: the transform moves into the
// box's coordinates (its position, its style's transform) and a box that
// clips registers its clip.
class VisibleRectScope {
public:
    VisibleRectScope(VisibleRectContext&, FrameBox&);
    ~VisibleRectScope();
    VisibleRectScope(const VisibleRectScope&) = delete;
    VisibleRectScope& operator=(const VisibleRectScope&) = delete;

private:
    VisibleRectContext& m_context;
    SkMatrix m_savedTransform;
    bool m_pushedClip { false };
};

} // namespace Quendril
