#include "core/dom/EventTarget.h"

#include "core/dom/Event.h"

namespace Quendril {

bool EventTarget::dispatchEventByUA(EventTarget* target, Event* event, bool)
{
    event->setTrusted(true);
    event->setTarget(target);
    target->handleEvent(event);
    return !(event->cancelable() && event->defaultPrevented());
}

} // namespace Quendril
