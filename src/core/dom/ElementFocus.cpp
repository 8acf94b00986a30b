// An element's focus operations and the drag scrolling of its box.
#include "core/dom/Element.h"

#include "core/dom/Document.h"
#include "core/dom/DocumentLayout.h"
#include "core/dom/Event.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/ShadowRoot.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/DragScrollState.h"
#include "core/page/Window.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

namespace {

// Null when the element has no document or its document has no browsing context; focus() and
// blur() then do nothing.
BrowsingContext* contextOf(const Element& element)
{
    Document* document = element.document();
    return document ? document->browsingContext() : nullptr;
}

// The element's box when it clips its content (a scroll container), not
// the root element's box, which stands for the viewport.
FrameBlockBox* scrollContainerBoxOf(const Element& element)
{
    // The isFrameBlockBox test must pass before the cast below.
    Frame* frame = element.frame();
    if (!frame || !frame->isFrameBlockBox() || frame->isFrameDocument() || !frame->hasFlag(Frame::ClipsOverflow))
        return nullptr;
    Document* document = element.document();
    if (document && document->htmlElement() == &element)
        return nullptr;
    return static_cast<FrameBlockBox*>(frame);
}

} // namespace

// The tab index is tested first, so an element without one costs no layout. Layout runs before the
// style is read, because the answer depends on the current display and visibility.
bool Element::isFocusable()
{
    if (!hasTabIndex())
        return false;
    layOutDocumentView(document());
    ComputedStyle* style = computedStyle();
    return style && style->display() != ComputedStyle::DisplayNone && style->visibility() == 0;
}

void Element::focus()
{
    BrowsingContext* context = contextOf(*this);
    if (!context)
        return;
    // A host that delegates focus passes it to the first focusable element
    // of its shadow tree.
    ShadowRoot* root = shadowRoot(false);
    // The walk goes in tree order and stays below the shadow root. When nothing in there is
    // focusable, control falls through and the host itself gets the focus, without an
    // isFocusable() test of its own.
    if (root && root->delegatesFocus()) {
        for (Node* node = root->firstChild(); node; node = node->traverseNext(root)) {
            if (node->isElement() && static_cast<Element*>(node)->isFocusable()) {
                context->setFocusedElement(node, false);
                return;
            }
        }
    }
    context->setFocusedElement(this, false);
}

void Element::blur()
{
    if (BrowsingContext* context = contextOf(*this))
        context->blurElement(this, true);
}

// Null until ensureDragScrollState() has made the state; asking here allocates nothing.
DragScrollState* Element::dragScrollState() const
{
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? rare->dragScrollState : nullptr;
}

DragScrollState* Element::ensureDragScrollState()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->dragScrollState)
        rare->dragScrollState = new DragScrollState(this);
    return rare->dragScrollState;
}

// Relies on the order of the overflow values: those above OverflowHidden count as scrolling. One
// such axis is enough.
bool Element::scrollsOnSomeAxis() const
{
    Frame* frame = this->frame();
    return frame && (frame->overflowX() > ComputedStyle::OverflowHidden || frame->overflowY() > ComputedStyle::OverflowHidden);
}

bool Element::handleDefaultEvent(Event* event)
{
    if (!event->isMouseEvent() && !event->isTouchEvent())
        return false;
    FrameBlockBox* box = scrollContainerBoxOf(*this);
    if (!box)
        return false;
    // Must come before scrollExtent(), which would otherwise measure overflow that may be out of
    // date.
    updateScrollableOverflowIfNeeded(*box);
    LayoutSize extent = scrollExtent(*box);
    // An axis can move only if its content is larger than the padding box: an extent of 300 in a
    // width of 200 scrolls, one of exactly 200 doesn't.
    bool canX = box->overflowX() > ComputedStyle::OverflowHidden && extent.width > box->paddingBoxWidth();
    bool canY = box->overflowY() > ComputedStyle::OverflowHidden && extent.height > box->paddingBoxHeight();
    // A state made earlier still gets the event when neither axis can move now; without one, none
    // is allocated for a box with nothing to scroll.
    if (!canX && !canY && !dragScrollState())
        return false;
    Document* document = this->document();
    return ensureDragScrollState()->handleEvent(event, document ? document->window() : nullptr, canX, canY);
}

// Doesn't create a state: forwardGesture() is given null when the element has none.
void Element::handleScrollGesture(void* gesture, int kind)
{
    DragScrollState::forwardGesture(dragScrollState(), gesture, kind);
}

} // namespace Quendril
