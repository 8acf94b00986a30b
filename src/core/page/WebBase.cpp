/*
 * Gives a web view its locale, console, network pool, host handlers and blob URLs. A host
 * notification goes straight to its handler or, as a collected record, through an idler of the
 * message loop to runDeferredNotification, which looks the handler up afresh. Blob URLs rest on a
 * table from a Blob's address to a random token; createBlobURL writes the pair as text and
 * parseBlobURLUUID reads it back. At teardown stopNetworkPool has to come before releaseMembers,
 * which gives up the stop signal that stopNetworkPool raises.
 */
#include "core/page/WebBase.h"

#include "binding/Console.h"
#include "core/util/RandomEngine.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/network/curl/CurlMultiThread.h"
#include "platform/text/String.h"
#include "platform/threading/ThreadPool.h"
#include "runtime_icu_binder/ICUSignatures.h"
#include "runtime_icu_binder/RuntimeICUBinder.h"

#include <cstdio>
#include <random>

namespace Quendril {

namespace {

// A host notification waiting in the view's loop.
struct DeferredNotification {
    WebBase* base;
    int32_t kind;
    void* data;
};

constexpr unsigned kNetworkPoolThreadCount = 6;

// Posts the network's restart requests to the view's loop as tasks.
class MessageLoopNetworkTaskPoster final : public NetworkTaskPoster {
public:
    explicit MessageLoopNetworkTaskPoster(MessageLoop* loop)
        : m_loop(loop)
    {
    }
    ~MessageLoopNetworkTaskPoster() override { detachFromNetwork(); }
    void postTask(std::function<void()> task) override { m_loop->postFunction(task); }

private:
    MessageLoop* m_loop;
};

// ICU's canonical form of the locale name, or ICU's default locale when ICU
// rejects the name.
std::string canonicalLocaleName(const char* locale)
{
    using RuntimeICUBinder::ICU;
    char buffer[512];
    RuntimeICUBinder::UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    int32_t length = RuntimeICUBinder::call<ICU::uloc_getName>(locale, buffer, 512, &status);
    // ICU reports warnings as negative codes and errors as positive ones, so a warning still
    // counts as success. A name that fills all 512 bytes has no terminating null, which is why the
    // text is built from the length.
    if (status <= RuntimeICUBinder::U_ZERO_ERROR && length >= 0 && length <= 512)
        return std::string(buffer, static_cast<size_t>(length));
    QUENDRIL_LOG_ERROR("there is an error whild parsing locale %s. use default instead", locale);
    const char* fallback = RuntimeICUBinder::call<ICU::uloc_getDefault>();
    return fallback ? fallback : "";
}

} // namespace

WebBase::WebBase(Quendril* engine, MessageLoop* loop, Timer* timer, const char* locale,
    const char* timeZone, String* userAgent)
    : QuendrilHoldable(engine)
    , m_blobURLs(0)
    , m_timeZone(String::fromUTF8(timeZone ? timeZone : ""))
    , m_userAgent(userAgent)
    , m_messageLoop(loop)
    , m_timer(timer)
{
    m_blobURLs.max_load_factor(0.5f);
    m_locale = canonicalLocaleName(locale ? locale : "");
    m_networkPool = ThreadPool::create(kNetworkPoolThreadCount, loop);
}

WebBase::~WebBase() { delete m_console; }

Console* WebBase::console()
{
    if (!m_console)
        m_console = new Console();
    return m_console;
}

String* WebBase::userAgent() const
{
    if (m_userAgent && !m_userAgent->isEmpty())
        return m_userAgent;
    return String::fromASCII(kDefaultUserAgent);
}

void WebBase::stopNetworkPool()
{
    // Raised before the pool is told to stop: stop() waits for the workers, and a transfer in a
    // worker ends early only once it sees the signal.
    m_transferStopSignal->store(true, std::memory_order_release);
    if (m_networkPool)
        m_networkPool->stop();
}

NetworkTaskPoster* WebBase::networkTaskPoster()
{
    if (!m_networkTaskPoster)
        m_networkTaskPoster = new MessageLoopNetworkTaskPoster(m_messageLoop);
    return m_networkTaskPoster;
}

void WebBase::releaseMembers()
{
    delete m_networkTaskPoster;
    m_networkTaskPoster = nullptr;
    fileResolveHandler = nullptr;
    fileOpenHandler = nullptr;
    fileReadHandler = nullptr;
    fileSizeHandler = nullptr;
    fileCloseHandler = nullptr;
    std::unordered_map<int32_t, std::function<void(void*)>>().swap(m_publicHandlers);
    std::string().swap(m_proxyURL);
    m_blobURLs = BlobMap();
    // Transfers still finishing keep their own share of the signal.
    m_transferStopSignal.reset();
}

void WebBase::setPublicHandler(
    QuendrilPubicWebViewHandlerKind kind, std::function<void(void*)> handler)
{
    m_publicHandlers[kind] = std::move(handler);
}

bool WebBase::hasPublicHandler(QuendrilPubicWebViewHandlerKind kind) const
{
    auto found = m_publicHandlers.find(kind);
    // A kind registered with an empty function counts as having no handler, so setting an empty
    // function switches the kind off.
    return found != m_publicHandlers.end() && found->second;
}

void WebBase::notifyPageEvent(QuendrilPubicWebViewHandlerKind kind, String* url)
{
    struct PageEventRecord {
        String* url;
    };
    // Collected memory, because the collector has to see the url pointer while the notification
    // waits in the loop.
    auto* record = static_cast<PageEventRecord*>(GC_MALLOC(sizeof(PageEventRecord)));
    record->url = url;
    notifyPublicHandler(kind, record, false);
}

void WebBase::notifyPublicHandler(QuendrilPubicWebViewHandlerKind kind, void* data, bool synchronous)
{
    // With no handler at this moment nothing is queued, so a handler set later does not get this
    // event.
    if (!hasPublicHandler(kind))
        return;
    if (synchronous) {
        // A copy: the handler may replace itself while it runs.
        std::function<void(void*)> handler = m_publicHandlers[kind];
        handler(data);
        return;
    }
    // Only the pointer is stored, so what data points to must stay alive until the idler has run.
    auto* record = static_cast<DeferredNotification*>(GC_MALLOC(sizeof(DeferredNotification)));
    *record = DeferredNotification { this, kind, data };
    m_messageLoop->addIdler(nullptr, &WebBase::deferredNotification, record);
}

void WebBase::deferredNotification(MessageLoopTask*, void* data)
{
    auto* record = static_cast<DeferredNotification*>(data);
    record->base->runDeferredNotification(
        static_cast<QuendrilPubicWebViewHandlerKind>(record->kind), record->data);
}

void WebBase::runDeferredNotification(QuendrilPubicWebViewHandlerKind kind, void* data)
{
    // Time has passed since the event was queued: the view may be going down or the handler may
    // have been removed, and then the event is dropped. A handler replaced meanwhile gets the
    // event in place of the old one.
    if (m_teardownStarted || !hasPublicHandler(kind))
        return;
    std::function<void(void*)> handler = m_publicHandlers[kind];
    handler(data);
}

BlobURLEntry WebBase::registerBlobURL(const void* blob)
{
    auto address = reinterpret_cast<uintptr_t>(blob);
    auto found = m_blobURLs.find(address);
    // Registering the same Blob again returns its first token, so URLs handed out earlier stay
    // valid.
    if (found != m_blobURLs.end())
        return BlobURLEntry { true, address, found->second };
    std::uniform_int_distribution<uint32_t> draw(0, UINT32_MAX);
    uint64_t low = draw(randomEngine());
    uint64_t high = draw(randomEngine());
    // Two 32-bit draws make one 64-bit token: low 0x89ABCDEF and high 0x01234567 give
    // 0x0123456789ABCDEF.
    uint64_t token = low | (high << 32);
    m_blobURLs.emplace(address, token);
    return BlobURLEntry { true, address, token };
}

bool WebBase::hasBlobURL(const void* blob) const
{
    return m_blobURLs.find(reinterpret_cast<uintptr_t>(blob)) != m_blobURLs.end();
}

BlobURLEntry WebBase::blobURLEntry(const void* blob) const
{
    auto address = reinterpret_cast<uintptr_t>(blob);
    auto found = m_blobURLs.find(address);
    if (found == m_blobURLs.end())
        return BlobURLEntry();
    return BlobURLEntry { true, address, found->second };
}

bool WebBase::isBlobURLValid(uintptr_t address, uint64_t token) const
{
    auto found = m_blobURLs.find(address);
    // The address alone is not enough: after a revoke, another Blob may be registered at the same
    // address, and its new token makes the old URL fail.
    return found != m_blobURLs.end() && found->second == token;
}

void WebBase::revokeBlobURL(uintptr_t address) { m_blobURLs.erase(address); }

void WebBase::clearBlobURLs() { m_blobURLs.clear(); }

String* createBlobURL(uintptr_t address, uint64_t token, String* origin)
{
    // Takes 16 bits at a time from the low end: for token 0x0123456789ABCDEF group 0 is CDEF and
    // group 3 is 0123. With address 0x00007F1234567890 the identifier reads
    // CDEF89AB-4567-0123-7890-34567F120000.
    auto group = [](uint64_t value, int index) {
        return static_cast<unsigned>((value >> (16 * index)) & 0xFFFF);
    };
    uint64_t a = static_cast<uint64_t>(address);
    char identifier[40];
    snprintf(identifier, sizeof(identifier), "%04X%04X-%04X-%04X-%04X-%04X%04X%04X",
        group(token, 0), group(token, 1), group(token, 2), group(token, 3), group(a, 0),
        group(a, 1), group(a, 2), group(a, 3));
    std::string text = "blob:";
    if (origin)
        text += origin->toUTF8String();
    text += "/";
    text += identifier;
    return String::fromUTF8(text);
}

bool parseBlobURLUUID(String* url, uintptr_t* address, uint64_t* token)
{
    if (!url)
        return false;
    std::string text = url->toUTF8String();
    // The last slash is the one sought, because the origin in front may hold slashes of its own.
    size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash + 1 >= text.size())
        return false;
    std::string identifier = text.substr(slash + 1);
    if (identifier.size() != 36)
        return false;
    // Groups: 4 4 - 4 - 4 - 4 - 4 4 4 hexadecimal digits.
    static const int layout[8] = { 0, 4, 9, 14, 19, 24, 28, 32 };
    // Checking every character first means std::stoul below gets four hexadecimal digits each time
    // and cannot throw; lower-case digits pass too. The outputs are written only after all checks,
    // so a false return leaves them untouched.
    for (size_t i = 0; i < identifier.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (identifier[i] == '-'))
            return false;
        if (!dash && !isxdigit(static_cast<unsigned char>(identifier[i])))
            return false;
    }
    uint64_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = std::stoul(identifier.substr(layout[i], 4), nullptr, 16);
    *token = groups[0] | (groups[1] << 16) | (groups[2] << 32) | (groups[3] << 48);
    *address = static_cast<uintptr_t>(groups[4] | (groups[5] << 16) | (groups[6] << 32) | (groups[7] << 48));
    return true;
}

} // namespace Quendril
