#include "core/dom/Event.h"

namespace Quendril {

Event::Event(ExecutionContext* context, String* type, const EventInit& init)
    : m_context(context)
    , m_type(type)
    , m_bubbles(init.bubbles)
    , m_cancelable(init.cancelable)
{
}

} // namespace Quendril
