/*
 * Builds a close event from its init values, storing String::emptyString when the init carries no
 * reason.
 */
#include "core/dom/CloseEvent.h"

#include "platform/text/String.h"

namespace Quendril {

CloseEvent::CloseEvent(ExecutionContext* context, String* type, const CloseEventInit& init)
    : Event(context, type, init)
    , m_wasClean(init.wasClean)
    , m_code(init.code)
    , m_reason(init.reason ? init.reason : String::emptyString)
{
}

} // namespace Quendril
