// The timer-owning scope of a window: the timers, animation frames and
// microtasks that the window's scripts schedule are registered under it, so
// that they can be removed together, and a handler finds the context it
// runs in (the window's current document's) when it fires.
#pragma once

#include "binding/WindowTimers.h"
#include "platform/memory/Collected.h"

namespace Quendril {

class ExecutionContext;
class Timer;
class Window;

class GlobalScope final : public WindowTimerHost, public Collected {
public:
    explicit GlobalScope(Window*);

    Window* window() const { return m_window; }
    // The execution context of the window's current document.
    ExecutionContext* scriptExecutionContext() const;
    // Removes every timer and animation frame of this scope.
    void clearTimers();

    uint32_t addTimer(uint32_t delayInMilliseconds, bool repeat, TimerFunction, void* data) override;
    void removeTimer(uint32_t id) override;
    uint32_t requestAnimationFrame(AnimationFrameFunction, void* data) override;
    void cancelAnimationFrame(uint32_t id) override;
    void queueMicrotask(MicrotaskFunction, void* data) override;
    bool allowsEval() override;
    ScriptBindingInstance* handlerBindingInstance() override;
    double animationFrameTimestamp() override;

private:
    // The view's timer; null without a view.
    Timer* timer() const;

    Window* m_window;
};

} // namespace Quendril
