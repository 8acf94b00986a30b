/*
 * Only initCustomEvent normalises the detail: a null pointer or undefined becomes script null,
 * whereas the constructor stores init.detail as it comes.
 */
#include "core/dom/CustomEvent.h"

namespace Quendril {

CustomEvent::CustomEvent(ExecutionContext* context, String* type, const CustomEventInit& init)
    : Event(context, type, init)
    , m_detail(init.detail)
{
}

void CustomEvent::initCustomEvent(String* type, bool bubbles, bool cancelable, Kestrone::ValueRef* detail)
{
    initEvent(type, bubbles, cancelable);
    m_detail = detail && !detail->isUndefined() ? detail : Kestrone::ValueRef::createNull();
}

} // namespace Quendril
