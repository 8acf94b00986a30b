// The events of the user interface: a view (the window the event belongs
// to), a detail number and the legacy which code, with the init records the
// UI event classes share, including the four modifier keys.
#pragma once

#include "core/dom/Event.h"

#include <cstdint>

namespace Quendril {

class Window;

struct UIEventInit : EventInit {
    Window* view { nullptr };
    int32_t detail { 0 };
    int32_t which { 0 };
};

// The modifier keys of keyboard, mouse and pointer events. The four bytes
// come from the first four bytes of a host key record when one is given.
struct EventModifierInit : UIEventInit {
    EventModifierInit() = default;
    // The modifier bytes ctrlKey, shiftKey, altKey, metaKey of a host record.
    explicit EventModifierInit(const uint8_t* modifiers)
        : ctrlKey(modifiers[0] != 0)
        , shiftKey(modifiers[1] != 0)
        , altKey(modifiers[2] != 0)
        , metaKey(modifiers[3] != 0)
    {
    }
    void setCtrlKey(bool value) { ctrlKey = value; }
    void setShiftKey(bool value) { shiftKey = value; }
    void setAltKey(bool value) { altKey = value; }
    void setMetaKey(bool value) { metaKey = value; }

    bool ctrlKey { false };
    bool shiftKey { false };
    bool altKey { false };
    bool metaKey { false };
};

class UIEvent : public Event {
public:
    UIEvent(ExecutionContext*, String* type, const UIEventInit& = UIEventInit());

    QUENDRIL_WRAPPER_OF(UIEvent)

    Window* view() const { return m_view; }
    int32_t detail() const { return m_detail; }
    virtual int32_t which() const { return m_which; }
    void setDetail(int32_t detail) { m_detail = detail; }

protected:
    void setView(Window* view) { m_view = view; }

private:
    Window* m_view;
    int32_t m_detail;
    int32_t m_which;
};

} // namespace Quendril
