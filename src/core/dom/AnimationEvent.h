// The events of CSS animations (animationstart, animationend,
// animationcancel): the animation's name, the time it had run in seconds
// and the pseudo-element it ran on ("" for the element itself).
#pragma once

#include "core/dom/Event.h"

namespace Quendril {

struct AnimationEventInit : EventInit {
    String* animationName { nullptr };
    double elapsedTime { 0 };
};

class AnimationEvent final : public Event {
public:
    AnimationEvent(ExecutionContext*, String* type, const EventInit&, String* animationName, double elapsedTime,
        String* pseudoElement);
    // A script's event: no pseudo-element.
    AnimationEvent(ExecutionContext*, String* type, const AnimationEventInit& = AnimationEventInit());

    QUENDRIL_WRAPPER_OF(AnimationEvent)

    String* animationName() const { return m_animationName; }
    double elapsedTime() const { return m_elapsedTime; }
    String* pseudoElement() const { return m_pseudoElement; }

private:
    String* m_animationName;
    double m_elapsedTime;
    String* m_pseudoElement;
};

} // namespace Quendril
