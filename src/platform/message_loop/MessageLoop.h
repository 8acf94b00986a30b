// The engine's scheduling interface on the engine thread's event loop: tasks
// posted from any thread, one-shot idle callbacks and the microtask queue,
// plus the call bridge through which other threads run work on the engine
// thread and wait for it.
//
// A task or idle-callback function gets its own record first and then its
// one to three arguments; a microtask function gets (id, data). Every entry
// carries an owner so that everything of one owner can be cancelled at once
// (a null owner means all).
#pragma once

#include "platform/memory/Collected.h"

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <unordered_set>
#include <uv.h>

namespace Quendril {

class MessageLoop;
class Mutex;
class RunLoop;

struct MessageLoopTask;

// Releases what a record's arguments own when the record is dropped without
// running (a destroyed loop, a cancelled task or owner). It runs on the
// loop's thread, so it may free collector blocks.
using TaskDiscardFunction = void (*)(MessageLoopTask*);

// One record layout for posted tasks and idle callbacks. Task records live
// on the process heap (any thread may post); idle-callback records are
// uncollectable collector blocks, so what their arguments point to stays
// alive while they are scheduled.
struct MessageLoopTask {
    void* function;
    void* arguments[3];
    unsigned argumentCount;
    uv_timer_t* timer; // idle callbacks only
    MessageLoop* loop;
    void* owner;
    bool alive; // tasks only
    // Null for most records.
    TaskDiscardFunction discard;
};
using Idler = MessageLoopTask;

using TaskFunction1 = void (*)(MessageLoopTask*, void*);
using TaskFunction2 = void (*)(MessageLoopTask*, void*, void*);
using TaskFunction3 = void (*)(MessageLoopTask*, void*, void*, void*);
using MicrotaskFunction = void (*)(uint64_t id, void* data);

struct Microtask {
    uint64_t id;
    void* owner;
    MicrotaskFunction function;
    void* data;
};

class IMessageLoop { };

class MessageLoop : public Collected, public IMessageLoop {
public:
    // A new message loop on the process-wide default loop. Engine thread.
    static MessageLoop* create();

    // Any thread. Returns the task record, or null when the loop has been
    // destroyed: the post is refused, nothing is called and the arguments
    // stay the caller's. A task accepted with a discard function gets either
    // its function or its discard function called, exactly once, on the
    // loop's thread; the record is complete before another thread can see
    // it, so workers may post blocks that only the loop's thread may free.
    virtual MessageLoopTask* postTask(
        void* owner, TaskFunction1, void* argument, TaskDiscardFunction discard = nullptr)
        = 0;
    virtual MessageLoopTask* postTask(void* owner, TaskFunction2, void* argument1, void* argument2,
        TaskDiscardFunction discard = nullptr)
        = 0;
    // Engine thread. Idle callbacks fire on the loop's next timer phase in
    // the order they were added. Null when the loop has been destroyed.
    virtual Idler* addIdler(void* owner, TaskFunction1, void* argument) = 0;
    virtual Idler* addIdler(void* owner, TaskFunction2, void* argument1, void* argument2) = 0;
    virtual Idler* addIdler(
        void* owner, TaskFunction3, void* argument1, void* argument2, void* argument3)
        = 0;
    // Engine thread. An idle callback that already fired or was removed is ignored.
    virtual void removeIdler(Idler*) = 0;
    // Engine thread; only for a task that has not run yet.
    virtual void cancelTask(MessageLoopTask*) = 0;
    // Engine thread: drops the owner's queued tasks, idle callbacks and
    // microtasks without running them; null drops everything.
    virtual void removeIdlersOf(void* owner) = 0;
    // Engine thread: drops every pending task, idle callback and microtask
    // without running it. Later posts are dropped.
    virtual void destroy() = 0;
    // Any thread: runs the function later on the engine thread (as an idle
    // callback when posted from the engine thread, else as a task). An empty
    // function raises std::bad_function_call on the caller.
    virtual MessageLoopTask* postFunction(const std::function<void()>&) = 0;
    virtual RunLoop* runLoop() { return nullptr; }

    // Engine thread. Returns the new microtask's id.
    uint64_t queueMicrotask(void* owner, MicrotaskFunction, void* data);
    // Runs queued microtasks in order, including those queued while they
    // run. Each record is taken off the queue before it is called, so a
    // drain started inside another one never runs a microtask twice.
    void runMicrotasks();
    void removeMicrotasksOf(void* owner);
    // True when the calling thread is the one that created the loop.
    bool isLoopThread() const;

    size_t pendingMicrotaskCount() const
    {
        return static_cast<size_t>(m_microtaskCount - m_microtaskHead);
    }
    bool isDestroyed() const { return m_destroyed; }

protected:
    MessageLoop();
    ~MessageLoop();

    void setMicrotaskCapacity(uint64_t capacity);
    static void wakeIdlerFired(MessageLoopTask*, void* loop);

    std::unordered_set<Idler*> m_idlers;
    Mutex* m_taskMutex;
    uint64_t m_microtaskIdCounter { 0 };
    Idler* m_wakeIdler;
    // Queued microtasks are [m_microtaskHead, m_microtaskCount) of the array.
    Microtask* m_microtasks { nullptr };
    uint64_t m_microtaskHead { 0 };
    uint64_t m_microtaskCount { 0 };
    uint64_t m_microtaskCapacity { 0 };
    pid_t m_creatorThreadId;
    bool m_destroyed { false };
};

// The call bridge.
// Records the calling thread as the engine thread and, once per process,
// prepares the bridge. Called first thing on the engine thread.
void prepareMainThread();
// Runs the process-wide run loop on the calling thread until it is quit.
void runMainThread();
// Runs the function on the engine thread and returns when it has run: at
// once on the engine thread, otherwise one caller at a time. An exception
// thrown by the function is raised again on the caller.
void callOnMainThreadSync(const std::function<void()>&);
// True once the engine thread has prepared the bridge (and while its loop
// has not been stopped).
bool isMainThreadPrepared();
// Marks the engine thread's loop as ended: blocking calls from other threads
// are fatal from then on instead of waiting for ever.
void markMainThreadStopped();

} // namespace Quendril
