// Host input turned into DOM events: hit-tested mouse events with the
// hover and active chains, wheel scrolling, keyboard events with their
// default actions (Tab, activation, arrow scrolling, "input"), composition
// events, and the forwarding of all of them into inline frames.
#include "core/page/BrowsingContext.h"

#include "core/dom/CompositionEvent.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/render/Renderer.h"
#include "core/style/ComputedStyle.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"

#include <cmath>
#include <vector>

namespace Quendril {

namespace {

// Pseudo-class state kinds of the chains.
constexpr uint32_t kActiveState = 1;
// updateHover also tests this value as a mask on pseudoClassState(), so it has to remain a single
// bit.
constexpr uint32_t kHoverState = 4;

// Wheel steps: a scroll box moves 30 px a step, the window 15 px; arrow
// keys move the window 15 px.
constexpr double kBoxWheelStep = 30;
constexpr double kWindowStep = 15;

// Text nodes and elements of other kinds do not receive input events themselves; nearestEventNode
// climbs past them.
bool isEventElement(const Node* node) { return node->isHTMLElement() || node->isSVGElement(); }

// The nearest inclusive ancestor that is an HTML element, an SVG element or
// the document; null when none is.
Node* nearestEventNode(Node* node)
{
    for (; node; node = node->parentNode()) {
        if (isEventElement(node) || node->isDocument())
            return node;
    }
    return nullptr;
}

// Arrow keys do not scroll the window while one of these is the key target. The test covers inputs
// of every type, check boxes included.
bool isEditable(const Element* element)
{
    return element && (element->isHTMLInputElement() || element->isHTMLTextAreaElement());
}

// The element's type attribute, lower-cased ("text" when absent).
std::string inputType(const Element* element)
{
    String* type = element->getAttribute("type");
    std::string text = type ? type->toUTF8String() : std::string("text");
    for (char& c : text) {
        // Only ASCII capitals change: "CheckBox" becomes "checkbox", and the bytes of other UTF-8
        // characters stay as they are.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return text;
}

// Text inputs and text areas answer false, so the activation keys do not click them. An input
// without a type attribute counts as "text" and is among these.
bool activatesOnKey(const Element* element)
{
    if (element->isHTMLButtonElement())
        return true;
    if (!element->isHTMLInputElement())
        return false;
    std::string type = inputType(element);
    return type == "checkbox" || type == "radio" || type == "file" || type == "submit" || type == "image"
        || type == "reset" || type == "button";
}

// Whether the document's viewport may scroll on an axis: any overflow but
// hidden on its root element.
bool documentScrolls(Document* document, bool vertical)
{
    // Without a root element or a computed style nothing says hidden, so scrolling is allowed.
    Element* root = document ? document->htmlElement() : nullptr;
    ComputedStyle* style = root ? root->computedStyle() : nullptr;
    if (!style)
        return true;
    return (vertical ? style->overflowY() : style->overflowX()) != ComputedStyle::OverflowHidden;
}

// An iframe that takes the input at the point (viewport CSS pixels) in its
// content box; null otherwise. contentPoint receives the point relative to
// the content box.
BrowsingContext* inputFrameAt(Node* node, float x, float y, float& contentX, float& contentY)
{
    if (!node || !node->isHTMLIFrameElement())
        return nullptr;
    auto* iframe = static_cast<HTMLIFrameElement*>(node);
    BrowsingContext* child = iframe->childContext();
    Frame* frame = iframe->frame();
    // Without a box there is no content area to map the point into, so the parent document handles
    // the input itself.
    if (!child || !frame || !frame->isFrameBox())
        return nullptr;
    // An iframe with scrolling="no", in any letter case, is not forwarded to: mouse and wheel
    // input at the point stay with the parent document.
    if (String* scrolling = iframe->getAttribute("scrolling")) {
        String* lowered = scrolling->toLowerCaseASCII();
        if (lowered && lowered->equals("no"))
            return nullptr;
    }
    auto* box = static_cast<FrameBox*>(frame);
    LayoutPoint origin = offsetInAncestor(*box, nullptr, false);
    LayoutBoxExtent border = box->border();
    LayoutBoxExtent padding = box->padding();
    LayoutUnit left = origin.x + border.left + padding.left;
    LayoutUnit top = origin.y + border.top + padding.top;
    LayoutUnit right = origin.x + box->width() - border.right - padding.right;
    LayoutUnit bottom = origin.y + box->height() - border.bottom - padding.bottom;
    LayoutUnit px = LayoutUnit::fromFloat(x);
    LayoutUnit py = LayoutUnit::fromFloat(y);
    // The left and top edges belong to the content box, the right and bottom ones do not. A box
    // from 10 to 110 takes a point at 10 and refuses one at 110. Points on the border or padding
    // stay with the iframe element in the parent.
    if (px < left || px >= right || py < top || py >= bottom)
        return nullptr;
    contentX = (px - left).toFloat();
    contentY = (py - top).toFloat();
    return child;
}

// The child's record carries the content-box point as its screen point too, so the child's test
// for a repeated move works in its own coordinates. Its page point is filled in later, by the
// child's dispatchMouseEvent.
MouseEventRecord childRecord(const MouseEventRecord& record, float x, float y)
{
    MouseEventRecord forwarded;
    forwarded.button = record.button;
    forwarded.buttons = record.buttons;
    forwarded.clientX = forwarded.screenX = x;
    forwarded.clientY = forwarded.screenY = y;
    forwarded.timeStamp = currentTimeInMilliseconds();
    return forwarded;
}

// Any value other than 0 or 1 gives the release name, here and in pointerTypeName, so
// dispatchMouseEvent rejects types outside 0 to 2 first.
const char* mouseTypeName(int32_t type) { return type == 0 ? "mousedown" : type == 1 ? "mousemove" : "mouseup"; }
const char* pointerTypeName(int32_t type)
{
    return type == 0 ? "pointerdown" : type == 1 ? "pointermove" : "pointerup";
}

} // namespace

// ---- Pseudo-class chains ----------------------------------------------------------------

bool BrowsingContext::updateChain(Node* node, PseudoClassChain& chain, uint32_t kind, CollectedArray<Node*>* oldNodes)
{
    Node* element = nearestEventNode(node);
    // The focused element is part of the comparison: the same node with a new focus rebuilds the
    // chain and returns true. A caller that needs to know whether the node itself changed has to
    // compare it, as updateHover does.
    if (node == chain.node && chain.focused == m_focusedElement)
        return false;
    CollectedArray<Node*> fresh;
    // A null node leaves this set empty, which takes the state from every node of the old chain.
    for (Node* up = element; up; up = up->parentForFrameTree())
        fresh.append(up);
    // Only the difference between the two sets is touched. Going from a, div, body to b, div, body
    // clears a and sets b, while div and body keep their state without a needless change.
    for (size_t i = 0; i < chain.nodes.size(); ++i) {
        if (!fresh.contains(chain.nodes[i]))
            chain.nodes[i]->setPseudoClassState(kind, false);
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (!chain.nodes.contains(fresh[i]))
            fresh[i]->setPseudoClassState(kind, true);
    }
    // The old set has to be copied out before the next statement overwrites it.
    if (oldNodes)
        oldNodes->copyFrom(chain.nodes);
    chain.nodes.copyFrom(fresh);
    chain.node = node;
    chain.focused = m_focusedElement;
    return true;
}

void BrowsingContext::clearChain(PseudoClassChain& chain, uint32_t kind)
{
    // The states are cleared first because forget() empties the list this loop reads.
    for (size_t i = 0; i < chain.nodes.size(); ++i)
        chain.nodes[i]->setPseudoClassState(kind, false);
    chain.forget();
}

void BrowsingContext::clearActiveChain() { clearChain(m_activeChain, kActiveState); }

void BrowsingContext::updateHover(Node* target, const MouseEventRecord& record)
{
    // Read before updateChain, which replaces the chain's node with the new target.
    Node* previous = m_hoverChain.node;
    CollectedArray<Node*> oldNodes;
    // The hover states are already updated when the events below fire, and the "mouseleave" test
    // relies on that. A true result with an unchanged node means only the focus differed, so no
    // events are due.
    if (!updateChain(target, m_hoverChain, kHoverState, &oldNodes) || previous == target)
        return;
    Document* document = this->document();
    if (!document)
        return;
    Node* fresh = nearestEventNode(target);
    Node* old = nearestEventNode(previous);
    // Each dispatch gets a new event object, as type, bubbling and related target differ from one
    // to the next.
    auto makeEvent = [&](const char* type, bool bubbles, EventTarget* related) {
        MouseEventInit init;
        init.bubbles = bubbles;
        init.cancelable = true;
        init.view = m_window;
        init.clientX = init.screenX = record.clientX;
        init.clientY = init.screenY = record.clientY;
        init.button = record.button;
        init.buttons = record.buttons;
        init.relatedTarget = related;
        return new MouseEvent(document->executionContext(), String::fromASCII(type), init);
    };
    // Out of the old node first, then into the new one. A listener may
    // take nodes out of the document: those get no further events.
    if (old && old->isConnected()) {
        old->dispatchEventByUA(makeEvent("mouseout", true, fresh));
        if (old->isElement()) {
            // The walk goes from the old node outwards, and an ancestor that is still hovered is
            // not being left. Moving from a to b inside one div sends "mouseleave" to a but not to
            // the div.
            for (Node* up = old; up && up->isElement(); up = up->parentNode()) {
                if (up->isConnected() && !(up->pseudoClassState() & kHoverState))
                    up->dispatchEventByUA(up, makeEvent("mouseleave", false, fresh), true);
            }
        }
    }
    // When the pointer is over no event node, the document receives "mouseover" in its place.
    Node* over = fresh ? fresh : document;
    if (over->isConnected())
        over->dispatchEventByUA(makeEvent("mouseover", true, old));
    if (fresh && fresh->isElement()) {
        // Elements outside the old set are the newly entered ones. They are collected from the
        // inside out and then walked in reverse, so an outer element gets "mouseenter" before the
        // elements it contains.
        std::vector<Node*> entered;
        for (Node* up = fresh; up && up->isElement(); up = up->parentNode()) {
            if (!oldNodes.contains(up))
                entered.push_back(up);
        }
        for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
            if ((*it)->isConnected())
                (*it)->dispatchEventByUA(*it, makeEvent("mouseenter", false, old), true);
        }
    }
}

// ---- Mouse ---------------------------------------------------------------------------

bool BrowsingContext::dispatchMouseEvent(int32_t type, MouseEventRecord& record)
{
    if (type < 0 || type > 2) {
        QUENDRIL_LOG_WARN("Unsupported MouseEvent: MouseEventEnter, MouseEventOut");
        return false;
    }
    float screenX = static_cast<float>(record.screenX);
    float screenY = static_cast<float>(record.screenY);
    // Only a move to the same point is dropped, and it is reported as handled. A press or release
    // there still goes through, as a click normally has both at one point.
    if (screenX == m_lastMouseX && screenY == m_lastMouseY) {
        if (type == 1)
            return true;
    } else {
        m_lastMouseX = screenX;
        m_lastMouseY = screenY;
    }
    Document* document = this->document();
    if (!m_window || !document)
        return false;
    // Coordinates that are not finite numbers (or overflow a float) hit
    // nothing.
    float clientX = static_cast<float>(record.clientX);
    float clientY = static_cast<float>(record.clientY);
    // The test follows the narrowing to float, so a finite double too large for a float is caught
    // here as infinity.
    if (!std::isfinite(clientX) || !std::isfinite(clientY))
        return false;
    // Hit testing works in document pixels, so the scroll offset is added: a client y of 50 in a
    // window scrolled by 200 tests at 250.
    double pointX = clientX + m_window->scrollX();
    double pointY = clientY + m_window->scrollY();
    record.pageX = record.clientX = pointX;
    record.pageY = record.clientY = pointY;

    Node* hit = hitTest(static_cast<float>(pointX), static_cast<float>(pointY));
    if (!hit)
        return false;
    // Kept now because a release over an iframe clears the active chain below, before the click
    // test needs the pressed node.
    Node* activeTarget = m_activeChain.node;
    bool click = false;

    float contentX = 0;
    float contentY = 0;
    if (BrowsingContext* child = inputFrameAt(hit, clientX, clientY, contentX, contentY)) {
        // The iframe takes the active state and the focus before the press is forwarded. The
        // child's own setFocusedElement then finds its owner already focused and need not ask the
        // parent for it.
        if (type == 0) {
            m_lastMouseDownX = static_cast<float>(pointX);
            m_lastMouseDownY = static_cast<float>(pointY);
            updateChain(hit, m_activeChain, kActiveState, nullptr);
            setFocusedElement(hit, true);
        } else if (type == 2) {
            clearActiveChain();
        } else {
            updateHover(hit, record);
        }
        // The child hit-tests and dispatches in its own document first. A true result ends the
        // event here; otherwise the iframe element gets it in this document too.
        MouseEventRecord forwarded = childRecord(record, contentX, contentY);
        if (child->dispatchMouseEvent(type, forwarded))
            return true;
        // The child's listeners may have changed this document, so the earlier hit can no longer
        // be relied on.
        hit = hitTest(static_cast<float>(pointX), static_cast<float>(pointY));
        if (!hit)
            return false;
    }
    // The release must land on the pressed node or inside it. Pressing a button and releasing on a
    // span within it clicks; pressing the span and releasing on the button outside it does not.
    if (type == 2)
        click = activeTarget && (hit == activeTarget || hit->isDescendantOf(activeTarget));

    Node* target = nearestEventNode(hit);
    if (!target)
        target = document;
    ExecutionContext* context = document->executionContext();
    MouseEvent* event = MouseEvent::fromRecord(context, String::fromASCII(mouseTypeName(type)), record, m_window);
    target->dispatchEventByUA(event);
    // Only the mouse event decides the return value; canceling the pointer event or the click does
    // not change it.
    bool canceled = event->defaultPrevented();
    // The mouse event's listeners may have removed the target, so each later step checks again
    // that it is still connected.
    if (target->isConnected())
        target->dispatchEventByUA(PointerEvent::fromRecord(context, String::fromASCII(pointerTypeName(type)), record, m_window));
    if (click && target->isConnected()) {
        MouseEventRecord clickRecord = record;
        // The click starts uncanceled, whatever the copied record held.
        clickRecord.canceled = 0;
        MouseEvent* clickEvent = MouseEvent::fromRecord(context, String::fromASCII("click"), clickRecord, m_window);
        clickEvent->setDetail(1);
        target->dispatchEventByUA(clickEvent);
    }

    if (type == 0) {
        m_lastMouseDownX = static_cast<float>(pointX);
        m_lastMouseDownY = static_cast<float>(pointY);
        // Active state and focus follow the listeners, so a target they removed gets neither.
        // After a press forwarded to an iframe, setFocusedElement returns early for the focused
        // iframe, and the child keeps the focus it has just set.
        if (target->isConnected()) {
            updateChain(target, m_activeChain, kActiveState, nullptr);
            setFocusedElement(target, true);
        }
    } else if (type == 2) {
        clearActiveChain();
    } else if (target->isConnected()) {
        updateHover(target, record);
    }
    return canceled;
}

// ---- Wheel ---------------------------------------------------------------------------

bool BrowsingContext::dispatchWheelEvent(int32_t steps, bool vertical, float x, float y)
{
    Document* document = this->document();
    if (!m_window || !document || !std::isfinite(x) || !std::isfinite(y))
        return false;
    float pointX = static_cast<float>(x + m_window->scrollX());
    float pointY = static_cast<float>(y + m_window->scrollY());
    Node* hit = hitTest(pointX, pointY);
    if (!hit)
        return false;
    float contentX = 0;
    float contentY = 0;
    // The child gets the point relative to its content box and adds its own scroll offset. When
    // nothing in it scrolls, the same steps go on to the boxes and the window of this document.
    if (BrowsingContext* child = inputFrameAt(hit, x, y, contentX, contentY)) {
        if (child->dispatchWheelEvent(steps, vertical, contentX, contentY))
            return true;
    }
    for (Node* node = hit; node && node->isElement(); node = node->parentNode()) {
        auto* element = static_cast<Element*>(node);
        Frame* frame = element->frame();
        // Only block boxes that clip their overflow can scroll here. The html element is passed
        // over because its scrolling is the window's, handled after the loop.
        if (!frame || !frame->isFrameBlockBox() || frame->isFrameDocument() || !frame->hasFlag(Frame::ClipsOverflow)
            || document->htmlElement() == element)
            continue;
        auto* box = static_cast<FrameBlockBox*>(frame);
        // The overflow must be up to date before scrollExtent is read, or the comparison below
        // would use an old size.
        updateScrollableOverflowIfNeeded(*box);
        LayoutSize extent = scrollExtent(*box);
        // A box qualifies when its overflow value ranks above hidden in the enum and its content
        // exceeds the padding box on the axis asked for. The test therefore depends on the order
        // of the enum's values.
        bool scrolls = vertical
            ? box->overflowY() > ComputedStyle::OverflowHidden && extent.height > box->paddingBoxHeight()
            : box->overflowX() > ComputedStyle::OverflowHidden && extent.width > box->paddingBoxWidth();
        if (!scrolls)
            continue;
        // Three steps move a box 90 px, and negative steps move it the other way.
        double step = steps * kBoxWheelStep;
        bool changed = vertical ? element->setScrollTop(true, element->scrollTop(true) + step)
                                : element->setScrollLeft(true, element->scrollLeft(true) + step);
        if (changed)
            return true;
        // The nearest scrollable box did not move, for instance because it is at its end. The
        // boxes around it are not tried; the window takes the steps instead.
        break;
    }
    double left = m_window->scrollX();
    double top = m_window->scrollY();
    if (vertical && documentScrolls(document, true))
        top += steps * kWindowStep;
    if (!vertical && documentScrolls(document, false))
        left += steps * kWindowStep;
    // A scroll offset that is not a number is replaced by 0. The result of scrollTo is returned,
    // so a parent context can scroll in turn when this one reports false.
    return m_window->scrollTo(std::isnan(left) ? 0 : left, std::isnan(top) ? 0 : top);
}

// ---- Keys ----------------------------------------------------------------------------

void BrowsingContext::dispatchKeyEvent(int32_t type, HostKeyEventData& data)
{
    Document* document = this->document();
    if (!m_window || !document || type < 0 || type > 2)
        return;
    Element* target = m_focusedElement;
    // While an iframe has focus, its keys go to the child context alone and this document
    // dispatches nothing. An iframe without a context or a frame drops them.
    if (target && target->isHTMLIFrameElement()) {
        auto* iframe = static_cast<HTMLIFrameElement*>(target);
        if (BrowsingContext* child = iframe->childContext(); child && iframe->frame())
            child->dispatchKeyEvent(type, data);
        return;
    }
    if (!target)
        target = document->body();
    if (!target)
        target = document->htmlElement();
    if (!target)
        return;

    int32_t key = data.keyValue;
    // A release ends the canceled state of the key press, so later "keypress" and composition
    // events get through again.
    if (type == 2) {
        clearFlags(KeydownCanceled);
        data.charCode = 0;
    } else if (type == 1) {
        // The remainder accepts keys 32 to 126: 32 gives 0 and 126 gives 94. Key 31 gives -1,
        // which wraps as unsigned and leaves 255, so it is refused. Key 17 is let through
        // separately, and a canceled keydown suppresses them all.
        bool printable = static_cast<uint32_t>(static_cast<int64_t>(key) - 32) % 256 <= 94;
        if ((key != 17 && !printable) || (m_flags & KeydownCanceled))
            return;
    } else {
        data.charCode = 0;
    }
    // The modifiers have to be filled in before the event's init is built from data below.
    if (Renderer* renderer = m_view ? m_view->renderer() : nullptr)
        renderer->modifierState(data.modifiers);

    KeyboardEventInit init(data);
    init.bubbles = true;
    init.cancelable = true;
    init.view = m_window;
    static const char* const kTypes[] = { "keydown", "keypress", "keyup" };
    auto* event = new KeyboardEvent(document->executionContext(), String::fromASCII(kTypes[type]), init);
    target->dispatchEventByUA(event);

    // Text controls edit their value in their own default handling of
    // "keydown", which fires "input" for each edit.
    if (event->defaultPrevented() || type != 0)
        return;
    // Key 18 moves the focus, backward when modifiers[1] is set. If the focus lands on an iframe,
    // the next such key goes to its child context, which starts from its own focus order.
    if (key == 18) {
        moveFocus(!data.modifiers[1]);
        return;
    }
    if (key == 32 || key == 17) {
        // A click, as a pointer's, so that check boxes, radios and buttons
        // run their activation.
        if (activatesOnKey(target) && target->isConnected()) {
            // The click goes to the nearest HTML or SVG element, or to the document, just as a
            // pointer's would.
            if (Node* clickTarget = nearestEventNode(target)) {
                MouseEventInit clickInit;
                clickInit.bubbles = true;
                clickInit.cancelable = true;
                clickInit.view = m_window;
                clickTarget->dispatchEventByUA(
                    new MouseEvent(document->executionContext(), String::fromASCII("click"), clickInit));
            }
        }
        // These two keys end here even when the target has nothing to activate.
        return;
    }
    // Key 19 scrolls down and 20 up, 22 right and 21 left, 15 px each. An input or text area as
    // target keeps these keys for itself.
    if (key >= 19 && key <= 22 && !isEditable(target)) {
        double left = m_window->scrollX();
        double top = m_window->scrollY();
        if ((key == 19 || key == 20) && documentScrolls(document, true))
            top += key == 19 ? kWindowStep : -kWindowStep;
        if ((key == 21 || key == 22) && documentScrolls(document, false))
            left += key == 22 ? kWindowStep : -kWindowStep;
        // The current offset is passed for an axis that does not move, so one call serves both
        // directions.
        m_window->scrollTo(left, top);
    }
}

// ---- Composition ---------------------------------------------------------------------

void BrowsingContext::dispatchCompositionEvent(int32_t type, String* data, Element* target)
{
    Document* document = this->document();
    if (!m_window || !document || type < 0 || type > 2)
        return;
    // A caller's target wins over the focused element, and the body and then the html element
    // serve when there is neither.
    if (!target)
        target = m_focusedElement;
    if (target && target->isHTMLIFrameElement()) {
        auto* iframe = static_cast<HTMLIFrameElement*>(target);
        // The child is given no target, because the one known here is the iframe itself; it picks
        // its own focused element or body.
        if (BrowsingContext* child = iframe->childContext(); child && iframe->frame())
            child->dispatchCompositionEvent(type, data, nullptr);
        return;
    }
    if (!target)
        target = document->body();
    if (!target)
        target = document->htmlElement();
    // After a canceled keydown no composition event is sent until a keyup clears the flag in
    // dispatchKeyEvent.
    if (!target || (m_flags & KeydownCanceled))
        return;
    if (type == 1 && (m_flags & CompositionStartCanceled))
        return;
    // The end event clears the flag and is still sent, so only the updates are held back after a
    // canceled start.
    if (type == 2)
        clearFlags(CompositionStartCanceled);
    static const char* const kTypes[] = { "compositionstart", "compositionupdate", "compositionend" };
    CompositionEventInit init;
    init.bubbles = true;
    init.composed = true;
    // Only "compositionstart" can be canceled; the update and the end merely report.
    init.cancelable = type == 0;
    init.view = m_window;
    init.data = data;
    target->dispatchEventByUA(new CompositionEvent(document->executionContext(), String::fromASCII(kTypes[type]), init));
}

} // namespace Quendril
