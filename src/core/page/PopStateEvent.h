// "popstate": fired at a window when a traversal stays in its document; it
// carries the state of the history entry the traversal reached (null for an
// entry that navigation made).
#pragma once

#include "core/dom/Event.h"
#include "kestrone/ValueRef.h"

namespace Quendril {

struct PopStateEventInit : EventInit {
    Kestrone::ValueRef* state { Kestrone::ValueRef::createNull() };
};

class PopStateEvent final : public Event {
public:
    PopStateEvent(ExecutionContext* context, String* type, const PopStateEventInit& init)
        : Event(context, type, init)
        , m_state(init.state ? init.state : Kestrone::ValueRef::createNull())
    {
    }

    Kestrone::ValueRef* state() const { return m_state; }

private:
    Kestrone::ValueRef* m_state;
};

} // namespace Quendril
