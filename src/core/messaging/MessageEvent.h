// The event a posted message arrives in: the rebuilt message (its data),
// the sender's origin and window, and the last event id of a server-sent
// stream (empty for window messages).
#pragma once

#include "core/dom/Event.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/GCVector.h"

namespace Quendril {

class MessagePort;
class Window;

struct MessageEventInit : EventInit {
    Kestrone::ValueRef* data { Kestrone::ValueRef::createNull() };
    String* origin { nullptr };
    String* lastEventId { nullptr };
    // The window the message comes from, when there is one.
    Window* source { nullptr };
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
    Window* source() const { return m_source; }
    // The ports the message carries, in the order given.
    const GCVector<MessagePort*>& ports() const { return m_ports; }

private:
    Kestrone::ValueRef* m_data;
    String* m_origin;
    String* m_lastEventId;
    Window* m_source { nullptr };
    GCVector<MessagePort*> m_ports;
};

} // namespace Quendril
