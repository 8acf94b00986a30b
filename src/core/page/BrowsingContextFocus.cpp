// The browsing context's focus: which element has focus, the focus and
// blur events when it moves, focus across inline frames, and sequential
// navigation with Tab and Shift-Tab.
#include "core/page/BrowsingContext.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/FocusEvent.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/page/Window.h"
#include "platform/text/String.h"

#include <functional>

namespace Quendril {

namespace {

// The list decides only pointer presses in setFocusedElement. An iframe is handled before this
// test, so a press gives it focus although it is not listed here.
bool isFormAssociated(const Element& element)
{
    return element.isHTMLInputElement() || element.isHTMLTextAreaElement() || element.isHTMLSelectElement()
        || element.isHTMLButtonElement() || element.isHTMLFieldSetElement() || element.isHTMLOutputElement()
        || element.isHTMLObjectElement();
}

} // namespace

// The walk stays inside the given document and does not enter the frames' own documents, so a
// caller that wants the whole tree recurses, as blurTree does.
void BrowsingContext::forEachChildContext(Document* document, const std::function<void(BrowsingContext*)>& visit)
{
    if (!document)
        return;
    for (Node* node = document->firstChild(); node; node = node->traverseNext(document)) {
        if (!node->isHTMLIFrameElement())
            continue;
        if (BrowsingContext* child = static_cast<HTMLIFrameElement*>(node)->childContext())
            visit(child);
    }
}

namespace {

// An element without a document gets no event. Callers pass bubbles as false for "focus" and
// "blur" and true for "focusin" and "focusout".
void dispatchFocusEvent(Element* element, const char* type, bool bubbles, EventTarget* relatedTarget)
{
    Document* document = element->document();
    if (!document)
        return;
    FocusEventInit init;
    init.bubbles = bubbles;
    init.view = document->window();
    init.relatedTarget = relatedTarget;
    element->dispatchEventByUA(new FocusEvent(document->executionContext(), String::fromASCII(type), init));
}

} // namespace

// This context's own focused element is left alone; only the contexts below lose focus. Passing
// false for forget keeps each one's remembered element, which its document goes on reporting as
// active.
void BrowsingContext::blurTree()
{
    forEachChildContext(document(), [](BrowsingContext* child) {
        child->blurFocusedElement(nullptr, false);
        child->blurTree();
    });
}

void BrowsingContext::setFocusedElement(Node* node, bool byPointer)
{
    Document* document = this->document();
    if (!node || !node->isConnected() || node->document() != document || !document)
        return;
    // A text node stands for its parent element. A node with neither, such as the document itself,
    // only takes focus away.
    Element* element = node->isElement() ? static_cast<Element*>(node) : node->parentElement();
    if (!element) {
        blurFocusedElement(nullptr, true);
        return;
    }
    // Asking again for the focused element fires no events, and an inert or unfocusable target
    // leaves the present focus where it is.
    if (element == m_focusedElement || document->isInertForModalDialog(element) || !element->isFocusable())
        return;

    // The ancestors must settle before this context takes focus: when the parent focuses its
    // iframe, it blurs that iframe's content, which is this context. Done later, that would undo
    // the focus set below.
    BrowsingContext* top = this->top();
    top->blurTree();
    if (m_parent && m_owner && m_parent->m_focusedElement != m_owner)
        m_parent->setFocusedElement(m_owner, false);

    // An iframe gets focus without events or the focus state, and blurFocusedElement skips both
    // for it as well.
    if (element->isHTMLIFrameElement()) {
        blurFocusedElement(nullptr, true);
        m_focusedElement = element;
        m_rememberedFocusedElement = element;
        document->setFocusedElement(element);
        if (BrowsingContext* content = static_cast<HTMLIFrameElement*>(element)->childContext())
            content->blurFocusedElement(nullptr, false);
        return;
    }
    if (element->isHTMLBodyElement()) {
        blurFocusedElement(nullptr, true);
        return;
    }
    // An iframe that had focus is not reported as the related target; listeners see null instead.
    Element* related = m_focusedElement && !m_focusedElement->isHTMLIFrameElement() ? m_focusedElement : nullptr;
    blurFocusedElement(element, true);
    if (byPointer && !isFormAssociated(*element))
        return;
    // A blur listener may have moved the element out of the page.
    if (!element->isConnected() || element->document() != document)
        return;
    m_focusedElement = element;
    m_rememberedFocusedElement = element;
    document->setFocusedElement(element);
    element->setPseudoClassState(Node::FocusState, true);
    dispatchFocusEvent(element, "focus", false, related);
    // A "focus" listener may have moved the focus on or dropped it, and then "focusin" would be
    // untrue for this element.
    if (m_focusedElement == element)
        dispatchFocusEvent(element, "focusin", true, related);
}

void BrowsingContext::blurFocusedElement(EventTarget* relatedTarget, bool forget)
{
    // This comes before the early return because a context can have a remembered element but no
    // focused one, after its iframe lost focus.
    if (forget) {
        m_rememberedFocusedElement = nullptr;
        if (Document* document = this->document())
            document->setFocusedElement(nullptr);
    }
    Element* element = m_focusedElement;
    if (!element)
        return;
    // Cleared before the events: a listener that focuses something else
    // keeps its focus.
    m_focusedElement = nullptr;
    if (element->isHTMLIFrameElement()) {
        if (BrowsingContext* content = static_cast<HTMLIFrameElement*>(element)->childContext())
            content->blurFocusedElement(nullptr, false);
        return;
    }
    element->setPseudoClassState(Node::FocusState, false);
    EventTarget* related = relatedTarget == element ? nullptr : relatedTarget;
    dispatchFocusEvent(element, "blur", false, related);
    dispatchFocusEvent(element, "focusout", true, related);
}

void BrowsingContext::blurElement(Element* element, bool forget)
{
    if (element && element == m_focusedElement)
        blurFocusedElement(nullptr, forget);
}

void BrowsingContext::nodeRemoved(Node* node)
{
    if (node == m_focusedElement) {
        m_focusedElement->setPseudoClassState(Node::FocusState, false);
        m_focusedElement = nullptr;
    }
    if (node == m_rememberedFocusedElement)
        m_rememberedFocusedElement = nullptr;
    // The chains must not keep a node that left the tree, since updateChain and clearChain set
    // states on their entries. With the chain's node null, a release after the pressed node was
    // removed makes no click.
    for (PseudoClassChain* chain : { &m_activeChain, &m_hoverChain }) {
        long index = chain->nodes.find(node);
        if (index >= 0)
            chain->nodes.removeAt(static_cast<size_t>(index));
        if (chain->node == node)
            chain->node = nullptr;
        if (chain->focused == node)
            chain->focused = nullptr;
    }
}

void BrowsingContext::moveFocus(bool forward) { moveFocusFrom(forward, m_focusedElement); }

void BrowsingContext::moveFocusFrom(bool forward, Element* from)
{
    Document* document = this->document();
    if (!document)
        return;
    // Position 0 also serves when from is null or not in the order, so a forward move then goes to
    // index 1.
    const auto& order = document->sequentialFocusOrder();
    size_t count = order.size();
    size_t position = 0;
    for (size_t i = 1; from && i < count; ++i) {
        if (order[i] == from) {
            position = i;
            break;
        }
    }
    size_t next;
    if (forward) {
        next = position + 1;
        // With 4 entries, going forward from index 3 gives 4, past the end. A child context then
        // continues after its iframe in the parent's order, while a top page wraps to index 0.
        if (next >= count) {
            if (m_parent) {
                m_parent->moveFocusFrom(true, m_owner);
                return;
            }
            next = 0;
        }
    } else if (position == 0) {
        if (m_parent) {
            m_parent->moveFocusFrom(false, m_owner);
            return;
        }
        // A top page going backward from position 0 wraps to the last entry, index 3 of 4. An
        // empty order gives 0, which fails the bounds check below and ends in a blur.
        next = count ? count - 1 : 0;
    } else {
        next = position - 1;
    }
    Element* target = next < count ? order[next] : nullptr;
    if (!target) {
        blurFocusedElement(nullptr, true);
        return;
    }
    target->scrollIntoViewIfNeeded();
    setFocusedElement(target, false);
}

} // namespace Quendril
