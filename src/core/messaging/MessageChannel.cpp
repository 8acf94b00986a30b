/*
 * Creates two ports in one context and links them, so a message posted on either is bound for the
 * other.
 */
#include "core/messaging/MessageChannel.h"

#include "core/dom/ExecutionContext.h"
#include "core/messaging/MessagePort.h"

namespace Quendril {

MessageChannel::MessageChannel(ExecutionContext* context)
    : ScriptWrappable()
    , m_context(context)
    , m_port1(new MessagePort(context))
    , m_port2(new MessagePort(context))
{
    // One call sets both directions.
    m_port1->entangle(m_port2);
}

ScriptBindingInstance* MessageChannel::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

} // namespace Quendril
