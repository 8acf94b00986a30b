// The window's timer functions as script sees them: setTimeout,
// setInterval, clearTimeout, clearInterval, requestAnimationFrame,
// cancelAnimationFrame and queueMicrotask, installed on a context's global
// object by a small installer over the engine's public handles. Handlers
// (a function, or a text compiled as a function body) are called with this
// undefined and the extra arguments of the call; exceptions they throw are
// reported by the binding instance of the window's current document.
#pragma once

#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/Timer.h"

#include <cstdint>

namespace Quendril {

class KestroneBindingInstance;
class ScriptBindingInstance;

// What the timer functions need of the window they belong to; the window's
// timer-owning global scope answers them. It must start its object (the
// pointer the functions keep is the one the collector sees).
class WindowTimerHost {
public:
    virtual uint32_t addTimer(uint32_t delayInMilliseconds, bool repeat, TimerFunction, void* data) = 0;
    virtual void removeTimer(uint32_t id) = 0;
    virtual uint32_t requestAnimationFrame(AnimationFrameFunction, void* data) = 0;
    virtual void cancelAnimationFrame(uint32_t id) = 0;
    virtual void queueMicrotask(MicrotaskFunction, void* data) = 0;
    // Whether text handlers may be compiled (the eval check).
    virtual bool allowsEval() = 0;
    // The binding instance that runs handlers now; null when none.
    virtual ScriptBindingInstance* handlerBindingInstance() = 0;
    // The running rendering's start in milliseconds since the time origin,
    // never below 0.
    virtual double animationFrameTimestamp() = 0;

protected:
    ~WindowTimerHost() = default;
};

// Defines the functions on the instance's global object (writable,
// enumerable, configurable); an exception is dropped.
void installWindowTimers(KestroneBindingInstance*, WindowTimerHost*);

} // namespace Quendril
