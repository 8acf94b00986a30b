// A fixed set of worker threads fed from a work list. Items run in the order
// they were added, on up to the pool's thread count of threads; a worker
// keeps taking items until the list is empty and then ends, to be joined on
// the engine thread.
#pragma once

#include "platform/threading/Thread.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Quendril {

class ThreadPool final : public Collected, public ThreadClient {
public:
    // Engine thread. The threads start only when work arrives.
    static ThreadPool* create(unsigned threadCount, MessageLoop*);

    // Engine thread: queues one item; dropped after stop.
    void addWork(void* owner, ThreadFunction, void* data);
    // Engine thread: stops taking work and returns once every queued item
    // has run and every started thread has been joined.
    void stop();

    void threadStarted(Thread*) override;
    void threadFinished(Thread*) override;

    uint64_t threadCount() const { return m_threadCount; }
    // Engine thread: the threads started and not yet joined.
    uint64_t runningCount() const { return m_runningCount; }
    bool isStopping() const { return m_stopping; }

private:
    ThreadPool(unsigned threadCount, MessageLoop*);
    ~ThreadPool();
    static void finalize(void* object, void*);

    // Uncollectable: {data, owner}.
    struct WorkItem {
        void* data;
        void* owner;
    };
    struct WorkEntry {
        ThreadFunction function;
        WorkItem* item;
    };

    static void workerLoop(void* pool);
    // Worker: hands an uncollectable block to the engine thread to free.
    void releaseOnLoop(void* block);
    static void freeBlockTask(struct MessageLoopTask*, void* block);
    static void discardBlock(struct MessageLoopTask*);
    void freeUnreleased();
    void appendRunning(Thread*);
    void removeRunning(Thread*);

    bool m_stopping { false };
    MessageLoop* m_loop;
    Thread** m_threads { nullptr };
    uint64_t m_threadCount { 0 };
    uint64_t m_threadCapacity { 0 };
    Thread** m_running { nullptr };
    uint64_t m_runningCount { 0 };
    uint64_t m_runningCapacity { 0 };
    // Guarded by the work-list mutex: the queued items, and per thread
    // whether a worker loop has been claimed for it and not yet decided to
    // end. A worker decides to end under the same lock that addWork takes to
    // queue, so no item is ever left without a worker.
    std::list<WorkEntry> m_work;
    bool* m_workerActive { nullptr };
    // Blocks a worker could not hand over because the loop was already
    // destroyed; stop() frees them once the workers have been joined.
    std::vector<void*> m_unreleased;
    Mutex* m_workMutex;
};

} // namespace Quendril
