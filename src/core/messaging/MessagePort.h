// One end of a message channel: postMessage clones a value and delivers it
// as a "message" event at the entangled port, each message from its own idle
// callback of the view's loop, once that port is started (start(), or an
// onmessage assignment); until then messages wait in its queue. A port sent
// in a transfer list is detached, and its copy in the receiving context
// takes over its partner and its queued messages; a transfer list naming
// the port itself refuses the post, one naming its partner drops the
// message. Engine thread only.
#pragma once

#include "binding/Serializable.h"
#include "core/dom/EventTarget.h"
#include "platform/memory/GCVector.h"

#include <cstddef>

namespace Kestrone {
class ContextRef;
class ValueRef;
}

namespace Quendril {

struct SerializeWithTransferResult;

class MessagePort final : public EventTargetWithListenerMap, public Transferable {
public:
    explicit MessagePort(ExecutionContext* context)
        : m_context(context)
    {
    }

    QUENDRIL_WRAPPER_OF(MessagePort)
    ExecutionContext* executionContext() const override { return m_context; }
    bool isTransferable() const override { return true; }
    Transferable* asTransferable() override { return this; }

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

    // The sending side of a transfer (the port is then detached): the port
    // keeps its partner until its copy takes it over.
    TransferedData* transfer() override;
    // The copy of a transferred port: takes over that port's queued
    // messages (unstarted) and its partner.
    void transferReceive(TransferedData*) override;

    // The "message" handler; setting it (also to null) starts the port.
    EventListener* onmessage() const;
    void setOnmessage(EventListener*);
    EventListener* onmessageerror() const;
    void setOnmessageerror(EventListener*);

private:
    void enqueue(SerializeWithTransferResult*);
    void dispatchLater(SerializeWithTransferResult*);

    ExecutionContext* m_context;
    MessagePort* m_entangledPort { nullptr };
    bool m_started { false };
    GCVector<SerializeWithTransferResult*> m_pendingMessages;

    friend class TransferedMessagePort;
};

// What a transferred port hands over: the port itself, whose partner and
// queued messages the new port takes.
class TransferedMessagePort final : public TransferedPlatformObjectData {
public:
    explicit TransferedMessagePort(MessagePort* port)
        : m_port(port)
    {
    }
    ScriptWrappable* createTransferReceivingInstance(ExecutionContext*) const override;
    MessagePort* entangledPort() const { return m_port->entangledPort(); }
    GCVector<SerializeWithTransferResult*>& pendingMessages() const { return m_port->m_pendingMessages; }

private:
    MessagePort* m_port;
};

} // namespace Quendril
