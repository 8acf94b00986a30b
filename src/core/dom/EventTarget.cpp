/*
 * Keeps listeners in one entry per event type and delivers events to them. The public dispatch
 * calls set the trusted flag and lead to fullDispatch or atTargetDispatch. fullDispatch gets the
 * path from collectPath, then calls fireListeners for one target and phase at a time, and
 * invokeListener makes the script call. The steps communicate through the event: they write its
 * phase and current target, while listeners set its stop and canceled flags, which are read
 * between steps. Script can change the listener lists during this.
 */
#include "core/dom/EventTarget.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ErrorEvent.h"
#include "core/dom/Event.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Node.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// Compares the script values by pointer. Calling callback() compiles a pending handler text, so
// callers test the cheaper flags first.
bool sameCallback(EventListener* a, EventListener* b)
{
    return a->callback() == b->callback();
}

} // namespace

// The entries per type, in order of first registration.
class EventListenerMap : public Collected {
public:
    CollectedArray<EventTarget::ListenerEntry*> entries;
};

EventListenerMap* EventTarget::createListenerMap() { return new EventListenerMap; }

EventListenerMap* EventTargetWithListenerMap::ensureListenerMap()
{
    // The map is made at the first registration; until then findEntry sees null and reports no
    // entry.
    if (!m_listenerMap)
        m_listenerMap = createListenerMap();
    return m_listenerMap;
}

ScriptBindingInstance* EventTarget::scriptBindingInstance()
{
    ExecutionContext* context = executionContext();
    return context ? context->scriptBindingInstance() : nullptr;
}

EventTarget::ListenerEntry* EventTarget::findEntry(String* type) const
{
    EventListenerMap* map = listenerMap();
    if (!map)
        return nullptr;
    for (ListenerEntry* entry : map->entries) {
        // The pointer test is a shortcut for a shared string; equal text in another string object
        // matches too.
        if (entry->type == type || entry->type->equals(type))
            return entry;
    }
    return nullptr;
}

bool EventTarget::addEventListener(String* type, EventListener* listener, bool capture)
{
    if (!listener)
        return false;
    // Set before the duplicate check, which compares this flag: the same callback may be
    // registered once for capture and once without.
    listener->setCapture(capture);
    ListenerEntry* entry = findEntry(type);
    if (!entry) {
        entry = new ListenerEntry;
        entry->type = type;
        ensureListenerMap()->entries.append(entry);
    }
    for (EventListener* existing : entry->listeners) {
        if (existing->isAttributeHandler() == listener->isAttributeHandler()
            && existing->isCapture() == listener->isCapture() && sameCallback(existing, listener))
            return false;
    }
    entry->listeners.append(listener);
    // Reached only when the list has really changed; a null or duplicate listener returns earlier
    // without a notification.
    eventListenersChanged();
    return true;
}

bool EventTarget::removeEventListener(String* type, EventListener* listener, bool capture)
{
    if (!listener)
        return false;
    ListenerEntry* entry = findEntry(type);
    if (!entry)
        return false;
    listener->setCapture(capture);
    for (size_t i = 0; i < entry->listeners.size(); ++i) {
        EventListener* existing = entry->listeners[i];
        // Matches the same object, or another with equal attribute bit, capture flag and callback.
        // A distinct listener object passed with capture false does not remove one registered with
        // capture true.
        if (existing == listener
            || (existing->isAttributeHandler() == listener->isAttributeHandler()
                && existing->isCapture() == capture && sameCallback(existing, listener))) {
            entry->listeners.removeAt(i);
            eventListenersChanged();
            return true;
        }
    }
    return false;
}

void EventTarget::removeAllEventListeners()
{
    EventListenerMap* map = listenerMap();
    if (!map || map->entries.isEmpty())
        return;
    // The entries stay and only their lists are emptied. A running fireListeners holds a pointer
    // to its entry and looks in that list before each call, so it finds nothing left to run.
    for (ListenerEntry* entry : map->entries)
        entry->listeners.clear();
    eventListenersChanged();
}

void EventTarget::setAttributeEventListener(String* type, EventListener* listener)
{
    // Clearing first keeps one handler per type and puts the new one at the end of the order. A
    // null listener therefore just removes the old handler, as addEventListener ignores null.
    clearAttributeEventListener(type);
    addEventListener(type, listener, false);
}

EventListener* EventTarget::attributeEventListener(String* type) const
{
    ListenerEntry* entry = findEntry(type);
    if (!entry)
        return nullptr;
    for (EventListener* listener : entry->listeners) {
        if (listener->isAttributeHandler())
            return listener;
    }
    return nullptr;
}

void EventTarget::clearAttributeEventListener(String* type)
{
    ListenerEntry* entry = findEntry(type);
    if (!entry)
        return;
    for (size_t i = 0; i < entry->listeners.size(); ++i) {
        if (entry->listeners[i]->isAttributeHandler()) {
            entry->listeners.removeAt(i);
            eventListenersChanged();
            return;
        }
    }
}

bool EventTarget::hasEventListeners(String* type) const
{
    ListenerEntry* entry = findEntry(type);
    // An entry outlives its last listener, so its existence alone does not mean that anything is
    // registered.
    return entry && !entry->listeners.isEmpty();
}

bool EventTarget::dispatchEvent(Event* event)
{
    // A script that dispatches an event being dispatched would restart it
    // in the middle of its path and leave the outer dispatch with another
    // target and cleared flags.
    if (event->m_dispatching)
        throw new DOMException(event->executionContext(), DOMException::InvalidStateError);
    event->m_isTrusted = false;
    return fullDispatch(event);
}

bool EventTarget::dispatchEventByUA(Event* event)
{
    event->m_isTrusted = true;
    return fullDispatch(event);
}

bool EventTarget::dispatchEventByUA(EventTarget* target, Event* event, bool atTargetOnly)
{
    event->m_isTrusted = true;
    // The full dispatch starts at target and ignores this object, while the other form runs this
    // object's listeners and no others.
    if (!atTargetOnly)
        return target->fullDispatch(event);
    return atTargetDispatch(target, event);
}

void EventTarget::enqueueEvent(Event* event)
{
    ExecutionContext* context = executionContext();
    WebView* view = context ? context->webView() : nullptr;
    // With no context or no view there is no loop to run on, and the event is dropped without
    // notice.
    if (!view)
        return;
    // The idle callback's arguments are kept alive by the message loop's
    // collected task record.
    view->messageLoop()->addIdler(
        context->globalScope(),
        [](MessageLoopTask*, void* target, void* queued) {
            // The lambda captures nothing, so target and event travel as the two task arguments.
            // The event becomes trusted when the task runs, not when it is queued.
            static_cast<EventTarget*>(target)->dispatchEventByUA(static_cast<Event*>(queued));
        },
        this, event);
}

EventTarget::DispatchObserver EventTarget::s_dispatchObserver = nullptr;
void* EventTarget::s_dispatchObserverData = nullptr;

void EventTarget::setDispatchObserver(DispatchObserver observer, void* data)
{
    s_dispatchObserver = observer;
    s_dispatchObserverData = data;
}

size_t EventTarget::collectPath(
    EventTarget** items, size_t room, bool wantsActivation, EventTarget*& activationTarget)
{
    // The propagation path: HTML and SVG elements, then the document and its
    // window; other nodes are passed through without being put on it. Only
    // the first `room` entries are stored; the count is the whole path's.
    size_t count = 0;
    // Counts even when there is no room, so one call with a small buffer still measures the whole
    // path.
    auto put = [&](EventTarget* target) {
        if (count < room)
            items[count] = target;
        ++count;
    };
    // Off the tree only a window has a path, of length 1. Other targets get length 0: their own
    // listeners still run, but there is no capture, bubbling or default-action walk.
    if (!isNode()) {
        if (isWindow())
            put(this);
        return count;
    }
    for (Node* node = static_cast<Node*>(this); node; node = node->parentNode()) {
        // Picks the nearest node with activation behavior, starting at this one. The test comes
        // before the path filter, so a node that is not put on the path can be chosen too.
        if (wantsActivation && !activationTarget && node->hasActivationBehavior())
            activationTarget = node;
        if (node->isHTMLElement() || node->isSVGElement()) {
            put(node);
            continue;
        }
        if (node->isDocument()) {
            put(node);
            // The window comes last, after its document, and is left out when the document has
            // none.
            if (Window* window = static_cast<Document*>(node)->window())
                put(window);
            break;
        }
    }
    return count;
}

bool EventTarget::fullDispatch(Event* event)
{
    // Checked before any dispatch state is set, so the throw does not leave the event marked as
    // being dispatched.
    if (!event->m_type)
        throw new DOMException(event->executionContext(), DOMException::InvalidStateError);

    event->m_dispatching = true;
    event->m_target = this;
    if (s_dispatchObserver)
        s_dispatchObserver(this, event, s_dispatchObserverData);

    // The path of a usual tree fits the buffer on the stack (which the
    // collector scans); a deeper one is walked again into a collected block
    // of its exact size. The entries past the path are cleared: this frame
    // stays for the whole dispatch (a page's load handler runs in it), and
    // stale words there would keep dead objects alive.
    EventTarget* pathBuffer[kPathBufferSize] = {};
    EventTarget* activationTarget = nullptr;
    bool wantsActivation = event->isUIEvent() && event->m_type->equals("click");
    EventTarget** path = pathBuffer;
    // The path is fixed here, before any listener runs, so later tree changes do not alter who is
    // visited. A path of 40 stores 32 entries and returns 40; the second walk then fills a block
    // of 40 and keeps the activation target already found.
    size_t pathLength = collectPath(pathBuffer, kPathBufferSize, wantsActivation, activationTarget);
    if (pathLength > kPathBufferSize) {
        path = allocateCollectedItems<EventTarget*>(pathLength);
        collectPath(path, pathLength, wantsActivation, activationTarget);
    }

    event->m_eventPhase = Event::Capturing;
    // Runs ahead of all listeners, so they see its effect; the canceled variant below is called if
    // one of them cancels the event.
    if (activationTarget)
        activationTarget->legacyPreActivationBehavior();
    // Goes from the outermost target inwards. For an element with body, html, document and window
    // above it the length is 5, and i runs 4, 3, 2, 1; index 0 is the element itself. The length
    // test also keeps pathLength - 1 from wrapping at 0.
    if (pathLength >= 2) {
        for (size_t i = pathLength - 1; i >= 1 && !event->propagationStopped(); --i) {
            event->m_currentTarget = path[i];
            path[i]->fireListeners(event, PhaseFilter::CaptureOnly);
        }
    }

    if (!event->propagationStopped()) {
        event->m_eventPhase = Event::AtTarget;
        event->m_currentTarget = this;
        // Capture and other listeners of the target run here in one pass, in order of
        // registration.
        fireListeners(event, PhaseFilter::All);
    }

    if (event->m_bubbles && pathLength >= 2) {
        event->m_eventPhase = Event::Bubbling;
        // The reverse of the capture walk: with length 5, i runs 1, 2, 3, 4.
        for (size_t i = 1; i < pathLength && !event->propagationStopped(); ++i) {
            event->m_currentTarget = path[i];
            path[i]->fireListeners(event, PhaseFilter::BubbleOnly);
        }
    }

    // Depends on cancellation only: stopping propagation does not prevent default actions. The
    // walk goes outwards from the start of the path until one target reports the event as handled.
    if (!event->m_canceled) {
        for (size_t i = 0; i < pathLength; ++i) {
            if (path[i]->handleDefaultEvent(event))
                break;
        }
    } else if (isNode() || isWindow()) {
        // A canceled keydown or compositionstart is recorded on the browsing context, as the
        // caller gets only a bool back.
        Document* document = isNode() ? static_cast<Node*>(this)->document()
                                      : static_cast<Window*>(this)->document();
        BrowsingContext* context = document ? document->browsingContext() : nullptr;
        if (context && event->m_type->equals("keydown"))
            context->setFlags(BrowsingContext::KeydownCanceled);
        else if (context && event->m_type->equals("compositionstart"))
            context->setFlags(BrowsingContext::CompositionStartCanceled);
    }

    event->m_eventPhase = Event::None;
    event->m_stopPropagation = false;
    event->m_stopImmediatePropagation = false;
    // Reset before the activation hooks, so code run from them finds the event idle and may
    // dispatch it again.
    event->m_dispatching = false;
    if (activationTarget) {
        if (event->m_canceled)
            activationTarget->legacyCanceledActivationBehavior();
        else
            activationTarget->activationBehavior();
    }
    event->m_currentTarget = nullptr;
    // False only for a cancelable event that was canceled.
    return event->m_cancelable ? !event->m_canceled : true;
}

bool EventTarget::atTargetDispatch(EventTarget* target, Event* event)
{
    if (s_dispatchObserver)
        s_dispatchObserver(target, event, s_dispatchObserverData);
    event->m_target = target;
    event->m_eventPhase = Event::AtTarget;
    // The current target is this object while the target is the one passed in, so the two can
    // differ. No path is built and no default action runs.
    event->m_currentTarget = this;
    fireListeners(event, PhaseFilter::All);
    event->m_eventPhase = Event::None;
    event->m_currentTarget = nullptr;
    return event->m_cancelable ? !event->m_canceled : true;
}

void EventTarget::fireListeners(Event* event, PhaseFilter filter)
{
    ListenerEntry* entry = findEntry(event->m_type);
    if (!entry || entry->listeners.isEmpty())
        return;
    // Run over a copy: listeners may add and remove listeners. One removed
    // by an earlier listener is skipped; one added is not run this time.
    CollectedArray<EventListener*> snapshot;
    snapshot.copyFrom(entry->listeners);
    for (EventListener* listener : snapshot) {
        // Tested before each listener, so stopImmediatePropagation also ends the rest of this
        // target's list, whereas stopPropagation lets the list finish.
        if (event->m_stopImmediatePropagation)
            break;
        // The live list decides, not the copy: a listener removed since the copy was taken is no
        // longer there.
        if (!entry->listeners.contains(listener))
            continue;
        if ((filter == PhaseFilter::CaptureOnly && !listener->isCapture())
            || (filter == PhaseFilter::BubbleOnly && listener->isCapture()))
            continue;
        event->m_currentTarget = this;
        // Removed before the call, so a nested dispatch of the same type from inside the listener
        // cannot run it a second time.
        if (listener->isOnce())
            entry->listeners.removeAt(static_cast<size_t>(entry->listeners.find(listener)));
        // Saved and restored around the call, so that preventDefault is ignored during a passive
        // listener and works again for the next one.
        bool wasPassive = event->m_inPassiveListener;
        event->m_inPassiveListener = listener->isPassive();
        invokeListener(listener, event);
        event->m_inPassiveListener = wasPassive;
    }
}

void EventTarget::invokeListener(EventListener* listener, Event* event)
{
    // A handler text still pending is compiled here, at its first run.
    Kestrone::ValueRef* callback = listener->callback();
    ScriptBindingInstance* instance = event->scriptBindingInstance();
    if (!instance)
        return;
    ScriptBindingInstance::ValueKind kind = instance->kindOfValue(callback);
    if (kind == ScriptBindingInstance::ValueKind::Other)
        return;
    Kestrone::ObjectRef* eventObject = event->scriptObject();
    if (!eventObject)
        return;
    if (kind == ScriptBindingInstance::ValueKind::Object) {
        // An object that is not a function is called through its handleEvent, but only for
        // listeners, not for attribute handlers. Its result is not used.
        if (!listener->isAttributeHandler())
            instance->callHandleEvent(callback, instance->valueOf(eventObject));
        return;
    }

    Kestrone::ValueRef* thisValue = Kestrone::ValueRef::createUndefined();
    // Script sees the current target as its this value, or undefined when that target has no
    // script object.
    if (event->m_currentTarget) {
        if (Kestrone::ObjectRef* object = event->m_currentTarget->scriptObject())
            thisValue = instance->valueOf(object);
    }
    Kestrone::ValueRef* result = nullptr;
    // Only attribute handlers get the five values; a listener added for the same error event
    // receives the event object like any other.
    if (listener->isAttributeHandler() && event->isErrorEvent()) {
        auto* error = static_cast<ErrorEvent*>(event);
        Kestrone::ValueRef* arguments[5] = {
            instance->createScriptString(error->message()),
            instance->createScriptString(error->filename()),
            Kestrone::ValueRef::createInt32(error->lineno()),
            Kestrone::ValueRef::createInt32(error->colno()),
            error->error(),
        };
        result = instance->callFunction(callback, thisValue, 5, arguments);
    } else {
        Kestrone::ValueRef* argument = instance->valueOf(eventObject);
        result = instance->callFunction(callback, thisValue, 1, &argument);
    }
    // Returning false from an attribute handler cancels a cancelable event, as preventDefault
    // would; a null result changes nothing.
    if (listener->isAttributeHandler() && event->m_cancelable && result && result->isFalse())
        event->m_canceled = true;
}

} // namespace Quendril
