/*
 * Gathers rectangles from a walk over boxes into one rectangle in the coordinates of a single box.
 * A VisibleRectScope opens a box by pushing it, moving the shared matrix and perhaps adding a
 * clip, and its destructor undoes that; addRect maps, clips and unites with the state it finds.
 * Scopes must nest strictly, inner closed before outer, because the destructor pops the last
 * entries without looking at them. Clips are stored already mapped, so they intersect mapped
 * rectangles directly.
 */
#include "core/paint/VisibleRectContext.h"

#include "core/layout/FrameBox.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/StackingContext.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

namespace {

bool isFixedPositioned(const FrameBox* box)
{
    const ComputedStyle* style = box ? box->style() : nullptr;
    return style && style->position() == ComputedStyle::Fixed;
}

// Without a recorded origin the centre is used, halved on the raw integers, so an odd raw width of
// 101 gives 50.
LayoutPoint styleTransformOrigin(const FrameBox& box)
{
    const ComputedStyle* style = box.style();
    const auto* cell = style ? style->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin) : nullptr;
    if (!cell || !cell->data)
        return { LayoutUnit::fromRaw(box.width().raw() / 2), LayoutUnit::fromRaw(box.height().raw() / 2) };
    return { LayoutUnit::fromFloat(cell->data->x.toPixelValueForFrame(box.width(), &box)),
        LayoutUnit::fromFloat(cell->data->y.toPixelValueForFrame(box.height(), &box)) };
}

} // namespace

VisibleRectContext::VisibleRectContext(int32_t mode, StackingContext* context, SkMatrix* transform, LayoutRect* result)
    : mode(mode)
    , skipFirstBox(mode > 0)
    , filterDecorations(mode > 0)
    , stackingContext(context)
    , owner(context ? context->owner() : nullptr)
    , transform(transform)
    , result(result)
{
    // The owner is the origin of the result, so its clip is mapped with the identity. No scope
    // pops this entry, which keeps it at the front of clipRects, where addRect reads it.
    if (owner && owner->hasFlag(Frame::ClipsOverflow))
        clipRects.push_back({ owner, transformLayoutRect(visualOverflowRect(*owner), SkMatrix::I()) });
}

VisibleRectContext::VisibleRectContext(FrameBox* owner, SkMatrix* transform, LayoutRect* result, bool stopAtFlexibleBoxes)
    : mode(0)
    , skipFirstBox(false)
    , stopAtFlexibleBoxes(stopAtFlexibleBoxes)
    , filterDecorations(false)
    , owner(owner)
    , transform(transform)
    , result(result)
{
}

void VisibleRectContext::addRect(const LayoutRect& rect)
{
    LayoutRect mapped = transformLayoutRect(rect, *transform);
    if (!clipRects.empty() && !openBoxes.empty()) {
        auto apply = [&](FrameBox* box) {
            if (!box->hasFlag(Frame::ClipsOverflow))
                return;
            for (const VisibleRectClip& clip : clipRects) {
                if (clip.box == box) {
                    mapped = LayoutRect::intersect(mapped, clip.rect);
                    return;
                }
            }
        };
        // Which boxes clip the rectangle: in flow, every open box; out of
        // flow, only the containing blocks of the positioned box P (and what
        // clips them).
        FrameBox* innermost = openBoxes.back();
        bool inFlow = !innermost->isAbsolutelyPositioned();
        FrameBox* positioned = inFlow ? nullptr : innermost;
        // The box the state was last taken at, for the fixed-ancestor test.
        FrameBox* stateBox = innermost;
        // found: a containing block that does not clip was passed. closed: no box farther out
        // clips the rectangle any more.
        bool found = false, closed = false;
        auto takePositionOf = [&](FrameBox* box) {
            found = false;
            stateBox = box;
            inFlow = !box->isAbsolutelyPositioned();
            positioned = inFlow ? nullptr : box;
        };
        for (auto at = openBoxes.rbegin(); at != openBoxes.rend(); ++at) {
            FrameBox* box = *at;
            StackingContext* own = box->stackingContext();
            // A composited context at or above the walk's own ends the search, so neither its box
            // nor those outside it clip in this loop.
            if (own && own->isComposited() && stackingContext && own->isAncestorOrSelfOf(stackingContext))
                break;
            const ComputedStyle* style = box->style();
            if (!style)
                continue;
            bool clips = box->hasFlag(Frame::ClipsOverflow);
            if (inFlow) {
                // The state is taken from the box itself, so a positioned box moves the walk out
                // of flow from here outwards, while its own clip still counts.
                takePositionOf(box);
                apply(box);
                continue;
            }
            if (closed)
                continue;
            if (style->position() == ComputedStyle::Fixed) {
                if (!isFixedPositioned(stateBox)) {
                    if (clips) {
                        apply(box);
                        takePositionOf(box);
                    } else {
                        closed = true;
                    }
                } else {
                    closed = true;
                }
                continue;
            }
            // Example: an absolute box P without a clip sits in a static, untransformed, clipping
            // S inside a relative, clipping R. P sets found, S is no containing block and is
            // skipped, R clips and becomes the new state box.
            bool containingBlock = box->isFrameDocument()
                || (!isFixedPositioned(positioned) && style->position() != ComputedStyle::Static)
                || style->hasTransforms(box);
            if (!containingBlock)
                continue;
            if (found || style->position() != ComputedStyle::Relative) {
                if (clips) {
                    apply(box);
                    takePositionOf(box);
                } else {
                    found = true;
                }
            } else {
                inFlow = true;
                positioned = nullptr;
                if (clips) {
                    apply(box);
                    takePositionOf(box);
                }
            }
        }
        if (stackingContext && mode > 0 && owner && owner->hasFlag(Frame::ClipsOverflow))
            mapped = LayoutRect::intersect(mapped, clipRects.front().rect);
    }
    if (mapped.isEmpty())
        return;
    LayoutRect before = *result;
    *result = result->isEmpty() ? mapped : LayoutRect::unite(*result, mapped);
    // The edges are compared so that padding is added when a rectangle pushes an edge outward, not
    // once per rectangle. With right padding 10 and the edge at 60, a rectangle ending at 55
    // changes nothing, and one ending at 70 moves the edge to 80.
    if (mode == 0 && owner) {
        // Scrollable overflow ends at the padding edge.
        if (result->maxX() != before.maxX())
            result->width = result->width + owner->padding().right;
        if (result->maxY() != before.maxY())
            result->height = result->height + owner->padding().bottom;
    }
}

VisibleRectScope::VisibleRectScope(VisibleRectContext& context, FrameBox& box)
    : m_context(context)
    , m_savedTransform(*context.transform)
{
    // Scroll offsets of open block boxes join with element scrolling.
    context.openBoxes.push_back(&box);
    // The first box of a painting walk is the origin itself, so its position must not be added,
    // and its clip was registered by the context's constructor.
    if (context.skipFirstBox) {
        context.skipFirstBox = false;
        return;
    }
    SkMatrix& transform = *context.transform;
    const ComputedStyle* style = box.style();
    if (!style) {
        transform.preTranslate(box.x().toFloat(), box.y().toFloat());
        return;
    }
    if (style->hasTransforms(&box)) {
        StackingContext* own = box.stackingContext();
        SkMatrix matrix = context.mode <= 0 || !own ? style->transformMatrix(box.width(), box.height(), &box, true)
                                                    : own->cachedTransform();
        SkMatrix inverse;
        if (!matrix.isIdentity() && !matrix.invert(&inverse))
            return;
        LayoutPoint origin = context.mode <= 0 || !own ? styleTransformOrigin(box) : own->transformOrigin();
        // Applied to a point these run in reverse: minus origin, matrix, origin, position. For a
        // box at x 100, 50 wide, scaled by 2 about its centre, 0 becomes 75 and 50 becomes 175.
        transform.preTranslate(box.x().toFloat(), box.y().toFloat());
        transform.preTranslate(origin.x.toFloat(), origin.y.toFloat());
        transform.preConcat(matrix);
        transform.preTranslate(-origin.x.toFloat(), -origin.y.toFloat());
        // After a rotation by 45 degrees, say, the clip would no longer be a rectangle, so none is
        // registered and addRect finds no entry for this box.
        if (!transform.rectStaysRect())
            return;
    } else {
        transform.preTranslate(box.x().toFloat(), box.y().toFloat());
    }
    if (box.hasFlag(Frame::ClipsOverflow)) {
        context.clipRects.push_back({ &box, transformLayoutRect(visualOverflowRect(box), transform) });
        m_pushedClip = true;
    }
}

VisibleRectScope::~VisibleRectScope()
{
    *m_context.transform = m_savedTransform;
    m_context.openBoxes.pop_back();
    if (m_pushedClip)
        m_context.clipRects.pop_back();
}

} // namespace Quendril
