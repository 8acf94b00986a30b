/*
 * Builds a UI event that also keeps the init's related target.
 */
#include "core/dom/FocusEvent.h"

namespace Quendril {

FocusEvent::FocusEvent(ExecutionContext* context, String* type, const FocusEventInit& init)
    : UIEvent(context, type, init)
    , m_relatedTarget(init.relatedTarget)
{
}

} // namespace Quendril
