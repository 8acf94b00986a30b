#include "core/loader/NetworkURLResourceRequestJobDelegate.h"

#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/fetch/FetchUtils.h"
#include "core/fetch/HeaderTable.h"
#include "core/loader/CORSChecks.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResponseData.h"
#include "core/page/WebView.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/message_loop/Timer.h"
#include "platform/network/curl/CurlTransfer.h"
#include "platform/network/curl/NetworkSharedResourceManager.h"
#include "platform/text/StringUtilities.h"
#include "platform/threading/Mutex.h"
#include "platform/threading/Thread.h"
#include "platform/threading/ThreadPool.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <new>

namespace Quendril {

namespace {

// How far past the bytes already received a declared Content-Length is
// believed when room is made for the body. Room never touched costs address
// space, not memory, so a server that claims more than it sends costs little.
constexpr uint64_t kBodyReserveSlack = 128u << 20;
// A transfer buffer larger than this is given back once handed over.
constexpr size_t kKeptBufferCapacity = 1u << 20;

// Moves the received bytes to the end of the body. With a declared length
// the body grows once to its full size rather than by doubling, which
// would hold the old and the new copy together.
void appendToBody(std::vector<char>& body, std::vector<char>& buffer, uint64_t declared)
{
    size_t needed = body.size() + buffer.size();
    if (needed > body.capacity() && declared > needed)
        body.reserve(static_cast<size_t>(std::min<uint64_t>(declared, needed + kBodyReserveSlack)));
    body.insert(body.end(), buffer.begin(), buffer.end());
    if (buffer.capacity() > kKeptBufferCapacity)
        std::vector<char>().swap(buffer);
    else
        buffer.clear();
}

} // namespace

// One transfer, from send to its completion handler. Uncollectable: it keeps
// the request alive while a transfer thread works for it, and transfer
// threads may touch it (never the collector).
struct NetworkWork {
    std::atomic<bool> abortFlag { false };
    // Raised when the view that started the transfer stops its transfers.
    WebBase::TransferStopSignal viewStopped;
    // Set with abortFlag when a security check refused the response.
    bool securityStop { false };
    // The response must pass the CORS check.
    bool corsCheck { false };
    bool preflightRequired { false };
    bool hasUnsafeHeaders { false };
    bool doPreflight { false };
    bool synchronous { false };
    // The transfer thread paused curl's delivery: the engine side had too
    // many bytes waiting for their reader.
    bool paused { false };
    // Wakes a write callback that waits for the reader (guarded by the
    // request's mutex).
    std::condition_variable_any readerProgress;
    ResourceRequest* request { nullptr };
    MessageLoop* loop { nullptr };
    Http2Wait* http2Wait { nullptr };
    CurlTransfer* transfer { nullptr };
    CurlRequest curlRequest;
    // Received bytes not yet handed to the engine thread.
    std::vector<char> buffer;

    // Copies for the transfer thread.
    int32_t mode { 0 };
    int32_t destination { 0 };
    int32_t credentials { 0 };
    bool useCORSPreflight { false };
    bool unsafeRequest { false };
    int webSecurityMode { 0 };
    std::string contextOrigin;
    // What every hop of a redirect chain decides its headers from: the
    // page's own headers, the engine's values, and the Referer the policy
    // gives a target of the referrer's origin, of another origin over https
    // and of another origin over http.
    CurlHeaderMap pageHeaders;
    EngineHeaderValues engineValues;
    bool engineReferrer { false };
    std::string referrerOrigin;
    std::string referrerSameOrigin;
    std::string referrerCrossSecure;
    std::string referrerCrossInsecure;

    // Transfer callbacks: the request or the whole view asked the transfer
    // to stop.
    bool stopped() const
    {
        return abortFlag.load(std::memory_order_acquire) || !viewStopped || viewStopped->load(std::memory_order_acquire);
    }

    static NetworkWork* create()
    {
        void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(NetworkWork));
        RELEASE_ASSERT(memory);
        return new (memory) NetworkWork();
    }
    static void destroy(NetworkWork* work)
    {
        delete work->transfer;
        delete work->http2Wait;
        work->~NetworkWork();
        GC_FREE(work);
    }

    // Transfer thread (or the engine thread for synchronous requests).
    static void runNetworkTransfer(void* data);
    static size_t writeCallback(char* bytes, size_t size, size_t count, void* data);
    static size_t headerCallback(char* line, size_t size, size_t count, void* data);
    static int progressCallback(void* data, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t);
    static bool needsCorsCheck(NetworkWork*);
    static void runCorsChecks(NetworkWork*);
    static bool includesCredentials(int32_t mode, int32_t destination, int32_t credentials, bool sameOrigin);
    static bool redirectCallback(void* data, CurlRequest&, const CurlRedirectHop&);
    static void deliverCompletion(NetworkWork*, bool aborted);
    // Engine thread.
    static void deliverData(MessageLoopTask*, void* work);
    static void responseTask(MessageLoopTask*, void* work);
    static void abortTask(MessageLoopTask*, void* work);
    static void discardWorkTask(MessageLoopTask*);
    static void responseHandler(NetworkWork*);
    static void abortHandler(NetworkWork*);
    static void send(ResourceRequest*, String* body);
};

namespace {

// The pending clean-up of the easy-handle pool: the timer set it was added
// to (its id is kept by the network manager). The set is held weakly, as a
// hidden pointer the collector clears when the set is gone: the set belongs
// to the view of the last transfer, and holding it would keep that view and
// its document alive after the view is closed. Uncollectable, so the link
// lives as long as the process.
struct PoolTimerCell {
    GC_hidden_pointer timer;
};
PoolTimerCell* s_poolTimer = nullptr;

// The set the clean-up was added to, or null when it is gone.
Timer* poolTimer()
{
    if (!s_poolTimer)
        return nullptr;
    return static_cast<Timer*>(GC_call_with_alloc_lock(
        [](void* cell) -> void* {
            GC_hidden_pointer timer = static_cast<PoolTimerCell*>(cell)->timer;
            return timer ? GC_REVEAL_POINTER(timer) : nullptr;
        },
        s_poolTimer));
}

void setPoolTimer(Timer* timer)
{
    if (!s_poolTimer) {
        s_poolTimer = static_cast<PoolTimerCell*>(GC_MALLOC_UNCOLLECTABLE(sizeof(PoolTimerCell)));
        RELEASE_ASSERT(s_poolTimer);
        s_poolTimer->timer = 0;
    }
    void** link = reinterpret_cast<void**>(&s_poolTimer->timer);
    if (s_poolTimer->timer)
        GC_unregister_disappearing_link(link);
    s_poolTimer->timer = GC_HIDE_POINTER(timer);
    GC_general_register_disappearing_link(link, GC_base(timer));
}
constexpr uint32_t kPoolCleanUpMilliseconds = 5000;
// How long a transfer waits for a streamed body's reader before pausing.
constexpr int kReaderWaitMilliseconds = 200;

bool isEventStream(const CurlHeaderMap& headers)
{
    for (const auto& entry : headers) {
        if (entry.second == "text/event-stream")
            return true;
    }
    return false;
}

void clearPoolTimerFired(void*)
{
    if (NetworkSharedResourceManager* manager = NetworkSharedResourceManager::existingInstance()) {
        manager->clearEasyHandlePool();
        manager->setPoolTimerId(-1);
    }
}

void restartPoolTimer(ResourceRequest* request)
{
    WebView* view = request->webView();
    if (!view || !view->timer())
        return;
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    Timer* previous = poolTimer();
    if (manager->poolTimerId() != -1 && previous)
        previous->removeTimer(static_cast<uint32_t>(manager->poolTimerId()));
    if (previous != view->timer())
        setPoolTimer(view->timer());
    uint32_t id = view->timer()->addTimer(kPoolCleanUpMilliseconds, request->taskOwner(), clearPoolTimerFired, nullptr, false);
    manager->setPoolTimerId(id);
}

// The referrer a request sends: the page's own URL stands for the default
// "about:client", and only an http or https referrer is ever sent.
ReferrerURL* effectiveReferrer(ResourceRequest* request)
{
    ReferrerURL* referrer = request->requestData()->referrer;
    if (!referrer)
        return nullptr;
    if (referrer->urlString()->equals("about:client")) {
        ResourceURL* page = request->context()->url();
        if (!page)
            return nullptr;
        referrer = new ReferrerURL(*page, referrer->policy());
    }
    if (referrer->kind() != ResourceURL::Http && referrer->kind() != ResourceURL::Https)
        return nullptr;
    return referrer;
}

std::string referrerForTarget(ReferrerURL* referrer, const char* target)
{
    ResourceURL url(String::fromUTF8(target));
    return referrer->computeReferrer(&url)->toUTF8String();
}

bool isSafelistedMethodText(const std::string& method)
{
    std::string lower = toLowerCaseStdString(method);
    return lower == "get" || lower == "head" || lower == "post";
}

} // namespace

std::string NetworkURLResourceRequestJobDelegate::originOfURL(const std::string& url)
{
    return CurlTransfer::originOfURL(url);
}

void NetworkURLResourceRequestJobDelegate::stopTransfer(NetworkWork* work)
{
    work->abortFlag.store(true, std::memory_order_release);
    work->readerProgress.notify_all();
}

void NetworkURLResourceRequestJobDelegate::readerProgressed(NetworkWork* work) { work->readerProgress.notify_all(); }

// The completion crosses to the engine thread as a posted task (directly for
// synchronous transfers, which already run there).
void NetworkWork::responseTask(MessageLoopTask*, void* work) { responseHandler(static_cast<NetworkWork*>(work)); }
void NetworkWork::abortTask(MessageLoopTask*, void* work) { abortHandler(static_cast<NetworkWork*>(work)); }
void NetworkWork::discardWorkTask(MessageLoopTask* task) { NetworkWork::destroy(static_cast<NetworkWork*>(task->arguments[0])); }

void NetworkWork::deliverCompletion(NetworkWork* work, bool aborted)
{
    if (work->synchronous) {
        if (aborted)
            abortHandler(work);
        else
            responseHandler(work);
        return;
    }
    MutexLocker locker(work->request->mutex());
    work->loop->postTask(nullptr, aborted ? abortTask : responseTask, work, discardWorkTask);
}

// Runs on the engine thread: hands the bytes gathered so far to the response
// and reports them.
void NetworkWork::deliverData(MessageLoopTask*, void* data)
{
    auto* work = static_cast<NetworkWork*>(data);
    ResourceRequest* request = work->request;
    {
        MutexLocker locker(request->mutex());
        request->m_dataTask = nullptr;
        if (request->m_currentWork != work)
            return;
        appendToBody(request->response()->body, work->buffer, request->m_total);
    }
    uint64_t opened = request->openCount();
    request->changeReadyState(ResourceRequest::Loading, true);
    // A client may have aborted or reopened the request meanwhile: then
    // this load has ended and reports nothing more.
    if (opened == request->openCount() && request->readyState() != ResourceRequest::Unsent)
        request->changeProgressState(ResourceRequest::Progress, true);
    MutexLocker locker(request->mutex());
    if (request->m_currentWork == work && request->m_stopRequest != ResourceRequest::NoStop) {
        work->securityStop = request->m_stopRequest == ResourceRequest::SecurityStop;
        work->abortFlag.store(true, std::memory_order_release);
        request->response()->status = 0;
        request->m_stopRequest = ResourceRequest::NoStop;
    }
}

size_t NetworkWork::writeCallback(char* bytes, size_t size, size_t count, void* data)
{
    auto* work = static_cast<NetworkWork*>(data);
    if (work->stopped())
        return 0;
    ResourceRequest* request = work->request;
    MutexLocker locker(request->mutex());
    if (work->stopped())
        return 0;
    size_t n = size * count;
    if (work->transfer->preflightInProgress)
        return n;
    // A streamed body's reader is behind: curl keeps these bytes and hands
    // them over again once the progress callback resumes the transfer.
    if (request->m_streamedBody && !work->synchronous
        && work->buffer.size() + request->m_unreadBodyBytes >= ResourceRequest::kPauseAboveBytes) {
        // A reader that keeps up drains the bytes within moments: waiting
        // for it briefly spares a pause, which curl only lifts at its next
        // progress call (up to a second later). A transfer on a shared
        // HTTP/2 thread does not hold that thread.
        if (!work->http2Wait) {
            auto caughtUp = [work, request] {
                return work->stopped() || !request->m_streamedBody
                    || work->buffer.size() + request->m_unreadBodyBytes < ResourceRequest::kResumeBelowBytes;
            };
            work->readerProgress.wait_for(*request->mutex(), std::chrono::milliseconds(kReaderWaitMilliseconds), caughtUp);
            if (work->stopped())
                return 0;
        }
        if (request->m_streamedBody
            && work->buffer.size() + request->m_unreadBodyBytes >= ResourceRequest::kPauseAboveBytes) {
            work->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    work->buffer.insert(work->buffer.end(), bytes, bytes + n);
    // A synchronous transfer runs on the engine thread inside curl: its
    // bytes wait for the completion, so that no client (and no page script
    // behind one) runs inside curl's callback.
    if (work->synchronous || request->m_dataTask)
        return n;
    request->m_dataTask = work->loop->postTask(nullptr, deliverData, work);
    return n;
}

int NetworkWork::progressCallback(void* data, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t)
{
    auto* work = static_cast<NetworkWork*>(data);
    // curl calls this about once a second even while no byte moves (a
    // server that never answers): a stop is seen within that time.
    if (work->stopped())
        return 1;
    bool resume = false;
    {
        MutexLocker locker(work->request->mutex());
        ResourceRequest* request = work->request;
        request->m_loaded = static_cast<uint64_t>(downloadNow);
        request->m_total = static_cast<uint64_t>(downloadTotal);
        if (work->paused
            && (!request->m_streamedBody
                || work->buffer.size() + request->m_unreadBodyBytes < ResourceRequest::kResumeBelowBytes)) {
            work->paused = false;
            resume = true;
        }
    }
    // curl calls this at least about once a second while paused; resuming
    // may call the write callback at once, so the mutex is not held here.
    if (resume)
        curl_easy_pause(work->transfer->easyHandle, CURLPAUSE_CONT);
    return 0;
}

// Whether the final response of a transfer must pass the CORS check: a
// cross-origin request, or any request that redirects cross-origin. A
// subresource (an image, a sheet) is checked only when its element asked
// for CORS (a crossorigin attribute).
bool NetworkWork::needsCorsCheck(NetworkWork* work)
{
    if (work->mode == RequestModeNavigate)
        return false;
    if (isSubresourceDestination(work->destination) && work->mode != RequestModeCors)
        return false;
    if (work->corsCheck)
        return true;
    const char* url = work->transfer->effectiveURL();
    return url && NetworkURLResourceRequestJobDelegate::originOfURL(url) != work->contextOrigin;
}

void NetworkWork::runCorsChecks(NetworkWork* work)
{
    CurlTransfer* transfer = work->transfer;
    CORSCheckInput input;
    const char* effective = transfer->effectiveURL();
    input.url = effective ? effective : work->curlRequest.url;
    input.method = work->curlRequest.method;
    input.requestHeaders = &work->curlRequest.headers;
    input.responseHeaders = &transfer->response->blockHeaders;
    input.unsafeHeaderNames = work->curlRequest.unsafeHeaderNames;
    input.credentials = work->credentials;
    input.useCORSPreflight = work->useCORSPreflight;
    input.webSecurityMode = work->webSecurityMode;
    bool passed = checkCors(input);
    if (passed && transfer->preflightInProgress)
        passed = checkCORSPreflight(input);
    if (!passed) {
        work->securityStop = true;
        work->abortFlag.store(true, std::memory_order_release);
    }
}

size_t NetworkWork::headerCallback(char* line, size_t size, size_t count, void* data)
{
    auto* work = static_cast<NetworkWork*>(data);
    size_t n = size * count;
    ResourceRequest* request = work->request;
    MutexLocker locker(request->mutex());
    if (work->abortFlag.load(std::memory_order_acquire))
        return n;
    CurlTransfer* transfer = work->transfer;
    using Result = CurlTransfer::HeaderLineResult;
    Result result = transfer->handleHeaderLine(line, n);
    request->response()->status = static_cast<uint32_t>(transfer->response->status);
    if (result == Result::Redirect) {
        request->response()->redirected = true;
        return n;
    }
    // The end of a final header block, whatever its status: the CORS
    // decision is made here, on the headers of the response that is used,
    // and those headers become the request's.
    if (result == Result::EndOfHeaders) {
        if (needsCorsCheck(work))
            runCorsChecks(work);
        request->m_redirectLocation = transfer->response->lastLocation;
        if (!request->m_redirectLocation.empty()) {
            const char* effective = transfer->effectiveURL();
            request->m_finalURL = effective ? effective : "";
        }
        request->responseHeaders()->map() = transfer->response->headers;
    }
    return n;
}

bool NetworkWork::includesCredentials(int32_t mode, int32_t destination, int32_t credentials, bool sameOrigin)
{
    if (mode == RequestModeNavigate)
        return true;
    if (isSubresourceDestination(destination) && mode != RequestModeCors)
        return true;
    if (credentials == RequestCredentialsSameOrigin)
        return sameOrigin;
    return credentials == RequestCredentialsInclude;
}

// Transfer thread, before each followed redirect: the next hop's
// credentials, Origin, Host and Referer are decided for its own URL, and a
// hop to another origin brings the request under CORS control.
bool NetworkWork::redirectCallback(void* data, CurlRequest& request, const CurlRedirectHop& hop)
{
    auto* work = static_cast<NetworkWork*>(data);
    if (work->stopped())
        return false;
    // A request that was preflighted is not redirected: it fails.
    if (work->transfer->preflightDone)
        return false;
    std::string hopOrigin = CurlTransfer::originOfURL(request.url);
    bool sameOrigin = hopOrigin == work->contextOrigin;
    if (hop.becameGet) {
        for (auto it = work->pageHeaders.begin(); it != work->pageHeaders.end();) {
            if (!request.headers.count(it->first))
                it = work->pageHeaders.erase(it);
            else
                ++it;
        }
    }
    if (hop.originChanged) {
        for (auto it = work->pageHeaders.begin(); it != work->pageHeaders.end();) {
            if (toLowerCaseStdString(it->first) == "authorization")
                it = work->pageHeaders.erase(it);
            else
                ++it;
        }
    }
    // The unsafe names were found on the engine thread (the rules need
    // collected strings); a hop only ever drops headers.
    std::vector<std::string> unsafeNames;
    for (const std::string& name : request.unsafeHeaderNames) {
        if (hasHeaderIgnoringCase(work->pageHeaders, name))
            unsafeNames.push_back(name);
    }
    if (!sameOrigin) {
        bool needsPreflight = work->useCORSPreflight
            || (work->unsafeRequest && (!isSafelistedMethodText(request.method) || !unsafeNames.empty()));
        {
            MutexLocker locker(work->request->mutex());
            work->corsCheck = true;
        }
        if (needsPreflight) {
            QUENDRIL_LOG_WARN("Refused to follow a redirect of %s to another origin: the request needs a preflight",
                hop.previousURL.c_str());
            work->securityStop = true;
            work->abortFlag.store(true, std::memory_order_release);
            return false;
        }
    }
    request.includeCredentials = includesCredentials(work->mode, work->destination, work->credentials, sameOrigin);
    request.unsafeHeaderNames = unsafeNames;

    EngineHeaderValues values = work->engineValues;
    values.host = request.host;
    values.sendOrigin = !sameOrigin;
    values.referrer.clear();
    if (work->engineReferrer) {
        if (CurlTransfer::originOfURL(request.url) == work->referrerOrigin)
            values.referrer = work->referrerSameOrigin;
        else if (toLowerCaseStdString(request.url.substr(0, 6)) == "https:")
            values.referrer = work->referrerCrossSecure;
        else
            values.referrer = work->referrerCrossInsecure;
    }
    CurlHeaderMap headers = work->pageHeaders;
    addEngineHeaders(headers, values);
    request.headers = std::move(headers);
    return true;
}

void NetworkWork::runNetworkTransfer(void* data)
{
    auto* work = static_cast<NetworkWork*>(data);
    CurlTransfer* transfer = work->transfer;
    // Queued behind other transfers while its view stopped them.
    if (work->stopped()) {
        transfer->result = CURLE_ABORTED_BY_CALLBACK;
        deliverCompletion(work, true);
        return;
    }
    if (work->doPreflight) {
        int32_t result = transfer->performPreflight();
        int64_t status = transfer->response ? transfer->response->status : 0;
        if (result != CURLE_OK || status < 200 || status >= 300 || work->securityStop
            || work->stopped()) {
            deliverCompletion(work, true);
            return;
        }
        MutexLocker locker(work->request->mutex());
        work->buffer.clear();
        work->request->responseHeaders()->map().clear();
    }
    int32_t result = transfer->perform();
    deliverCompletion(work, result == CURLE_ABORTED_BY_CALLBACK || result == CURLE_WRITE_ERROR);
}

void NetworkWork::abortHandler(NetworkWork* work)
{
    ResourceRequest* request = work->request;
    bool current;
    {
        MutexLocker locker(request->mutex());
        current = request->m_currentWork == work;
        if (current) {
            request->m_currentWork = nullptr;
            if (request->m_dataTask) {
                work->loop->cancelTask(request->m_dataTask);
                request->m_dataTask = nullptr;
            }
            request->response()->status = 0;
        }
    }
    if (current)
        request->didFailLoading(ResourceRequest::Error, ResourceErrorUnknown);
    NetworkWork::destroy(work);
}

void NetworkWork::responseHandler(NetworkWork* work)
{
    if (work->abortFlag.load(std::memory_order_acquire)) {
        abortHandler(work);
        return;
    }
    ResourceRequest* request = work->request;
    bool redirectedAfterPreflight = false;
    bool hasData = false;
    {
        MutexLocker locker(request->mutex());
        bool current = request->m_currentWork == work;
        if (!current) {
            // Abandoned: only the record is left to free.
            request = nullptr;
        } else {
            request->m_currentWork = nullptr;
            hasData = !work->buffer.empty() || request->m_dataTask;
            appendToBody(request->response()->body, work->buffer, request->m_total);
            std::vector<char>().swap(work->buffer);
            if (request->m_dataTask) {
                work->loop->cancelTask(request->m_dataTask);
                request->m_dataTask = nullptr;
            }
            redirectedAfterPreflight = request->response()->redirected && work->transfer->preflightDone;
        }
    }
    if (!request) {
        NetworkWork::destroy(work);
        return;
    }
    restartPoolTimer(request);
    int32_t result = work->transfer->result;
    if (redirectedAfterPreflight) {
        request->response()->status = 0;
        request->didFail();
    } else if (result != CURLE_OK) {
        const std::string& url = work->curlRequest.url;
        if (result == CURLE_OPERATION_TIMEDOUT) {
            QUENDRIL_LOG_INFO("got timeout %s[%d]", url.c_str(), static_cast<int>(request->response()->status));
            // No response reached its end: none is reported.
            request->response()->status = 0;
            request->didFailLoading(ResourceRequest::Timeout, ResourceErrorTimeout);
        } else {
            QUENDRIL_LOG_INFO("failed to open[%d] %s", static_cast<int>(result), url.c_str());
            request->response()->status = 0;
            request->didFailLoading(ResourceRequest::Error, CurlTransfer::errorCodeForResult(result));
        }
    } else {
        uint64_t opened = request->openCount();
        // A client may abort or reopen the request while it hears a step:
        // the rest of this load is then not reported.
        auto current = [request, opened] {
            return opened == request->openCount() && request->readyState() != ResourceRequest::Unsent;
        };
        if (hasData) {
            request->changeReadyState(ResourceRequest::Loading, true);
            if (current())
                request->changeProgressState(ResourceRequest::Progress, true);
        }
        if (current())
            request->didFinishLoading();
    }
    NetworkWork::destroy(work);
}

void NetworkURLResourceRequestJobDelegate::send(String* body, bool)
{
    NetworkWork::send(m_request, body);
}

void NetworkWork::send(ResourceRequest* request, String* body)
{
    RequestData* data = request->requestData();
    WebView* view = request->webView();
    ResourceURL* url = data->url;
    const WebBase::TransferStopSignal* viewStopped = view ? &view->transferStopSignal() : nullptr;
    if (!view || !view->messageLoop() || !viewStopped || !*viewStopped || (*viewStopped)->load(std::memory_order_acquire)) {
        request->response()->status = 0;
        request->didFailLoading(ResourceRequest::Error, ResourceErrorUnknown);
        return;
    }

    NetworkWork* work = NetworkWork::create();
    work->viewStopped = *viewStopped;
    work->request = request;
    work->loop = view->messageLoop();
    work->synchronous = data->syncMode == RequestSyncModeSynchronous;
    work->transfer = new CurlTransfer();
    work->mode = data->mode;
    work->destination = data->destination;
    work->credentials = data->credentials;
    work->useCORSPreflight = data->useCORSPreflight;
    work->unsafeRequest = data->unsafeRequest;
    work->webSecurityMode = view->webSecurityMode();
    ResourceURL* pageURL = request->context()->url();
    work->contextOrigin = pageURL ? NetworkURLResourceRequestJobDelegate::originOfURL(pageURL->urlString()->toUTF8String()) : "null";

    CurlHeaderMap headers = request->requestHeaders()->map();
    bool sameOrigin = request->isSameOrigin();
    bool includeCredentials = includesCredentials(data->mode, data->destination, data->credentials, sameOrigin);

    std::vector<std::string> unsafeNames = FetchUtils::corsUnsafeRequestHeaderNames(headers);
    work->hasUnsafeHeaders = !unsafeNames.empty();
    bool safelistedMethod = FetchUtils::isCORSSafelistedMethod(data->method);
    if (!sameOrigin) {
        data->responseTainting = 1;
        work->corsCheck = true;
        work->preflightRequired = data->useCORSPreflight || (data->unsafeRequest && (!safelistedMethod || work->hasUnsafeHeaders));
    }
    if (work->preflightRequired) {
        work->doPreflight = !safelistedMethod || data->useCORSPreflight || work->hasUnsafeHeaders;
        if (work->doPreflight) {
            RequestData* preflight = request->preflightRequestData();
            preflight->referrer = data->referrer;
            preflight->destination = data->destination;
            preflight->url = data->url;
        }
    }

    EngineHeaderValues values;
    values.locale = view->locale();
    values.userAgent = view->userAgent()->toUTF8String();
    values.host = url->host()->toUTF8String();
    values.sendOrigin = !sameOrigin;
    values.origin = request->context()->securityOrigin()->toString()->toUTF8String();
    if (headers.find("Referer") == headers.end()) {
        if (ReferrerURL* referrer = effectiveReferrer(request)) {
            values.referrer = referrer->computeReferrer(url)->toUTF8String();
            work->engineReferrer = true;
            work->referrerOrigin = CurlTransfer::originOfURL(referrer->urlString()->toUTF8String());
            work->referrerSameOrigin = referrerForTarget(referrer, work->referrerOrigin.c_str());
            work->referrerCrossSecure = referrerForTarget(referrer, "https://redirect.invalid/");
            work->referrerCrossInsecure = referrerForTarget(referrer, "http://redirect.invalid/");
        }
    }
    work->pageHeaders = headers;
    work->engineValues = values;
    addEngineHeaders(headers, values);

    CurlRequest& curlRequest = work->curlRequest;
    curlRequest.url = url->urlString()->toUTF8String();
    curlRequest.host = values.host;
    curlRequest.method = data->method->toUTF8String();
    curlRequest.headers = std::move(headers);
    curlRequest.body = request->hasBodyBytes() ? request->takeBodyBytes() : body ? body->toUTF8String() : std::string();
    curlRequest.includeCredentials = includeCredentials;
    curlRequest.unsafeHeaderNames = unsafeNames;

    CurlTransfer* transfer = work->transfer;
    transfer->request = &curlRequest;
    transfer->timeoutMilliseconds = request->timeoutMilliseconds();
    transfer->proxyURL = view->proxyURL();
    transfer->useHttp2 = view->useHttp2();
    transfer->progressFunction = NetworkWork::progressCallback;
    transfer->progressData = work;
    transfer->headerFunction = NetworkWork::headerCallback;
    transfer->headerData = work;
    transfer->writeFunction = NetworkWork::writeCallback;
    transfer->writeData = work;
    transfer->redirectFunction = NetworkWork::redirectCallback;
    transfer->redirectData = work;
    if (view->useHttp2() && !work->synchronous) {
        work->http2Wait = new Http2Wait();
        transfer->http2Wait = work->http2Wait;
        NetworkSharedResourceManager::instance()->ensureMultiThread(view->networkTaskPoster(), curlRequest.host);
    }

    request->m_currentWork = work;
    if (work->synchronous) {
        NetworkWork::runNetworkTransfer(work);
        return;
    }
    ThreadPool* pool = view->networkPool();
    if (!pool || pool->isStopping()) {
        request->m_currentWork = nullptr;
        NetworkWork::destroy(work);
        request->response()->status = 0;
        request->didFailLoading(ResourceRequest::Error, ResourceErrorUnknown);
        return;
    }
    if (isEventStream(curlRequest.headers)) {
        // A long-lived stream must not hold one of the pool's threads.
        auto* thread = new Thread(pool);
        thread->run(view->messageLoop(), NetworkWork::runNetworkTransfer, work);
        return;
    }
    pool->addWork(request->context(), NetworkWork::runNetworkTransfer, work);
}

} // namespace Quendril
