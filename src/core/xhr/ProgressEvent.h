// An event that reports how far a load has come: whether the total is known,
// the bytes loaded and the total.
#pragma once

#include "core/dom/Event.h"

#include <cstdint>

namespace Quendril {

struct ProgressEventInit : EventInit {
    bool lengthComputable { false };
    uint64_t loaded { 0 };
    uint64_t total { 0 };
};

class ProgressEvent final : public Event {
public:
    ProgressEvent(ExecutionContext* context, String* type, const ProgressEventInit& init)
        : Event(context, type, init)
        , m_lengthComputable(init.lengthComputable)
        , m_loaded(init.loaded)
        , m_total(init.total)
    {
    }

    QUENDRIL_WRAPPER_OF(ProgressEvent)

    bool lengthComputable() const { return m_lengthComputable; }
    uint64_t loaded() const { return m_loaded; }
    uint64_t total() const { return m_total; }

private:
    bool m_lengthComputable;
    uint64_t m_loaded;
    uint64_t m_total;
};

} // namespace Quendril
