/*
 * Builds message events from an init record, or through createPosted(), which fills such a record
 * itself and sets the source on the finished event. A null origin or last event id becomes the
 * empty string, both at construction and in initMessageEvent().
 */
#include "core/messaging/MessageEvent.h"

#include "platform/text/String.h"

namespace Quendril {

MessageEvent::MessageEvent(ExecutionContext* context, String* type, const MessageEventInit& init)
    : Event(context, type, init)
    , m_data(init.data)
    , m_origin(init.origin ? init.origin : String::emptyString)
    , m_lastEventId(init.lastEventId ? init.lastEventId : String::emptyString)
    , m_source(init.source)
{
    // The event keeps its own copy: the record's array may be reused.
    m_ports.reserve(init.ports.size());
    for (uint64_t i = 0; i < init.ports.size(); ++i)
        m_ports.append(init.ports[i]);
}

MessageEvent* MessageEvent::createPosted(
    ExecutionContext* context, Kestrone::ValueRef* data, String* origin, Window* source)
{
    // The last event id and the ports stay at their defaults, so the event gets an empty id and no
    // ports.
    MessageEventInit init;
    init.data = data;
    init.origin = origin;
    auto* event = new MessageEvent(context, String::fromASCII("message"), init);
    // Without a window the source stays absent: present false, kind 0.
    if (source) {
        event->m_source.present = true;
        event->m_source.kind = 1;
        event->m_source.window = source;
    }
    return event;
}

void MessageEvent::initMessageEvent(String* type, bool bubbles, bool cancelable, Kestrone::ValueRef* data,
    String* origin, String* lastEventId, const MessageEventSource& source)
{
    initEvent(type, bubbles, cancelable);
    m_data = data;
    m_origin = origin ? origin : String::emptyString;
    m_lastEventId = lastEventId ? lastEventId : String::emptyString;
    m_source = source;
}

} // namespace Quendril
