// The events of CSS transitions (transitionstart, transitionend,
// transitioncancel): the transitioned property's name, the time it had run
// in seconds and the pseudo-element it ran on ("" for the element itself).
#pragma once

#include "core/dom/Event.h"

namespace Quendril {

// A script dictionary's members; its elapsed time is single precision.
struct TransitionEventInit : EventInit {
    String* propertyName { nullptr };
    float elapsedTime { 0 };
    String* pseudoElement { nullptr };
};

class TransitionEvent final : public Event {
public:
    TransitionEvent(ExecutionContext*, String* type, const EventInit&, String* propertyName, double elapsedTime,
        String* pseudoElement);
    TransitionEvent(ExecutionContext*, String* type, const TransitionEventInit& = TransitionEventInit());

    QUENDRIL_WRAPPER_OF(TransitionEvent)

    String* propertyName() const { return m_propertyName; }
    double elapsedTime() const { return m_elapsedTime; }
    String* pseudoElement() const { return m_pseudoElement; }

private:
    String* m_propertyName;
    double m_elapsedTime;
    String* m_pseudoElement;
};

} // namespace Quendril
