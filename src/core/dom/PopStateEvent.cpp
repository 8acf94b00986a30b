/*
 * Keeps the event's state, turning a null pointer in init into script null.
 */
#include "core/dom/PopStateEvent.h"

namespace Quendril {

PopStateEvent::PopStateEvent(ExecutionContext* context, String* type, const PopStateEventInit& init)
    : Event(context, type, init)
    , m_state(init.state ? init.state : Kestrone::ValueRef::createNull())
{
}

} // namespace Quendril
