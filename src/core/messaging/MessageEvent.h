// The event a posted message arrives in: the rebuilt message (its data),
// the sender's origin and window, and the last event id of a server-sent
// stream (empty for window messages).
#pragma once

#include "core/dom/Event.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/GCVector.h"

#include <cstdint>

namespace Quendril {

class MessagePort;
class Window;

// A message's source: kind 0 none, 1 a window, 2 a message port.
struct WindowProxyOrMessagePort {
    uint32_t kind { 0 };
    Window* window { nullptr };
    MessagePort* messagePort { nullptr };
};

// The source an event was given: absent for none (or null); a value that is
// neither a window nor a port is present with kind 0.
struct MessageEventSource : WindowProxyOrMessagePort {
    bool present { false };
};

struct MessageEventInit : EventInit {
    Kestrone::ValueRef* data { Kestrone::ValueRef::createNull() };
    String* origin { nullptr };
    String* lastEventId { nullptr };
    MessageEventSource source;
    GCVector<MessagePort*> ports;
};

class MessageEvent final : public Event {
public:
    MessageEvent(ExecutionContext*, String* type, const MessageEventInit&);
    // A message posted by source, trusted.
    static MessageEvent* createPosted(ExecutionContext*, Kestrone::ValueRef* data, String* origin, Window* source);

    QUENDRIL_WRAPPER_OF(MessageEvent)

    Kestrone::ValueRef* data() const { return m_data; }
    String* origin() const { return m_origin; }
    String* lastEventId() const { return m_lastEventId; }
    // The sending window or port (not present without one).
    const MessageEventSource& source() const { return m_source; }
    // The ports the message carries, in the order given.
    const GCVector<MessagePort*>& ports() const { return m_ports; }
    // initMessageEvent: the event's type and flags as initEvent sets them,
    // then data, origin, last event id and source; the ports stay.
    void initMessageEvent(String* type, bool bubbles, bool cancelable, Kestrone::ValueRef* data, String* origin,
        String* lastEventId, const MessageEventSource& source);

private:
    Kestrone::ValueRef* m_data;
    String* m_origin;
    String* m_lastEventId;
    MessageEventSource m_source;
    GCVector<MessagePort*> m_ports;
};

} // namespace Quendril
