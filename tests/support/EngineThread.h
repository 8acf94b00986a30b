// Test helpers for code that runs on the engine thread: start the engine
// thread with the collector on it, run work there, keep collected objects
// reachable between calls, wait for the engine thread to get somewhere, and
// stop the thread when the test program ends.
#pragma once

#include "public/delegate/ThreadedCallHelper.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace VexaTest {

// Starts the engine thread once per process and the collector on it.
inline void startEngineThread()
{
    auto* helper = VexaDelegate::ThreadedCallHelper::instance();
    helper->initialize(true);
    helper->runAndWait([] { initializeCollectorForTests(); });
}

// Runs `work` on the engine thread and waits for it.
inline void onEngineThread(const std::function<void()>& work)
{
    VexaDelegate::ThreadedCallHelper::instance()->runAndWait(work);
}

// Collected objects that the tests keep between engine-thread calls: an
// uncollectable block the collector scans, allocated on the engine thread.
template <typename T, size_t Count = 8> class EngineRoots {
public:
    EngineRoots()
    {
        onEngineThread(
            [this] { m_cells = static_cast<T**>(GC_MALLOC_UNCOLLECTABLE(Count * sizeof(T*))); });
    }
    ~EngineRoots()
    {
        onEngineThread([this] { GC_FREE(m_cells); });
    }
    T*& operator[](size_t index) { return m_cells[index]; }

private:
    T** m_cells { nullptr };
};

// Polls `condition` until it holds or `timeout` passes; true when it held.
inline bool waitUntil(const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Quits the engine thread's loop when the test program ends, so that the
// program exits while no engine code runs.
class EngineThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        VexaDelegate::ThreadedCallHelper::instance()->stopEngineThreadForTesting();
    }
};

} // namespace VexaTest
