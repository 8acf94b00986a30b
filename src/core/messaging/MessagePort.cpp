/*
 * Carries messages between two linked ports. postMessage() clones the value at once and hands the
 * clone to the partner's enqueue(), which stores it until start() or schedules an idle callback;
 * deliverPortMessage() then rebuilds the value in the receiving context and dispatches the event.
 * Linking, closing and transfer all go through entangle(), which keeps the two partner pointers
 * symmetric.
 */
#include "core/messaging/MessagePort.h"

#include "binding/ScriptWrappable.h"
#include "core/dom/DOMException.h"
#include "core/dom/EventListener.h"
#include "core/dom/ExecutionContext.h"
#include "core/messaging/MessageEvent.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Serializer.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/util/AtomicString.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"

#include <utility>

namespace Quendril {

namespace {

// A message on its way to a port.
struct PortMessage : Collected {
    MessagePort* port;
    SerializeWithTransferResult* message;
};

void deliverPortMessage(MessageLoopTask*, void* data)
{
    auto* posted = static_cast<PortMessage*>(data);
    MessagePort* port = posted->port;
    ExecutionContext* context = port->executionContext();
    Window* window = context ? context->globalScope() : nullptr;
    // The receiving window or its script binding can be gone by the time this callback runs; the
    // message is then dropped without an event.
    if (!window || !window->bindingInstance())
        return;
    MessageEventInit init;
    String* type = AtomicString::createAtomicString("message");
    try {
        posted->message->deserialize(context, posted->message, &init.data, nullptr);
    } catch (DOMException*) {
        // A DOMException while rebuilding still yields an event, under this other name.
        type = AtomicString::createAtomicString("messageerror");
    }
    auto* event = new MessageEvent(context, type, init);
    port->dispatchEventByUA(event);
}

} // namespace

void MessagePort::entangle(MessagePort* other)
{
    if (m_entangledPort == other)
        return;
    if (m_entangledPort)
        m_entangledPort->m_entangledPort = nullptr;
    // Both old partners must let go, or they would keep posting to a port that has moved on. With
    // A-B and C-D linked, A.entangle(C) clears B and D, then joins A and C.
    if (other && other->m_entangledPort)
        other->m_entangledPort->m_entangledPort = nullptr;
    m_entangledPort = other;
    if (other)
        other->m_entangledPort = this;
}

void MessagePort::postMessage(Kestrone::ContextRef* senderContext, Kestrone::ValueRef* message,
    Kestrone::ValueRef** transfer, size_t transferCount)
{
    // Naming the partner only marks the message, and the loop goes on, so a later entry naming
    // this port still throws before anything is cloned.
    bool doomed = false;
    for (size_t i = 0; i < transferCount; ++i) {
        ScriptWrappable* native = nativeObjectFromValue(transfer[i]);
        if (native == this)
            throw new DOMException(m_context, DOMException::DataCloneError);
        if (native && native == m_entangledPort)
            doomed = true;
    }
    auto* tree = new SerializeWithTransferResult();
    // Runs even with no partner to receive the result, so an uncloneable value throws either way.
    Serializer::serializeWithTransfer(m_context, senderContext, message, transfer, transferCount, *tree);
    if (m_entangledPort && !doomed)
        m_entangledPort->enqueue(tree);
}

TransferedData* MessagePort::transfer() { return new TransferedMessagePort(this); }

void MessagePort::transferReceive(TransferedData* data)
{
    auto* transferred = static_cast<TransferedMessagePort*>(data);
    // With a new receiver, whose queue is empty, the swap also empties the old port's queue;
    // entangle() then takes the partner away from the old port.
    std::swap(m_pendingMessages, transferred->pendingMessages());
    entangle(transferred->entangledPort());
}

ScriptWrappable* TransferedMessagePort::createTransferReceivingInstance(ExecutionContext* context) const
{
    return new MessagePort(context);
}

void MessagePort::enqueue(SerializeWithTransferResult* message)
{
    if (m_started)
        dispatchLater(message);
    else
        m_pendingMessages.append(message);
}

void MessagePort::dispatchLater(SerializeWithTransferResult* message)
{
    WebView* view = m_context ? m_context->webView() : nullptr;
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    // Without a view or its loop the message is dropped; past this test m_context is known to be
    // non-null.
    if (!loop)
        return;
    auto* posted = new PortMessage();
    posted->port = this;
    posted->message = message;
    loop->addIdler(m_context->globalScope(), deliverPortMessage, posted);
}

void MessagePort::start()
{
    if (m_started)
        return;
    // Set once and not cleared by close(); a second start() returns early.
    m_started = true;
    for (SerializeWithTransferResult* message : m_pendingMessages)
        dispatchLater(message);
    m_pendingMessages.clear();
}

void MessagePort::close()
{
    entangle(nullptr);
    m_pendingMessages.clear();
}

EventListener* MessagePort::onmessage() const
{
    return attributeEventListener(AtomicString::createAtomicString("message"));
}

void MessagePort::setOnmessage(EventListener* listener)
{
    String* type = AtomicString::createAtomicString("message");
    if (listener)
        setAttributeEventListener(type, listener);
    else
        clearAttributeEventListener(type);
    start();
}

EventListener* MessagePort::onmessageerror() const
{
    return attributeEventListener(AtomicString::createAtomicString("messageerror"));
}

// Unlike setOnmessage(), this does not start the port.
void MessagePort::setOnmessageerror(EventListener* listener)
{
    String* type = AtomicString::createAtomicString("messageerror");
    if (listener)
        setAttributeEventListener(type, listener);
    else
        clearAttributeEventListener(type);
}

} // namespace Quendril
