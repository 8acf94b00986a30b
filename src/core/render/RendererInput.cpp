// The renderer's input step: thins mouse moves, turns device pixels into
// CSS pixels, keeps the keyboard modifiers and hands the records to the
// view.
#include "core/render/Renderer.h"

#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/page/WebView.h"
#include "platform/logging/Logging.h"
#include "platform/time/CurrentTime.h"
#include "platform/time/LongTaskFinder.h"

namespace Quendril {

namespace {

// A move this soon after the last handled one is dropped unless the
// primary button is held.
constexpr uint64_t kMoveInterval = 100;

// A zero, negative or NaN ratio fails the test and becomes 1, so the divisions below leave
// coordinates unscaled instead of making them infinite.
float usableRatio(float ratio) { return ratio > 0 ? ratio : 1.0f; }

} // namespace

void Renderer::dispatchMouseEvent(int32_t type, const MouseEventRecord& record, bool forced)
{
    if (!m_view)
        return;
    uint64_t now = currentTimeInMilliseconds();
    // Type 1 is the move. After one handled at 1000 ms, a move at 1060 is dropped and one at 1100
    // passes. Returning before the stored position changes lets a later move to the same spot
    // through.
    if (type == 1 && !forced && !(record.buttons & 1) && now - m_lastMoveTime < kMoveInterval)
        return;
    float screenX = static_cast<float>(record.screenX);
    float screenY = static_cast<float>(record.screenY);
    // Compared in device pixels, before scaling. Even a forced move is dropped here when the
    // position is unchanged, and since other event types store their position too, a move onto the
    // spot of a press goes no further.
    if (type == 1 && screenX == m_lastMouseX && screenY == m_lastMouseY)
        return;
    m_lastMouseX = screenX;
    m_lastMouseY = screenY;
    double ratio = usableRatio(devicePixelRatio());
    // The caller's record is const, so a copy is scaled: at ratio 1.5, x 150 becomes 100.
    MouseEventRecord copy = record;
    copy.clientX /= ratio;
    copy.clientY /= ratio;
    copy.screenX /= ratio;
    copy.screenY /= ratio;
    copy.pageX /= ratio;
    copy.pageY /= ratio;
    m_view->dispatchMouseEvent(type, copy);
    if (type == 1)
        m_lastMoveTime = now;
}

void Renderer::dispatchWheelEvent(int32_t steps, bool vertical, float x, float y)
{
    if (!m_view)
        return;
    float ratio = usableRatio(devicePixelRatio());
    m_view->dispatchWheelEvent(steps, vertical, x / ratio, y / ratio);
}

void Renderer::dispatchKeyEvent(int32_t type, const HostKeyEventData& record)
{
    if (!m_view)
        return;
    QUENDRIL_LOG_INFO("Renderer::dispatchKeyEvent %d", record.keyValue);
    LongTaskFinder finder(1, "Renderer::dispatchKeyEvent");
    // Type 0 sets a modifier flag and type 2 clears it; other types leave the flags alone. This
    // runs before the view is called, so the flags are already current during its dispatch.
    if (type == 0 || type == 2) {
        bool down = type == 0;
        switch (record.keyValue) {
        case 3:
        case 4:
            m_controlKey = down;
            break;
        case 12:
        case 13:
            m_shiftKey = down;
            break;
        case 1:
        case 2:
            m_altKey = down;
            break;
        case 9:
            m_metaKey = down;
            break;
        default:
            break;
        }
    }
    HostKeyEventData copy = record;
    m_view->dispatchKeyEvent(type, copy);
}

void Renderer::dispatchCompositionEvent(int32_t type, String* text, Element* target)
{
    if (m_view)
        m_view->dispatchCompositionEvent(type, text, target);
}

} // namespace Quendril
