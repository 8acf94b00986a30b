#include "core/paint/StackingContext.h"

#include "core/dom/Document.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/LayoutStyle.h"
#include "core/page/BrowsingContext.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

StackingContext::StackingContext(FrameBox* owner, StackingContext* parent)
    : m_owner(owner)
    , m_parent(parent)
{
    // z-index applies to positioned boxes and to flex items; auto shares the
    // list of 0.
    const ComputedStyle* style = owner ? owner->style() : nullptr;
    if (style && LayoutStyle::hasExplicitZIndex(*style)
        && (owner->isPositioned() || owner->hasFlag(Frame::IsFlexItem) || owner->hasFlag(Frame::IsGridItem)))
        m_zIndex = style->zIndex();
}

StackingContext* StackingContext::create(FrameBox* owner, StackingContext* parent)
{
    auto* context = new StackingContext(owner, parent);
    if (parent)
        parent->addChild(context);
    return context;
}

void StackingContext::addChild(StackingContext* child)
{
    auto at = m_lists.begin();
    while (at != m_lists.end() && at->zIndex < child->m_zIndex)
        ++at;
    if (at == m_lists.end() || at->zIndex != child->m_zIndex)
        at = m_lists.insert(at, ZOrderList { child->m_zIndex, {} });
    at->contexts.push_back(child);
}

bool StackingContext::isAncestorOrSelfOf(const StackingContext* other) const
{
    for (; other; other = other->m_parent) {
        if (other == this)
            return true;
    }
    return false;
}

LayoutPoint StackingContext::transformOrigin() const { return m_owner ? transformOriginOf(*m_owner) : LayoutPoint(); }

LayoutPoint StackingContext::transformOriginOf(const FrameBox& box)
{
    LayoutUnit width = box.width(), height = box.height();
    const ComputedStyle* style = box.style();
    const auto* cell = style ? style->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin) : nullptr;
    if (!cell || !cell->data)
        return { LayoutUnit::fromRaw(width.raw() / 2), LayoutUnit::fromRaw(height.raw() / 2) };
    return { LayoutUnit::fromFloat(cell->data->x.toPixelValueForFrame(width, &box)),
        LayoutUnit::fromFloat(cell->data->y.toPixelValueForFrame(height, &box)) };
}

bool StackingContext::groupsDescendants(const Frame& frame, bool withClipping)
{
    // A line box carries its block's style and flags but is never a
    // stacking context.
    if (frame.isLineBox())
        return false;
    if (frame.isRootElementFrame() || frame.hasFlag(Frame::NeedsCompositingLayer))
        return true;
    const ComputedStyle* style = frame.style();
    if (style) {
        if (style->hasTransforms(&frame) || style->position() == ComputedStyle::Fixed)
            return true;
        if ((frame.isPositioned() || frame.hasFlag(Frame::IsFlexItem) || frame.hasFlag(Frame::IsGridItem))
            && frame.hasExplicitZIndex())
            return true;
        if (LayoutStyle::opacity(*style) != 1.0f || style->hasEffectiveFilter() || LayoutStyle::hasMaskLayers(*style))
            return true;
    }
    return withClipping && frame.hasFlag(Frame::ClipsOverflow);
}

void StackingContext::computeTransform()
{
    const ComputedStyle* style = m_owner ? m_owner->style() : nullptr;
    if (!style || !style->hasTransforms(m_owner)) {
        m_transform.setIdentity();
        return;
    }
    SkMatrix matrix = style->transformMatrix(m_owner->width(), m_owner->height(), m_owner, true);
    if (!matrix.isIdentity()) {
        SkMatrix inverse;
        bool tooLarge = false;
        for (int i = 0; i < 9; ++i)
            tooLarge = tooLarge || matrix[i] > 65535.0f;
        if (tooLarge || !matrix.invert(&inverse))
            matrix = SkMatrix::MakeAll(0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    m_transform = matrix;
}

bool StackingContext::hasSingularTransform() const
{
    if (m_transform.isIdentity())
        return false;
    SkMatrix inverse;
    return !m_transform.invert(&inverse);
}

// Documents shown in iframes: each document keeps a tree of stacking
// contexts of its own; in composite mode the layer pass goes on from an
// iframe's context into the root context of the document it shows, whose
// layers are then placed, clipped and scrolled by the iframe. Below, the
// links between the two trees and the mapping from a shown document's
// coordinates to the view's.
FrameBox* StackingContext::hostIFrameBoxOf(const Frame& frame)
{
    Document* document = frame.document();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (!context || !context->parent() || !context->owner())
        return nullptr;
    Frame* host = context->owner()->frame();
    return host && host->isFrameBox() ? static_cast<FrameBox*>(host) : nullptr;
}

bool StackingContext::ownerIsIFrame() const
{
    Node* node = m_owner ? m_owner->node() : nullptr;
    return node && node->isHTMLIFrameElement();
}

StackingContext* StackingContext::subDocumentRoot() const
{
    if (!ownerIsIFrame())
        return nullptr;
    BrowsingContext* child = static_cast<HTMLIFrameElement*>(m_owner->node())->childContext();
    Document* document = child && child->window() ? child->document() : nullptr;
    Frame* documentFrame = document ? document->frame() : nullptr;
    Frame* root = documentFrame ? documentFrame->firstChild() : nullptr;
    StackingContext* context = root && root->isFrameBox() ? static_cast<FrameBox*>(root)->stackingContext() : nullptr;
    // Only the document's root context hangs under the iframe.
    return context && !context->m_parent && context != this ? context : nullptr;
}

StackingContext* StackingContext::paintParent() const
{
    if (m_parent || !m_owner)
        return m_parent;
    FrameBox* iframe = hostIFrameBoxOf(*m_owner);
    StackingContext* context = iframe ? iframe->stackingContext() : nullptr;
    return context && context->subDocumentRoot() == this ? context : nullptr;
}

SkMatrix StackingContext::documentToView(const Frame& frame)
{
    // The walk follows the iframes outward (nesting is bounded) and places
    // each document in its iframe's content box.
    SkMatrix matrix;
    const Frame* inner = &frame;
    for (unsigned depth = 0; depth <= HTMLIFrameElement::kMaxNestingDepth; ++depth) {
        FrameBox* iframe = hostIFrameBoxOf(*inner);
        if (!iframe)
            break;
        LayoutBoxExtent border = iframe->border();
        LayoutBoxExtent padding = iframe->padding();
        SkMatrix placed = computeAccumulatedTransform(*iframe, 0);
        placed.preTranslate((border.left + padding.left).toFloat(), (border.top + padding.top).toFloat());
        matrix.postConcat(placed);
        inner = iframe;
    }
    return matrix;
}

SkMatrix StackingContext::transformToView() const
{
    SkMatrix matrix = documentToView(*m_owner);
    matrix.preConcat(computeAccumulatedTransform(*m_owner, 0));
    return matrix;
}

} // namespace Quendril
