#include "platform/network/curl/NetworkSharedResourceManager.h"

#include "platform/logging/Logging.h"
#include "platform/network/curl/CookieJar.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <pthread.h>

namespace Quendril {

namespace {

NetworkSharedResourceManager* s_instance = nullptr;
std::mutex s_instanceLock;

// Locks that curl takes through the share handles, one per lock-data kind.
// Kind 7 is never locked by curl for these shares (they do not share HSTS
// data) and guards the easy-handle pool. Created once per process.
constexpr int kShareMutexCount = 8;
constexpr int kPoolMutexIndex = 7;
std::mutex* s_shareMutexes = nullptr;

constexpr size_t kPoolPruneSize = 12;
constexpr uint64_t kPoolPruneIntervalMilliseconds = 500;
constexpr int64_t kPoolIdleLimitMilliseconds = 250;
constexpr int kMultiWaitMilliseconds = 1000;
constexpr int kMultiIdleSleepMilliseconds = 50;
constexpr int kMultiIdleRoundsBeforeStop = 61;

int64_t nowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void shareLock(CURL*, curl_lock_data data, curl_lock_access, void*)
{
    if (data >= 0 && data < kShareMutexCount)
        s_shareMutexes[data].lock();
}

void shareUnlock(CURL*, curl_lock_data data, void*)
{
    if (data >= 0 && data < kShareMutexCount)
        s_shareMutexes[data].unlock();
}

void sleepMilliseconds(int milliseconds)
{
    struct timespec request { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    struct timespec remaining { };
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

CURLSH* createShare(NetworkSharedResourceManager* manager, bool withCookies)
{
    CURLSH* share = curl_share_init();
    if (!share)
        return nullptr;
    if (withCookies)
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, shareLock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, shareUnlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, manager);
    return share;
}

} // namespace

NetworkTaskPoster::~NetworkTaskPoster()
{
    detachFromNetwork();
}

void NetworkTaskPoster::detachFromNetwork()
{
    if (NetworkSharedResourceManager* manager = NetworkSharedResourceManager::existingInstance())
        manager->forgetTaskPoster(this);
}

NetworkSharedResourceManager* NetworkSharedResourceManager::instance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (!s_instance)
        s_instance = new NetworkSharedResourceManager();
    return s_instance;
}

NetworkSharedResourceManager* NetworkSharedResourceManager::existingInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    return s_instance;
}

void NetworkSharedResourceManager::destroy()
{
    QUENDRIL_LOG_INFO("NetworkSharedResourceManager::destroy()");
    NetworkSharedResourceManager* manager;
    {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        manager = s_instance;
        s_instance = nullptr;
    }
    delete manager;
}

NetworkSharedResourceManager::NetworkSharedResourceManager()
{
    if (!s_shareMutexes)
        s_shareMutexes = new std::mutex[kShareMutexCount];
    m_multiThreadsMutex = new std::mutex();

    // OpenSSL 1.1 and later lock for themselves; one mutex is kept through
    // OpenSSL's allocator for the library's lifetime and no callback is set.
    auto* opensslMutex = static_cast<pthread_mutex_t*>(OPENSSL_malloc(sizeof(pthread_mutex_t)));
    if (opensslMutex)
        pthread_mutex_init(opensslMutex, nullptr);
    m_opensslMutex = opensslMutex;

    curl_global_init(CURL_GLOBAL_ALL);
    m_cookieShare = createShare(this, true);
    m_plainShare = createShare(this, false);
}

NetworkSharedResourceManager::~NetworkSharedResourceManager()
{
    std::unordered_map<std::string, CurlMultiThread*> threads;
    {
        std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
        threads.swap(m_multiThreads);
    }
    for (auto& entry : threads) {
        CurlMultiThread* record = entry.second;
        record->running = false;
        {
            std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
            if (record->multi)
                curl_multi_wakeup(record->multi);
        }
        if (record->thread.joinable())
            record->thread.join();
        // Transfers still queued were never started: wake their threads with
        // an aborted result instead of leaving them waiting forever.
        for (Http2Wait* wait : record->pending) {
            wait->result = CURLE_ABORTED_BY_CALLBACK;
            wait->signal.give();
        }
        delete record;
    }

    // Clearing the pool also brings the jar file up to date.
    clearEasyHandlePool();
    curl_share_cleanup(m_cookieShare);
    curl_share_cleanup(m_plainShare);
    curl_global_cleanup();

    if (m_opensslMutex) {
        pthread_mutex_destroy(static_cast<pthread_mutex_t*>(m_opensslMutex));
        OPENSSL_free(m_opensslMutex);
    }
    delete m_multiThreadsMutex;
}

std::string NetworkSharedResourceManager::cookieFilePath() const
{
    std::lock_guard<std::mutex> guard(m_cookieFileLock);
    return m_cookieFilePath;
}

void NetworkSharedResourceManager::setCookieFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_cookieFileLock);
    m_cookieFilePath = path;
}

CURL* NetworkSharedResourceManager::takeEasyHandle(const std::string& host)
{
    std::lock_guard<std::mutex> guard(s_shareMutexes[kPoolMutexIndex]);
    auto found = m_handlePool.find(host);
    if (found != m_handlePool.end()) {
        CURL* handle = found->second.handle;
        m_handlePool.erase(found);
        curl_easy_reset(handle);
        return handle;
    }
    return curl_easy_init();
}

void NetworkSharedResourceManager::pruneHandlePoolLocked(int64_t now)
{
    uint64_t sinceLastPrune = static_cast<uint64_t>(now - m_lastPruneMilliseconds);
    if (m_handlePool.size() <= kPoolPruneSize && sinceLastPrune <= kPoolPruneIntervalMilliseconds)
        return;
    for (auto it = m_handlePool.begin(); it != m_handlePool.end();) {
        if (now - it->second.lastUsedMilliseconds > kPoolIdleLimitMilliseconds) {
            curl_easy_cleanup(it->second.handle);
            it = m_handlePool.erase(it);
        } else {
            ++it;
        }
    }
    m_lastPruneMilliseconds = now;
}

void NetworkSharedResourceManager::returnEasyHandle(const std::string& host, CURL* handle)
{
    if (!handle)
        return;
    std::lock_guard<std::mutex> guard(s_shareMutexes[kPoolMutexIndex]);
    int64_t now = nowMilliseconds();
    pruneHandlePoolLocked(now);
    m_handlePool.emplace(host, PooledHandle { handle, now });
}

void NetworkSharedResourceManager::clearEasyHandlePool()
{
    {
        std::lock_guard<std::mutex> guard(s_shareMutexes[kPoolMutexIndex]);
        for (auto& entry : m_handlePool)
            curl_easy_cleanup(entry.second.handle);
        m_handlePool.clear();
    }
    // The pooled handles carried the cookies their transfers received; the
    // jar file catches up with the store here.
    saveCookies();
}

size_t NetworkSharedResourceManager::pooledHandleCount()
{
    std::lock_guard<std::mutex> guard(s_shareMutexes[kPoolMutexIndex]);
    return m_handlePool.size();
}

void NetworkSharedResourceManager::startMultiThreadLocked(CurlMultiThread* record)
{
    record->running = true;
    record->finished = false;
    record->thread = std::thread(multiLoop, record);
}

void NetworkSharedResourceManager::ensureMultiThread(NetworkTaskPoster* loop, const std::string& host)
{
    std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
    auto found = m_multiThreads.find(host);
    if (found == m_multiThreads.end()) {
        auto* record = new CurlMultiThread();
        record->loop = loop;
        record->multiThreadsMutex = m_multiThreadsMutex;
        m_multiThreads.emplace(host, record);
        startMultiThreadLocked(record);
        return;
    }
    CurlMultiThread* record = found->second;
    if (loop)
        record->loop = loop;
    if (record->finished) {
        record->finished = false;
        if (record->thread.joinable())
            record->thread.join();
        startMultiThreadLocked(record);
    }
}

void NetworkSharedResourceManager::addTransfer(const std::string& host, Http2Wait* wait)
{
    std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
    auto found = m_multiThreads.find(host);
    if (found == m_multiThreads.end()) {
        // No thread was set up for the host (the engine thread did not
        // ask for one, or the manager is shutting down): fail at once.
        wait->result = CURLE_FAILED_INIT;
        wait->signal.give();
        return;
    }
    CurlMultiThread* record = found->second;
    if (record->finished && !record->loop) {
        // The thread stopped by itself and the engine side that could start
        // it again is gone (its view was destroyed): nothing would ever run
        // the transfer.
        wait->result = CURLE_FAILED_INIT;
        wait->signal.give();
        return;
    }
    record->pending.push_back(wait);
    if (record->multi)
        curl_multi_wakeup(record->multi);
    if (!record->finished)
        return;
    record->finished = false;

    // Threads are joined and started on the engine thread only. The poster
    // is used under the lock, so it cannot be forgotten and destroyed between
    // the check above and the post. The record is looked up again on the
    // engine thread: the manager may have been destroyed first.
    NetworkSharedResourceManager* manager = this;
    std::string key = host;
    record->loop->postTask([manager, key] {
        if (existingInstance() != manager)
            return;
        std::lock_guard<std::mutex> guard(*manager->m_multiThreadsMutex);
        auto found = manager->m_multiThreads.find(key);
        if (found == manager->m_multiThreads.end())
            return;
        CurlMultiThread* record = found->second;
        if (record->thread.joinable())
            record->thread.join();
        manager->startMultiThreadLocked(record);
    });
}

int32_t NetworkSharedResourceManager::performThroughMultiThread(const std::string& host, Http2Wait* wait, CURL* easy)
{
    wait->signal.take();
    wait->easyHandle = easy;
    wait->result = 0;
    addTransfer(host, wait);
    wait->signal.wait();
    int32_t result = wait->result;
    wait->signal.release();
    return result;
}

size_t NetworkSharedResourceManager::multiThreadCount()
{
    std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
    return m_multiThreads.size();
}

bool NetworkSharedResourceManager::isMultiThreadRunning(const std::string& host)
{
    std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
    auto found = m_multiThreads.find(host);
    return found != m_multiThreads.end() && !found->second->finished;
}

NetworkTaskPoster* NetworkSharedResourceManager::taskPosterFor(const std::string& host)
{
    std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
    auto found = m_multiThreads.find(host);
    return found != m_multiThreads.end() ? found->second->loop : nullptr;
}

void NetworkSharedResourceManager::forgetTaskPoster(NetworkTaskPoster* loop)
{
    std::lock_guard<std::mutex> guard(*m_multiThreadsMutex);
    for (auto& entry : m_multiThreads) {
        if (entry.second->loop == loop)
            entry.second->loop = nullptr;
    }
}

void NetworkSharedResourceManager::multiLoop(CurlMultiThread* record)
{
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 1L);
    {
        std::lock_guard<std::mutex> guard(*record->multiThreadsMutex);
        record->multi = multi;
    }
    int idleRounds = 0;
    bool stoppedByItself = false;
    std::vector<Http2Wait*> inFlight;

    while (record->running) {
        {
            std::lock_guard<std::mutex> guard(*record->multiThreadsMutex);
            for (Http2Wait* wait : record->pending) {
                curl_easy_setopt(wait->easyHandle, CURLOPT_PRIVATE, wait);
                curl_multi_add_handle(multi, wait->easyHandle);
                inFlight.push_back(wait);
            }
            record->pending.clear();
        }

        // While transfers run, wait on their sockets and let a newly queued
        // transfer wake the wait; with nothing to wait on, return at once.
        if (inFlight.empty())
            curl_multi_wait(multi, nullptr, 0, kMultiWaitMilliseconds, nullptr);
        else
            curl_multi_poll(multi, nullptr, 0, kMultiWaitMilliseconds, nullptr);
        int running = 0;
        curl_multi_perform(multi, &running);

        if (!running) {
            ++idleRounds;
            sleepMilliseconds(kMultiIdleSleepMilliseconds);
        } else {
            idleRounds = 0;
        }

        int messagesLeft = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &messagesLeft)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Http2Wait* wait = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&wait));
            CURLcode result = message->data.result;
            CURL* easy = message->easy_handle;
            curl_multi_remove_handle(multi, easy);
            if (!wait)
                continue;
            for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
                if (*it == wait) {
                    inFlight.erase(it);
                    break;
                }
            }
            wait->result = result;
            wait->signal.give();
        }

        if (idleRounds >= kMultiIdleRoundsBeforeStop) {
            std::lock_guard<std::mutex> guard(*record->multiThreadsMutex);
            if (record->pending.empty() && inFlight.empty()) {
                record->multi = nullptr;
                record->finished = true;
                stoppedByItself = true;
                break;
            }
        }
    }

    // A thread that finished by itself already let go of its multi handle
    // under the lock; the engine thread may be joining it now, holding it.
    if (!stoppedByItself) {
        std::lock_guard<std::mutex> guard(*record->multiThreadsMutex);
        record->multi = nullptr;
    }
    // Transfers cut off by shutdown end as aborted, not as a success with a
    // partial body.
    for (Http2Wait* wait : inFlight) {
        curl_multi_remove_handle(multi, wait->easyHandle);
        wait->result = CURLE_ABORTED_BY_CALLBACK;
        wait->signal.give();
    }
    curl_multi_cleanup(multi);
}

} // namespace Quendril
