// The engine-facing half of every web view: locale, time zone and user
// agent, the view's message loop, timers and network pool, the web-security
// and HTTP/2 switches, the host's custom file-loading callbacks, the table
// of host handlers with their (possibly deferred) notification, and the
// registry behind blob URLs.
#pragma once

#include "platform/memory/GCAllocator.h"
#include "platform/message_loop/Timer.h"

#include "platform/memory/Collected.h"
#include <tsl/robin_map.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Quendril {

class Console;
class MessageLoop;
class NetworkTaskPoster;
class Quendril;
class String;
class ThreadPool;

// The kinds of host handler.
enum QuendrilPubicWebViewHandlerKind : int32_t {
    OnPageStarted = 0,
    OnPageLoaded = 1,
    OnPageParsed = 2,
    OnLoadResource = 3,
    OnReceivedError = 4,
    OnProgressChanged = 5,
    OnDownloadStart = 6,
    OnIdle = 7,
    ShouldOverrideUrlLoading = 8,
    DebuggerShouldInit = 9,
    DebuggerShouldContinueWaiting = 10,
};

// Mixin of objects that hold the engine instance.
class QuendrilHoldable {
public:
    explicit QuendrilHoldable(Quendril* engine)
        : m_engine(engine)
    {
    }
    Quendril* engine() const { return m_engine; }

protected:
    Quendril* m_engine;
};

// A registered blob URL: the Blob's address and its random token.
struct BlobURLEntry {
    bool found { false };
    uintptr_t address { 0 };
    uint64_t token { 0 };
};

class WebBase : public QuendrilHoldable, public Collected, public TimerClient {
public:
    static constexpr const char* kDefaultUserAgent
        = "Mozilla/5.0 (like Gecko/54.0 Firefox/54.0) Quendril/1.3.7";

    WebBase(Quendril*, MessageLoop*, Timer*, const char* locale, const char* timeZone,
        String* userAgent);
    virtual ~WebBase();

    virtual bool isWebView() const { return false; }
    virtual bool isOtherKind() const { return false; }
    void setNeedsRendering() override = 0;
    virtual uint64_t lastRenderingTime() const = 0;

    const std::string& locale() const { return m_locale; }
    String* timeZone() const { return m_timeZone; }
    // The view's user agent, or the default when it is empty.
    String* userAgent() const;
    void setUserAgent(String* userAgent) { m_userAgent = userAgent; }
    const std::string& proxyURL() const { return m_proxyURL; }
    void setProxyURL(const std::string& url) { m_proxyURL = url; }

    MessageLoop* messageLoop() const { return m_messageLoop; }
    // The console of the view's pages, made on first use.
    Console* console();
    Timer* timer() const { return m_timer; }
    ThreadPool* networkPool() const { return m_networkPool; }
    // Raised once, when the view's network pool stops: every transfer the
    // view started reads it at each of its callbacks and stops there, so
    // that no worker keeps the view's teardown waiting on a server that
    // does not answer. Shared with the transfers, which may outlive the
    // view's own members.
    using TransferStopSignal = std::shared_ptr<std::atomic<bool>>;
    const TransferStopSignal& transferStopSignal() const { return m_transferStopSignal; }

    // How the network's HTTP/2 host threads ask this view's engine thread
    // to restart them; made on first use, detached when the view goes.
    NetworkTaskPoster* networkTaskPoster();

    int webSecurityMode() const { return m_webSecurityMode; }
    void setWebSecurityMode(int mode) { m_webSecurityMode = mode; }
    // Whether a page opened from a file may read other files (by
    // XMLHttpRequest and fetch, and the pixels, rules and script errors of
    // the files it loads); off unless the host turns it on.
    bool allowFileAccessFromFiles() const { return m_allowFileAccessFromFiles; }
    void setAllowFileAccessFromFiles(bool allow) { m_allowFileAccessFromFiles = allow; }
    bool useHttp2() const { return m_useHttp2; }
    void setUseHttp2(bool use) { m_useHttp2 = use; }

    void setPublicHandler(QuendrilPubicWebViewHandlerKind, std::function<void(void*)>);
    bool hasPublicHandler(QuendrilPubicWebViewHandlerKind) const;
    // Calls the handler now (synchronous) or from an idle callback of the
    // view's loop, looking it up again then.
    void notifyPublicHandler(QuendrilPubicWebViewHandlerKind, void* data, bool synchronous);
    // The page notifications (started, parsed, loaded) carry a collected
    // record holding the page URL's string; this makes it and notifies
    // asynchronously.
    void notifyPageEvent(QuendrilPubicWebViewHandlerKind, String* url);

    // Custom file loading by the host; empty until the host registers them.
    std::function<const char*(const char*)> fileResolveHandler;
    std::function<void*(const char*)> fileOpenHandler;
    std::function<size_t(unsigned char*, size_t, void*)> fileReadHandler;
    std::function<long(void*)> fileSizeHandler;
    std::function<void(void*)> fileCloseHandler;

    // Blob URL registry, keyed by the Blob's address.
    BlobURLEntry registerBlobURL(const void* blob);
    bool hasBlobURL(const void* blob) const;
    BlobURLEntry blobURLEntry(const void* blob) const;
    bool isBlobURLValid(uintptr_t address, uint64_t token) const;
    void revokeBlobURL(uintptr_t address);
    void clearBlobURLs();
    size_t blobURLCount() const { return m_blobURLs.size(); }

protected:
    // Stops every transfer of the view, then the network pool (which
    // returns once its workers have ended); the view's destruction calls
    // it.
    void stopNetworkPool();
    // Frees what the base holds outside the collected heap (handlers,
    // texts); the view's destruction calls it, since collected blocks are
    // never finalized.
    void releaseMembers();
    void runDeferredNotification(QuendrilPubicWebViewHandlerKind, void* data);
    bool m_teardownStarted { false };

private:
    struct AddressHash {
        size_t operator()(uintptr_t address) const { return address; }
    };
    using BlobMap = tsl::robin_map<uintptr_t, uint64_t, AddressHash, std::equal_to<uintptr_t>,
        GCAllocator<std::pair<uintptr_t, uint64_t>>>;

    static void deferredNotification(struct MessageLoopTask*, void* record);

    BlobMap m_blobURLs;
    std::string m_locale;
    String* m_timeZone;
    String* m_userAgent;
    std::string m_proxyURL;
    std::unordered_map<int32_t, std::function<void(void*)>> m_publicHandlers;
    MessageLoop* m_messageLoop;
    Timer* m_timer;
    ThreadPool* m_networkPool { nullptr };
    TransferStopSignal m_transferStopSignal { std::make_shared<std::atomic<bool>>(false) };
    Console* m_console { nullptr };
    NetworkTaskPoster* m_networkTaskPoster { nullptr };
    int32_t m_webSecurityMode { 0 };
    bool m_useHttp2 { false };
    bool m_allowFileAccessFromFiles { false };
};

// "blob:" + origin + "/" + the 36-character identifier of (address, token).
String* createBlobURL(uintptr_t address, uint64_t token, String* origin);
// Reads the identifier after the last "/"; false when it is malformed.
bool parseBlobURLUUID(String* url, uintptr_t* address, uint64_t* token);

} // namespace Quendril
