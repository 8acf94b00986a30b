// The document's lists of intersection and resize observers and the
// per-rendering update that feeds them.
#include "core/dom/Document.h"

#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/dom/IntersectionObserver.h"
#include "core/dom/MutationObserver.h"
#include "core/page/BrowsingContext.h"
#include "core/page/GlobalScope.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

#include <algorithm>
#include "core/page/ResizeObserver.h"

namespace Quendril {

namespace {

    template <typename Observer> void removeEvery(GCVector<Observer*>& list, Observer* observer)
    {
        for (uint64_t i = list.size(); i-- > 0;) {
            if (list[i] == observer)
                list.removeAt(i);
        }
    }

} // namespace

void Document::addIntersectionObserver(IntersectionObserver* observer)
{
    m_intersectionObservers.append(observer);
}

void Document::removeIntersectionObserver(IntersectionObserver* observer)
{
    removeEvery(m_intersectionObservers, observer);
}

bool Document::hasIntersectionObserver(IntersectionObserver* observer) const
{
    return m_intersectionObservers.find(observer) >= 0;
}

void Document::addResizeObserver(ResizeObserver* observer) { m_resizeObservers.append(observer); }

void Document::removeResizeObserver(ResizeObserver* observer)
{
    removeEvery(m_resizeObservers, observer);
}

bool Document::hasResizeObserver(ResizeObserver* observer) const
{
    return m_resizeObservers.find(observer) >= 0;
}

void Document::updateObservations()
{
    if (!frame())
        return;
    IntersectionObserver::updateObservations(*this);
    ResizeObserver::updateObservations(*this);
}

void Document::disconnectObservers()
{
    // Copies: disconnecting takes observers off the lists of their targets'
    // documents, which may not be this one any more.
    GCVector<IntersectionObserver*> intersection;
    for (IntersectionObserver* observer : m_intersectionObservers)
        intersection.append(observer);
    GCVector<ResizeObserver*> resize;
    for (ResizeObserver* observer : m_resizeObservers)
        resize.append(observer);
    for (IntersectionObserver* observer : intersection)
        observer->disconnect();
    for (ResizeObserver* observer : resize)
        observer->disconnect();
    m_intersectionObservers.clear();
    m_resizeObservers.clear();
    for (MutationObserver* observer : m_pendingMutationObservers)
        observer->setPendingDelivery(false);
    m_pendingMutationObservers.clear();
}

void Document::signalSlotChange(Element* slot)
{
    if (m_signalSlots.find(slot) < 0)
        m_signalSlots.append(slot);
    scheduleMutationObserverDelivery(nullptr);
}

void Document::scheduleMutationObserverDelivery(MutationObserver* observer)
{
    if (observer && !observer->isPendingDelivery()) {
        observer->setPendingDelivery(true);
        m_pendingMutationObservers.append(observer);
    }
    if (m_mutationDeliveryScheduled)
        return;
    BrowsingContext* context = browsingContext();
    WebView* view = context ? context->webView() : nullptr;
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    if (!loop)
        return;
    m_mutationDeliveryScheduled = true;
    void* owner = m_window ? static_cast<void*>(m_window->globalScope()) : static_cast<void*>(this);
    loop->queueMicrotask(
        owner, [](uint64_t, void* document) { static_cast<Document*>(document)->deliverMutationObservers(); },
        this);
}

void Document::deliverMutationObservers()
{
    m_mutationDeliveryScheduled = false;
    GCVector<MutationObserver*> observers;
    for (MutationObserver* observer : m_pendingMutationObservers) {
        observer->setPendingDelivery(false);
        observers.append(observer);
    }
    m_pendingMutationObservers.clear();
    std::sort(observers.begin(), observers.end(), [](MutationObserver* a, MutationObserver* b) {
        return a->creationNumber() < b->creationNumber();
    });
    GCVector<Element*> slots;
    for (Element* slot : m_signalSlots)
        slots.append(slot);
    m_signalSlots.clear();
    for (MutationObserver* observer : observers)
        observer->deliver();
    for (Element* slot : slots) {
        auto* event = new Event(executionContext(), String::fromASCII("slotchange"), EventInit(true, false));
        slot->dispatchEventByUA(event);
    }
}

} // namespace Quendril
