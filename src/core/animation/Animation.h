// The object Element.animate hands back to a script: an event target bound
// to the script's execution context. It holds no animation state; the
// animation itself runs as an entry of the element's animation list.
#pragma once

#include "core/dom/EventTarget.h"

namespace Quendril {

class ExecutionContext;

class Animation final : public EventTargetWithListenerMap {
public:
    explicit Animation(ExecutionContext* context)
        : m_context(context)
    {
    }
    QUENDRIL_WRAPPER_OF(Animation)
    ExecutionContext* executionContext() const override { return m_context; }

private:
    ExecutionContext* m_context;
};

} // namespace Quendril
