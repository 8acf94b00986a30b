#include "core/dom/SecurityPolicyViolationEvent.h"

#include "platform/text/String.h"

namespace Quendril {

SecurityPolicyViolationEvent::SecurityPolicyViolationEvent(
    ExecutionContext* context, String* violatedDirective, String* blockedURI)
    : Event(context, String::fromASCII("securitypolicyviolation"), EventInit(true, false))
    , m_violatedDirective(violatedDirective)
    , m_blockedURI(blockedURI)
{
}

} // namespace Quendril
