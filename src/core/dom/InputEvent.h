// "input" after a key changed an editable control: the inserted data and
// the kind of edit.
#pragma once

#include "core/dom/UIEvent.h"

namespace Quendril {

struct InputEventInit : UIEventInit {
    String* data { nullptr };
    String* inputType { nullptr };
    bool isComposing { false };
};

class InputEvent final : public UIEvent {
public:
    InputEvent(ExecutionContext*, String* type, const InputEventInit& = InputEventInit());

    QUENDRIL_WRAPPER_OF(InputEvent)

    String* data() const { return m_data; }
    String* inputType() const { return m_inputType; }
    bool isComposing() const { return m_isComposing; }

private:
    String* m_data;
    String* m_inputType;
    bool m_isComposing;
};

} // namespace Quendril
