/*
 * Builds the tree of stacking contexts and answers questions about ancestry and transform origin.
 * A new context takes its z-index from the owner's style and is then filed in its parent's sorted
 * lists.
 */
#include "core/layout/StackingContext.h"

#include "core/layout/FrameBox.h"
#include "core/layout/LayoutStyle.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"

namespace Quendril {

StackingContext::StackingContext(FrameBox* owner, StackingContext* parent)
    : m_owner(owner)
    , m_parent(parent)
{
    const ComputedStyle* style = owner ? owner->style() : nullptr;
    if (style && LayoutStyle::hasExplicitZIndex(*style))
        m_zIndex = style->zIndex();
}

StackingContext* StackingContext::create(FrameBox* owner, StackingContext* parent)
{
    auto* context = new StackingContext(owner, parent);
    // The constructor has already set m_zIndex, which addChild needs to choose the list.
    if (parent)
        parent->addChild(context);
    return context;
}

void StackingContext::addChild(StackingContext* child)
{
    auto at = m_lists.begin();
    while (at != m_lists.end() && at->zIndex < child->m_zIndex)
        ++at;
    // With lists for 0 and 2, a child of 1 stops at 2 and gets a new list before it. An equal
    // z-index joins the existing list at its end, so ties keep creation order.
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

LayoutPoint StackingContext::transformOrigin() const
{
    if (!m_owner)
        return {};
    LayoutUnit width = m_owner->width(), height = m_owner->height();
    const ComputedStyle* style = m_owner->style();
    const auto* cell = style ? style->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin) : nullptr;
    // Without a stored origin the centre is used: a 200 by 100 box gives (100, 50).
    if (!cell || !cell->data)
        return { LayoutUnit::fromRaw(width.raw() / 2), LayoutUnit::fromRaw(height.raw() / 2) };
    return { LayoutUnit::fromFloat(cell->data->x.toPixelValueForFrame(width, m_owner)),
        LayoutUnit::fromFloat(cell->data->y.toPixelValueForFrame(height, m_owner)) };
}

} // namespace Quendril
