// "focus", "blur", "focusin" and "focusout": a UI event with the target
// that focus moves from or to.
#pragma once

#include "core/dom/UIEvent.h"

namespace Quendril {

class EventTarget;

struct FocusEventInit : UIEventInit {
    EventTarget* relatedTarget { nullptr };
};

class FocusEvent final : public UIEvent {
public:
    FocusEvent(ExecutionContext*, String* type, const FocusEventInit& = FocusEventInit());

    QUENDRIL_WRAPPER_OF(FocusEvent)

    EventTarget* relatedTarget() const { return m_relatedTarget; }

private:
    EventTarget* m_relatedTarget;
};

} // namespace Quendril
