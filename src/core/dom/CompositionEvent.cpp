/*
 * Passes the init on to UIEvent and keeps its composed text, with String::emptyString replacing
 * null.
 */
#include "core/dom/CompositionEvent.h"

#include "platform/text/String.h"

namespace Quendril {

CompositionEvent::CompositionEvent(ExecutionContext* context, String* type, const CompositionEventInit& init)
    : UIEvent(context, type, init)
    , m_data(init.data ? init.data : String::emptyString)
{
}

} // namespace Quendril
