// One end of a message channel: postMessage clones a value and delivers it
// as a "message" event at the entangled port, each message from its own idle
// callback of the view's loop, once that port is started (start(), or an
// onmessage assignment); until then messages wait in its queue. A port sent
// in a transfer list is detached, and its copy in the receiving context
// takes over its partner and its queued messages; a transfer list naming
// the port itself refuses the post, one naming its partner drops the
// message. Engine thread only.
#pragma once

#include "core/dom/EventTarget.h"
#include "platform/memory/GCVector.h"

#include <cstddef>

namespace Kestrone {
class ContextRef;
class ValueRef;
}

namespace Quendril {

class SerializedTypedData;

class MessagePort final : public EventTargetWithListenerMap {
public:
    explicit MessagePort(ExecutionContext* context)
        : m_context(context)
    {
    }

    QUENDRIL_WRAPPER_OF(MessagePort)
    ExecutionContext* executionContext() const override { return m_context; }

    MessagePort* entangledPort() const { return m_entangledPort; }
    // Links the two ports to each other, first unlinking each from its
    // current partner.
    void entangle(MessagePort* other);
    // Throws DataCloneError (25) when this port is in the transfer list and
    // the clone's DOMException when the value cannot be cloned; a message
    // to no partner, or whose partner is in the transfer list, is dropped.
    void postMessage(Kestrone::ContextRef* senderContext, Kestrone::ValueRef* message, Kestrone::ValueRef** transfer,
        size_t transferCount);
    // Delivers the queued messages in order, then every later one.
    void start();
    // Unlinks both ends and drops the queued messages.
    void close();
    bool isStarted() const { return m_started; }

    // Set once the port was sent in a transfer list.
    bool isDetached() const { return m_detached; }
    // The sending side of a transfer: the port is detached and keeps its
    // partner until its copy takes it over.
    void transfer() { m_detached = true; }
    // The copy of a transferred port: takes over that port's queued
    // messages (unstarted) and its partner.
    void transferReceive(MessagePort* transferred);

    // The "message" handler; setting it (also to null) starts the port.
    EventListener* onmessage() const;
    void setOnmessage(EventListener*);
    EventListener* onmessageerror() const;
    void setOnmessageerror(EventListener*);

private:
    void enqueue(SerializedTypedData*);
    void dispatchLater(SerializedTypedData*);

    ExecutionContext* m_context;
    MessagePort* m_entangledPort { nullptr };
    bool m_started { false };
    bool m_detached { false };
    GCVector<SerializedTypedData*> m_pendingMessages;
};

} // namespace Quendril
