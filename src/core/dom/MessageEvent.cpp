/*
 * Builds message events, either from a script's init dictionary or, for a posted message, from its
 * data, origin and source window.
 */
#include "core/dom/MessageEvent.h"

#include "platform/text/String.h"

namespace Quendril {

MessageEvent::MessageEvent(ExecutionContext* context, String* type, const MessageEventInit& init)
    : Event(context, type, init)
    , m_data(init.data)
    , m_origin(init.origin ? init.origin : String::emptyString)
    , m_lastEventId(init.lastEventId ? init.lastEventId : String::emptyString)
{
}

MessageEvent* MessageEvent::createPosted(
    ExecutionContext* context, Kestrone::ValueRef* data, String* origin, Window* source)
{
    MessageEventInit init;
    init.data = data;
    init.origin = origin;
    auto* event = new MessageEvent(context, String::fromASCII("message"), init);
    // The constructor takes no source from init, so it is set on the finished event.
    event->m_source = source;
    return event;
}

} // namespace Quendril
