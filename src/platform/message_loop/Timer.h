// A view's scheduled work beside its message loop, each kind with its own id
// sequence starting at 1:
// - timers: one-shot or repeating callbacks after a delay in milliseconds;
// - frame pumps: a function polled every millisecond and run at most once
//   per 3000 microseconds until it answers false;
// - animation frames: callbacks that the view's next rendering takes and runs.
// Engine thread only.
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>

namespace Quendril {

class MessageLoop;

using TimerFunction = void (*)(void* data);
using FramePumpFunction = bool (*)(void* data);
using AnimationFrameFunction = void (*)(void* data);

// What a timer needs of the view it belongs to.
class TimerClient {
public:
    // An animation frame was requested: the view should render soon.
    virtual void setNeedsRendering() = 0;

protected:
    ~TimerClient() = default;
};

class Timer : public Collected {
public:
    // Timers run microtasks of `loop` before each callback; a null client
    // is never asked to render.
    static Timer* create(MessageLoop* loop, TimerClient* client);

    // A delay of 0 fires on the loop's next timer phase; a repeating timer
    // with delay 0 fires every millisecond.
    virtual uint32_t addTimer(
        uint32_t delayInMilliseconds, void* owner, TimerFunction, void* data, bool repeat)
        = 0;
    virtual void removeTimer(uint32_t id) = 0;
    virtual uint64_t addFramePump(void* owner, FramePumpFunction, void* data) = 0;
    virtual void removeFramePump(uint64_t id) = 0;
    // Removes the timers, animation frames and frame pumps of `owner`, or
    // all of them when the owner is null (entries without an owner stay
    // unless the owner given is null).
    virtual void clearTimersOf(void* owner) = 0;
    virtual void clearAll() = 0;

    uint32_t requestAnimationFrame(void* owner, AnimationFrameFunction, void* data);
    void cancelAnimationFrame(uint32_t id);
    // The rendering's step: takes the requested animation frames and runs
    // them in order; requests made by them wait for the next rendering.
    void runAnimationFrames();
    uint64_t pendingAnimationFrameCount() const { return m_animationFrameCount; }

protected:
    Timer(MessageLoop*, TimerClient*);

    struct AnimationFrameRecord {
        Timer* timer;
        uint32_t id;
        void* data;
        AnimationFrameFunction function;
        void* owner;
    };
    struct AnimationFrameEntry {
        uint32_t id;
        AnimationFrameRecord* record;
    };

    static AnimationFrameEntry* newAnimationFrameArray(uint64_t capacity);
    void removeAnimationFrameAt(uint64_t index);

    MessageLoop* m_loop;
    TimerClient* m_client;
    uint32_t m_timerIdCounter { 0 };
    uint32_t m_animationFrameIdCounter { 0 };
    AnimationFrameEntry* m_animationFrames { nullptr };
    uint64_t m_animationFrameCount { 0 };
    uint64_t m_animationFrameCapacity { 0 };
    uint64_t m_framePumpIdCounter { 0 };
};

} // namespace Quendril
