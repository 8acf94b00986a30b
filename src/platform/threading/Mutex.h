// A mutex that lives in the collected heap. The pthread mutex is destroyed by
// a finalizer when the block is collected.
#pragma once

#include "platform/memory/Collected.h"

#include <pthread.h>

namespace Quendril {

class Mutex : public Collected {
public:
    static Mutex* create();

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    // Takes the mutex when it is free; false when another holder has it.
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

private:
    Mutex();
    static void finalize(void* object, void*);

    pthread_mutex_t m_mutex;
};

// Holds a Mutex for the life of a scope.
class MutexLocker {
public:
    explicit MutexLocker(Mutex* mutex)
        : m_mutex(mutex)
    {
        m_mutex->lock();
    }
    ~MutexLocker() { m_mutex->unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    Mutex* m_mutex;
};

} // namespace Quendril
