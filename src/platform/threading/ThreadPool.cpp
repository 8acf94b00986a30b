/*
 * Runs queued functions on a fixed set of threads that are started on demand and joined on the
 * message loop's thread. addWork queues an item and, under the work mutex, claims an idle slot if
 * there is one; the claimed thread then runs workerLoop, which drains the list and gives its slot
 * back under that same mutex. Blocks a worker is done with travel through releaseOnLoop to a loop
 * task that frees them. The Thread callbacks maintain m_running, the list of threads that stop
 * still has to join.
 */
#include "platform/threading/ThreadPool.h"

#include "platform/logging/Assertions.h"
#include "platform/memory/PowerOfTwo.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/threading/Mutex.h"

#include <cstring>
#include <vector>

namespace Quendril {

namespace {

    // Uncollectable: keeps the pool alive while one of its workers runs.
    struct WorkerHolder {
        ThreadPool* pool;
        // The worker's slot, valid for both m_threads and m_workerActive.
        uint64_t index;
    };

    // A collected array of `capacity` pointers holding the first `count` of `from`.
    Thread** reallocateThreads(Thread** from, uint64_t count, uint64_t capacity)
    {
        // Scanned memory, not atomic: the Thread pointers stored here must be visible to the
        // collector.
        auto** array = static_cast<Thread**>(GC_MALLOC(capacity * sizeof(Thread*)));
        RELEASE_ASSERT(array);
        if (count)
            memcpy(array, from, count * sizeof(Thread*));
        if (from)
            GC_FREE(from);
        return array;
    }

} // namespace

ThreadPool* ThreadPool::create(unsigned threadCount, MessageLoop* loop)
{
    auto* pool = new ThreadPool(threadCount, loop);
    GC_REGISTER_FINALIZER_NO_ORDER(pool, &ThreadPool::finalize, nullptr, nullptr, nullptr);
    return pool;
}

ThreadPool::ThreadPool(unsigned threadCount, MessageLoop* loop)
    : m_loop(loop)
    , m_workMutex(Mutex::create())
{
    // Atomic memory holds no pointers and comes back uncleared, hence the memset below. One byte
    // is allocated even for zero threads.
    m_workerActive = static_cast<bool*>(GC_MALLOC_ATOMIC(threadCount ? threadCount : 1));
    RELEASE_ASSERT(m_workerActive);
    memset(m_workerActive, 0, threadCount ? threadCount : 1);
    for (unsigned i = 0; i < threadCount; ++i) {
        Thread* thread = new Thread(this);
        if (m_threadCapacity < m_threadCount + 1) {
            m_threadCapacity = powerOfTwoAbove(m_threadCount + 1);
            m_threads = reallocateThreads(m_threads, m_threadCount, m_threadCapacity);
        }
        m_threads[m_threadCount++] = thread;
    }
}

ThreadPool::~ThreadPool() = default;

void ThreadPool::finalize(void* object, void*) { static_cast<ThreadPool*>(object)->~ThreadPool(); }

void ThreadPool::addWork(void* owner, ThreadFunction function, void* data)
{
    if (m_stopping)
        return;
    auto* item = static_cast<WorkItem*>(GC_MALLOC_UNCOLLECTABLE(sizeof(WorkItem)));
    RELEASE_ASSERT(item);
    *item = WorkItem { data, owner };
    // m_threadCount is no valid slot, so it stands for "no idle worker found".
    uint64_t start = m_threadCount;
    {
        MutexLocker locker(m_workMutex);
        m_work.push_back(WorkEntry { function, item });
        for (uint64_t i = 0; i < m_threadCount; ++i) {
            if (!m_workerActive[i]) {
                // The slot is claimed before the mutex is released, so a later addWork cannot pick
                // it again while its thread is still being started.
                m_workerActive[i] = true;
                start = i;
                break;
            }
        }
    }
    if (start == m_threadCount)
        return; // every worker is busy and will take the item
    Thread* thread = m_threads[start];
    // A worker that has just ended may not be joined yet.
    thread->finishUnjoined();
    auto* holder = static_cast<WorkerHolder*>(GC_MALLOC_UNCOLLECTABLE(sizeof(WorkerHolder)));
    RELEASE_ASSERT(holder);
    *holder = WorkerHolder { this, start };
    thread->run(m_loop, &ThreadPool::workerLoop, holder);
}

void ThreadPool::workerLoop(void* argument)
{
    auto* holder = static_cast<WorkerHolder*>(argument);
    ThreadPool* pool = holder->pool;
    for (;;) {
        WorkEntry entry;
        {
            MutexLocker locker(pool->m_workMutex);
            if (pool->m_work.empty()) {
                pool->m_workerActive[holder->index] = false;
                break;
            }
            entry = pool->m_work.front();
            pool->m_work.pop_front();
        }
        // Runs without the mutex, so a long item holds up neither addWork nor the other workers.
        entry.function(entry.item->data);
        pool->releaseOnLoop(entry.item);
    }
    // The holder keeps the pool alive until here.
    pool->releaseOnLoop(holder);
}

// Posts the block to the loop for freeing; if the loop no longer takes tasks, the block is parked
// in m_unreleased until stop.
void ThreadPool::releaseOnLoop(void* block)
{
    // A loop destroyed with the task still queued calls the discard
    // function instead, on the engine thread too.
    if (m_loop->postTask(nullptr, &ThreadPool::freeBlockTask, block, &ThreadPool::discardBlock))
        return;
    MutexLocker locker(m_workMutex);
    m_unreleased.push_back(block);
}

void ThreadPool::freeBlockTask(MessageLoopTask*, void* block) { GC_FREE(block); }

void ThreadPool::discardBlock(MessageLoopTask* task) { GC_FREE(task->arguments[0]); }

void ThreadPool::freeUnreleased()
{
    std::vector<void*> blocks;
    {
        // Takes the whole list in one swap, so the mutex is held briefly and the blocks are freed
        // outside it.
        MutexLocker locker(m_workMutex);
        blocks.swap(m_unreleased);
    }
    for (void* block : blocks)
        GC_FREE(block);
}

void ThreadPool::stop()
{
    m_stopping = true;
    // Works on a copy: finishUnjoined calls threadFinished, and removeRunning then shifts
    // m_running or frees it in the middle of the walk.
    std::vector<Thread*> running(m_running, m_running + m_runningCount);
    for (Thread* thread : running)
        thread->finishUnjoined();
    // Must follow the joins, because a worker that is still draining the list can add blocks.
    freeUnreleased();
}

void ThreadPool::threadStarted(Thread* thread) { appendRunning(thread); }

void ThreadPool::threadFinished(Thread* thread) { removeRunning(thread); }

void ThreadPool::appendRunning(Thread* thread)
{
    if (m_runningCapacity < m_runningCount + 1) {
        m_runningCapacity = powerOfTwoAbove(m_runningCount + 1);
        m_running = reallocateThreads(m_running, m_runningCount, m_runningCapacity);
    }
    m_running[m_runningCount++] = thread;
}

void ThreadPool::removeRunning(Thread* thread)
{
    uint64_t index = 0;
    while (index < m_runningCount && m_running[index] != thread)
        ++index;
    if (index == m_runningCount)
        return;
    // Closes the gap and keeps the start order of the remaining threads.
    memmove(
        m_running + index, m_running + index + 1, (m_runningCount - index - 1) * sizeof(Thread*));
    m_running[--m_runningCount] = nullptr;
    if (!m_runningCount) {
        GC_FREE(m_running);
        m_running = nullptr;
        m_runningCapacity = 0;
    } else if (m_runningCount < m_runningCapacity / 2) {
        // Reallocates once fewer than half the slots are used: with a capacity of 8 that happens
        // when 3 threads are left, not at 4.
        m_runningCapacity = powerOfTwoAbove(m_runningCount);
        m_running = reallocateThreads(m_running, m_runningCount, m_runningCapacity);
    }
}

} // namespace Quendril
