/*
 * Runs a request from open to LoadEnd and tells its clients of the steps. open picks a job
 * delegate by the kind of URL, send starts it, and the outcome comes back through
 * didFinishLoading, didFailLoading or didFail. These move a ready state and a progress state,
 * whose changes go to the clients in list order. A client may open the request again while it
 * hears a step, so the reporting sequences compare m_openCount and stop once it has changed.
 * m_mutex guards what is shared with a transfer, such as the current work and the unread byte
 * count.
 */
#include "core/loader/ResourceRequest.h"

#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/fetch/FetchUtils.h"
#include "core/fetch/HeaderTable.h"
#include "core/loader/NetworkURLResourceRequestJobDelegate.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceRequestJobDelegates.h"
#include "core/loader/ResponseData.h"
#include "core/page/WebView.h"
#include "core/util/Base64.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/network/curl/CurlHeaderMap.h"
#include "platform/text/StringUtilities.h"
#include "platform/threading/Mutex.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

ResourceRequest::ResourceRequest(ExecutionContext* context)
    : m_context(context)
    , m_mutex(Mutex::create())
    , m_contentLanguage(String::emptyString)
{
    // The collector hands finalize the base of the block, which it casts to ResourceRequest: the
    // object has to sit at the start of its allocation. The no_order form also finalizes requests
    // that are part of a pointer cycle.
    GC_register_finalizer_no_order(GC_base(this), finalize, nullptr, nullptr, nullptr);
    reset();
    // Appended here, so it hears a step before the clients appended later.
    m_clients.append(new ActiveResourceRequestTracker());
}

void ResourceRequest::finalize(void* object, void*)
{
    // Only the byte strings live outside the collected heap.
    auto* request = static_cast<ResourceRequest*>(object);
    // Swapping with an empty string gives the buffer back, where clear() may keep the capacity.
    std::string().swap(request->m_redirectLocation);
    std::string().swap(request->m_finalURL);
    std::string().swap(request->m_bodyBytes);
}

// Leaves the ready state, the progress state and the open count alone. open calls it after its
// abort, whose error code would otherwise stay on the new load.
void ResourceRequest::reset()
{
    m_errorCode = 0;
    m_contentLanguage = String::emptyString;
    m_redirectLocation.clear();
    m_finalURL.clear();
    m_total = 0;
    m_sendFlag = false;
    m_base64Body = false;
    m_loaded = 0;
}

WebView* ResourceRequest::webView() const { return m_context ? m_context->webView() : nullptr; }

void* ResourceRequest::taskOwner() const { return m_context ? m_context->globalScope() : nullptr; }

Quendril* ResourceRequest::quendril() const
{
    WebView* view = webView();
    return view ? view->engine() : nullptr;
}

void ResourceRequest::open(RequestData* requestData, HeaderTable* requestHeaders)
{
    // A request that started before is aborted first, so that its owner
    // hears Abort and LoadEnd on the response it knew and a transfer still
    // running can no longer reach the new response.
    if (m_progressState > None)
        abort(true);
    // Raised after the abort, so that the abort can run to its end, while a sequence of the old
    // load further up the stack sees a new count and stops.
    ++m_openCount;
    m_requestData = requestData;
    // The caller's table itself is used, so addRequestHeader writes into it. Headers added before
    // open are lost with the table replaced here.
    m_requestHeaders = requestHeaders ? requestHeaders : HeaderTable::create();
    m_preflightRequestData = new RequestData();
    m_preflightRequestData->method = String::fromASCII("OPTIONS");
    m_requestOrigin = SecurityOrigin::create(requestData->url);
    m_response = ResponseData::create();
    m_responseHeaders = HeaderTable::create(HeaderTable::GuardResponse);
    reset();
    m_jobDelegate = createJobDelegate();
    // Comes last, so that clients hearing Opened find the new response, the headers and the
    // delegate in place.
    changeReadyState(Opened, true);
}

void ResourceRequest::send(String* body, bool flag)
{
    // There is no delegate before open, nor after Done, where changeReadyState drops it; a send
    // then does nothing.
    if (!m_jobDelegate)
        return;
    m_context->addActiveResourceRequest(this);
    m_sendFlag = true;
    m_jobDelegate->send(body ? body : String::emptyString, flag);
    // Jobs other than the network's send no body.
    takeBodyBytes();
    changeProgressState(LoadStart, true);
}

// The swap hands the bytes over without a copy and leaves none behind: a second call returns an
// empty string.
std::string ResourceRequest::takeBodyBytes()
{
    std::string bytes;
    bytes.swap(m_bodyBytes);
    m_hasBodyBytes = false;
    return bytes;
}

void ResourceRequest::abort(bool flag)
{
    // Comes first, so that no queued callback or running transfer reports between the steps below.
    cancelPendingTasks();
    m_errorCode = ResourceErrorUnknown;
    bool wasLoadEnd = m_progressState == LoadEnd;
    uint64_t opened = m_openCount;
    // The flags passed on depend on how far the request was. For abort(true) on an opened and sent
    // request, clients hear Abort with false, Done with true and LoadEnd with true, then Unsent
    // with false. wasLoadEnd is read earlier because this call overwrites the progress state.
    changeProgressState(Abort, (m_readyState == Opened && m_sendFlag) ? false : flag);
    if (opened != m_openCount)
        return;
    changeReadyState(Done, (flag && wasLoadEnd) ? false : m_sendFlag);
    if (opened != m_openCount)
        return;
    changeProgressState(LoadEnd, true);
    if (opened != m_openCount)
        return;
    changeReadyState(Unsent, false);
}

void ResourceRequest::addRequestHeader(String* name, String* value)
{
    if (!m_requestHeaders)
        m_requestHeaders = HeaderTable::create();
    m_requestHeaders->addHeader(name->toUTF8String(), value->toUTF8String());
}

void ResourceRequest::removeRequestHeader(String* name)
{
    if (m_requestHeaders)
        m_requestHeaders->erase(name->toUTF8String());
}

// Compares with the origin of the URL given to open; a redirect does not change the answer.
bool ResourceRequest::isSameOrigin() const
{
    return m_context && m_context->securityOrigin()->isSameOrigin(m_requestOrigin);
}

// processResponseHeaders fills the response's list, so names the server exposes are not known
// before HeadersReceived.
bool ResourceRequest::isExposedResponseHeader(const std::string& name) const
{
    std::vector<std::string> exposed;
    if (m_response) {
        for (String* listed : m_response->exposedHeaderNames)
            exposed.push_back(listed->toUTF8String());
    }
    return FetchUtils::isCORSExposedResponseHeader(name, &exposed);
}

ResourceRequestJobInterface* ResourceRequest::createJobDelegate()
{
    ResourceURL* url = m_requestData->url;
    // A request without a URL gets the delegate for unknown URLs, so open always leaves a delegate
    // for send to use.
    switch (url ? url->kind() : ResourceURL::Other) {
    case ResourceURL::File:
        return new FileURLResourceRequestJobDelegate(this);
    case ResourceURL::Blob:
        return new BlobURLResourceRequestJobDelegate(this);
    case ResourceURL::Data:
        return new DataURLResourceRequestJobDelegate(this);
    case ResourceURL::About:
        return new AboutURLResourceRequestJobDelegate(this);
    case ResourceURL::Http:
    case ResourceURL::Https:
        return new NetworkURLResourceRequestJobDelegate(this);
    case ResourceURL::JavaScript:
        return new JavaScriptURLResourceRequestJobDelegate(this);
    default:
        return new UnknownURLResourceRequestJobDelegate(this);
    }
}

void ResourceRequest::changeProgressState(ProgressState next, bool flag)
{
    // Setting the same state again is silent, except for Progress, which may be reported many
    // times in one load.
    if (next != m_progressState || next == Progress) {
        m_progressState = next;
        // Clients may add clients while they are told.
        for (uint64_t i = 0; i < m_clients.size(); ++i)
            m_clients[i]->onProgressEvent(this, flag);
    }
    // Released after the loop, so that clients can still read the body while they hear LoadEnd.
    if (m_progressState == LoadEnd && m_response)
        m_response->releaseBody();
}

void ResourceRequest::processResponseHeaders()
{
    std::string redirectLocation;
    std::string finalURL;
    HeaderMap headers;
    {
        // The lock covers just the copies; the headers are evaluated without it, so that the other
        // side does not wait for that.
        MutexLocker locker(m_mutex);
        redirectLocation = m_redirectLocation;
        finalURL = m_finalURL;
        headers = m_responseHeaders->map();
    }
    auto found = headers.find("Content-type");
    if (found != headers.end())
        m_response->mimeType = String::fromUTF8(found->second);
    found = headers.find("Content-Language");
    if (found != headers.end())
        m_contentLanguage = String::fromUTF8(found->second);
    found = headers.find("Content-Transfer-Encoding");
    if (found != headers.end() && toLowerCaseStdString(found->second) == "base64")
        m_base64Body = true;
    for (const std::string& name : getHeaderValues(headers, "Access-Control-Expose-Headers"))
        m_response->exposedHeaderNames.append(String::fromUTF8(name));

    ResourceURL* responseURL = m_requestData->url;
    if (!redirectLocation.empty())
        responseURL = new ResourceURL(String::fromUTF8(redirectLocation), String::fromUTF8(finalURL));
    if (responseURL) {
        m_response->url = responseURL->urlString();
        SecurityOrigin* origin = SecurityOrigin::create(responseURL);
        // Judged by where the response came from: a same-origin request that was redirected to
        // another origin becomes Cors. An opaque origin leaves the type as it was.
        if (!origin->isOpaque() && !m_context->securityOrigin()->isSameOrigin(origin))
            m_response->type = ResponseTypeCors;
    }
}

void ResourceRequest::changeReadyState(ReadyState next, bool flag)
{
    // Fills in the states a job skipped: going from Opened to Done, clients hear HeadersReceived,
    // Loading and Done. With an error code set, they hear Done alone.
    if (!m_errorCode) {
        if (next == Loading && m_readyState == Opened) {
            changeReadyState(HeadersReceived, true);
        } else if (next == Done && m_readyState == Opened) {
            changeReadyState(HeadersReceived, true);
            changeReadyState(Loading, true);
        } else if (next == Done && m_readyState == HeadersReceived) {
            changeReadyState(Loading, true);
        }
    }
    if (next == HeadersReceived && m_response && m_responseHeaders)
        processResponseHeaders();
    // Decoded in one go before Done is reported; while the state is Loading, clients still see the
    // base64 text.
    if (next == Done && m_base64Body && m_response) {
        std::string decoded = decodeBase64Prefix(m_response->body.data(), m_response->body.size());
        m_response->body.assign(decoded.begin(), decoded.end());
    }
    // Loading is reported again even if it is already the state, as more of the body may have
    // come.
    if (next != m_readyState || next == Loading) {
        m_readyState = next;
        for (uint64_t i = 0; i < m_clients.size(); ++i)
            m_clients[i]->onReadyStateChange(this, flag);
    }
    // Tests the member, not next: a client that opened the request again while hearing Done has
    // set it to Opened, and the new delegate must not be dropped.
    if (m_readyState == Done) {
        if (WebView* view = webView()) {
            if (MessageLoop* loop = view->messageLoop())
                loop->addIdler(taskOwner(), removeActiveRequestIdler, this);
        }
        m_jobDelegate = nullptr;
    }
}

void ResourceRequest::removeActiveRequestIdler(MessageLoopTask*, void* data)
{
    auto* request = static_cast<ResourceRequest*>(data);
    if (request->m_context)
        request->m_context->removeActiveResourceRequest(request);
}

// The order is Progress, Done, Load, LoadEnd; the body has to be complete before this call.
void ResourceRequest::didFinishLoading()
{
    // A client that opens the request again while it hears a step ends
    // this load's reporting: the rest would land on the new load.
    uint64_t opened = m_openCount;
    changeProgressState(Progress, true);
    if (opened != m_openCount)
        return;
    changeReadyState(Done, true);
    if (opened != m_openCount)
        return;
    changeProgressState(Load, true);
    if (opened != m_openCount)
        return;
    changeProgressState(LoadEnd, true);
}

void ResourceRequest::didFailLoading(ProgressState kind, uint32_t errorCode)
{
    // Set before the steps, as changeReadyState skips the states between only with an error code,
    // and the tracker reports the code to the host at Done.
    m_errorCode = errorCode;
    failWith(kind);
}

// Keeps the error code there is. If it is 0, clients also hear the states between, and the tracker
// sends the host no error.
void ResourceRequest::didFail() { failWith(Error); }

void ResourceRequest::failWith(ProgressState kind)
{
    uint64_t opened = m_openCount;
    // Done comes before the failure kind here, while abort reports Abort first. That order is how
    // the tracker tells a failure, which the host hears of, from an abort.
    changeReadyState(Done, true);
    if (opened != m_openCount)
        return;
    changeProgressState(Progress, true);
    if (opened != m_openCount)
        return;
    changeProgressState(kind, true);
    if (opened != m_openCount)
        return;
    changeProgressState(LoadEnd, true);
}

void ResourceRequest::cancelPendingTasks()
{
    WebView* view = webView();
    MessageLoop* loop = view ? view->messageLoop() : nullptr;
    if (loop) {
        for (MessageLoopTask* idler : m_pendingIdlers)
            loop->removeIdler(idler);
    }
    m_pendingIdlers.clear();
    // The data task and the current work are taken back under the lock and set to null, so that
    // later calls do not reach a stopped transfer.
    MutexLocker locker(m_mutex);
    if (m_dataTask) {
        if (loop)
            loop->cancelTask(m_dataTask);
        m_dataTask = nullptr;
    }
    if (m_currentWork) {
        NetworkURLResourceRequestJobDelegate::stopTransfer(m_currentWork);
        m_currentWork = nullptr;
    }
}

void ResourceRequest::setStreamedBody(bool streamed)
{
    MutexLocker locker(m_mutex);
    m_streamedBody = streamed;
    m_unreadBodyBytes = 0;
    // Told with the lock held and after both fields are set, so that the transfer acts on the new
    // values.
    if (m_currentWork)
        NetworkURLResourceRequestJobDelegate::readerProgressed(m_currentWork);
}

void ResourceRequest::setUnreadBodyBytes(uint64_t unread)
{
    MutexLocker locker(m_mutex);
    m_unreadBodyBytes = unread;
    // The transfer is told only when the count is below the limit; a count equal to it does not
    // wake it.
    if (m_currentWork && unread < kResumeBelowBytes)
        NetworkURLResourceRequestJobDelegate::readerProgressed(m_currentWork);
}

void ResourceRequest::addPendingIdler(MessageLoopTask* idler)
{
    if (idler)
        m_pendingIdlers.append(idler);
}

// For an idler that has run: left in the list, it would be handed to removeIdler by the next
// cancelPendingTasks.
void ResourceRequest::removePendingIdler(MessageLoopTask* idler) { m_pendingIdlers.removeFirst(idler); }

void ActiveResourceRequestTracker::onProgressEvent(ResourceRequest* request, bool)
{
    switch (request->progressState()) {
    case ResourceRequest::LoadStart:
        // A synchronous load has already ended when its LoadStart is
        // reported: it is never in flight.
        if (request->readyState() != ResourceRequest::Done)
            request->context()->addResourceRequest(request);
        break;
    case ResourceRequest::Abort:
        m_aborted = true;
        break;
    case ResourceRequest::LoadEnd:
        // LoadEnd also follows the abort of a request that was opened but not sent, so the request
        // removed here may not have been added.
        request->context()->removeResourceRequest(request);
        break;
    default:
        break;
    }
}

void ActiveResourceRequestTracker::onReadyStateChange(ResourceRequest* request, bool)
{
    if (!request->requestData() || !request->errorCode())
        return;
    // An abort is not reported to the host as an error, unless the request was stopped for
    // security.
    if (m_aborted && request->stopRequest() != ResourceRequest::SecurityStop)
        return;
    WebView* view = request->webView();
    if (!view)
        return;
    // Allocated as scanned memory, unlike a plain number, because the record points to the URL
    // string and has to keep it alive.
    auto* record = static_cast<ReceivedErrorRecord*>(GC_MALLOC(sizeof(ReceivedErrorRecord)));
    record->errorCode = static_cast<int32_t>(request->errorCode());
    ResourceURL* url = request->requestData()->url;
    record->url = url ? url->urlString() : String::emptyString;
    view->notifyPublicHandler(OnReceivedError, record, false);
}

} // namespace Quendril
