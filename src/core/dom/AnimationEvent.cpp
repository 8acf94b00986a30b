#include "core/dom/AnimationEvent.h"

namespace Quendril {

AnimationEvent::AnimationEvent(ExecutionContext* context, String* type, const EventInit& init, String* animationName,
    double elapsedTime, String* pseudoElement)
    : Event(context, type, init)
    , m_animationName(animationName)
    , m_elapsedTime(elapsedTime)
    , m_pseudoElement(pseudoElement)
{
}

} // namespace Quendril
