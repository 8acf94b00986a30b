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

#include <atomic>
#include <new>

namespace Quendril {

// One transfer, from send to its completion handler. Uncollectable: it keeps
// the request alive while a transfer thread works for it, and transfer
// threads may touch it (never the collector).
struct NetworkWork {
    std::atomic<bool> abortFlag { false };
    // Set with abortFlag when a security check refused the response.
    bool securityStop { false };
    // The response must pass the CORS check.
    bool corsCheck { false };
    bool preflightRequired { false };
    bool hasUnsafeHeaders { false };
    bool doPreflight { false };
    bool synchronous { false };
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
    int webSecurityMode { 0 };
    std::string contextOrigin;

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
// to and its id (the id is kept by the network manager). Uncollectable, so
// the collector sees the timer set through it.
struct PoolTimerCell {
    Timer* timer;
};
PoolTimerCell* s_poolTimer = nullptr;
constexpr uint32_t kPoolCleanUpMilliseconds = 5000;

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
    if (!s_poolTimer) {
        s_poolTimer = static_cast<PoolTimerCell*>(GC_MALLOC_UNCOLLECTABLE(sizeof(PoolTimerCell)));
        s_poolTimer->timer = nullptr;
    }
    if (manager->poolTimerId() != -1 && s_poolTimer->timer)
        s_poolTimer->timer->removeTimer(static_cast<uint32_t>(manager->poolTimerId()));
    s_poolTimer->timer = view->timer();
    uint32_t id = view->timer()->addTimer(kPoolCleanUpMilliseconds, request->taskOwner(), clearPoolTimerFired, nullptr, false);
    manager->setPoolTimerId(id);
}

// The referrer a request sends: the page's own URL stands for the default
// "about:client", and only an http or https referrer is ever sent.
std::string referrerText(ResourceRequest* request, ResourceURL* target)
{
    ReferrerURL* referrer = request->requestData()->referrer;
    if (!referrer)
        return std::string();
    if (referrer->urlString()->equals("about:client")) {
        ResourceURL* page = request->context()->url();
        if (!page)
            return std::string();
        referrer = new ReferrerURL(*page, referrer->policy());
    }
    if (referrer->kind() != ResourceURL::Http && referrer->kind() != ResourceURL::Https)
        return std::string();
    return referrer->computeReferrer(target)->toUTF8String();
}

} // namespace

std::string NetworkURLResourceRequestJobDelegate::originOfURL(const std::string& url)
{
    CURLU* handle = curl_url();
    if (!handle)
        return "null";
    std::string origin = "null";
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string schemeText = toLowerCaseStdString(scheme);
        if (schemeText == "http" || schemeText == "https") {
            origin = schemeText + "://" + toLowerCaseStdString(host);
            if (curl_url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK && port) {
                std::string portText = port;
                bool isDefault = (schemeText == "http" && portText == "80") || (schemeText == "https" && portText == "443");
                if (!isDefault)
                    origin += ":" + portText;
            }
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return origin;
}

void NetworkURLResourceRequestJobDelegate::stopTransfer(NetworkWork* work)
{
    work->abortFlag.store(true, std::memory_order_release);
}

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
        request->response()->body.insert(request->response()->body.end(), work->buffer.begin(), work->buffer.end());
        work->buffer.clear();
    }
    uint64_t opened = request->openCount();
    request->changeReadyState(ResourceRequest::Loading, true);
    if (opened == request->openCount())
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
    if (work->abortFlag.load(std::memory_order_acquire))
        return 0;
    ResourceRequest* request = work->request;
    MutexLocker locker(request->mutex());
    if (work->abortFlag.load(std::memory_order_acquire))
        return 0;
    size_t n = size * count;
    if (work->transfer->preflightInProgress)
        return n;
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
    if (work->abortFlag.load(std::memory_order_acquire))
        return 1;
    MutexLocker locker(work->request->mutex());
    work->request->m_loaded = static_cast<uint64_t>(downloadNow);
    work->request->m_total = static_cast<uint64_t>(downloadTotal);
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
    // decision is made here, on the headers of the response that is used.
    if (result == Result::EndOfHeaders || result == Result::EndOfUnkeptHeaders) {
        if (needsCorsCheck(work))
            runCorsChecks(work);
    }
    if (result == Result::EndOfHeaders) {
        request->m_redirectLocation = transfer->response->lastLocation;
        if (!request->m_redirectLocation.empty()) {
            const char* effective = transfer->effectiveURL();
            request->m_finalURL = effective ? effective : "";
        }
        request->responseHeaders()->map() = transfer->response->headers;
    }
    return n;
}

void NetworkWork::runNetworkTransfer(void* data)
{
    auto* work = static_cast<NetworkWork*>(data);
    CurlTransfer* transfer = work->transfer;
    if (work->doPreflight) {
        int32_t result = transfer->performPreflight();
        int64_t status = transfer->response ? transfer->response->status : 0;
        if (result != CURLE_OK || status < 200 || status >= 300 || work->securityStop
            || work->abortFlag.load(std::memory_order_acquire)) {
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
            request->response()->body.insert(request->response()->body.end(), work->buffer.begin(), work->buffer.end());
            work->buffer.clear();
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
            request->didFailLoading(ResourceRequest::Timeout, ResourceErrorTimeout);
        } else {
            QUENDRIL_LOG_INFO("failed to open[%d] %s", static_cast<int>(result), url.c_str());
            request->response()->status = 0;
            request->didFailLoading(ResourceRequest::Error, CurlTransfer::errorCodeForResult(result));
        }
    } else {
        uint64_t opened = request->openCount();
        if (hasData) {
            request->changeReadyState(ResourceRequest::Loading, true);
            if (opened == request->openCount())
                request->changeProgressState(ResourceRequest::Progress, true);
        }
        if (opened == request->openCount())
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
    if (!view || !view->messageLoop()) {
        request->response()->status = 0;
        request->didFailLoading(ResourceRequest::Error, ResourceErrorUnknown);
        return;
    }

    NetworkWork* work = NetworkWork::create();
    work->request = request;
    work->loop = view->messageLoop();
    work->synchronous = data->syncMode == RequestSyncModeSynchronous;
    work->transfer = new CurlTransfer();
    work->mode = data->mode;
    work->destination = data->destination;
    work->credentials = data->credentials;
    work->useCORSPreflight = data->useCORSPreflight;
    work->webSecurityMode = view->webSecurityMode();
    ResourceURL* pageURL = request->context()->url();
    work->contextOrigin = pageURL ? NetworkURLResourceRequestJobDelegate::originOfURL(pageURL->urlString()->toUTF8String()) : "null";

    CurlHeaderMap headers = request->requestHeaders()->map();
    bool sameOrigin = request->isSameOrigin();
    bool includeCredentials;
    if (data->mode == RequestModeNavigate)
        includeCredentials = true;
    else if (isSubresourceDestination(data->destination) && data->mode != RequestModeCors)
        includeCredentials = true;
    else if (data->credentials == RequestCredentialsSameOrigin)
        includeCredentials = sameOrigin;
    else
        includeCredentials = data->credentials == RequestCredentialsInclude;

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
    if (headers.find("Referer") == headers.end())
        values.referrer = referrerText(request, url);
    addEngineHeaders(headers, values);

    CurlRequest& curlRequest = work->curlRequest;
    curlRequest.url = url->urlString()->toUTF8String();
    curlRequest.host = values.host;
    curlRequest.method = data->method->toUTF8String();
    curlRequest.headers = std::move(headers);
    curlRequest.body = body ? body->toUTF8String() : std::string();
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
