// Events as the loading code creates them: a type, the bubbles and
// cancelable flags, the trusted mark and the target. A small base that the
// DOM's full event model extends.
#pragma once

#include "core/util/Collected.h"

namespace Quendril {

class EventTarget;
class ExecutionContext;
class String;

struct EventInit {
    EventInit(bool bubbles = false, bool cancelable = false)
        : bubbles(bubbles)
        , cancelable(cancelable)
    {
    }
    bool bubbles;
    bool cancelable;
    bool composed { false };
};

class Event : public Collected {
public:
    Event(ExecutionContext*, String* type, const EventInit& = EventInit());
    virtual ~Event() = default;

    ExecutionContext* executionContext() const { return m_context; }
    String* type() const { return m_type; }
    bool bubbles() const { return m_bubbles; }
    bool cancelable() const { return m_cancelable; }
    bool defaultPrevented() const { return m_defaultPrevented; }
    void preventDefault()
    {
        if (m_cancelable)
            m_defaultPrevented = true;
    }
    bool isTrusted() const { return m_isTrusted; }
    void setTrusted(bool trusted) { m_isTrusted = trusted; }
    EventTarget* target() const { return m_target; }
    void setTarget(EventTarget* target) { m_target = target; }

private:
    ExecutionContext* m_context;
    String* m_type;
    EventTarget* m_target { nullptr };
    bool m_bubbles;
    bool m_cancelable;
    bool m_defaultPrevented { false };
    bool m_isTrusted { false };
};

} // namespace Quendril
