// The event a content security policy fires at its document when it refuses
// something: which directive refused and what was blocked.
#pragma once

#include "core/dom/Event.h"

namespace Quendril {

// A script dictionary's members. Without a dictionary the event bubbles, as
// the policy's own events do.
struct SecurityPolicyViolationEventInit : EventInit {
    SecurityPolicyViolationEventInit()
        : EventInit(true, false)
    {
    }
    String* blockedURI { nullptr };
    String* violatedDirective { nullptr };
};

class SecurityPolicyViolationEvent final : public Event {
public:
    SecurityPolicyViolationEvent(ExecutionContext*, String* violatedDirective, String* blockedURI);
    SecurityPolicyViolationEvent(ExecutionContext*, String* type, const SecurityPolicyViolationEventInit&);

    QUENDRIL_WRAPPER_OF(SecurityPolicyViolationEvent)

    String* violatedDirective() const { return m_violatedDirective; }
    String* blockedURI() const { return m_blockedURI; }

private:
    String* m_violatedDirective;
    String* m_blockedURI;
};

} // namespace Quendril
