#include "platform/message_loop/TimerLibUV.h"

#include "platform/logging/Assertions.h"
#include "platform/message_loop/MessageLoopLibUV.h"
#include "platform/time/CurrentTime.h"

#include <vector>

namespace Quendril {

namespace {

    constexpr uint64_t kFramePumpIntervalInMicroseconds = 3000;

    void closeHandle(uv_timer_t* handle)
    {
        uv_timer_stop(handle);
        uv_close(reinterpret_cast<uv_handle_t*>(handle),
            [](uv_handle_t* closed) { delete reinterpret_cast<uv_timer_t*>(closed); });
    }

    template <typename Record> Record* newUncollectable()
    {
        auto* record = static_cast<Record*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Record)));
        RELEASE_ASSERT(record);
        return record;
    }

} // namespace

TimerLibUV::TimerLibUV(MessageLoop* loop, TimerClient* client)
    : Timer(loop, client)
{
    m_timers.max_load_factor(0.5f);
    m_timers.min_load_factor(0.0f);
    m_framePumps.max_load_factor(0.5f);
    m_framePumps.min_load_factor(0.0f);
}

TimerLibUV::~TimerLibUV() = default;

void TimerLibUV::finalize(void* object, void*)
{
    // Every scheduled record points back here, so this runs only once the
    // tables are empty; it releases their storage.
    static_cast<TimerLibUV*>(object)->~TimerLibUV();
}

uint32_t TimerLibUV::addTimer(
    uint32_t delay, void* owner, TimerFunction function, void* data, bool repeat)
{
    // Once the counter wraps, ids of timers still scheduled (and 0) are
    // skipped: reusing one would drop that timer's record and handle.
    uint32_t id = ++m_timerIdCounter;
    while (!id || m_timers.find(id) != m_timers.end())
        id = ++m_timerIdCounter;
    auto* record = newUncollectable<TimerRecord>();
    *record = TimerRecord { this, id, new uv_timer_t, owner, data, function };
    uv_loop_t* native = static_cast<MessageLoopLibUV*>(m_loop)->nativeLoop();
    uv_timer_init(native, record->handle);
    record->handle->data = record;
    // The loop's clock is the time its current turn began; a task that ran
    // long would otherwise see its timers fire that much early.
    uv_update_time(native);
    if (repeat) {
        uint64_t period = delay ? delay : 1;
        uv_timer_start(record->handle, &TimerLibUV::onRepeatingTimer, period, period);
    } else {
        if (delay)
            uv_timer_start(record->handle, &TimerLibUV::onOneShotTimer, delay, 0);
        else
            static_cast<MessageLoopLibUV*>(m_loop)->startTimerOnNextTurn(
                record->handle, &TimerLibUV::onOneShotTimer);
    }
    m_timers[id] = record;
    return id;
}

void TimerLibUV::onRepeatingTimer(uv_timer_t* handle)
{
    auto* record = static_cast<TimerRecord*>(handle->data);
    TimerLibUV* timer = record->timer;
    uint32_t id = record->id;
    timer->m_loop->runMicrotasks();
    // A microtask may have removed this timer (and freed its record).
    auto it = timer->m_timers.find(id);
    if (it == timer->m_timers.end() || it->second != record)
        return;
    record->function(record->data);
}

void TimerLibUV::onOneShotTimer(uv_timer_t* handle)
{
    auto* record = static_cast<TimerRecord*>(handle->data);
    TimerLibUV* timer = record->timer;
    auto it = timer->m_timers.find(record->id);
    if (it == timer->m_timers.end() || it->second != record) {
        // Nothing else refers to this record or its handle any more: run
        // nothing, release both.
        GC_FREE(record);
        closeHandle(handle);
        return;
    }
    // Out of the table before the call: removing the id from inside the
    // callback finds nothing.
    timer->m_timers.erase(it);
    timer->m_loop->runMicrotasks();
    record->function(record->data);
    GC_FREE(record);
    closeHandle(handle);
}

void TimerLibUV::eraseTimer(uint32_t id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    TimerRecord* record = it->second;
    m_timers.erase(it);
    static_cast<MessageLoopLibUV*>(m_loop)->cancelTimerStart(record->handle);
    closeHandle(record->handle);
    GC_FREE(record);
}

void TimerLibUV::removeTimer(uint32_t id) { eraseTimer(id); }

uint64_t TimerLibUV::addFramePump(void* owner, FramePumpFunction function, void* data)
{
    uint64_t id = ++m_framePumpIdCounter;
    auto* record = newUncollectable<FramePumpRecord>();
    *record = FramePumpRecord { this, 0, id, new uv_timer_t, data, function, owner };
    uv_timer_init(static_cast<MessageLoopLibUV*>(m_loop)->nativeLoop(), record->handle);
    record->handle->data = record;
    uv_timer_start(record->handle, &TimerLibUV::onFramePump, 1, 1);
    m_framePumps[static_cast<uint32_t>(id)] = record;
    return id;
}

void TimerLibUV::onFramePump(uv_timer_t* handle)
{
    auto* record = static_cast<FramePumpRecord*>(handle->data);
    uint64_t now = currentTimeInMicroseconds();
    if (now - record->lastRun < kFramePumpIntervalInMicroseconds)
        return;
    record->lastRun = now;
    TimerLibUV* timer = record->timer;
    uint32_t id = static_cast<uint32_t>(record->id);
    bool keepPolling = record->function(record->data);
    // The function may have removed its own pump: look it up again.
    auto it = timer->m_framePumps.find(id);
    if (it == timer->m_framePumps.end() || it->second != record || keepPolling)
        return;
    timer->eraseFramePump(id);
}

void TimerLibUV::eraseFramePump(uint32_t id)
{
    auto it = m_framePumps.find(id);
    if (it == m_framePumps.end())
        return;
    FramePumpRecord* record = it->second;
    m_framePumps.erase(it);
    closeHandle(record->handle);
    GC_FREE(record);
}

void TimerLibUV::removeFramePump(uint64_t id) { eraseFramePump(static_cast<uint32_t>(id)); }

void TimerLibUV::clearTimersOf(void* owner)
{
    auto matches
        = [owner](void* entryOwner) { return !owner || (entryOwner && entryOwner == owner); };
    std::vector<uint32_t> ids;
    for (const auto& entry : m_timers) {
        if (matches(entry.second->owner))
            ids.push_back(entry.first);
    }
    for (uint32_t id : ids)
        eraseTimer(id);

    for (uint64_t i = m_animationFrameCount; i-- > 0;) {
        if (i < m_animationFrameCount && matches(m_animationFrames[i].record->owner))
            removeAnimationFrameAt(i);
    }

    ids.clear();
    for (const auto& entry : m_framePumps) {
        if (matches(entry.second->owner))
            ids.push_back(entry.first);
    }
    for (uint32_t id : ids)
        eraseFramePump(id);
}

void TimerLibUV::clearAll() { clearTimersOf(nullptr); }

} // namespace Quendril
