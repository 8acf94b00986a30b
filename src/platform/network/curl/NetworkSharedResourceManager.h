// The process-wide owner of what all HTTP transfers share: curl's global
// state, the two share handles with their locks, the pool of idle easy
// handles, the cookie jar file and one HTTP/2 thread per host.
#pragma once

#include "platform/network/curl/CurlMultiThread.h"

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Quendril {

class String;
class ResourceURL;

class NetworkSharedResourceManager {
public:
    // Creates the manager on first call.
    static NetworkSharedResourceManager* instance();
    // Tears the manager down (threads joined, handles cleaned up, cookies
    // saved) and forgets it; a later instance() builds a new one.
    static void destroy();
    // The manager when it exists, without creating it.
    static NetworkSharedResourceManager* existingInstance();

    CURLSH* cookieShare() const { return m_cookieShare; }
    CURLSH* plainShare() const { return m_plainShare; }

    std::string cookieFilePath() const;
    void setCookieFilePath(const std::string& path);
    // The names the engine instance's start-up uses.
    void setCookieJarPath(const std::string& path) { setCookieFilePath(path); }
    void loadCookieJar() { loadCookies(); }

    // Easy-handle pool, keyed by host text ("name" or "name:port").
    CURL* takeEasyHandle(const std::string& host);
    void returnEasyHandle(const std::string& host, CURL* handle);
    void clearEasyHandlePool();
    size_t pooledHandleCount();

    // Id of the pending pool clean-up timer (-1 when none); the network job
    // keeps it here so that every completion restarts the same timer.
    int64_t poolTimerId() const { return m_poolTimerId; }
    void setPoolTimerId(int64_t id) { m_poolTimerId = id; }

    // HTTP/2: one multi thread per host. ensureMultiThread runs on the engine
    // thread; addTransfer on the transfer's thread.
    void ensureMultiThread(NetworkTaskPoster* loop, const std::string& host);
    void addTransfer(const std::string& host, Http2Wait* wait);
    // Runs one queued transfer through the host's multi thread and returns
    // curl's result code. Called on the transfer thread.
    int32_t performThroughMultiThread(const std::string& host, Http2Wait* wait, CURL* easy);
    size_t multiThreadCount();
    bool isMultiThreadRunning(const std::string& host);
    // The poster the host's thread record holds (null when none or when
    // there is no record).
    NetworkTaskPoster* taskPosterFor(const std::string& host);
    // Clears every thread record's pointer to the poster; called as the
    // poster goes away.
    void forgetTaskPoster(NetworkTaskPoster* loop);

    // Cookie jar: curl's store behind the cookie share, persisted in the
    // Netscape cookie-file format at cookieFilePath().
    // Reads the jar file into the store (cookies that end with the session
    // are skipped) and writes the store back.
    void loadCookies();
    // Writes the whole store to the jar file through a temporary file that
    // replaces the jar in one rename. False when nothing could be written.
    bool saveCookies();
    // Empties the store and the jar file.
    void clearCookies();
    bool hasCookies();
    // "name=value; name2=value2" of the cookies that apply to the URL.
    String* getCookies(ResourceURL* url);
    // A document.cookie assignment. parseDate turns an Expires text into
    // milliseconds since 1970 (the document's script engine rules); without
    // one, curl's date parser is used.
    using CookieDateParser = std::function<bool(const std::string& text, double& milliseconds)>;
    void setCookie(ResourceURL* url, String* cookieText, const CookieDateParser& parseDate = nullptr);
    // The byte-string forms under the operations above.
    std::string cookiesForURL(const std::string& host, const std::string& path, bool secureURL);
    // A Secure cookie is only set from a secure origin (secureOrigin: an
    // https URL, or plain http to a loopback host); from others the
    // assignment is ignored.
    void setCookieFromText(const std::string& host, const std::string& path, const std::string& cookieText,
        const CookieDateParser& parseDate = nullptr, bool secureOrigin = false);
    // The store as curl lists it (one Netscape line per cookie).
    std::vector<std::string> cookieList();
    // Moves the stored cookies of these names set from a URL of the host
    // and path whose Path attribute was no path ("foo") to the default path
    // of urlPath (CookieJar::pathRepairLines).
    void repairCookiePaths(const std::string& host, const std::string& urlPath, const std::vector<std::string>& names);

private:
    NetworkSharedResourceManager();
    ~NetworkSharedResourceManager();
    NetworkSharedResourceManager(const NetworkSharedResourceManager&) = delete;
    NetworkSharedResourceManager& operator=(const NetworkSharedResourceManager&) = delete;

    void pruneHandlePoolLocked(int64_t now);
    void startMultiThreadLocked(CurlMultiThread* record);
    static void multiLoop(CurlMultiThread* record);
    CURL* createCookieHandle();

    struct PooledHandle {
        CURL* handle;
        int64_t lastUsedMilliseconds;
    };

    CURLSH* m_cookieShare = nullptr;
    CURLSH* m_plainShare = nullptr;
    std::unordered_map<std::string, CurlMultiThread*> m_multiThreads;
    std::mutex* m_multiThreadsMutex = nullptr;
    std::multimap<std::string, PooledHandle> m_handlePool;
    int64_t m_lastPruneMilliseconds = 0;
    int64_t m_poolTimerId = -1;
    std::string m_cookieFilePath;
    mutable std::mutex m_cookieFileLock;
    void* m_opensslMutex = nullptr;
};

} // namespace Quendril
