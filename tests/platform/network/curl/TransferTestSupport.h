// A transfer wired to callbacks that record what the network job would see:
// the body, the kept response headers, whether a redirect passed and the
// effective URL at the end of the final header block. Abort is an atomic
// flag, as the engine thread sets it on a running transfer.
#pragma once

#include "platform/network/curl/CurlTransfer.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace VexaTest {

// The transfer keeps raw pointers to this object and to its request, so the object must stay in
// place and outlive perform(). The atomic members delete the implicit copy and move, which rules
// out stale self-pointers.
struct RecordingTransfer {
    Quendril::CurlTransfer transfer;
    Quendril::CurlRequest request;
    std::string body;
    // Counts preflight bytes too, so it can exceed body.size(). It is atomic so another thread can
    // read it while the transfer runs.
    std::atomic<size_t> received { 0 };
    std::atomic<bool> abort { false };
    Quendril::CurlHeaderMap keptHeaders;
    bool headersEnded = false;
    bool redirected = false;
    std::string effectiveURL;

    RecordingTransfer(const std::string& url, const std::string& host, const std::string& method = "GET")
    {
        request.url = url;
        request.host = host;
        request.method = method;
        transfer.request = &request;
        transfer.writeFunction = onWrite;
        transfer.writeData = this;
        transfer.headerFunction = onHeader;
        transfer.headerData = this;
        transfer.progressFunction = onProgress;
        transfer.progressData = this;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* recording = static_cast<RecordingTransfer*>(self);
        // libcurl treats a count other than the chunk's size as a write error, so returning 0 ends
        // the transfer.
        if (recording->abort.load(std::memory_order_acquire))
            return 0;
        // A preflight answer is kept out of body, which holds just the bytes of the actual
        // response.
        if (!recording->transfer.preflightInProgress)
            recording->body.append(data, size * count);
        recording->received += size * count;
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* recording = static_cast<RecordingTransfer*>(self);
        using Result = Quendril::CurlTransfer::HeaderLineResult;
        Result result = recording->transfer.handleHeaderLine(data, size * count);
        if (result == Result::Redirect)
            recording->redirected = true;
        if (result == Result::EndOfHeaders) {
            recording->headersEnded = true;
            recording->keptHeaders = recording->transfer.response->headers;
            const char* url = recording->transfer.effectiveURL();
            // effectiveURL() may yield null, and assigning a null pointer to a std::string is
            // undefined behaviour.
            recording->effectiveURL = url ? url : "";
        }
        // The line is reported as consumed whatever its result, so this callback never stops a
        // transfer.
        return size * count;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // libcurl also calls this while no data arrives, so an abort takes effect on a stalled
        // transfer. Nonzero gives CURLE_ABORTED_BY_CALLBACK.
        return static_cast<RecordingTransfer*>(self)->abort.load(std::memory_order_acquire) ? 1 : 0;
    }
};

// Stands in for the engine thread's message loop: runs posted tasks in order
// on a thread of its own.
class ThreadTaskPoster : public Quendril::NetworkTaskPoster {
public:
    ThreadTaskPoster()
        : m_thread([this] { run(); })
    {
    }
    ~ThreadTaskPoster() override
    {
        // Comes first, while the queue and the thread still work, so that the network side lets go
        // of this poster before they end.
        detachFromNetwork();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_condition.notify_all();
        // Returns after the tasks still queued have run, because run() leaves only on an empty
        // queue. A task must not destroy its own poster: the thread would join itself.
        m_thread.join();
    }
    void postTask(std::function<void()> task) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_tasks.push_back(std::move(task));
            ++m_posted;
        }
        m_condition.notify_all();
    }
    int postedCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_posted;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        while (true) {
            m_condition.wait(guard, [this] { return m_stopping || !m_tasks.empty(); });
            // Waking with nothing queued means m_stopping is set.
            if (m_tasks.empty())
                return;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Tasks run unlocked, so one may call postTask() itself; the mutex is not recursive
            // and would deadlock.
            guard.unlock();
            task();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_condition;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    int m_posted = 0;
    // Declared last, so the lock, condition, queue and flags are initialised before run() starts
    // using them.
    std::thread m_thread;
};

} // namespace VexaTest
