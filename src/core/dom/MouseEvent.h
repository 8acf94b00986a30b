// Mouse, wheel and pointer events, and the record a host mouse input is
// carried in from the embedding layer to the browsing context.
#pragma once

#include "core/dom/UIEvent.h"

#include <cstdint>

namespace Quendril {

class EventTarget;

// One host mouse input, built on the engine thread. Coordinates arrive in
// device pixels; the renderer divides them by the device pixel ratio and
// the browsing context adds the scroll offsets.
struct MouseEventRecord {
    // When set, the event made from the record starts out canceled.
    uint8_t canceled { 0 };
    uint8_t button { 0 };
    uint8_t buttons { 0 };
    double clientX { 0 };
    double clientY { 0 };
    double screenX { 0 };
    double screenY { 0 };
    double pageX { 0 };
    double pageY { 0 };
    int32_t detail { 0 };
    uint64_t timeStamp { 0 };
    EventTarget* relatedTarget { nullptr };
};

struct MouseEventInit : EventModifierInit {
    double screenX { 0 };
    double screenY { 0 };
    double clientX { 0 };
    double clientY { 0 };
    double pageX { 0 };
    double pageY { 0 };
    int16_t button { 0 };
    uint16_t buttons { 0 };
    EventTarget* relatedTarget { nullptr };
};

class MouseEvent : public UIEvent {
public:
    MouseEvent(ExecutionContext*, String* type, const MouseEventInit& = MouseEventInit());
    // A bubbling, cancelable event from a host record, view = window.
    static MouseEvent* fromRecord(ExecutionContext*, String* type, const MouseEventRecord&, Window*);

    QUENDRIL_WRAPPER_OF(MouseEvent)

    // Scripts read the four coordinates as 32-bit integers: truncated
    // toward zero, NaN as 0, clamped to the 32-bit range.
    int32_t screenXAsLong() const { return truncateToLong(m_screenX); }
    int32_t screenYAsLong() const { return truncateToLong(m_screenY); }
    int32_t clientXAsLong() const { return truncateToLong(m_clientX); }
    int32_t clientYAsLong() const { return truncateToLong(m_clientY); }
    static int32_t truncateToLong(double);
    // A mouse event's which is its buttons.
    int32_t which() const override { return m_buttons; }
    // Script's legacy re-initialisation (initEvent, then the mouse fields);
    // buttons, the page coordinates and the related fields of subclasses
    // stay.
    void initMouseEvent(String* type, bool bubbles, bool cancelable, Window* view, int32_t detail,
        int32_t screenX, int32_t screenY, int32_t clientX, int32_t clientY, bool ctrlKey, bool altKey,
        bool shiftKey, bool metaKey, int16_t button, EventTarget* relatedTarget);

    double screenX() const { return m_screenX; }
    double screenY() const { return m_screenY; }
    double clientX() const { return m_clientX; }
    double clientY() const { return m_clientY; }
    double pageX() const { return m_pageX; }
    double pageY() const { return m_pageY; }
    bool ctrlKey() const { return m_ctrlKey; }
    bool shiftKey() const { return m_shiftKey; }
    bool altKey() const { return m_altKey; }
    bool metaKey() const { return m_metaKey; }
    int16_t button() const { return m_button; }
    uint16_t buttons() const { return m_buttons; }
    EventTarget* relatedTarget() const { return m_relatedTarget; }

private:
    double m_screenX;
    double m_screenY;
    double m_clientX;
    double m_clientY;
    double m_pageX;
    double m_pageY;
    bool m_ctrlKey;
    bool m_shiftKey;
    bool m_altKey;
    bool m_metaKey;
    int16_t m_button;
    uint16_t m_buttons;
    EventTarget* m_relatedTarget;
};

struct WheelEventInit : MouseEventInit {
    double deltaX { 0 };
    double deltaY { 0 };
    double deltaZ { 0 };
    uint32_t deltaMode { 0 };
};

// Scripts reach it as a mouse event; the engine scrolls on wheel input
// without dispatching one.
class WheelEvent final : public MouseEvent {
public:
    WheelEvent(ExecutionContext*, String* type, const WheelEventInit& = WheelEventInit());

    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }
    double deltaZ() const { return m_deltaZ; }
    uint32_t deltaMode() const { return m_deltaMode; }

private:
    double m_deltaX;
    double m_deltaY;
    double m_deltaZ;
    uint32_t m_deltaMode;
};

struct PointerEventInit : MouseEventInit {
    int32_t pointerId { 0 };
    double width { 1 };
    double height { 1 };
    float pressure { 0 };
    String* pointerType { nullptr };
    bool isPrimary { false };
};

class PointerEvent final : public MouseEvent {
public:
    PointerEvent(ExecutionContext*, String* type, const PointerEventInit& = PointerEventInit());
    // The pointer twin of a mouse event from a host record: the same
    // fields, pointer type "mouse".
    static PointerEvent* fromRecord(ExecutionContext*, String* type, const MouseEventRecord&, Window*);

    QUENDRIL_WRAPPER_OF(PointerEvent)

    int32_t pointerId() const { return m_pointerId; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    float pressure() const { return m_pressure; }
    String* pointerType() const { return m_pointerType; }
    bool isPrimary() const { return m_isPrimary; }

private:
    int32_t m_pointerId;
    double m_width;
    double m_height;
    float m_pressure;
    String* m_pointerType;
    bool m_isPrimary;
};

} // namespace Quendril
