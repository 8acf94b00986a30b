// The pieces one HTTP/2 host thread shares with the transfers it drives: the
// one-shot completion signal, the wait record a transfer queues, and the
// per-host thread record. Everything here lives on the process heap; no
// worker thread ever touches the collector.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Quendril {

// A one-shot semaphore: taken (armed) by the waiting side, given exactly once
// by the other side. A give that comes before the wait is not lost.
class CompletionSignal {
public:
    void take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_given = false;
    }
    // The waiter may free the signal as soon as its wait returns, so the
    // broadcast happens under the lock: the waiter cannot return (it needs
    // the lock back) until give() has stopped touching the signal.
    void give()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_given = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_condition.wait(guard, [this] { return m_given; });
    }
    // Nothing to free: the signal is released with the record that holds it.
    void release() { }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_given = false;
};

// One asynchronous transfer waiting for its host's HTTP/2 thread to run it.
struct Http2Wait {
    CURL* easyHandle = nullptr;
    CompletionSignal signal;
    int32_t result = 0;
};

// The engine thread's side of a host thread: how a transfer thread asks the
// engine thread to restart a host thread that stopped by itself. The web
// view's message loop implements it (posting the task to the engine thread).
// Host thread records point at a poster without owning it; a poster that
// goes away clears those pointers first, under the records' mutex, so that no
// transfer thread posts to it afterwards.
class NetworkTaskPoster {
public:
    virtual ~NetworkTaskPoster();
    // Queues the task and returns; never runs it before returning (it is
    // called with the records' mutex held).
    virtual void postTask(std::function<void()> task) = 0;

protected:
    // A poster whose postTask uses its own members calls this first in its
    // destructor, while those members still exist; the base destructor
    // calls it again, harmlessly.
    void detachFromNetwork();
};

// One host's HTTP/2 thread: it owns a curl multi handle that multiplexes all
// of the host's transfers over one connection.
struct CurlMultiThread {
    // Not owned; null once the poster was destroyed. Read and written only
    // under multiThreadsMutex.
    NetworkTaskPoster* loop = nullptr;
    std::thread thread;
    std::mutex* multiThreadsMutex = nullptr;
    std::atomic<bool> running { true };
    std::atomic<bool> finished { false };
    std::vector<Http2Wait*> pending;
    // The thread's multi handle while it runs (guarded by multiThreadsMutex),
    // so that a new transfer can wake a thread waiting on its sockets.
    CURLM* multi = nullptr;
};

} // namespace Quendril
