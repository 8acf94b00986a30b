/*
 * Starts the engine thread and hands work to it. The starter blocks on a semaphore until the new
 * thread has prepared itself, so work sent after initialize finds it ready. Stopping is final:
 * initialize aborts afterwards.
 */
#include "public/delegate/ThreadedCallHelper.h"

#include "platform/logging/Assertions.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/RunLoop.h"

#include <cerrno>
#include <semaphore.h>

namespace VexaDelegate {

struct ThreadedCallHelper::StartSignal {
    sem_t ready;
};

ThreadedCallHelper* ThreadedCallHelper::instance()
{
    // Allocated once and never deleted, so no destructor runs at exit while the engine thread may
    // still use it.
    static ThreadedCallHelper* helper = new ThreadedCallHelper();
    return helper;
}

void ThreadedCallHelper::initialize(bool threaded)
{
    RELEASE_ASSERT(!m_stoppedForTesting);
    if (!threaded) {
        Quendril::prepareMainThread();
        return;
    }
    if (!m_started)
        startThread();
}

void ThreadedCallHelper::startThread()
{
    StartSignal signal;
    sem_init(&signal.ready, 0, 0);
    // Must be set before pthread_create, because the new thread reads it.
    m_startSignal = &signal;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kEngineThreadStackSize);
    int result = pthread_create(
        &m_thread, &attributes,
        [](void* helper) -> void* {
            QUENDRIL_LOG_INFO("Start Vexa thread to run MessageLoop.");
            Quendril::prepareMainThread();
            // The signal lives on the starter's stack and may be gone after this post, so the
            // thread must not touch it again.
            sem_post(&static_cast<ThreadedCallHelper*>(helper)->m_startSignal->ready);
            Quendril::runMainThread();
            return nullptr;
        },
        this);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        QUENDRIL_LOG_ERROR("Failed to create the Vexa thread (error %d)", result);
        RELEASE_ASSERT_NOT_REACHED();
    }
    // A signal handler can interrupt the wait, which is then repeated.
    while (sem_wait(&signal.ready) != 0 && errno == EINTR) { }
    sem_destroy(&signal.ready);
    m_startSignal = nullptr;
    m_started = true;
}

void ThreadedCallHelper::runAndWait(const std::function<void()>& work)
{
    Quendril::callOnMainThreadSync(work);
}

void ThreadedCallHelper::post(Quendril::MessageLoop* loop, const std::function<void()>& work)
{
    loop->postFunction(work);
}

void ThreadedCallHelper::stopEngineThreadForTesting()
{
    if (!m_started || m_stoppedForTesting)
        return;
    // The loop has to be told to quit first, or the join would never return.
    runAndWait([] { Quendril::RunLoopLibUV::defaultRunLoop()->quit(); });
    pthread_join(m_thread, nullptr);
    Quendril::markMainThreadStopped();
    m_started = false;
    m_stoppedForTesting = true;
}

} // namespace VexaDelegate
