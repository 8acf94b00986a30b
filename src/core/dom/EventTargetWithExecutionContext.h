// The object behind new EventTarget() in script: an event target that is
// not a node, bound to the context it was created in.
#pragma once

#include "core/dom/EventTarget.h"

namespace Quendril {

class EventTargetWithExecutionContext final : public EventTargetWithListenerMap {
public:
    explicit EventTargetWithExecutionContext(ExecutionContext* context)
        : m_executionContext(context)
    {
    }

    void initScriptWrappable(ScriptBindingInstance* instance, ScriptWrappable* holder) override
    {
        initWrapper(instance, holder, WebInterface::EventTarget);
    }
    ExecutionContext* executionContext() const override { return m_executionContext; }

private:
    ExecutionContext* m_executionContext;
};

} // namespace Quendril
