/*
 * Reports the end of a resource load to an element as an event, either within the call or through
 * a zero-delay timer. Both routes meet in dispatch(), which reads the event name that end()
 * stored. m_pendingTimer holds the timer's id while an event is scheduled and -1 otherwise, so it
 * also tells whether there is anything to cancel.
 */
#include "core/loader/ElementResourceClient.h"

#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/WebView.h"
#include "platform/message_loop/Timer.h"
#include "platform/text/String.h"

namespace Quendril {

ElementResourceClient::ElementResourceClient(Resource* resource, EventTarget* element, Document* document, bool fireAtOnce)
    : m_resource(resource)
    , m_fireAtOnce(fireAtOnce)
    , m_element(element)
    , m_document(document)
{
}

void ElementResourceClient::end(const char* type)
{
    m_eventType = type;
    WebView* view = m_document->executionContext()->webView();
    if (m_fireAtOnce || !view || !view->timer()) {
        m_pendingTimer = -1;
        dispatch();
        return;
    }
    // The delay is the document's animation delay: 0 while no animation
    // runs (animations arrive with their own subsystem).
    m_pendingTimer = view->timer()->addTimer(0, m_document->executionContext()->globalScope(), timerFired, this, false);
}

void ElementResourceClient::timerFired(void* data)
{
    auto* client = static_cast<ElementResourceClient*>(data);
    // Cleared before the event goes out, so that a handler that cancels does not ask to remove a
    // timer that has already fired.
    client->m_pendingTimer = -1;
    client->dispatch();
}

void ElementResourceClient::dispatch()
{
    auto* event = new Event(m_document->executionContext(), String::fromASCII(m_eventType));
    m_element->dispatchEventByUA(m_element, event, true);
}

void ElementResourceClient::cancelPendingEvent()
{
    if (m_pendingTimer == -1)
        return;
    if (WebView* view = m_document->executionContext()->webView())
        view->timer()->removeTimer(static_cast<uint32_t>(m_pendingTimer));
    m_pendingTimer = -1;
}

} // namespace Quendril
