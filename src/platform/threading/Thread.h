// A restartable worker thread whose completion is joined on the engine
// thread. The worker never touches the collected heap: when its function
// returns it posts a completion task to the given message loop, which joins
// it there.
#pragma once

#include "platform/memory/Collected.h"

#include <atomic>
#include <pthread.h>

namespace Quendril {

class MessageLoop;
class Mutex;
class Thread;
struct MessageLoopTask;

class ThreadClient {
public:
    virtual void threadStarted(Thread*) = 0;
    virtual void threadFinished(Thread*) = 0;

protected:
    ~ThreadClient() = default;
};

using ThreadFunction = void (*)(void* data);

class Thread : public Collected {
public:
    explicit Thread(ThreadClient*);

    // Engine thread: joins the previous run, if any, then starts the worker
    // calling function(data). Starting a thread that is running is fatal.
    void run(MessageLoop*, ThreadFunction, void* data);
    // Engine thread: waits for the worker to finish, joins it and releases
    // its run record. Nothing happens when no run is recorded.
    void finishUnjoined();

    // Engine thread: whether a worker was started and has not been joined yet.
    bool hasRun() const { return m_run; }
    bool isRunning() const { return m_running; }

private:
    // Uncollectable: the worker's data stays alive while it runs.
    struct RunRecord {
        Thread* thread;
        MessageLoop* loop;
        ThreadFunction function;
        void* data;
        pthread_t handle;
        MessageLoopTask* completionTask;
    };

    static void* threadMain(void* record);
    static void cleanupHandler(void* record);
    static void postCompletion(RunRecord*);
    static void completionTaskFired(MessageLoopTask*, void* record);

    ThreadClient* m_client;
    // Written under the mutex; read by run() without it.
    std::atomic<bool> m_running { false };
    Mutex* m_mutex;
    RunRecord* m_run { nullptr };
};

} // namespace Quendril
