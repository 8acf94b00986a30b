// The overlay scroll bars a stacking context shows: those of its owner when
// the owner clips and scrolls, and, for the root context of a document shown
// in an iframe, the bars of that document's viewport. Painted with the
// context on a canvas, or drawn on the compositor over a composited
// context's tiles, so that fading bars need no tile repainted.
#include "core/paint/StackingContext.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/paint/ScrollbarPainting.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Compositor.h"

namespace Quendril {

namespace {

// The window of the iframe document whose root context this is, when its
// iframe lets it show bars.
Window* scrollbarWindowOfSubDocument(const FrameBox& owner)
{
    Document* document = owner.document();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (!context || !context->parent())
        return nullptr;
    if (HTMLIFrameElement* iframe = context->owner()) {
        String* scrolling = iframe->getAttribute("scrolling");
        if (scrolling && scrolling->equalsWithoutCase("no"))
            return nullptr;
    }
    return document->window();
}

// The owner's element and box when its own bars are shown with it.
FrameBlockBox* scrollingOwnerBox(FrameBox& owner, Element*& element)
{
    element = nullptr;
    if (!owner.hasFlag(Frame::ClipsOverflow) || !owner.isFrameBlockBox() || owner.isFrameDocument())
        return nullptr;
    Node* node = owner.node();
    if (!node || !node->isElement())
        return nullptr;
    element = static_cast<Element*>(node);
    return static_cast<FrameBlockBox*>(&owner);
}

} // namespace

bool StackingContext::isSubDocumentRoot() const
{
    if (m_parent || !m_owner)
        return false;
    Document* document = m_owner->document();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    return context && context->parent();
}

void StackingContext::paintScrollbars(Canvas& canvas)
{
    if (!m_parent) {
        // A composited root draws its document's bars on the compositor.
        if (!isSubDocumentRoot() || isComposited())
            return;
        Window* window = scrollbarWindowOfSubDocument(*m_owner);
        Document* document = window ? window->document() : nullptr;
        Frame* frame = document ? document->frame() : nullptr;
        if (!frame || !frame->isFrameDocument())
            return;
        // The canvas stands at the root box of the scrolled document; the
        // bars belong to the iframe's viewport, which does not scroll.
        LayoutPoint origin = documentOffsetOf(*m_owner);
        LayoutPoint scroll = scrollOffsetOf(*frame);
        canvas.save();
        canvas.translate(scroll.x - origin.x, scroll.y - origin.y);
        ::Quendril::paintScrollbars(window->dragScrollState(), &canvas, static_cast<FrameDocument*>(frame),
            ComputedStyle::OverflowScroll, ComputedStyle::OverflowScroll);
        canvas.restore();
        return;
    }
    if (isComposited())
        return;
    Element* element;
    if (FrameBlockBox* box = scrollingOwnerBox(*m_owner, element))
        ::Quendril::paintScrollbars(element->dragScrollState(), &canvas, box, box->overflowX(), box->overflowY());
}

void StackingContext::compositeScrollbars(Compositor& compositor)
{
    if (ownerIsIFrame()) {
        // The bars of the document the iframe shows, when that document's
        // root is a layer: along the iframe's content box, fading with the
        // scrolling of the document's own window.
        StackingContext* root = subDocumentRoot();
        Window* window = root && root->isComposited() ? scrollbarWindowOfSubDocument(*root->m_owner) : nullptr;
        Document* document = window ? window->document() : nullptr;
        Frame* frame = document ? document->frame() : nullptr;
        if (!frame || !frame->isFrameDocument())
            return;
        LayoutBoxExtent border = m_owner->border();
        LayoutBoxExtent padding = m_owner->padding();
        LayoutUnit x = border.left + padding.left, y = border.top + padding.top;
        compositor.translate(x, y);
        ::Quendril::paintScrollbars(window->dragScrollState(), &compositor, static_cast<FrameDocument*>(frame),
            ComputedStyle::OverflowScroll, ComputedStyle::OverflowScroll);
        compositor.translate(-x, -y);
        return;
    }
    if (!m_parent)
        return;
    Element* element;
    if (FrameBlockBox* box = scrollingOwnerBox(*m_owner, element))
        ::Quendril::paintScrollbars(element->dragScrollState(), &compositor, box, box->overflowX(), box->overflowY());
}

} // namespace Quendril
