// An event: its type and init flags, the dispatch state (target, current
// target, phase, stop flags) and its outcome (canceled, trusted). Events are
// reusable: each dispatch resets the phase and the stop flags when it ends.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstdint>

namespace Quendril {

class EventTarget;
class ExecutionContext;
class String;

struct EventInit {
    EventInit() = default;
    EventInit(bool bubbles, bool cancelable)
        : bubbles(bubbles)
        , cancelable(cancelable)
    {
    }
    bool bubbles { false };
    bool cancelable { false };
    bool composed { false };
};

class Event : public ScriptWrappable {
public:
    enum Phase : uint16_t {
        None = 0,
        Capturing = 1,
        AtTarget = 2,
        Bubbling = 3,
    };

    Event(ExecutionContext*, String* type);
    Event(ExecutionContext*, String* type, const EventInit&);

    QUENDRIL_WRAPPER_OF(Event)
    ScriptBindingInstance* scriptBindingInstance() override;
    virtual ExecutionContext* executionContext() const { return m_context; }

    // The empty string while the event has no type (made by createEvent and
    // not initialised yet; dispatching it throws).
    String* type() const;
    // Sets the type of an event made without one (initEvent).
    void setType(String* type) { m_type = type; }
    EventTarget* target() const { return m_target; }
    EventTarget* currentTarget() const { return m_currentTarget; }
    uint16_t eventPhase() const { return m_eventPhase; }
    bool bubbles() const { return m_bubbles; }
    bool cancelable() const { return m_cancelable; }
    bool composed() const { return m_composed; }
    bool defaultPrevented() const { return m_canceled; }
    bool isTrusted() const { return m_isTrusted; }
    uint64_t timeStamp() const { return m_timeStamp; }
    bool isBeingDispatched() const { return m_dispatching; }

    void stopPropagation() { m_stopPropagation = true; }
    void stopImmediatePropagation()
    {
        m_stopPropagation = true;
        m_stopImmediatePropagation = true;
    }
    bool propagationStopped() const { return m_stopPropagation || m_stopImmediatePropagation; }
    bool immediatePropagationStopped() const { return m_stopImmediatePropagation; }
    // Cancels a cancelable event; nothing otherwise, nor while a passive
    // listener runs.
    void preventDefault()
    {
        if (m_cancelable && !m_inPassiveListener)
            m_canceled = true;
    }
    // Script's re-initialisation: the type and flags; clears the
    // stop-propagation, canceled and trusted flags.
    void initEvent(String* type, bool bubbles, bool cancelable);

private:
    friend class EventTarget;

    ExecutionContext* m_context;
    String* m_type;
    EventTarget* m_target { nullptr };
    EventTarget* m_currentTarget { nullptr };
    uint16_t m_eventPhase { None };
    bool m_stopPropagation { false };
    bool m_stopImmediatePropagation { false };
    bool m_bubbles { false };
    bool m_cancelable { false };
    bool m_canceled { false };
    bool m_composed { false };
    bool m_isTrusted { false };
    uint64_t m_timeStamp;
    bool m_dispatching { false };
    bool m_inPassiveListener { false };
};

} // namespace Quendril
