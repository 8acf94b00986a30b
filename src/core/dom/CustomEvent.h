// An event that carries a script value chosen by its creator (its detail).
#pragma once

#include "core/dom/Event.h"
#include "kestrone/ValueRef.h"

namespace Quendril {

struct CustomEventInit : EventInit {
    Kestrone::ValueRef* detail { Kestrone::ValueRef::createNull() };
};

class CustomEvent final : public Event {
public:
    CustomEvent(ExecutionContext*, String* type, const CustomEventInit&);

    QUENDRIL_WRAPPER_OF(CustomEvent)

    Kestrone::ValueRef* detail() const { return m_detail; }
    // initEvent, then the detail (an undefined one stands for null).
    void initCustomEvent(String* type, bool bubbles, bool cancelable, Kestrone::ValueRef* detail);

private:
    Kestrone::ValueRef* m_detail;
};

} // namespace Quendril
