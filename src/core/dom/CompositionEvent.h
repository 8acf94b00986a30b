// The input-method events "compositionstart", "compositionupdate" and
// "compositionend" with the text being composed.
#pragma once

#include "core/dom/UIEvent.h"

namespace Quendril {

struct CompositionEventInit : UIEventInit {
    String* data { nullptr };
};

class CompositionEvent final : public UIEvent {
public:
    CompositionEvent(ExecutionContext*, String* type, const CompositionEventInit& = CompositionEventInit());

    QUENDRIL_WRAPPER_OF(CompositionEvent)

    String* data() const { return m_data; }

private:
    String* m_data;
};

} // namespace Quendril
