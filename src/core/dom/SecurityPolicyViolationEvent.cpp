/*
 * Builds the violation event either from the policy's own values, with a fixed type and bubbling
 * on, or from a script's dictionary.
 */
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

// Members the dictionary leaves null become empty strings, so the getters give a string for them.
SecurityPolicyViolationEvent::SecurityPolicyViolationEvent(
    ExecutionContext* context, String* type, const SecurityPolicyViolationEventInit& init)
    : Event(context, type, init)
    , m_violatedDirective(init.violatedDirective ? init.violatedDirective : String::emptyString)
    , m_blockedURI(init.blockedURI ? init.blockedURI : String::emptyString)
{
}

} // namespace Quendril
