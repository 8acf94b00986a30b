// The message loop on libuv: posted tasks wake the loop through an async
// handle, idle callbacks are zero-timeout libuv timers.
#pragma once

#include "platform/message_loop/MessageLoop.h"

#include <deque>
#include <list>
#include <utility>
#include <vector>

namespace Quendril {

class RunLoopLibUV;

class MessageLoopLibUV final : public MessageLoop {
public:
    explicit MessageLoopLibUV(RunLoopLibUV*);

    MessageLoopTask* postTask(
        void* owner, TaskFunction1, void* argument, TaskDiscardFunction discard = nullptr) override;
    MessageLoopTask* postTask(void* owner, TaskFunction2, void* argument1, void* argument2,
        TaskDiscardFunction discard = nullptr) override;
    Idler* addIdler(void* owner, TaskFunction1, void* argument) override;
    Idler* addIdler(void* owner, TaskFunction2, void* argument1, void* argument2) override;
    Idler* addIdler(
        void* owner, TaskFunction3, void* argument1, void* argument2, void* argument3) override;
    void removeIdler(Idler*) override;
    void cancelTask(MessageLoopTask*) override;
    void removeIdlersOf(void* owner) override;
    void destroy() override;
    MessageLoopTask* postFunction(const std::function<void()>&) override;
    RunLoop* runLoop() override;

    // The libuv loop of its run loop; timers are made on it.
    uv_loop_t* nativeLoop() const;

    // Starts a zero-timeout timer on the loop's next turn. libuv runs a
    // zero-timeout timer started inside a timer callback in the same timer
    // phase, so a callback that schedules itself again this way would never
    // let the loop go on to its other work; the start waits for the prepare
    // phase that follows instead.
    void startTimerOnNextTurn(uv_timer_t*, uv_timer_cb);
    // Forgets a timer that has not been started yet (before it is closed).
    void cancelTimerStart(uv_timer_t*);

    // Once per process, on the engine thread: sets up the call bridge.
    static void prepareMainThread();

private:
    friend class MessageLoop;
    ~MessageLoopLibUV();

    MessageLoopTask* post(MessageLoopTask*);
    Idler* schedule(Idler*);
    void dropPendingWork(bool lockTasks);
    static void finalize(void* object, void*);
    static void onAsync(uv_async_t*);
    static void onIdlerTimer(uv_timer_t*);
    static void onPrepare(uv_prepare_t*);
    void discardIdler(Idler*);
    void closeHandles();
    static void onCallOnMainThread(uv_async_t*);

    RunLoopLibUV* m_runLoop;
    uv_async_t* m_async;
    // Posted tasks not yet taken by the engine thread (task mutex).
    std::list<MessageLoopTask*> m_tasks;
    // Tasks taken by the engine thread and not yet run (engine thread only).
    std::deque<MessageLoopTask*> m_ready;
    // Zero-timeout timers that start in the loop's next prepare phase.
    std::vector<std::pair<uv_timer_t*, uv_timer_cb>> m_deferredTimerStarts;
    uv_prepare_t* m_prepare;
};

} // namespace Quendril
