// The event a history traversal fires at the window with the state object
// of the entry it reached (null by default). The value lives in the event's
// own collected block.
#pragma once

#include "core/dom/Event.h"
#include "kestrone/ValueRef.h"

namespace Quendril {

struct PopStateEventInit : EventInit {
    Kestrone::ValueRef* state { Kestrone::ValueRef::createNull() };
};

class PopStateEvent final : public Event {
public:
    PopStateEvent(ExecutionContext*, String* type, const PopStateEventInit& = PopStateEventInit());

    QUENDRIL_WRAPPER_OF(PopStateEvent)

    Kestrone::ValueRef* state() const { return m_state; }

private:
    Kestrone::ValueRef* m_state;
};

} // namespace Quendril
