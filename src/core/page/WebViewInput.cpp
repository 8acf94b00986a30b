// The view's input forwarders: mouse input reaches the elements that
// captured the mouse and the targets that drag before the main context;
// keys, wheel and composition go straight to the main context.
#include "core/page/WebView.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/page/BrowsingContext.h"
#include "core/page/DragScrollState.h"
#include "platform/time/CurrentTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quendril {

namespace {

// Erases the first match only, which is enough because the add methods refuse an item already
// listed. An item that isn't in the list leaves it unchanged and gives false.
template<typename Vector, typename Item> bool removeItem(Vector& vector, Item item)
{
    auto found = std::find(vector.begin(), vector.end(), item);
    if (found == vector.end())
        return false;
    vector.erase(found);
    return true;
}

} // namespace

// Type 0 is a press, 1 a move and 2 a release. The result is the main context's alone: capturing
// elements and drag targets see the input first but can't stop it from going on.
bool WebView::dispatchMouseEvent(int32_t type, MouseEventRecord& record)
{
    float x = static_cast<float>(record.clientX);
    float y = static_cast<float>(record.clientY);
    if (!m_mouseCaptures.empty()) {
        // Copies: a raw handler may end its own capture.
        std::vector<Element*, GCAllocator<Element*>> captures = m_mouseCaptures;
        for (Element* element : captures) {
            // Captured input numbers its kinds differently: a press stays 0, a move becomes 2 and
            // a release 1. A move at (40, 25) arrives as (2, 40, 25), while a release carries NaN
            // for both coordinates instead of a position.
            if (type == 0)
                element->handleCapturedMouse(0, x, y);
            else if (type == 1)
                element->handleCapturedMouse(2, x, y);
            else
                element->handleCapturedMouse(1, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::quiet_NaN());
        }
        // Walks the copy again, so an element that gave up its capture while handling the release
        // still gets its context's active chain cleared.
        if (type == 2) {
            for (Element* element : captures) {
                Document* document = element->document();
                if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
                    context->clearActiveChain();
            }
        }
    }
    if (!m_dragScrollTargets.empty()) {
        // Gestures use screen coordinates, unlike captures, which get client ones. A zero time
        // stamp is replaced by the current time.
        ScrollGesture gesture { record.timeStamp ? record.timeStamp : currentTimeInMilliseconds(),
            static_cast<float>(record.screenX), static_cast<float>(record.screenY) };
        int32_t kind = type == 0 ? DragScrollState::GesturePress
            : type == 1          ? DragScrollState::GestureMove
                                 : DragScrollState::GestureRelease;
        // Iterates over a copy because a target may remove itself while handling the gesture,
        // which would invalidate iterators into the member list.
        std::vector<EventTarget*, GCAllocator<EventTarget*>> targets = m_dragScrollTargets;
        for (EventTarget* target : targets)
            target->handleScrollGesture(&gesture, kind);
    }
    // Stored after the handlers above, so a synthetic release they trigger still uses the previous
    // position. Non-finite coordinates are skipped to keep the last usable pair.
    if (type >= 0 && type <= 2 && std::isfinite(x) && std::isfinite(y)) {
        m_lastMouseX = x;
        m_lastMouseY = y;
    }
    return m_mainContext ? m_mainContext->dispatchMouseEvent(type, record) : false;
}

bool WebView::dispatchWheelEvent(int32_t steps, bool vertical, float x, float y)
{
    return m_mainContext ? m_mainContext->dispatchWheelEvent(steps, vertical, x, y) : false;
}

void WebView::dispatchKeyEvent(int32_t type, HostKeyEventData& data)
{
    if (m_mainContext)
        m_mainContext->dispatchKeyEvent(type, data);
}

void WebView::dispatchCompositionEvent(int32_t type, String* data, Element* target)
{
    if (m_mainContext)
        m_mainContext->dispatchCompositionEvent(type, data, target);
}

// Goes directly to the given context, past the view's own dispatch, so capturing elements and drag
// targets don't receive this release. Before any mouse input the position is (0, 0).
void WebView::sendSyntheticMouseUp(BrowsingContext* context)
{
    if (!context)
        return;
    MouseEventRecord record;
    record.clientX = record.screenX = m_lastMouseX;
    record.clientY = record.screenY = m_lastMouseY;
    record.timeStamp = currentTimeInMilliseconds();
    context->dispatchMouseEvent(2, record);
}

void WebView::startMouseCapture(Element* element)
{
    if (!element || std::find(m_mouseCaptures.begin(), m_mouseCaptures.end(), element) != m_mouseCaptures.end())
        return;
    // The release goes to the context of the element's own document, and before the element is
    // listed.
    if (m_mouseCaptures.empty()) {
        Document* document = element->document();
        sendSyntheticMouseUp(document ? document->browsingContext() : nullptr);
    }
    m_mouseCaptures.push_back(element);
}

void WebView::stopMouseCapture(Element* element) { removeItem(m_mouseCaptures, element); }

void WebView::addDragScrollTarget(EventTarget* target)
{
    if (!target
        || std::find(m_dragScrollTargets.begin(), m_dragScrollTargets.end(), target) != m_dragScrollTargets.end())
        return;
    // Here the release goes to the main context, whichever target is added.
    if (m_dragScrollTargets.empty())
        sendSyntheticMouseUp(m_mainContext);
    m_dragScrollTargets.push_back(target);
}

void WebView::removeDragScrollTarget(EventTarget* target) { removeItem(m_dragScrollTargets, target); }

// Null and repeated states are ignored; unlike the two lists above, the first entry sends no
// release.
void WebView::addActiveDragState(DragScrollState* state)
{
    if (state && std::find(m_activeDragStates.begin(), m_activeDragStates.end(), state) == m_activeDragStates.end())
        m_activeDragStates.push_back(state);
}

void WebView::removeActiveDragState(DragScrollState* state) { removeItem(m_activeDragStates, state); }

void WebView::blur()
{
    if (m_mainContext)
        m_mainContext->blurFocusedElement(nullptr, true);
}

} // namespace Quendril
