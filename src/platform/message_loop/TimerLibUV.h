// Timers and frame pumps on libuv timer handles of the view's loop.
#pragma once

#include "platform/message_loop/Timer.h"

#include <tsl/robin_map.h>
#include <uv.h>

namespace Quendril {

// Timers and frame pumps live in two separate maps from id to record, so looking up an id of one
// kind can't find a record of the other.
class TimerLibUV final : public Timer {
public:
    TimerLibUV(MessageLoop*, TimerClient*);

    uint32_t addTimer(
        uint32_t delayInMilliseconds, void* owner, TimerFunction, void* data, bool repeat) override;
    void removeTimer(uint32_t id) override;
    uint64_t addFramePump(void* owner, FramePumpFunction, void* data) override;
    void removeFramePump(uint64_t id) override;
    void clearTimersOf(void* owner) override;
    void clearAll() override;

    size_t timerCount() const { return m_timers.size(); }
    size_t framePumpCount() const { return m_framePumps.size(); }
    // Lets tests start the id sequence near its wrap-around point.
    void setTimerIdCounter(uint32_t counter) { m_timerIdCounter = counter; }

    static void finalize(void* object, void*);

private:
    // Private, so code outside the class can neither delete an instance nor put one on the stack.
    ~TimerLibUV();

    // Uncollectable records.
    struct TimerRecord {
        TimerLibUV* timer;
        uint32_t id;
        // libuv needs a handle's memory to stay valid until its uv_close callback has run, so the
        // handle must not be freed right after closing.
        uv_timer_t* handle;
        void* owner;
        void* data;
        TimerFunction function;
    };
    struct FramePumpRecord {
        TimerLibUV* timer;
        uint64_t lastRun;
        uint64_t id;
        uv_timer_t* handle;
        void* data;
        FramePumpFunction function;
        void* owner;
    };

    // Static because libuv takes plain function pointers and passes just the handle; the instance
    // is reached through the record's timer pointer.
    static void onRepeatingTimer(uv_timer_t*);
    static void onOneShotTimer(uv_timer_t*);
    static void onFramePump(uv_timer_t*);
    void eraseTimer(uint32_t id);
    void eraseFramePump(uint32_t id);

    tsl::robin_map<uint32_t, TimerRecord*> m_timers;
    tsl::robin_map<uint32_t, FramePumpRecord*> m_framePumps;
};

} // namespace Quendril
