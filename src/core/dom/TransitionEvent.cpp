/*
 * Both constructors end in the first, which stores its values as given; the second only turns
 * script options into them.
 */
#include "core/dom/TransitionEvent.h"

#include "platform/text/String.h"

namespace Quendril {

TransitionEvent::TransitionEvent(ExecutionContext* context, String* type, const EventInit& init, String* propertyName,
    double elapsedTime, String* pseudoElement)
    : Event(context, type, init)
    , m_propertyName(propertyName)
    , m_elapsedTime(elapsedTime)
    , m_pseudoElement(pseudoElement)
{
}

// Null names become empty strings. The float widens exactly, so 0.1f is kept as about
// 0.100000001490116.
TransitionEvent::TransitionEvent(ExecutionContext* context, String* type, const TransitionEventInit& init)
    : TransitionEvent(context, type, init, init.propertyName ? init.propertyName : String::emptyString,
        init.elapsedTime, init.pseudoElement ? init.pseudoElement : String::emptyString)
{
}

} // namespace Quendril
