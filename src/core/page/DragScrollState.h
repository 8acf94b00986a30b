// Scrolling under a dragged pointer, the glide after a quick release, and
// the overlay scroll bars that show while a box scrolls and fade out half
// a second after its last scroll. One state per scrollable element (made on
// first use) and one per window.
//
// Idle -> pressed (button down) -> dragging (moved more than 10 px on an
// axis that can scroll; the pointer now arrives as raw gestures from the
// web view) -> gliding (released fast enough) -> idle. A press during a
// glide catches the content and follows the pointer again.
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class Event;
class EventTarget;
class WebView;
class Window;

// The raw pointer input the web view hands a drag target
// (EventTarget::handleScrollGesture's data).
struct ScrollGesture {
    uint64_t time;
    float x;
    float y;
};

class DragScrollState : public Collected {
public:
    enum Flag : uint8_t {
        Pressed = 1 << 0,
        Dragging = 1 << 1,
        VerticalDrag = 1 << 2,
        HorizontalDrag = 1 << 5,
    };
    enum GlideFlag : uint8_t {
        VerticalGlide = 1 << 0,
        HorizontalGlide = 1 << 1,
        TickScheduled = 1 << 2,
    };
    enum GestureKind : int32_t { GesturePress = 0, GestureRelease = 1, GestureMove = 2 };
    // How long the bars stay after the last scroll (milliseconds).
    static constexpr uint64_t kScrollbarFadeDuration = 500;

    // target is the element or the window that scrolls.
    explicit DragScrollState(EventTarget* target);

    // The default action of a mouse or touch event on the target; canX and
    // canY say whether each axis can scroll (overflow scroll or auto and
    // content beyond the box). True when the event was used.
    bool handleEvent(Event*, Window*, bool canScrollX, bool canScrollY);
    // Raw pointer input while the target drags.
    void handleGesture(uint64_t time, int32_t kind, float x, float y);
    // handleGesture with a ScrollGesture record (a target's
    // handleScrollGesture); nothing without a state or record.
    static void forwardGesture(DragScrollState*, void* gesture, int kind);
    // The animation-frame step: follows the pointer, glides, fades the bars.
    void tick();
    // Ends a drag or glide.
    void endDrag();
    // Any scroll of the target: the bars show and the tick runs to fade them.
    void didScroll();
    // Asks for a repaint of the target's bars.
    void invalidateScrollbars();

    uint8_t flags() const { return m_flags; }
    uint8_t glideFlags() const { return m_glideFlags; }
    float velocity() const { return m_velocity; }
    uint64_t lastScrollTime() const { return m_lastScroll; }
    EventTarget* target() const { return m_target; }
    // The bars' opacity at now: 1 right after a scroll, 0 from 500 ms on,
    // and 0 before any scroll.
    float scrollbarFade(uint64_t now) const;
    // The time scrolls are stamped with and the bars fade by: the view's
    // clock when a test fixes it, else the wall clock.
    uint64_t scrollbarTime() const;

    // The glide duration for a velocity in pixels per second.
    static uint64_t glideDuration(float velocity);

private:
    struct Sample {
        uint64_t time;
        float delta;
    };

    WebView* webView() const;
    Window* targetWindow() const;
    void scheduleTick();
    // Scrolls the target by delta on one axis; true when it moved.
    bool scrollBy(bool vertical, float delta);
    void appendSample(uint64_t time, float delta);
    void dropSamplesBefore(uint64_t time);
    void freeSamples();
    // Average positive and negative velocities of the samples.
    void sampleVelocities(float& positive, float& negative) const;
    static void tickCallback(void* state);

    uint8_t m_flags { 0 };
    uint8_t m_glideFlags { 0 };
    float m_lastX { 0 };
    float m_lastY { 0 };
    uint64_t m_lastInputTime { 0 };
    float m_previousX { 0 };
    float m_previousY { 0 };
    float m_velocity { 0 };
    uint64_t m_glideStart { 0 };
    uint64_t m_lastTick { 0 };
    uint64_t m_lastScroll { 0 };
    EventTarget* m_target;
    // Pointer-free memory: the samples of the last 100 ms.
    Sample* m_samples { nullptr };
    uint64_t m_sampleCount { 0 };
    uint64_t m_sampleCapacity { 0 };
};

} // namespace Quendril
