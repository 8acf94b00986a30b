/*
 * Sets up an event from its init flags and lets initEvent rewrite them. The two-argument
 * constructor leaves bubbles, cancelable and composed false.
 */
#include "core/dom/Event.h"

#include "core/dom/ExecutionContext.h"
#include "platform/time/CurrentTime.h"

namespace Quendril {

Event::Event(ExecutionContext* context, String* type)
    : Event(context, type, EventInit())
{
}

Event::Event(ExecutionContext* context, String* type, const EventInit& init)
    : ScriptWrappable()
    , m_context(context)
    , m_type(type)
    , m_bubbles(init.bubbles)
    , m_cancelable(init.cancelable)
    , m_composed(init.composed)
    , m_timeStamp(currentTimeInMilliseconds())
{
}

String* Event::type() const { return m_type ? m_type : String::emptyString; }

ScriptBindingInstance* Event::scriptBindingInstance()
{
    // Without a context there is no instance, and invokeListener then returns without calling the
    // listener.
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void Event::initEvent(String* type, bool bubbles, bool cancelable)
{
    // The target, timestamp and composed flag keep their values.
    m_type = type;
    m_bubbles = bubbles;
    m_cancelable = cancelable;
    m_stopPropagation = false;
    m_canceled = false;
    m_isTrusted = false;
}

} // namespace Quendril
