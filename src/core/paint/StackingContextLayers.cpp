// The properties pass over the stacking contexts before painting: which
// contexts become layers (a page that scrolls, a fixed box among layers, a
// box left of the page, a scrolled box, and whatever later overlaps a layer
// or reaches outside the layer it would paint into), whether each layer is
// composited this time against what the view composited last time, and the
// layer list in painting order with each layer's raster scale.
#include "core/paint/StackingContext.h"

#include "core/dom/Element.h"
#include "core/layout/FrameBox.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/FilterContext.h"
#include "core/paint/LayerTiles.h"
#include "core/page/WebView.h"
#include "core/paint/VisibleRectContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Compositor.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace Quendril {

// State shared by one computeProperties walk over the tree. Contexts enter it in visiting order,
// and decideComposited later reads isLayer from it.
struct ComputeStackingContextContext {
    ComputeStackingContextContext(const LayerPassInput& input, StackingContext* root)
        : input(input)
        , root(root)
    {
    }

    const LayerPassInput& input;
    StackingContext* root;
    // Set once the first walk has been abandoned; reset() leaves it alone because it changes how
    // the second walk treats fixed boxes.
    bool restarted { false };
    // A fixed box was passed while there were no layers yet, so the first layer appended
    // afterwards forces the restart.
    bool fixedSeen { false };
    std::unordered_map<StackingContext*, LayoutRect> clippedRects;
    std::unordered_map<StackingContext*, bool> isLayer;
    std::unordered_map<StackingContext*, bool> hasOwnReason;
    // Kept in the order of the walk, without duplicates. The overlap test relies on it: a higher
    // index means a layer that joined later.
    std::vector<StackingContext*> layers;
    // Contexts of root elements met so far, outer ones first, so that they can be made layers
    // ahead of the content that needs them.
    std::vector<StackingContext*> rootContexts;

    void reset()
    {
        fixedSeen = false;
        clippedRects.clear();
        isLayer.clear();
        hasOwnReason.clear();
        layers.clear();
        rootContexts.clear();
    }
    bool inLayers(const StackingContext* context) const
    {
        return std::find(layers.begin(), layers.end(), context) != layers.end();
    }
    LayoutRect clippedRect(StackingContext*);
};

namespace {

bool layerIsFixed(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    return style && style->position() == ComputedStyle::Fixed;
}

bool layerClips(const Frame& frame)
{
    return frame.hasFlag(Frame::ClipsOverflow) && !frame.isLineBox() && !frame.isFrameDocument();
}

bool layerOverlaps(const LayoutRect& a, const LayoutRect& b)
{
    return !LayoutRect::intersect(a, b).isEmpty();
}

// Edges are inclusive, so a rectangle contains one equal to itself.
bool layerContains(const LayoutRect& outer, const LayoutRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// The owner's visual overflow in view coordinates.
LayoutRect layerAbsoluteOverflowRect(const FrameBox& box)
{
    return box.absoluteOverflowRect();
}

// The frame of the document the box belongs to.
FrameBlockBox* layerDocumentFrameOf(const Frame& frame)
{
    for (const Frame* up = &frame; up; up = up->parent()) {
        if (up->isFrameDocument())
            return const_cast<FrameBlockBox*>(static_cast<const FrameBlockBox*>(up));
    }
    return nullptr;
}

// Whether the block's content reaches beyond its box on either axis.
bool layerHasScrollableOverflow(FrameBlockBox& block)
{
    // The overflow has to be brought up to date first, because the scroll limit is read right
    // after it.
    updateScrollableOverflowIfNeeded(block);
    LayoutPoint limit = scrollLimit(block);
    return limit.x.raw() > 0 || limit.y.raw() > 0;
}

// Whether the owner (or, for a hidden owner, something visible in it)
// shows.
bool layerShowsSomething(const Frame& frame)
{
    const ComputedStyle* style = frame.style();
    if (!style || style->visibility() == 0)
        return true;
    // Visibility can be turned back on by a descendant, so a hidden owner is searched until one
    // visible frame turns up.
    for (const Frame* child = frame.firstChild(); child; child = child->nextSibling()) {
        if (child->node() && layerShowsSomething(*child))
            return true;
    }
    return false;
}

// The transform's largest axis scale, clamped to [1, 4].
float layerRasterScaleOf(const FrameBox& owner)
{
    const ComputedStyle* style = owner.style();
    if (!style || !style->hasTransforms(&owner))
        return 1.0f;
    bool applies = !owner.isInlineNonReplacedBox();
    SkMatrix matrix = style->transformMatrix(owner.width(), owner.height(), &owner, applies);
    float scale = std::max(std::fabs(matrix.getScaleX()), std::fabs(matrix.getScaleY()));
    // The negated test also catches NaN. Scales of 2.5 and 0.5 give 2.5, a uniform 0.5 gives 1,
    // and a uniform 8 is cut to 4.
    if (!(scale >= 1.0f))
        return 1.0f;
    return std::min(scale, 4.0f);
}

} // namespace

// Narrows the context's layer rectangle by each clipping box above it, up to the document frame,
// and remembers the answer until reset(). A fixed owner skips the walk, so clips of its ancestors
// do not shrink it.
LayoutRect ComputeStackingContextContext::clippedRect(StackingContext* context)
{
    auto found = clippedRects.find(context);
    if (found != clippedRects.end())
        return found->second;
    LayoutRect rect = context->layerRect();
    FrameBox* owner = context->owner();
    if (!layerIsFixed(*owner)) {
        for (Frame* up = owner->parent(); up && !up->isFrameDocument(); up = up->parent()) {
            if (!layerClips(*up) || !up->isFrameBox())
                continue;
            rect = LayoutRect::intersect(rect, layerAbsoluteOverflowRect(*static_cast<FrameBox*>(up)));
            // An empty rectangle cannot grow again by intersection, and a clipping ancestor that
            // is itself fixed is the last one counted.
            if (rect.isEmpty() || layerIsFixed(*up))
                break;
        }
    }
    clippedRects.emplace(context, rect);
    return rect;
}

// Refreshes only transforms and filter flags through the tree, parents before children. Layer
// reasons and composited flags keep their values.
void StackingContext::updateLayers(StackingContext* root)
{
    if (!root)
        return;
    root->computeTransform();
    root->computeFilterAffected();
    for (ZOrderList& list : root->m_lists) {
        for (StackingContext* child : list.contexts)
            updateLayers(child);
    }
}

// A context counts as affected when it or any context above it has an effective filter, so a plain
// box inside a blurred one is flagged too. The walk upward stops at the first filter found, and
// the flag is cleared when there is none.
bool StackingContext::computeFilterAffected()
{
    const ComputedStyle* style = m_owner->style();
    bool filtered = style && style->hasEffectiveFilter();
    for (StackingContext* up = m_parent; up && !filtered; up = up->m_parent) {
        const ComputedStyle* upStyle = up->m_owner ? up->m_owner->style() : nullptr;
        filtered = upStyle && upStyle->hasEffectiveFilter();
    }
    m_flags = static_cast<uint8_t>(filtered ? m_flags | FilterAffected : m_flags & ~FilterAffected);
    return filtered;
}

// Leaves every context in the subtree without a reason and not composited. Dropping
// VisibleRectValid makes visibleRect() compute the rectangle afresh instead of returning one
// stored for a former layer.
void StackingContext::clearLayerFlags(StackingContext* root)
{
    root->computeTransform();
    root->computeFilterAffected();
    root->setLayerReason(0);
    root->setComposited(false);
    root->m_flags &= ~VisibleRectValid;
    for (ZOrderList& list : root->m_lists) {
        for (StackingContext* child : list.contexts)
            clearLayerFlags(child);
    }
}

// Runs the pass in three steps: computeProperties finds the layers, decideComposited settles which
// are composited, and collectLayers lists them. The result is cleared first, so a null root or
// noLayers leaves it at its defaults.
void StackingContext::updateLayers(StackingContext* root, const LayerPassInput& input, LayerPassResult& result)
{
    result = LayerPassResult();
    if (!root)
        return;
    if (input.noLayers) {
        clearLayerFlags(root);
        return;
    }
    ComputeStackingContextContext context(input, root);
    try {
        computeProperties(root, context);
    } catch (RecomputeStackContextReason) {
        // The second run treats fixed-position contexts as candidates and
        // never sets fixedSeen, so it cannot throw again.
        context.reset();
        context.restarted = true;
        result.restarted = true;
        computeProperties(root, context);
    }
    // This must come before collectLayers, which lists only contexts whose composited flag is
    // already set.
    root->decideComposited(context, result);
    root->collectLayers(1.0f, result);
}

// Decides the context itself, then its children with negative z-index, then the others. The order
// matters because each decision looks at the layers gathered so far. Throws
// RecomputeStackContextReason when the first run finds a fixed box and a layer together.
void StackingContext::computeProperties(StackingContext* s, ComputeStackingContextContext& ctx)
{
    FrameBox* owner = s->m_owner;
    s->computeTransform();
    bool filtered = s->computeFilterAffected();
    s->m_rendererMode = static_cast<int8_t>(ctx.input.rendererMode);

    bool isRootBox = owner->isRootElementFrame();
    if (isRootBox)
        ctx.rootContexts.push_back(s);

    bool candidate = false;
    bool fixed = layerIsFixed(*owner);
    bool testShows = owner->hasFlag(Frame::NeedsCompositingLayer);
    // Whether a fixed box needs a layer depends on there being other layers, which may only turn
    // up later. If a fixed header is passed first and a scrolled box then becomes a layer, append
    // throws, and the second run tests the header as a candidate from the start.
    if (fixed) {
        if (ctx.restarted)
            testShows = true;
        else if (!ctx.layers.empty())
            throw RecomputeStackContextReason::FixedAmongLayers;
        else
            ctx.fixedSeen = true;
    }
    if (testShows)
        candidate = !owner->isInvisible() && layerShowsSomething(*owner);
    s->m_rect = layerAbsoluteOverflowRect(*owner);
    // A box whose element a transition or animation moves changes every
    // frame: it gets a layer of its own.
    if (Node* node = owner->node()) {
        WebView* view = node->isElement() ? node->webView() : nullptr;
        if (view && view->hasRunningAnimationFor(static_cast<Element*>(node)))
            candidate = true;
    }

    if (isRootBox) {
        // A document that scrolls is painted in composite mode.
        FrameBlockBox* scroller = nullptr;
        // The outermost root scrolls through its document's frame; a nested one has a parent
        // context and is measured by its own block.
        if (!s->m_parent)
            scroller = layerDocumentFrameOf(*owner);
        else if (owner->isFrameBlockBox())
            scroller = static_cast<FrameBlockBox*>(owner);
        if (scroller && layerHasScrollableOverflow(*scroller))
            candidate = true;
        if (s == ctx.root && ctx.input.forceRootLayer)
            candidate = true;
    }

    if (!ctx.layers.empty() && s->m_parent && owner->isAbsolutelyPositioned()) {
        // A box placed entirely left of or above the page.
        LayoutRect box { LayoutUnit(), LayoutUnit(), owner->width(), owner->height() };
        LayoutRect mapped = transformLayoutRect(box, computeAccumulatedTransform(*owner, 0));
        // Only a box wholly outside counts. At width 100, a box mapped to x = -120 ends at -20 and
        // qualifies; one at x = -100 ends at 0 and does not.
        if (mapped.maxX().raw() < 0 || mapped.maxY().raw() < 0)
            candidate = true;
    }

    // Zero means no layer, 1 a reason of the context's own, 2 reaching outside the layer it would
    // paint into, 3 overlapping a later layer, and 5 a scrolled block. The first match wins, so a
    // scrolled box that is also a candidate gets 1.
    uint8_t reason = 0;
    if ((filtered && Compositor::supportsFilterEffect(ctx.input.rendererMode, 1, 1)) || candidate) {
        reason = 1;
        ctx.hasOwnReason[s] = true;
    } else if ((owner->overflowX() || owner->overflowY()) && owner->isFrameBlockBox() && owner->node()
        && scrollOffsetOf(*owner) != LayoutPoint()) {
        reason = 5;
        ctx.hasOwnReason[s] = true;
    } else {
        ctx.hasOwnReason[s] = false;
        if (!ctx.layers.empty()) {
            // The nearest ancestor that is a layer: s paints into it.
            StackingContext* layer = s->m_parent;
            while (layer && !ctx.inLayers(layer))
                layer = layer->m_parent;
            if (layer) {
                size_t index = std::find(ctx.layers.begin(), ctx.layers.end(), layer) - ctx.layers.begin();
                bool clipped = false;
                // A clip on the owner, on any frame between, or on the layer's own frame keeps the
                // content from spilling out. The flag is updated before the break so that the
                // layer's frame is included.
                for (Frame* up = owner; up; up = up->parent()) {
                    clipped = clipped || layerClips(*up);
                    if (up == layer->m_owner)
                        break;
                }
                if (!layer->m_owner->isRootElementFrame() && !layerContains(layer->m_rect, s->m_rect) && !clipped)
                    reason = 2;
                // Painting into the layer at index would put this context beneath every layer
                // after it. With layers [page, A], a later box that belongs to the page but
                // overlaps A gets reason 3, and its own layer keeps it above A.
                for (size_t i = index + 1; !reason && i < ctx.layers.size(); ++i) {
                    if (layerOverlaps(ctx.clippedRect(ctx.layers[i]), s->m_rect))
                        reason = 3;
                }
            }
        }
    }
    if (reason) {
        // Adding a context twice is harmless, because the membership test comes first. It also
        // means that the restart is triggered only by a context that is really new to the list.
        auto append = [&ctx](StackingContext* context) {
            if (ctx.inLayers(context))
                return;
            if (ctx.fixedSeen)
                throw RecomputeStackContextReason::FixedAmongLayers;
            ctx.layers.push_back(context);
        };
        // Root contexts go in ahead of this one so that the page beneath has a layer too. The
        // outermost root is always added, a nested one only if its block has overflow to scroll.
        for (StackingContext* rootContext : ctx.rootContexts) {
            if (rootContext->m_parent && !(rootContext->m_owner->isFrameBlockBox()
                    && layerHasScrollableOverflow(*static_cast<FrameBlockBox*>(rootContext->m_owner))))
                continue;
            append(rootContext);
        }
        append(s);
        candidate = true;
    }
    s->setLayerReason(reason);

    for (ZOrderList& list : s->m_lists) {
        if (list.zIndex >= 0)
            continue;
        for (StackingContext* child : list.contexts)
            computeProperties(child, ctx);
    }
    for (ZOrderList& list : s->m_lists) {
        if (list.zIndex < 0)
            continue;
        for (StackingContext* child : list.contexts)
            computeProperties(child, ctx);
    }
    // Checked after the children, since a descendant may have pulled this root into the list.
    // Reason 3 then replaces whatever was set above, and isLayer records true.
    if (isRootBox && ctx.inLayers(s)) {
        s->setLayerReason(3);
        candidate = true;
    }
    ctx.isLayer.emplace(s, candidate);
}

LayoutRect StackingContext::computeVisibleRect()
{
    LayoutRect result = visualOverflowRect(*m_owner);
    SkMatrix transform;
    VisibleRectContext context(1, this, &transform, &result);
    m_owner->computeVisibleRect(context);
    return result;
}

// Returns the cached rectangle while the flag holds. For contexts that decideComposited took
// through its full path, this is the widened and pixel-aligned one; otherwise it is the plain
// result of computeVisibleRect().
LayoutRect StackingContext::visibleRect()
{
    if (!(m_flags & VisibleRectValid)) {
        m_visibleRect = computeVisibleRect();
        m_flags |= VisibleRectValid;
    }
    return m_visibleRect;
}

// Settles the children first, then compares this context with its record from the last time.
// Changes are gathered in result: flags are only ever raised, and damage grows by union.
void StackingContext::decideComposited(ComputeStackingContextContext& ctx, LayerPassResult& result)
{
    for (ZOrderList& list : m_lists) {
        for (auto child = list.contexts.rbegin(); child != list.contexts.rend(); ++child)
            (*child)->decideComposited(ctx, result);
    }
    const LayerRecord* record = nullptr;
    // With no previous records, or none for this node, the context counts as not composited
    // before.
    if (ctx.input.previous) {
        auto found = ctx.input.previous->find(damageKey(m_owner->node()));
        if (found != ctx.input.previous->end())
            record = &found->second;
    }
    bool wasComposited = record && record->composited;
    auto layer = ctx.isLayer.find(this);
    bool isLayer = layer != ctx.isLayer.end() && layer->second;
    // A running opacity or transform animation keeps the layer even while
    // it shows nothing (it may show something in the next frame).
    Node* ownerNode = m_owner->node();
    bool animating = ownerNode
        && ownerNode->hasFlag(Node::RunningOpacityAnimation | Node::RunningTransformAnimation);
    m_visibleRect = LayoutRect();
    // A context composited last time goes on even if it is no layer now: it stays composited while
    // something of it is visible, and otherwise the change is reported below.
    if (!wasComposited && !isLayer && !animating) {
        // Recomputed on demand while painting.
        m_flags &= ~VisibleRectValid;
        setComposited(false);
        return;
    }
    LayoutRect visible = computeVisibleRect();
    // A blur spreads the painting beyond the owner: the tiles hold its
    // halo, whether painting or the compositor blurs.
    if ((m_flags & FilterAffected) && !visible.isEmpty()) {
        // The reach is added on both sides: x = 10 and width 20 with a reach of 6 become x = 4 and
        // width 32. An empty rectangle is left alone, as widening it would make an invisible
        // context look visible.
        LayoutUnit reach = LayoutUnit::fromFloat(FilterContext::blurReachOf(*this));
        visible = { visible.x - reach, visible.y - reach, visible.width + reach + reach, visible.height + reach + reach };
    }
    bool isRootBox = m_owner->isRootElementFrame();
    if (isRootBox) {
        // The root background reaches the whole document and the viewport.
        FrameBlockBox* document = layerDocumentFrameOf(*m_owner);
        if (document && !m_parent) {
            updateScrollableOverflowIfNeeded(*document);
            LayoutPoint limit = scrollLimit(*document);
            // A document 800 wide that can scroll by 200 gives a rectangle 1000 wide.
            LayoutRect scrolled { LayoutUnit(), LayoutUnit(), document->width() + limit.x, document->height() + limit.y };
            visible = LayoutRect::unite(visible, scrolled);
            visible = LayoutRect::unite(visible, ctx.input.viewport);
        }
        // Into the non-negative quadrant.
        if (visible.x.raw() < 0) {
            // The width is corrected while x still holds its old value, which keeps the right edge
            // in place: x = -10 and width 110 become 0 and 100.
            visible.width = visible.width + visible.x;
            visible.x = LayoutUnit();
        }
        if (visible.y.raw() < 0) {
            visible.height = visible.height + visible.y;
            visible.y = LayoutUnit();
        }
    }
    // Tiles cover whole CSS pixels.
    if (!visible.isEmpty()) {
        // The shift drops the 6 fraction bits, rounding down. The edges are rounded rather than
        // the size: x = 1.5 and width 2 end at 3.5, so the result runs from 1 to 4, where a width
        // of 2 from 1 would cut the content off.
        int32_t left = visible.x.raw() >> 6, top = visible.y.raw() >> 6;
        int32_t right = visible.maxX().ceil(), bottom = visible.maxY().ceil();
        visible = { LayoutUnit::fromInt(left), LayoutUnit::fromInt(top), LayoutUnit::fromInt(right - left),
            LayoutUnit::fromInt(bottom - top) };
    }
    m_visibleRect = visible;
    m_flags |= VisibleRectValid;
    // An empty rectangle normally ends compositing, but the root, a scrolled block and an animated
    // box keep their layers through it.
    bool wanted = !visible.isEmpty() || isRootBox || layerReason() == 5 || animating;
    if (wasComposited != wanted) {
        result.needsPainting = true;
        if (!m_parent) {
            // Leaving composite mode: the view paints itself anew.
            if (!wanted)
                result.needsFullRepaint = true;
        } else {
            // The parent's tiles gain or lose what this context paints.
            LayoutRect area = LayoutRect::unite(visualOverflowRect(*m_owner), visible);
            // The overflow rectangle is part of the area because the visible one may be empty when
            // a layer is lost. The accumulated transform then moves the area out of the owner's
            // space, so that the damage of different contexts can be united.
            area = transformLayoutRect(area, computeAccumulatedTransform(*m_owner, 0));
            result.damage = LayoutRect::unite(result.damage, area);
        }
    } else if (wanted && !m_parent) {
        // An outermost context that stays composited asks for painting on every pass, even when
        // nothing else changed.
        result.needsPainting = true;
    }
    setComposited(wanted);
}

// Appends each composited context before its children, and hands the largest raster scale met so
// far down the tree.
void StackingContext::collectLayers(float runningScale, LayerPassResult& result)
{
    float scale = 1.0f;
    if (layerReason() || isComposited()) {
        // Scales are compared, not multiplied: under a running scale of 2, an owner at 3 is
        // rastered at 3 and one at 1.5 at 2.
        scale = std::max(layerRasterScaleOf(*m_owner), runningScale);
        // m_rasterScale still holds the scale from the earlier pass here, so this test has to run
        // before the assignment below.
        if (scale != m_rasterScale && isComposited())
            result.needsFullRepaint = true;
        if (isComposited())
            result.layers.push_back(this);
    }
    m_rasterScale = scale;
    // A context that is no layer stores scale 1 but still passes the running scale on, so layers
    // beneath it do not lose their ancestor's scale.
    float below = std::max(runningScale, scale);
    for (ZOrderList& list : m_lists) {
        for (StackingContext* child : list.contexts)
            child->collectLayers(below, result);
    }
}

} // namespace Quendril
