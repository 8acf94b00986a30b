// Routes host calls to the engine thread: the process-wide object that starts
// the engine thread (4 MiB of stack) and carries every embedding-API call to
// it, either as a blocking call or as a task posted to a view's loop.
#pragma once

#include <functional>
#include <pthread.h>

namespace Quendril {
class MessageLoop;
}

namespace VexaDelegate {

class ThreadedCallHelper {
public:
    static constexpr size_t kEngineThreadStackSize = 4194304;

    static ThreadedCallHelper* instance();

    // threaded: start the engine thread unless it runs already. Otherwise
    // the calling thread becomes the engine thread (it must run the loop
    // itself). A thread that cannot be created is a fatal error.
    void initialize(bool threaded);
    // Runs `work` on the engine thread and returns once it has run (inline
    // on the engine thread). An exception thrown by `work` reaches the caller.
    void runAndWait(const std::function<void()>& work);
    // Queues `work` on `loop` and returns before it runs.
    void post(::Quendril::MessageLoop* loop, const std::function<void()>& work);

    bool isStarted() const { return m_started; }

    // For test programs only: quits the engine thread's loop and joins the
    // thread, so that the program can exit while no engine code runs. The
    // engine cannot be used again in this process afterwards.
    void stopEngineThreadForTesting();

private:
    ThreadedCallHelper() = default;
    void startThread();

    bool m_started { false };
    bool m_stoppedForTesting { false };
    pthread_t m_thread {};
    // The start handshake: the engine thread posts it once the call bridge
    // is ready.
    struct StartSignal;
    StartSignal* m_startSignal { nullptr };
};

} // namespace VexaDelegate
