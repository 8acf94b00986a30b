/*
 * Hands type and init to Event and keeps its own three fields.
 */
#include "core/dom/UIEvent.h"

namespace Quendril {

UIEvent::UIEvent(ExecutionContext* context, String* type, const UIEventInit& init)
    : Event(context, type, init)
    , m_view(init.view)
    , m_detail(init.detail)
    , m_which(init.which)
{
}

} // namespace Quendril
