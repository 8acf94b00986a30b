#include "binding/generated/WindowProxyOrMessagePortBinding.h"
#include "core/messaging/MessageEvent.h"

#include "kestrone/ValueRef.h"

namespace Quendril {

// undefined and null give no source; any other value is a source, of kind 0
// when it is neither a window nor a port (not an error).
MessageEventSource toMessageEventSource(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    MessageEventSource source;
    if (value->isUndefinedOrNull())
        return source;
    static_cast<WindowProxyOrMessagePort&>(source) = toWindowProxyOrMessagePortFromValueRef(state, value);
    source.present = true;
    return source;
}

// The window's proxy or the port; null when the event has no source,
// undefined for a source of another kind.
Kestrone::ValueRef* sourceMessageEventGetterCustom(Kestrone::ExecutionStateRef* state, MessageEvent* event)
{
    const MessageEventSource& source = event->source();
    if (!source.present)
        return Kestrone::ValueRef::createNull();
    return toValueRefFromWindowProxyOrMessagePort(state, source);
}

} // namespace Quendril
