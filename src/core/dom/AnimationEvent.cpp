/*
 * Fills animation events, with the script constructor delegating to the one that stores the
 * fields.
 */
#include "core/dom/AnimationEvent.h"

#include "platform/text/String.h"

namespace Quendril {

AnimationEvent::AnimationEvent(ExecutionContext* context, String* type, const EventInit& init, String* animationName,
    double elapsedTime, String* pseudoElement)
    : Event(context, type, init)
    , m_animationName(animationName)
    , m_elapsedTime(elapsedTime)
    , m_pseudoElement(pseudoElement)
{
}

// A null animationName becomes the empty string here, while the constructor above stores its
// strings as given, null included.
AnimationEvent::AnimationEvent(ExecutionContext* context, String* type, const AnimationEventInit& init)
    : AnimationEvent(context, type, init, init.animationName ? init.animationName : String::emptyString,
        init.elapsedTime, String::emptyString)
{
}

} // namespace Quendril
