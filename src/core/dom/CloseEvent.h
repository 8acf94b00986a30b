// The event a closed connection fires: whether it closed cleanly, its close
// code (all 32 bits a script gives) and the reason text.
#pragma once

#include "core/dom/Event.h"

#include <cstdint>

namespace Quendril {

struct CloseEventInit : EventInit {
    bool wasClean { false };
    uint32_t code { 0 };
    String* reason { nullptr };
};

class CloseEvent final : public Event {
public:
    CloseEvent(ExecutionContext*, String* type, const CloseEventInit& = CloseEventInit());

    QUENDRIL_WRAPPER_OF(CloseEvent)

    bool wasClean() const { return m_wasClean; }
    uint32_t code() const { return m_code; }
    String* reason() const { return m_reason; }

private:
    bool m_wasClean;
    uint32_t m_code;
    String* m_reason;
};

} // namespace Quendril
