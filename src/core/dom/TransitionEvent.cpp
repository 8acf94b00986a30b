#include "core/dom/TransitionEvent.h"

namespace Quendril {

TransitionEvent::TransitionEvent(ExecutionContext* context, String* type, const EventInit& init, String* propertyName,
    double elapsedTime, String* pseudoElement)
    : Event(context, type, init)
    , m_propertyName(propertyName)
    , m_elapsedTime(elapsedTime)
    , m_pseudoElement(pseudoElement)
{
}

} // namespace Quendril
