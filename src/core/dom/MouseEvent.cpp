/*
 * Turns host mouse records and script init dictionaries into mouse, wheel and pointer events. Both
 * fromRecord methods fill their init through one shared template, so a mouse event and its pointer
 * twin carry the same coordinates and buttons. Coordinates stay doubles inside the event and are
 * narrowed by truncateToLong on reading.
 */
#include "core/dom/MouseEvent.h"

#include "platform/text/String.h"

namespace Quendril {

namespace {

// Init must be MouseEventInit or derive from it. Fields not set here, such as the modifier keys,
// keep the defaults of the init type.
template<typename Init> Init initFromRecord(const MouseEventRecord& record, Window* view)
{
    Init init;
    init.bubbles = true;
    init.cancelable = true;
    init.view = view;
    init.detail = record.detail;
    init.screenX = record.screenX;
    init.screenY = record.screenY;
    init.clientX = record.clientX;
    init.clientY = record.clientY;
    init.pageX = record.pageX;
    init.pageY = record.pageY;
    init.button = record.button;
    init.buttons = record.buttons;
    init.relatedTarget = record.relatedTarget;
    return init;
}

} // namespace

MouseEvent::MouseEvent(ExecutionContext* context, String* type, const MouseEventInit& init)
    : UIEvent(context, type, init)
    , m_screenX(init.screenX)
    , m_screenY(init.screenY)
    , m_clientX(init.clientX)
    , m_clientY(init.clientY)
    , m_pageX(init.pageX)
    , m_pageY(init.pageY)
    , m_ctrlKey(init.ctrlKey)
    , m_shiftKey(init.shiftKey)
    , m_altKey(init.altKey)
    , m_metaKey(init.metaKey)
    , m_button(init.button)
    , m_buttons(init.buttons)
    , m_relatedTarget(init.relatedTarget)
{
}

MouseEvent* MouseEvent::fromRecord(
    ExecutionContext* context, String* type, const MouseEventRecord& record, Window* view)
{
    auto* event = new MouseEvent(context, type, initFromRecord<MouseEventInit>(record, view));
    // Canceling works only on a cancelable event, which initFromRecord has made this one.
    if (record.canceled)
        event->preventDefault();
    return event;
}

int32_t MouseEvent::truncateToLong(double value)
{
    // NaN is the one value unequal to itself.
    if (!(value == value))
        return 0;
    // The range tests must precede the cast, since converting an out-of-range double to int32_t is
    // undefined in C++. So 3000000000.0 gives 2147483647, and -2.7 reaches the cast and gives -2.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

void MouseEvent::initMouseEvent(String* type, bool bubbles, bool cancelable, Window* view, int32_t detail,
    int32_t screenX, int32_t screenY, int32_t clientX, int32_t clientY, bool ctrlKey, bool altKey, bool shiftKey,
    bool metaKey, int16_t button, EventTarget* relatedTarget)
{
    // An event in the middle of dispatch keeps all its fields; the call has no effect.
    if (isBeingDispatched())
        return;
    initEvent(type, bubbles, cancelable);
    setView(view);
    setDetail(detail);
    m_screenX = screenX;
    m_screenY = screenY;
    m_clientX = clientX;
    m_clientY = clientY;
    m_ctrlKey = ctrlKey;
    m_altKey = altKey;
    m_shiftKey = shiftKey;
    m_metaKey = metaKey;
    m_button = button;
    m_relatedTarget = relatedTarget;
}

WheelEvent::WheelEvent(ExecutionContext* context, String* type, const WheelEventInit& init)
    : MouseEvent(context, type, init)
    , m_deltaX(init.deltaX)
    , m_deltaY(init.deltaY)
    , m_deltaZ(init.deltaZ)
    , m_deltaMode(init.deltaMode)
{
}

PointerEvent::PointerEvent(ExecutionContext* context, String* type, const PointerEventInit& init)
    : MouseEvent(context, type, init)
    , m_pointerId(init.pointerId)
    , m_width(init.width)
    , m_height(init.height)
    , m_pressure(init.pressure)
    , m_pointerType(init.pointerType ? init.pointerType : String::emptyString)
    , m_isPrimary(init.isPrimary)
{
}

PointerEvent* PointerEvent::fromRecord(
    ExecutionContext* context, String* type, const MouseEventRecord& record, Window* view)
{
    PointerEventInit init = initFromRecord<PointerEventInit>(record, view);
    init.pointerId = 1;
    init.isPrimary = true;
    // Any pressed button counts as half pressure: buttons 1 or 3 gives 0.5, buttons 0 gives 0.
    init.pressure = record.buttons ? 0.5f : 0.0f;
    init.pointerType = String::fromASCII("mouse");
    return new PointerEvent(context, type, init);
}

} // namespace Quendril
