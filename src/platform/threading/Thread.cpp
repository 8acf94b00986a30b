#include "platform/threading/Thread.h"

#include "platform/logging/Assertions.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/threading/Mutex.h"

namespace Quendril {

Thread::Thread(ThreadClient* client)
    : m_client(client)
    , m_mutex(Mutex::create())
{
}

void Thread::run(MessageLoop* loop, ThreadFunction function, void* data)
{
    RELEASE_ASSERT(!m_running);
    finishUnjoined();

    MutexLocker locker(m_mutex);
    if (m_client)
        m_client->threadStarted(this);
    auto* record = static_cast<RunRecord*>(GC_MALLOC_UNCOLLECTABLE(sizeof(RunRecord)));
    RELEASE_ASSERT(record);
    *record = RunRecord { this, loop, function, data, pthread_t(), nullptr };
    m_run = record;
    if (pthread_create(&record->handle, nullptr, &Thread::threadMain, record) != 0)
        RELEASE_ASSERT_NOT_REACHED();
    m_running = true;
}

// Called with the thread's mutex held, on the worker.
void Thread::postCompletion(RunRecord* record)
{
    Thread* thread = record->thread;
    if (!thread->m_running)
        return;
    thread->m_running = false;
    record->completionTask = record->loop->postTask(nullptr, &Thread::completionTaskFired, record);
}

void Thread::completionTaskFired(MessageLoopTask*, void* record)
{
    static_cast<RunRecord*>(record)->thread->finishUnjoined();
}

void Thread::cleanupHandler(void* argument)
{
    // The worker was cancelled inside its function, with the mutex held.
    auto* record = static_cast<RunRecord*>(argument);
    QUENDRIL_LOG_INFO("Thread::cleanupHandler");
    postCompletion(record);
    record->thread->m_mutex->unlock();
}

void* Thread::threadMain(void* argument)
{
    auto* record = static_cast<RunRecord*>(argument);
    Mutex* mutex = record->thread->m_mutex;
    mutex->lock();
    pthread_cleanup_push(&Thread::cleanupHandler, record);
    record->function(record->data);
    pthread_cleanup_pop(0);
    postCompletion(record);
    mutex->unlock();
    return nullptr;
}

void Thread::finishUnjoined()
{
    pthread_t handle;
    RunRecord* record;
    {
        MutexLocker locker(m_mutex);
        record = m_run;
        if (!record)
            return;
        RELEASE_ASSERT(record->loop->isLoopThread());
        // From here the worker posts no completion, and one already posted
        // does nothing.
        m_running = false;
        if (record->completionTask)
            record->loop->cancelTask(record->completionTask);
        m_run = nullptr;
        handle = record->handle;
    }
    // Joined without the mutex: a worker that has not yet taken it must be
    // able to, or the join would never end.
    pthread_join(handle, nullptr);
    if (m_client)
        m_client->threadFinished(this);
    GC_FREE(record);
}

} // namespace Quendril
