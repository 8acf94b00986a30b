#include "binding/generated/WindowProxyOrMessagePortBinding.h"
#include "core/messaging/MessageEvent.h"

#include "kestrone/ValueRef.h"

namespace Quendril {

// The window's proxy or the port; null when the event has no source.
Kestrone::ValueRef* sourceMessageEventGetterCustom(Kestrone::ExecutionStateRef* state, MessageEvent* event)
{
    const WindowProxyOrMessagePort& source = event->source();
    if (!source.kind)
        return Kestrone::ValueRef::createNull();
    return toValueRefFromWindowProxyOrMessagePort(state, source);
}

} // namespace Quendril
