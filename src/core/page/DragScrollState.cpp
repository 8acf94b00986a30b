/*
 * Turns pointer movement into scrolling of one target, glides on after a fast release and drives
 * the scrollbar fade. handleEvent watches raw mouse and touch events until a press has moved far
 * enough; after that handleGesture records positions and tick, run from animation frames, applies
 * them. While following the pointer, tick also stores samples of time and delta, from which a
 * release derives the glide velocity. m_flags holds the stage and axis of the drag, m_glideFlags
 * the glide and the pending frame. Ticks go on after the drag until scrollbarFade gives 0.
 */
#include "core/page/DragScrollState.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/MouseEvent.h"
#include "core/dom/TouchEvent.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/GlobalScope.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/message_loop/Timer.h"
#include "platform/text/String.h"
#include "platform/time/CurrentTime.h"

#include <gc.h>

#include <cmath>
#include <cstring>
#include <new>

namespace Quendril {

namespace {

// A pointer must move more than this many pixels on a scrollable axis
// before the content follows it.
constexpr float kDragThreshold = 10;
// Samples older than this do not count towards the release velocity.
constexpr uint64_t kSampleWindow = 99;

// The result is strictly above count: 0 gives 1, 3 gives 4 and 4 gives 8, so an array sized by it
// has at least one free slot.
uint64_t nextPowerOfTwoAbove(uint64_t count)
{
    uint64_t capacity = 1;
    while (capacity <= count)
        capacity <<= 1;
    return capacity;
}

} // namespace

DragScrollState::DragScrollState(EventTarget* target)
    : m_target(target)
{
}

Window* DragScrollState::targetWindow() const
{
    if (!m_target)
        return nullptr;
    if (m_target->isWindow())
        return static_cast<Window*>(m_target);
    if (m_target->isNode()) {
        Document* document = static_cast<Node*>(m_target)->document();
        return document ? document->window() : nullptr;
    }
    return nullptr;
}

WebView* DragScrollState::webView() const
{
    Window* window = targetWindow();
    BrowsingContext* context = window ? window->browsingContext() : nullptr;
    return context ? context->webView() : nullptr;
}

// The clock of the scrollbars, kept apart from the time that tick uses for motion. m_lastScroll is
// stamped from it, so the value passed to scrollbarFade must come from it too.
uint64_t DragScrollState::scrollbarTime() const
{
    WebView* view = webView();
    return view ? view->scrollbarTime() : currentTimeInMilliseconds();
}

bool DragScrollState::handleEvent(Event* event, Window* window, bool canScrollX, bool canScrollY)
{
    // Once Dragging is set, raw events are declined here; later positions arrive through
    // handleGesture.
    if ((m_flags & Dragging) || (!canScrollX && !canScrollY) || !event->type())
        return false;
    String* type = event->type();
    float x = 0;
    float y = 0;
    if (event->isMouseEvent()) {
        auto* mouse = static_cast<MouseEvent*>(event);
        x = static_cast<float>(mouse->screenX());
        y = static_cast<float>(mouse->screenY());
        if (type->equals("mousedown")) {
            m_flags |= Pressed;
            m_lastX = x;
            m_lastY = y;
            m_lastInputTime = event->timeStamp();
            return true;
        }
        if (type->equals("mouseup")) {
            m_flags &= ~Pressed;
            return false;
        }
        if (!type->equals("mousemove"))
            return false;
    } else if (event->isTouchEvent()) {
        TouchList* touches = static_cast<TouchEvent*>(event)->touches();
        Touch* first = touches ? touches->item(0) : nullptr;
        // Handled before the check on first, because the touch list can be empty when the last
        // finger lifts.
        if (type->equals("touchend")) {
            m_flags &= ~Pressed;
            return false;
        }
        bool start = type->equals("touchstart");
        if ((!start && !type->equals("touchmove")) || !first)
            return false;
        x = static_cast<float>(first->screenX());
        y = static_cast<float>(first->screenY());
        if (start) {
            m_flags |= Pressed;
            m_lastX = x;
            m_lastY = y;
            m_lastInputTime = event->timeStamp();
            return true;
        }
    } else {
        return false;
    }

    // A move: the drag starts once the pointer left the threshold.
    if (!(m_flags & Pressed))
        return false;
    // Vertical is tried first, so a move of 12 across and 15 down drags vertically when both axes
    // scroll. The distance is strict (10 pixels do not start a drag) and counts from the press,
    // since smaller moves leave m_lastX and m_lastY alone.
    if (canScrollY && std::fabs(m_lastY - y) > kDragThreshold) {
        m_flags |= VerticalDrag;
    } else {
        if (canScrollX && std::fabs(m_lastX - x) > kDragThreshold)
            m_flags |= HorizontalDrag;
        if (!(m_flags & (VerticalDrag | HorizontalDrag)))
            return true;
    }
    WebView* view = webView();
    if (view)
        view->addDragScrollTarget(m_target);
    m_lastInputTime = event->timeStamp();
    m_flags |= Dragging;
    // Both positions start at the current point, so the distance spent on passing the threshold is
    // not scrolled and the content does not jump.
    m_lastX = m_previousX = x;
    m_lastY = m_previousY = y;
    (void)window;
    scheduleTick();
    if (view)
        view->addActiveDragState(this);
    return true;
}

// Takes over from handleEvent once a drag runs. A move only stores the position for the next tick;
// time must be on the clock tick reads, because a release makes it the start of the glide.
void DragScrollState::handleGesture(uint64_t time, int32_t kind, float x, float y)
{
    switch (kind) {
    case GestureMove:
        if (std::isfinite(x) && std::isfinite(y)) {
            m_lastX = x;
            m_lastY = y;
        }
        m_lastInputTime = time;
        return;
    case GesturePress:
        if (!(m_glideFlags & (VerticalGlide | HorizontalGlide)))
            return;
        // A press during a glide catches the content: Dragging stays set, so the next tick follows
        // the pointer again, starting from the pressed point with a delta of 0.
        m_glideFlags &= ~(VerticalGlide | HorizontalGlide);
        if (std::isfinite(x) && std::isfinite(y)) {
            m_lastX = m_previousX = x;
            m_lastY = m_previousY = y;
        }
        m_lastInputTime = time;
        return;
    case GestureRelease: {
        float positive = 0;
        float negative = 0;
        sampleVelocities(positive, negative);
        WebView* view = webView();
        float ratio = view ? view->devicePixelRatio() : 1;
        // The slowest release that still glides is 100 divided by the device pixel ratio, so 50 at
        // a ratio of 2. A ratio of 0 or less counts as 1.
        float threshold = 100 / (ratio > 0 ? ratio : 1);
        if (positive >= threshold || -negative >= threshold) {
            m_glideStart = m_lastTick = time;
            if (m_flags & VerticalDrag)
                m_glideFlags |= VerticalGlide;
            if (m_flags & HorizontalDrag)
                m_glideFlags |= HorizontalGlide;
            // The stronger direction wins with its sign kept: 250 and -100 give 250, while 100 and
            // -300 give -300.
            m_velocity = positive > -negative ? positive : negative;
        } else {
            endDrag();
        }
        freeSamples();
        return;
    }
    default:
        return;
    }
}

void DragScrollState::forwardGesture(DragScrollState* state, void* gesture, int kind)
{
    if (!state || !gesture)
        return;
    // The cast cannot be checked, so the caller must pass a ScrollGesture.
    auto* input = static_cast<ScrollGesture*>(gesture);
    state->handleGesture(input->time, kind, input->x, input->y);
}

uint64_t DragScrollState::glideDuration(float velocity)
{
    float speed = std::fabs(velocity);
    // Written as a negation so that NaN also takes the fixed 1000 ms. A speed of 3000 lasts 2000
    // ms; the result is never 0, which tick relies on when it divides by it.
    if (!(speed > 500))
        return 1000;
    return static_cast<uint64_t>(std::fabs(velocity / 1500) * 1000);
}

void DragScrollState::tick()
{
    // Cleared first, or the scheduleTick at the end would see a pending frame and the loop would
    // stop.
    m_glideFlags &= ~TickScheduled;
    uint64_t now = currentTimeInMilliseconds();
    if (!(m_flags & Dragging)) {
        // Done before the fade is tested, so the frame in which the bars have fully faded is still
        // repainted.
        invalidateScrollbars();
        if (!(scrollbarFade(scrollbarTime()) > 0))
            return;
    } else if (m_glideFlags & (VerticalGlide | HorizontalGlide)) {
        bool end = false;
        uint64_t duration = glideDuration(m_velocity);
        uint64_t elapsed = now - m_glideStart;
        if (elapsed > duration) {
            end = true;
        } else {
            double quotient = -10.0 * static_cast<double>(elapsed) / static_cast<double>(duration);
            float eased = std::pow(2.0f, static_cast<float>(quotient));
            float progress = 1.0f - eased;
            // Progress reaches 0.95 after about 43% of the duration, so this test normally ends
            // the glide and the elapsed check above catches late ticks.
            if (progress >= 0.95f) {
                end = true;
            } else {
                // Velocity shrinks with the eased factor. At velocity 400 the duration is 1000 ms;
                // 100 ms in, eased is 0.5, and a tick 20 ms after the last scrolls 0.02 * 0.5 *
                // 400 = 4 pixels.
                float delta = static_cast<float>(now - m_lastTick) / 1000.0f * (1.0f - progress) * m_velocity;
                bool moved = false;
                bool axis = true;
                if (m_flags & VerticalDrag)
                    moved = scrollBy(true, delta);
                else if (m_flags & HorizontalDrag)
                    moved = scrollBy(false, delta);
                else
                    axis = false;
                m_lastTick = now;
                if (axis && moved)
                    m_lastScroll = scrollbarTime();
                else
                    end = true;
            }
        }
        if (end) {
            m_glideFlags &= ~(VerticalGlide | HorizontalGlide);
            endDrag();
        }
    } else {
        // Following the pointer.
        float dx = m_previousX - m_lastX;
        float dy = m_previousY - m_lastY;
        if (m_flags & VerticalDrag)
            appendSample(now, dy);
        else if (m_flags & HorizontalDrag)
            appendSample(now, dx);
        dropSamplesBefore(now);
        if (m_flags & VerticalDrag)
            scrollBy(true, dy);
        else if (m_flags & HorizontalDrag)
            scrollBy(false, dx);
        m_previousX = m_lastX;
        m_previousY = m_lastY;
        m_lastScroll = scrollbarTime();
    }
    scheduleTick();
}

void DragScrollState::scheduleTick()
{
    // At most one frame is pending per state. The flag is set only after a timer was found, so a
    // call that fails for lack of a view can be repeated later.
    if (m_glideFlags & TickScheduled)
        return;
    WebView* view = webView();
    Window* window = targetWindow();
    if (!view || !view->timer())
        return;
    m_glideFlags |= TickScheduled;
    // The timer gets this as a bare pointer, so the state must still exist when the frame runs.
    view->timer()->requestAnimationFrame(window ? static_cast<void*>(window->globalScope()) : nullptr,
        &DragScrollState::tickCallback, this);
}

void DragScrollState::tickCallback(void* state) { static_cast<DragScrollState*>(state)->tick(); }

bool DragScrollState::scrollBy(bool vertical, float delta)
{
    if (!m_target || !std::isfinite(delta))
        return false;
    if (m_target->isNode()) {
        if (!static_cast<Node*>(m_target)->isElement())
            return false;
        auto* element = static_cast<Element*>(m_target);
        if (vertical)
            return element->setScrollTop(true, element->scrollTop(true) + delta);
        return element->setScrollLeft(true, element->scrollLeft(true) + delta);
    }
    if (!m_target->isWindow())
        return false;
    auto* window = static_cast<Window*>(m_target);
    double x = window->scrollX() + (vertical ? 0 : delta);
    double y = window->scrollY() + (vertical ? delta : 0);
    // The delta is finite here, so NaN can only come from the window's own offset; it is replaced
    // by 0.
    return window->scrollTo(std::isnan(x) ? 0 : x, std::isnan(y) ? 0 : y);
}

void DragScrollState::endDrag()
{
    // Clearing Pressed means a new press is needed before another drag. m_lastScroll is kept, so
    // the bars fade out from the last scroll.
    m_flags &= ~(Pressed | Dragging | VerticalDrag | HorizontalDrag);
    if (WebView* view = webView()) {
        view->removeDragScrollTarget(m_target);
        view->removeActiveDragState(this);
    }
}

// Restarts the bar fade for scrolling from any source; elements without a frame or a scrollable
// axis are ignored.
void DragScrollState::didScroll()
{
    if (!m_target)
        return;
    if (!m_target->isWindow()) {
        if (!m_target->isNode() || !static_cast<Node*>(m_target)->isElement())
            return;
        auto* element = static_cast<Element*>(m_target);
        if (!element->frame() || !element->scrollsOnSomeAxis())
            return;
    }
    m_lastScroll = scrollbarTime();
    scheduleTick();
}

void DragScrollState::invalidateScrollbars()
{
    if (!m_target)
        return;
    WebView* view = webView();
    if (m_target->isNode()) {
        auto* node = static_cast<Node*>(m_target);
        // Bars drawn over a composited layer need no tile repainted.
        if (view && node->isElement() && view->recompositeLayerArea(static_cast<Element*>(node)))
            return;
        node->setNeedsFrameUpdate();
        return;
    }
    Window* window = targetWindow();
    Document* document = window ? window->document() : nullptr;
    if (!document)
        return;
    BrowsingContext* main = window->browsingContext();
    if (view && main && !main->parent() && view->recompositeLayerArea(nullptr))
        return;
    document->setNeedsFrameUpdate();
    BrowsingContext* context = window->browsingContext();
    // A nested context is shown inside its owner element, so that element is marked for update as
    // well.
    if (context && context->parent() && context->owner())
        context->owner()->setNeedsFrameUpdate();
}

float DragScrollState::scrollbarFade(uint64_t now) const
{
    // Never scrolled: no bar (a clock fixed near 0 must not show one).
    if (!m_lastScroll)
        return 0;
    // Without this the unsigned subtraction below would wrap and hide the bar.
    if (now < m_lastScroll)
        return 1;
    uint64_t elapsed = now - m_lastScroll;
    if (elapsed >= kScrollbarFadeDuration)
        return 0;
    return 1.0f - static_cast<float>(elapsed) / kScrollbarFadeDuration;
}

void DragScrollState::appendSample(uint64_t time, float delta)
{
    if (m_sampleCount + 1 > m_sampleCapacity) {
        // Capacity goes 2, 4, 8 as samples arrive. The old array is left to the collector, and the
        // atomic allocation is not scanned for pointers, which suits plain times and deltas.
        uint64_t capacity = nextPowerOfTwoAbove(m_sampleCount + 1);
        auto* grown = static_cast<Sample*>(GC_MALLOC_ATOMIC(capacity * sizeof(Sample)));
        if (!grown)
            throw std::bad_alloc();
        if (m_sampleCount)
            std::memcpy(grown, m_samples, m_sampleCount * sizeof(Sample));
        m_samples = grown;
        m_sampleCapacity = capacity;
    }
    m_samples[m_sampleCount++] = { time, delta };
}

void DragScrollState::dropSamplesBefore(uint64_t now)
{
    uint64_t dropped = 0;
    // Samples are in time order, so the scan stops at the first recent one; an age of 99 ms stays,
    // 100 goes.
    while (dropped < m_sampleCount && now - m_samples[dropped].time > kSampleWindow)
        ++dropped;
    if (!dropped)
        return;
    if (dropped == m_sampleCount) {
        freeSamples();
        return;
    }
    m_sampleCount -= dropped;
    std::memmove(m_samples, m_samples + dropped, m_sampleCount * sizeof(Sample));
    // Shrinks when under half full: 3 samples in 8 slots move to 4.
    if (m_sampleCount < m_sampleCapacity / 2) {
        uint64_t capacity = nextPowerOfTwoAbove(m_sampleCount);
        auto* shrunk = static_cast<Sample*>(GC_MALLOC_ATOMIC(capacity * sizeof(Sample)));
        if (!shrunk)
            throw std::bad_alloc();
        std::memcpy(shrunk, m_samples, m_sampleCount * sizeof(Sample));
        m_samples = shrunk;
        m_sampleCapacity = capacity;
    }
}

void DragScrollState::freeSamples()
{
    m_samples = nullptr;
    m_sampleCount = 0;
    m_sampleCapacity = 0;
}

// Averages upward and downward speeds apart, in pixels per second. Samples at 0, 10 and 20 ms with
// deltas 5 and -2 on the last two give 500 and -200, divided by 2 intervals: 250 and -100. The
// first sample lends only its time, and fewer than two give 0 for both.
void DragScrollState::sampleVelocities(float& positive, float& negative) const
{
    positive = 0;
    negative = 0;
    if (m_sampleCount < 2)
        return;
    for (uint64_t i = 1; i < m_sampleCount; ++i) {
        uint64_t difference = m_samples[i].time - m_samples[i - 1].time;
        // Equal times would divide by zero; the interval is skipped but still counts in the
        // divisor.
        if (!difference)
            continue;
        float velocity = m_samples[i].delta / (static_cast<float>(difference) / 1000.0f);
        if (velocity > 0)
            positive += velocity;
        else
            negative += velocity;
    }
    positive /= static_cast<float>(m_sampleCount - 1);
    negative /= static_cast<float>(m_sampleCount - 1);
}

} // namespace Quendril
