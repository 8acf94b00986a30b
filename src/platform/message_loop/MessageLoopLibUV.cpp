/*
 * Runs work on a libuv loop for its own thread and for others. Posted tasks go into m_tasks under
 * the task mutex and wake the loop through an async handle; onAsync moves them to m_ready and runs
 * them in order. Idlers skip the queue: each has its own zero-timeout timer, started from a
 * prepare callback. Destroying the loop first refuses new work, then discards what is pending, and
 * closes the handles last. A separate process-wide bridge lets another thread run a function on
 * the engine thread and wait for it.
 */
#include "platform/message_loop/MessageLoopLibUV.h"

#include "platform/logging/Assertions.h"
#include "platform/message_loop/RunLoop.h"
#include "platform/threading/MainThread.h"
#include "platform/threading/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore.h>

namespace Quendril {

namespace {

    void closeTimer(uv_timer_t* timer)
    {
        uv_timer_stop(timer);
        uv_close(reinterpret_cast<uv_handle_t*>(timer),
            [](uv_handle_t* handle) { delete reinterpret_cast<uv_timer_t*>(handle); });
    }

    MessageLoopTask* newTaskRecord(MessageLoop* loop, void* owner, void* function,
        unsigned argumentCount, void* argument1, void* argument2, TaskDiscardFunction discard)
    {
        auto* task = static_cast<MessageLoopTask*>(malloc(sizeof(MessageLoopTask)));
        if (!task)
            throw std::bad_alloc();
        *task = MessageLoopTask { function, { argument1, argument2, nullptr }, argumentCount,
            nullptr, loop, owner, true, discard };
        return task;
    }

    Idler* newIdlerRecord(MessageLoop* loop, void* owner, void* function, unsigned argumentCount,
        void* argument1, void* argument2, void* argument3)
    {
        // Uncollectable memory is still scanned, so a pending idler keeps its arguments and its
        // loop alive until GC_FREE.
        auto* idler = static_cast<Idler*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Idler)));
        if (!idler)
            throw std::bad_alloc();
        *idler = Idler { function, { argument1, argument2, argument3 }, argumentCount, nullptr,
            loop, owner, true, nullptr };
        return idler;
    }

    // Calls the record's function with exactly as many arguments as it takes.
    void invoke(MessageLoopTask* record)
    {
        switch (record->argumentCount) {
        case 1:
            reinterpret_cast<TaskFunction1>(record->function)(record, record->arguments[0]);
            return;
        case 2:
            reinterpret_cast<TaskFunction2>(record->function)(
                record, record->arguments[0], record->arguments[1]);
            return;
        case 3:
            reinterpret_cast<TaskFunction3>(record->function)(
                record, record->arguments[0], record->arguments[1], record->arguments[2]);
            return;
        }
        RELEASE_ASSERT_NOT_REACHED();
    }

    void discardTask(MessageLoopTask* task)
    {
        if (task->discard)
            task->discard(task);
        free(task);
    }

    // The posted form of a function object.
    void runFunctionHolder(MessageLoopTask*, void* holder)
    {
        // Takes ownership before the call, so the holder is deleted even if the function throws.
        // deleteFunctionHolder covers the records that are dropped without running.
        std::unique_ptr<std::function<void()>> function(
            static_cast<std::function<void()>*>(holder));
        (*function)();
    }

    void deleteFunctionHolder(MessageLoopTask* record)
    {
        delete static_cast<std::function<void()>*>(record->arguments[0]);
    }

    // The call bridge: one cross-thread caller at a time hands the engine thread
    // a function through the async handle and waits on the semaphore, which the
    // engine thread posts once the function has run. The function is handed
    // over through an atomic (release on the caller, acquire on the engine
    // thread), so everything the caller wrote before the call is seen by it.
    struct CallBridge {
        std::atomic<bool> prepared { false };
        std::atomic<bool> stopped { false };
        std::mutex callerLock;
        sem_t completion;
        uv_async_t async;
        std::atomic<const std::function<void()>*> work { nullptr };
        // Written by the engine thread before sem_post and read by the caller after sem_wait; the
        // semaphore orders the two.
        std::exception_ptr error;
    };

    CallBridge& callBridge()
    {
        static CallBridge* bridge = new CallBridge();
        return *bridge;
    }

} // namespace

MessageLoopLibUV::MessageLoopLibUV(RunLoopLibUV* runLoop)
    : m_runLoop(runLoop)
    , m_async(new uv_async_t)
    , m_prepare(new uv_prepare_t)
{
    uv_async_init(runLoop->nativeLoop(), m_async, &MessageLoopLibUV::onAsync);
    m_async->data = this;
    uv_prepare_init(runLoop->nativeLoop(), m_prepare);
    m_prepare->data = this;
}

void MessageLoopLibUV::closeHandles()
{
    // With data cleared, a late onAsync or onPrepare returns before it touches this loop. The
    // handles are separate heap objects because libuv still needs their memory until the close
    // callbacks run.
    m_async->data = nullptr;
    uv_close(reinterpret_cast<uv_handle_t*>(m_async),
        [](uv_handle_t* handle) { delete reinterpret_cast<uv_async_t*>(handle); });
    m_prepare->data = nullptr;
    uv_prepare_stop(m_prepare);
    uv_close(reinterpret_cast<uv_handle_t*>(m_prepare),
        [](uv_handle_t* handle) { delete reinterpret_cast<uv_prepare_t*>(handle); });
}

// The caller must already have taken the idler out of m_idlers. The pending start is forgotten
// before the timer is closed: otherwise onPrepare would start a handle that is closing or already
// deleted.
void MessageLoopLibUV::discardIdler(Idler* idler)
{
    if (idler->discard)
        idler->discard(idler);
    cancelTimerStart(idler->timer);
    closeTimer(idler->timer);
    GC_FREE(idler);
}

void MessageLoopLibUV::onPrepare(uv_prepare_t* handle)
{
    // Stops itself so that it runs once per batch of starts. The timers are due at once, so the
    // poll that follows does not block and they fire in the next timer phase.
    uv_prepare_stop(handle);
    auto* loop = static_cast<MessageLoopLibUV*>(handle->data);
    if (!loop)
        return;
    std::vector<std::pair<uv_timer_t*, uv_timer_cb>> starts;
    starts.swap(loop->m_deferredTimerStarts);
    for (auto& start : starts)
        uv_timer_start(start.first, start.second, 0, 0);
}

void MessageLoopLibUV::startTimerOnNextTurn(uv_timer_t* timer, uv_timer_cb callback)
{
    if (m_destroyed)
        return;
    // The vector holds a bare pointer, so cancelTimerStart must come before closing a timer that
    // has not started. Starting an active prepare handle does nothing, so many timers share one
    // onPrepare pass.
    m_deferredTimerStarts.emplace_back(timer, callback);
    uv_prepare_start(m_prepare, &MessageLoopLibUV::onPrepare);
}

void MessageLoopLibUV::cancelTimerStart(uv_timer_t* timer)
{
    auto found = std::find_if(m_deferredTimerStarts.begin(), m_deferredTimerStarts.end(),
        [timer](const std::pair<uv_timer_t*, uv_timer_cb>& start) { return start.first == timer; });
    if (found != m_deferredTimerStarts.end())
        m_deferredTimerStarts.erase(found);
}

MessageLoopLibUV::~MessageLoopLibUV() = default;

void MessageLoopLibUV::finalize(void* object, void*)
{
    auto* loop = static_cast<MessageLoopLibUV*>(object);
    // A loop that was never destroyed still owns its handle and its queue.
    if (!loop->m_destroyed) {
        loop->m_destroyed = true;
        // Nothing can post to an unreachable loop, and its mutex may already
        // have been finalized: no locking here.
        loop->dropPendingWork(false);
        loop->closeHandles();
    }
    loop->~MessageLoopLibUV();
}

uv_loop_t* MessageLoopLibUV::nativeLoop() const { return m_runLoop->nativeLoop(); }

RunLoop* MessageLoopLibUV::runLoop() { return m_runLoop; }

// Returns null once the loop is destroyed. libuv may merge several sends into one callback, which
// is why onAsync takes the whole queue instead of one task.
MessageLoopTask* MessageLoopLibUV::post(MessageLoopTask* task)
{
    {
        MutexLocker locker(m_taskMutex);
        if (!m_destroyed) {
            m_tasks.push_back(task);
            // Sent under the mutex: destroy closes the handle under it too.
            uv_async_send(m_async);
            return task;
        }
    }
    // Refused: the poster may be a worker, which must not run a discard
    // function meant for the loop's thread. The arguments stay its own.
    free(task);
    return nullptr;
}

MessageLoopTask* MessageLoopLibUV::postTask(
    void* owner, TaskFunction1 function, void* argument, TaskDiscardFunction discard)
{
    return post(newTaskRecord(
        this, owner, reinterpret_cast<void*>(function), 1, argument, nullptr, discard));
}

MessageLoopTask* MessageLoopLibUV::postTask(void* owner, TaskFunction2 function, void* argument1,
    void* argument2, TaskDiscardFunction discard)
{
    return post(newTaskRecord(
        this, owner, reinterpret_cast<void*>(function), 2, argument1, argument2, discard));
}

void MessageLoopLibUV::onAsync(uv_async_t* handle)
{
    auto* loop = static_cast<MessageLoopLibUV*>(handle->data);
    if (!loop)
        return;
    {
        MutexLocker locker(loop->m_taskMutex);
        // Appended rather than assigned: a task that runs a nested loop can get here again while
        // the outer batch still has tasks in m_ready, and the inner pass then runs those first.
        loop->m_ready.insert(loop->m_ready.end(), loop->m_tasks.begin(), loop->m_tasks.end());
        loop->m_tasks.clear();
    }
    // Tasks posted from here on wait for the next wake-up. A task that
    // destroys the loop empties m_ready, which ends this batch.
    while (!loop->m_ready.empty()) {
        MessageLoopTask* task = loop->m_ready.front();
        loop->m_ready.pop_front();
        if (task->alive) {
            // Microtasks may cancel this task or destroy the loop, hence the second check. The
            // task is already off m_ready, so neither would release it; the discard below does.
            loop->runMicrotasks();
            if (task->alive && !loop->m_destroyed) {
                invoke(task);
                free(task);
                continue;
            }
        }
        discardTask(task);
    }
}

Idler* MessageLoopLibUV::schedule(Idler* idler)
{
    // The record is freed without calling a discard function, so a caller whose argument needs
    // releasing must test m_destroyed first, as postFunction does.
    if (m_destroyed) {
        GC_FREE(idler);
        return nullptr;
    }
    m_idlers.insert(idler);
    idler->timer = new uv_timer_t;
    uv_timer_init(nativeLoop(), idler->timer);
    idler->timer->data = idler;
    startTimerOnNextTurn(idler->timer, &MessageLoopLibUV::onIdlerTimer);
    return idler;
}

Idler* MessageLoopLibUV::addIdler(void* owner, TaskFunction1 function, void* argument)
{
    return schedule(newIdlerRecord(
        this, owner, reinterpret_cast<void*>(function), 1, argument, nullptr, nullptr));
}

Idler* MessageLoopLibUV::addIdler(
    void* owner, TaskFunction2 function, void* argument1, void* argument2)
{
    return schedule(newIdlerRecord(
        this, owner, reinterpret_cast<void*>(function), 2, argument1, argument2, nullptr));
}

Idler* MessageLoopLibUV::addIdler(
    void* owner, TaskFunction3 function, void* argument1, void* argument2, void* argument3)
{
    return schedule(newIdlerRecord(
        this, owner, reinterpret_cast<void*>(function), 3, argument1, argument2, argument3));
}

// Once the idler is out of m_idlers, this function alone owns the record and its timer. A destroy
// or removeIdlersOf during the microtasks or the call therefore leaves both to be released at the
// end.
void MessageLoopLibUV::onIdlerTimer(uv_timer_t* timer)
{
    auto* idler = static_cast<Idler*>(timer->data);
    auto* loop = static_cast<MessageLoopLibUV*>(idler->loop);
    // Out of the set first: removing it from inside its own call is a no-op.
    loop->m_idlers.erase(idler);
    loop->runMicrotasks();
    if (!loop->m_destroyed)
        invoke(idler);
    else if (idler->discard)
        idler->discard(idler);
    closeTimer(timer);
    GC_FREE(idler);
}

void MessageLoopLibUV::removeIdler(Idler* idler)
{
    if (!idler || !m_idlers.erase(idler))
        return;
    if (idler == m_wakeIdler)
        m_wakeIdler = nullptr;
    discardIdler(idler);
}

// Only marks the task; the record stays queued until onAsync or dropPendingWork discards it. The
// task must not have finished, because onAsync frees the record after running it.
void MessageLoopLibUV::cancelTask(MessageLoopTask* task)
{
    if (task)
        task->alive = false;
}

// A null owner matches every idler and task; an entry without an owner stays when a real owner is
// given. Idlers are released at once, while tasks are only marked dead and discarded when their
// turn comes.
void MessageLoopLibUV::removeIdlersOf(void* owner)
{
    removeMicrotasksOf(owner);
    for (auto it = m_idlers.begin(); it != m_idlers.end();) {
        Idler* idler = *it;
        if (owner && idler->owner != owner) {
            ++it;
            continue;
        }
        it = m_idlers.erase(it);
        if (idler == m_wakeIdler)
            m_wakeIdler = nullptr;
        discardIdler(idler);
    }
    for (MessageLoopTask* task : m_ready) {
        if (!owner || task->owner == owner)
            task->alive = false;
    }
    MutexLocker locker(m_taskMutex);
    for (MessageLoopTask* task : m_tasks) {
        if (!owner || task->owner == owner)
            task->alive = false;
    }
}

void MessageLoopLibUV::dropPendingWork(bool lockTasks)
{
    std::list<MessageLoopTask*> tasks;
    if (lockTasks) {
        MutexLocker locker(m_taskMutex);
        tasks.swap(m_tasks);
    } else {
        tasks.swap(m_tasks);
    }
    for (MessageLoopTask* task : tasks)
        discardTask(task);
    while (!m_ready.empty()) {
        MessageLoopTask* task = m_ready.front();
        m_ready.pop_front();
        discardTask(task);
    }
    while (!m_idlers.empty()) {
        Idler* idler = *m_idlers.begin();
        m_idlers.erase(m_idlers.begin());
        discardIdler(idler);
    }
    m_wakeIdler = nullptr;
    setMicrotaskCapacity(0);
}

void MessageLoopLibUV::destroy()
{
    if (m_destroyed)
        return;
    {
        MutexLocker locker(m_taskMutex);
        // Set under the mutex before the queue is emptied: a concurrent post either gets in
        // earlier and is discarded below, or is refused. In the reverse order a task could be
        // queued after the drop.
        m_destroyed = true;
    }
    dropPendingWork(true);
    QUENDRIL_LOG_INFO("[Quendril] message loop [m_idlers:%zu]", m_idlers.size());
    // Under the mutex: a poster on another thread sends on the async handle
    // under it too.
    MutexLocker locker(m_taskMutex);
    closeHandles();
}

// Copies the function to the heap so that it outlives the caller's object. The main thread
// schedules an idler directly; other threads use the task queue, since uv_async_send is the libuv
// call that may be made from any thread.
MessageLoopTask* MessageLoopLibUV::postFunction(const std::function<void()>& function)
{
    if (!function)
        throw std::bad_function_call();
    auto* holder = new std::function<void()>(function);
    MessageLoopTask* record;
    if (isMainThread()) {
        record = newIdlerRecord(this, nullptr, reinterpret_cast<void*>(&runFunctionHolder), 1,
            holder, nullptr, nullptr);
        record->discard = &deleteFunctionHolder;
        if (m_destroyed) {
            delete holder;
            GC_FREE(record);
            return nullptr;
        }
        return schedule(record);
    }
    record = newTaskRecord(this, nullptr, reinterpret_cast<void*>(&runFunctionHolder), 1, holder,
        nullptr, &deleteFunctionHolder);
    record = post(record);
    // post freed the record without its discard function, so the holder is still owned here.
    if (!record)
        delete holder;
    return record;
}

// The call bridge.

void MessageLoopLibUV::prepareMainThread()
{
    CallBridge& bridge = callBridge();
    if (bridge.prepared.load())
        return;
    sem_init(&bridge.completion, 0, 0);
    uv_async_init(uv_default_loop(), &bridge.async, &MessageLoopLibUV::onCallOnMainThread);
    // Stored last: a thread that sees it as true can rely on the semaphore and the async handle
    // being initialised.
    bridge.prepared.store(true);
}

void MessageLoopLibUV::onCallOnMainThread(uv_async_t*)
{
    CallBridge& bridge = callBridge();
    // Taking and clearing the pointer in one step means a wake-up without new work returns without
    // posting, which keeps the semaphore at one post per call.
    const std::function<void()>* work = bridge.work.exchange(nullptr, std::memory_order_acq_rel);
    if (!work)
        return;
    try {
        (*work)();
    } catch (...) {
        // An exception must not unwind through libuv's C frames; it is kept for the waiting
        // caller, and the post below happens either way.
        bridge.error = std::current_exception();
    }
    sem_post(&bridge.completion);
}

void prepareMainThread()
{
    initializeMainThread();
    MessageLoopLibUV::prepareMainThread();
}

void runMainThread() { RunLoopLibUV::defaultRunLoop()->run(); }

bool isMainThreadPrepared() { return callBridge().prepared.load() && !callBridge().stopped.load(); }

void markMainThreadStopped() { callBridge().stopped.store(true); }

void callOnMainThreadSync(const std::function<void()>& work)
{
    // Waiting here would deadlock, as the thread that has to run the work would be the one asleep.
    if (isMainThread()) {
        work();
        return;
    }
    CallBridge& bridge = callBridge();
    if (!isMainThreadPrepared()) {
        QUENDRIL_LOG_ERROR("The engine thread is not running: call Vexa::Initialize first");
        RELEASE_ASSERT_NOT_REACHED();
    }
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> caller(bridge.callerLock);
        bridge.work.store(&work, std::memory_order_release);
        uv_async_send(&bridge.async);
        // A signal can interrupt sem_wait. Returning early would let the caller's function object
        // go away while the engine thread may still be using its address.
        while (sem_wait(&bridge.completion) != 0 && errno == EINTR) { }
        error = bridge.error;
        bridge.error = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace Quendril
