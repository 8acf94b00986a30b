// Everything a script can listen on: nodes, the window and objects such as
// requests and ports. Holds the listeners per event type (in order of first
// registration) and runs dispatch: the path through the tree, then the
// capture, target and bubble phases, then the default actions.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectedArray.h"
#include "kestrone/Value.h"

namespace Quendril {

class Event;
class EventListener;
class EventListenerMap;
class ExecutionContext;
class String;

// The options of addEventListener and removeEventListener.
struct EventListenerOptions {
    bool capture { false };
};

struct AddEventListenerOptions : EventListenerOptions {
    bool passive { false };
    bool once { false };
};

class EventTarget : public ScriptWrappable {
public:
    bool isEventTarget() const override { return true; }
    ScriptBindingInstance* scriptBindingInstance() override;

    // Own virtual operations.
    virtual ExecutionContext* executionContext() const = 0;
    // True when the event was handled (stops the default-action walk).
    virtual bool handleDefaultEvent(Event*) { return false; }
    virtual void activationBehavior() { }
    virtual bool hasActivationBehavior() const { return false; }
    virtual void legacyPreActivationBehavior() { }
    virtual void legacyCanceledActivationBehavior() { }
    virtual void handleScrollGesture(void* data, int kind)
    {
        (void)data;
        (void)kind;
    }

    // False for a null listener or one already registered with the same
    // callback, attribute bit and capture flag.
    bool addEventListener(String* type, EventListener*, bool capture);
    bool removeEventListener(String* type, EventListener*, bool capture);
    // The attribute handler of a type (event-handler attributes and
    // properties): at most one per type.
    void setAttributeEventListener(String* type, EventListener*);
    EventListener* attributeEventListener(String* type) const;
    void clearAttributeEventListener(String* type);
    bool hasEventListeners(String* type) const;
    // Every listener and attribute handler goes; a dispatch in progress
    // runs none of them any more.
    void removeAllEventListeners();

    // Script dispatch: not trusted. Returns false when a cancelable event
    // was canceled. Throws InvalidStateError for an event without type.
    bool dispatchEvent(Event*);
    // Engine dispatch: trusted.
    bool dispatchEventByUA(Event*);
    // Trusted; with atTargetOnly the listeners of this object run while the
    // event reports target as its target.
    bool dispatchEventByUA(EventTarget* target, Event*, bool atTargetOnly);
    // Schedules dispatchEventByUA(event) on the message loop.
    void enqueueEvent(Event*);

    // Test tool: told of every dispatch as it starts, with its target (the
    // journal of the input tests). Engine thread only; null removes it.
    using DispatchObserver = void (*)(EventTarget* target, Event*, void* data);
    static void setDispatchObserver(DispatchObserver, void* data);

protected:
    EventTarget()
        : ScriptWrappable()
    {
    }

    // The listeners per type, null until the first registration. Nodes keep
    // it with their rare members (nearly every node never gets a listener);
    // other targets in a member of their own (EventTargetWithListenerMap).
    virtual EventListenerMap* listenerMap() const = 0;
    virtual EventListenerMap* ensureListenerMap() = 0;
    // An empty map for ensureListenerMap to keep.
    static EventListenerMap* createListenerMap();
    // Told after a listener was added or removed (attribute handlers too).
    virtual void eventListenersChanged() { }

private:
    friend class EventListenerMap;

    using ListenerArray = CollectedArray<EventListener*>;
    struct ListenerEntry : Collected {
        String* type;
        ListenerArray listeners;
    };
    enum class PhaseFilter { All, CaptureOnly, BubbleOnly };

    static DispatchObserver s_dispatchObserver;
    static void* s_dispatchObserverData;

    // Room on the stack for the propagation path of a tree this deep.
    static constexpr size_t kPathBufferSize = 32;

    ListenerEntry* findEntry(String* type) const;
    // Stores the first `room` targets of this one's propagation path and
    // returns its length; finds the activation target on the way when asked.
    size_t collectPath(EventTarget** items, size_t room, bool wantsActivation, EventTarget*& activationTarget);
    bool fullDispatch(Event*);
    bool atTargetDispatch(EventTarget* target, Event*);
    void fireListeners(Event*, PhaseFilter);
    static void invokeListener(EventListener*, Event*);
};

// An event target that keeps its listener map itself: every target but
// nodes.
class EventTargetWithListenerMap : public EventTarget {
protected:
    EventListenerMap* listenerMap() const override { return m_listenerMap; }
    EventListenerMap* ensureListenerMap() override;

private:
    EventListenerMap* m_listenerMap { nullptr };
};

} // namespace Quendril
