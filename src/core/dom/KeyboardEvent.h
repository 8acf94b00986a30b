// Keyboard events and the tables that turn a host key value (the embedding
// API's key enumeration) into everything a keyboard event reports: key and
// code texts, the two legacy key codes and the character code. Only the
// keys of a remote-control style keyboard are known: Enter, the arrows,
// Backspace, Delete, Escape, space, "-", ".", "@", digits and Latin letters.
#pragma once

#include "core/dom/UIEvent.h"

#include <cstdint>

namespace Quendril {

// What a keyboard event reports of its key, from the host key value.
struct KeyEventFields {
    int32_t keyValue { 0 };
    String* key { nullptr };
    String* code { nullptr };
    int32_t location { 0 };
    bool repeat { false };
    bool isComposing { false };
    // keyValueToKeyCode(value, false): the keyCode of keypress and keyup.
    int32_t keyCode { 0 };
    int32_t charCode { 0 };
    int32_t which { 0 };
    // keyValueToKeyCode(value, true): the keyCode of keydown.
    int32_t keyDownKeyCode { 0 };
};

// One host key input, filled by the embedding layer on the engine thread.
// The modifier bytes start false; the browsing context writes its current
// modifier state into them before the event is made.
struct HostKeyEventData : KeyEventFields {
    // ctrlKey, shiftKey, altKey, metaKey.
    uint8_t modifiers[4] { 0, 0, 0, 0 };

    // Every field from the tables for value.
    static HostKeyEventData fromKeyValue(int32_t value);
};
// The embedding layer's name for the record it hands to the renderer: its
// pressKeyCode is keyCode, its secondPressKeyCode which.
using KeyboardEventRecord = HostKeyEventData;

// The key fields sit beside the inherited ones so that a script dictionary
// fills them by name; its which (UIEventInit's) becomes the event's own.
struct KeyboardEventInit : EventModifierInit {
    KeyboardEventInit() = default;
    // The modifiers and every key field of a host record; bubbles,
    // cancelable and composed false, no view, detail 0.
    explicit KeyboardEventInit(const HostKeyEventData& data)
        : EventModifierInit(data.modifiers)
        , keyValue(data.keyValue)
        , key(data.key)
        , code(data.code)
        , location(data.location)
        , repeat(data.repeat)
        , isComposing(data.isComposing)
        , keyCode(data.keyCode)
        , charCode(data.charCode)
        , keyDownKeyCode(data.keyDownKeyCode)
    {
        which = data.which;
    }

    int32_t keyValue { 0 };
    String* key { nullptr };
    String* code { nullptr };
    uint32_t location { 0 };
    bool repeat { false };
    bool isComposing { false };
    uint32_t keyCode { 0 };
    uint32_t charCode { 0 };
    int32_t keyDownKeyCode { 0 };
};

class KeyboardEvent final : public UIEvent {
public:
    KeyboardEvent(ExecutionContext*, String* type, const KeyboardEventInit& = KeyboardEventInit());

    QUENDRIL_WRAPPER_OF(KeyboardEvent)

    static String* keyValueToKey(int32_t value);
    static String* keyValueToCode(int32_t value);
    static int32_t keyValueToKeyCode(int32_t value, bool forKeyDown);
    // keyValueToKeyCode(value, false) for the printable values 32 to 126,
    // else 0.
    static int32_t keyValueToCharCode(int32_t value);

    int32_t keyValue() const { return m_fields.keyValue; }
    String* key() const { return m_fields.key; }
    String* code() const { return m_fields.code; }
    int32_t location() const { return m_fields.location; }
    bool repeat() const { return m_fields.repeat; }
    bool isComposing() const { return m_fields.isComposing; }
    bool ctrlKey() const { return m_ctrlKey; }
    bool shiftKey() const { return m_shiftKey; }
    bool altKey() const { return m_altKey; }
    bool metaKey() const { return m_metaKey; }
    // The keydown variant for a host key's "keydown", else the stored code.
    int32_t keyCode() const;
    int32_t charCode() const { return m_fields.charCode; }
    int32_t which() const override { return m_fields.which; }

private:
    KeyEventFields m_fields;
    bool m_ctrlKey;
    bool m_shiftKey;
    bool m_altKey;
    bool m_metaKey;
};

} // namespace Quendril
