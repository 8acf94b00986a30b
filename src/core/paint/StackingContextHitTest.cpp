// Hit testing through stacking contexts, in the reverse of painting order:
// children with z-index zero or above (last first), the owner's own boxes
// stage by stage, children with negative z-index, then the owner itself.
#include "core/paint/StackingContext.h"

#include "core/layout/FrameBox.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/paint/FrameHitTest.h"
#include "core/style/ComputedStyle.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Quendril {

namespace {

// Converts pixels to raw units of 1/64, truncating toward zero: 1.51 gives 96.64 and so raw 96.
// Casting an out-of-range double to int32_t is undefined, so both ends are clamped first; the
// negated comparison also sends NaN to the minimum.
LayoutUnit hitLayoutUnitFromPixels(double pixels)
{
    double raw = std::trunc(pixels * 64);
    if (!(raw > std::numeric_limits<int32_t>::min()))
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::min());
    if (raw > std::numeric_limits<int32_t>::max())
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::max());
    return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

} // namespace

Frame* StackingContext::hitTest(LayoutUnit x, LayoutUnit y) const
{
    if (!m_owner)
        return nullptr;
    if (!m_transform.isIdentity()) {
        SkMatrix inverse;
        // A transform without an inverse, such as a zero scale, leaves no point to map back to, so
        // the whole subtree is missed.
        if (!m_transform.invert(&inverse))
            return nullptr;
        LayoutPoint origin = transformOrigin();
        // The inverse works about the transform origin. With scale 2 and origin 50, x = 80 becomes
        // (80 - 50) / 2 + 50 = 65.
        SkPoint mapped = inverse.mapXY((x - origin.x).toFloat(), (y - origin.y).toFloat());
        x = hitLayoutUnitFromPixels(static_cast<double>(mapped.fX) + origin.x.toFloat());
        y = hitLayoutUnitFromPixels(static_cast<double>(mapped.fY) + origin.y.toFloat());
    }
    const ComputedStyle* style = m_owner->style();
    if (style && style->visibility() != 0)
        return nullptr;
    // The clip is tested before the scroll offset is added, since the clip box stays put while its
    // content moves. At width 100, x = 99 passes and x = 100 misses.
    if (m_owner->hasFlag(Frame::ClipsOverflow) && style) {
        if (style->overflowX() == ComputedStyle::OverflowHidden && (x.raw() < 0 || x >= m_owner->width()))
            return nullptr;
        if (style->overflowY() == ComputedStyle::OverflowHidden && (y.raw() < 0 || y >= m_owner->height()))
            return nullptr;
    }
    // The owner's content and child contexts sit at its scroll offsets.
    LayoutPoint scroll = m_owner->isFrameBlockBox() ? scrollOffsetOf(*m_owner) : LayoutPoint();
    // With a scroll offset of 30, a point at x = 10 tests content laid out at 40.
    x = x + scroll.x;
    y = y + scroll.y;
    auto testChild = [&](const StackingContext* child) -> Frame* {
        LayoutPoint offset = childOffset(child);
        return child->hitTest(x - offset.x, y - offset.y);
    };
    for (auto list = m_lists.rbegin(); list != m_lists.rend(); ++list) {
        if (list->zIndex < 0)
            continue;
        for (auto child = list->contexts.rbegin(); child != list->contexts.rend(); ++child) {
            if (Frame* hit = testChild(*child))
                return hit;
        }
    }
    for (int32_t stage = 0; stage <= 3; ++stage) {
        if (Frame* hit = hitTestChildren(m_owner, x, y, stage))
            return hit;
    }
    for (auto list = m_lists.rbegin(); list != m_lists.rend(); ++list) {
        if (list->zIndex >= 0)
            continue;
        for (auto child = list->contexts.rbegin(); child != list->contexts.rend(); ++child) {
            if (Frame* hit = testChild(*child))
                return hit;
        }
    }
    // The owner's own box does not move with its content, so the scroll offset comes off again
    // before the bounds test.
    x = x - scroll.x;
    y = y - scroll.y;
    // Returning null here lets the calling context go on to whatever lies beneath this one.
    if (x.raw() < 0 || y.raw() < 0 || x >= m_owner->width() || y >= m_owner->height() || !acceptsPointerEvents(*m_owner))
        return nullptr;
    return m_owner;
}

} // namespace Quendril
