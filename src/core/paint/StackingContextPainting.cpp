// The painting of stacking contexts in z-order: each context paints its
// background and borders, its negative z-index children, its own content
// and outline, then its children with z-index auto, zero or above, under its
// opacity layer, transform and overflow clip.
#include "core/paint/StackingContext.h"

#include "core/layout/FrameBox.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/replaced/FrameReplaced.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/ClippingAncestorChain.h"
#include "core/paint/FilterContext.h"
#include "core/paint/InlineBoxPainting.h"
#include "core/paint/PaintCulling.h"
#include "core/paint/PaintRecord.h"
#include "core/paint/ScrollbarPainting.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"

namespace Quendril {

namespace {

bool paintIsFixedPositioned(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->position() == ComputedStyle::Fixed;
}

} // namespace

bool StackingContext::placedByOffset(const FrameBox& owner)
{
    if (paintIsFixedPositioned(owner))
        return false;
    for (const Frame* up = owner.parent(); up; up = up->parent()) {
        if (paintIsFixedPositioned(*up))
            return false;
        // A line box carries its block's overflow flag; only the block clips.
        if (up->hasFlag(Frame::ClipsOverflow) && !up->isLineBox() && !StackingContext::groupsDescendants(*up, false))
            return false;
    }
    return true;
}

namespace {

bool paintOwnsStackingContext(const Frame& frame)
{
    return frame.isFrameBox() && static_cast<const FrameBox&>(frame).stackingContext();
}

void paintTransformAboutOrigin(Canvas& canvas, const StackingContext& context)
{
    LayoutPoint origin = context.transformOrigin();
    canvas.translate(origin.x, origin.y);
    canvas.transform(context.cachedTransform());
    canvas.translate(-origin.x, -origin.y);
}

void paintClipToPaddingBox(Canvas& canvas, FrameBox& box)
{
    canvas.clipRect(box.makeRect(1));
    if (box.hasBorderRadius())
        box.clipToBorderRadius(canvas, { LayoutUnit(), LayoutUnit(), box.width(), box.height() }, false, 0);
}

} // namespace

LayoutPoint StackingContext::childOffset(const StackingContext* child) const
{
    LayoutPoint offset;
    if (!child)
        return offset;
    for (Frame* frame = child->m_owner; frame && frame != m_owner; frame = frame->parent()) {
        if (!frame->isFrameBox())
            continue;
        offset.x = offset.x + static_cast<FrameBox*>(frame)->x();
        offset.y = offset.y + static_cast<FrameBox*>(frame)->y();
    }
    if (!paintIsFixedPositioned(*child->m_owner)) {
        // The scrolled boxes between the child and the nearest stacking
        // context above it move it.
        for (Frame* up = child->m_owner->parent(); up && !paintOwnsStackingContext(*up); up = up->parent()) {
            if (!up->isFrameBlockBox())
                continue;
            LayoutPoint scroll = scrollOffsetOf(*up);
            offset.x = offset.x - scroll.x;
            offset.y = offset.y - scroll.y;
        }
        return offset;
    }
    // A fixed child stays where the viewport puts it: the scrolling of the
    // document (or of the transformed box that holds it) is undone.
    for (Frame* up = child->m_owner->parent(); up; up = up->parent()) {
        const ComputedStyle* style = up->style();
        bool transformed = style && style->hasTransforms(up);
        if (!transformed && !up->isFrameDocument())
            continue;
        if (up->isFrameBlockBox()) {
            LayoutPoint scroll = scrollOffsetOf(*up);
            offset.x = offset.x + scroll.x;
            offset.y = offset.y + scroll.y;
        }
        break;
    }
    return offset;
}

void StackingContext::paint(Canvas& canvas, PaintRecord& record)
{
    if (isComposited())
        return;
    const ComputedStyle* style = m_owner->style();
    float opacity = style ? LayoutStyle::opacity(*style) : 1.0f;
    if (!(opacity > 0))
        return;
    canvas.save();
    bool layer = opacity < 1.0f;
    if (layer) {
        // The group is bounded by what can show: the current clip.
        FloatRect bounds { -1e7f, -1e7f, 2e7f, 2e7f };
        canvas.clipBounds(bounds);
        canvas.beginLayer(bounds, opacity);
    }
    if (!m_transform.isIdentity()) {
        if (hasSingularTransform()) {
            if (layer)
                canvas.endLayer();
            canvas.restore();
            return;
        }
        paintTransformAboutOrigin(canvas, *this);
    }
    paintBody(canvas, record);
    if (layer)
        canvas.endLayer();
    canvas.restore();
}

void StackingContext::paintBody(Canvas& canvas, PaintRecord& record)
{
    const ComputedStyle* style = m_owner->style();
    applyTextDecorationsOfBox(canvas, *m_owner);
    canvas.setVisible(style && style->visibility() == 0);
    // A mask lasts until the state it was set in is restored: this one,
    // which ends before the caller's opacity layer does.
    canvas.save();
    paintMask(canvas);

    // Filters the compositor applies to the tile are not painted.
    bool filtered = (m_flags & FilterAffected) && !record.filtersOnCompositor;
    {
        Canvas* target = &canvas;
        FilterContext filter(target, *this, filtered);
        m_owner->paintBackgroundAndBorders(*target);
    }

    bool clips = m_owner->hasFlag(Frame::ClipsOverflow);
    if (clips) {
        canvas.save();
        paintClipToPaddingBox(canvas, *m_owner);
    }
    // The owner's content and child contexts move with its scrolling; its
    // own decorations and outline do not.
    LayoutPoint scroll = m_owner->isFrameBlockBox() ? scrollOffsetOf(*m_owner) : LayoutPoint();
    canvas.translate(-scroll.x, -scroll.y);
    auto list = m_lists.begin();
    for (; list != m_lists.end() && list->zIndex < 0; ++list) {
        for (StackingContext* child : list->contexts)
            paintChild(child, canvas, record);
    }
    // A replaced box's own content (an image) paints with its decorations;
    // other owners paint their children in stages. An svg element's
    // content is its children, which its replaced painting has drawn.
    {
        Canvas* target = &canvas;
        FilterContext filter(target, *this, filtered);
        if (FrameReplaced* replaced = FrameReplaced::from(m_owner)) {
            target->save();
            replaced->paintReplaced(*target);
            target->restore();
        }
        if (!m_owner->isFrameSVGSVGBox())
            m_owner->paintContentsInStages(*target);
        target->translate(scroll.x, scroll.y);
        m_owner->paintOutline(*target);
        target->translate(-scroll.x, -scroll.y);
    }
    for (; list != m_lists.end(); ++list) {
        for (StackingContext* child : list->contexts)
            paintChild(child, canvas, record);
    }
    canvas.translate(scroll.x, scroll.y);
    if (clips)
        canvas.restore();
    paintScrollbars(canvas);
    canvas.restore();
}

void StackingContext::paintChild(StackingContext* child, Canvas& canvas, PaintRecord& record)
{
    if (paintCullingRejects(canvas, *child))
        return;
    canvas.save();
    if (placedByOffset(*child->m_owner)) {
        LayoutPoint offset = childOffset(child);
        canvas.translate(offset.x, offset.y);
        child->paint(canvas, record);
        canvas.restore();
        return;
    }
    // The clips and positions that apply to the child come from its
    // clipping ancestor chain, rebuilt from the document origin.
    canvas.resetClipAndMatrix(true);
    canvas.clearTextDecoration();
    if (record.hasDamageClip)
        canvas.clipRect(record.damageClip);
    canvas.setMatrix(record.rootMatrix);
    ClippingAncestorChain chain;
    chain.compute(child->m_owner);
    const auto& entries = chain.entries();
    auto enter = [&](Frame* frame, bool clipsChild, bool scrollsChild) {
        if (!frame->isFrameBox())
            return;
        auto* box = static_cast<FrameBox*>(frame);
        applyTextDecorationsOfBox(canvas, *box);
        canvas.translate(box->x(), box->y());
        if (clipsChild)
            paintClipToPaddingBox(canvas, *box);
        if (scrollsChild && box->isFrameBlockBox()) {
            LayoutPoint scroll = scrollOffsetOf(*box);
            canvas.translate(-scroll.x, -scroll.y);
        }
        StackingContext* own = box->stackingContext();
        if (box != child->m_owner && own && !own->cachedTransform().isIdentity())
            paintTransformAboutOrigin(canvas, *own);
    };
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        enter(entry->frame, entry->clips, entry->scrolls);
    enter(child->m_owner, false, false);
    child->paint(canvas, record);
    canvas.restore();
}

} // namespace Quendril
