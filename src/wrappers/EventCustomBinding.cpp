// Event's cancelBubble: it reads the stop-propagation flag, and assigning
// can only set it (false never clears it).
#include "core/dom/Event.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

Kestrone::ValueRef* cancelBubbleEventGetterCustom(Kestrone::ExecutionStateRef*, Event* event)
{
    return Kestrone::ValueRef::createBoolean(event->propagationStopped());
}

void cancelBubbleEventSetterCustom(Kestrone::ExecutionStateRef*, Event* event, bool value)
{
    if (value)
        event->stopPropagation();
}

} // namespace Quendril
