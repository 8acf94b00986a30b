/*
 * Runs the life of one load, from request to a single end that its clients hear. request first
 * offers the load to the loader's caches and otherwise opens a ResourceRequest, whose events
 * ResourceNetworkRequestClient turns into calls of the did methods. Each end sets the state before
 * it tells the clients, then lets go of the client list and, unless a canceled resource is still
 * shared, of the request.
 */
#include "core/loader/Resource.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityOrigin.h"
#include "core/fetch/HeaderTable.h"
#include "core/loader/FileURLAccess.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResourceLoader.h"
#include "core/loader/ResponseData.h"
#include "core/page/WebView.h"
#include "platform/logging/Assertions.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

Resource::Resource(ResourceLoader* loader, ResourceURL* url)
    : m_url(url)
    , m_loader(loader)
    , m_mimeType(String::emptyString)
{
}

void Resource::setRequestHeaders()
{
    if (m_request)
        m_request->requestHeaders()->set("Accept", "*/*");
}

bool Resource::request(RequestData* data, bool async)
{
    m_flags |= Requested;
    m_statusCode = 0;
    m_state = Loading;
    m_responseURL = nullptr;
    // mayServeCacheHitFor compares these two fields, so they are set before the loader is asked
    // for a cached answer.
    m_corsRequest = data->mode == RequestModeCors;
    m_requestCredentials = data->credentials;
    if (m_loader->requestResource(this, data->syncMode))
        return true;
    m_request = new ResourceRequest(m_loader->document()->executionContext());
    m_request->open(data, HeaderTable::create());
    // The client is attached before send because a synchronous transfer can end inside it. By the
    // time send returns, m_request may already be null.
    m_request->addClient(new ResourceNetworkRequestClient(this));
    setRequestHeaders();
    if (m_requestContentType)
        m_request->requestHeaders()->set("Content-Type", m_requestContentType->toUTF8String().c_str());
    m_request->send(m_requestBody ? m_requestBody : String::emptyString, async);
    return true;
}

void Resource::cancel()
{
    // The flag is set even when the load has already ended; the state check below then keeps
    // clients from hearing a second end.
    if (m_flags & CacheHitSource)
        m_flags |= CanceledWhileShared;
    if (m_state == Created || m_state == Loading)
        didLoadCanceled();
}

void Resource::didHeaderReceived(HeaderTable* headers)
{
    for (uint64_t i = 0; i < m_clients.size(); ++i)
        m_clients[i]->didHeaderReceived(this, headers);
}

void Resource::didDataReceived(const char* bytes, size_t length)
{
    // The size is read again on each pass, so a client that cancels from its callback empties the
    // list and ends the loop.
    for (uint64_t i = 0; i < m_clients.size(); ++i)
        m_clients[i]->didDataReceived(this, bytes, length);
}

void Resource::didLoadFinished()
{
    m_state = Finished;
    // A load served without a request skips this and keeps its values. The fields are copied now
    // because finishWithClients drops the request.
    if (m_request) {
        m_mimeType = m_request->response()->mimeType;
        m_statusCode = m_request->response()->status;
        String* url = m_request->response()->url;
        if (url && !url->isEmpty())
            m_responseURL = ResourceURL::create(url);
    }
    finishWithClients();
}

bool Resource::mayServeCacheHitFor(const Resource* resource) const
{
    if (m_corsRequest != resource->m_corsRequest)
        return false;
    // Without CORS the credentials do not matter; with it, a response fetched with omit cannot
    // answer a request with include.
    return !m_corsRequest || m_requestCredentials == resource->m_requestCredentials;
}

bool Resource::isCORSSameOrigin(ExecutionContext* context) const
{
    if (!context || m_state != Finished)
        return false;
    // The address after redirects counts, so a same-origin URL that was redirected to another
    // origin is judged by that other origin.
    ResourceURL* url = responseURL();
    if (!url)
        return false;
    WebView* view = context->webView();
    if (view && view->webSecurityMode() != 0)
        return true;
    switch (url->kind()) {
    case ResourceURL::Data:
    case ResourceURL::Blob:
    case ResourceURL::About:
        // What such a URL holds came from the page (or its script) itself.
        return true;
    case ResourceURL::File:
        return FileURLAccess::mayReadFiles(context);
    case ResourceURL::Http:
    case ResourceURL::Https:
        break;
    default:
        return false;
    }
    // A CORS request that finished with success passed its check (a refusal
    // fails it).
    if (m_corsRequest && m_statusCode >= 200 && m_statusCode < 300)
        return true;
    // CORS requests with a status outside 200 to 299 arrive here too: a 404 from another origin is
    // not readable, one from the context's own origin is.
    SecurityOrigin* origin = context->securityOrigin();
    return origin && origin->equalsOrigin(SecurityOrigin::create(url));
}

void Resource::finishWithClients()
{
    for (uint64_t i = 0; i < m_clients.size(); ++i)
        m_clients[i]->didLoadFinished(this);
    // Dropped only after the loop, so clients can still read the response through
    // resourceRequest().
    m_request = nullptr;
    m_clients.clear();
}

void Resource::didLoadFailed()
{
    m_state = Failed;
    if (m_request)
        m_statusCode = m_request->response()->status;
    for (uint64_t i = 0; i < m_clients.size(); ++i)
        m_clients[i]->didLoadFailed(this);
    m_request = nullptr;
    m_clients.clear();
}

void Resource::didLoadCanceled()
{
    if (m_flags & CacheHitSource)
        m_flags |= CanceledWhileShared;
    // The clients are moved aside and the state is set before anyone is called, so a client that
    // calls cancel again finds nothing left to notify.
    GCVector<ResourceClient*> taken = m_clients;
    m_clients.clear();
    m_state = Canceled;
    for (uint64_t i = 0; i < taken.size(); ++i)
        taken[i]->didLoadCanceled(this);
    if (!m_pendingIdlers.isEmpty()) {
        WebView* view = m_loader->webView();
        if (view && view->messageLoop()) {
            for (MessageLoopTask* idler : m_pendingIdlers)
                view->messageLoop()->removeIdler(idler);
        }
        m_pendingIdlers.clear();
    }
    // A resource that others wait on keeps loading for them.
    if (!(m_flags & CacheHitSource) && m_request) {
        // Detached before the abort, so code that runs during it sees no active request. A shared
        // resource skips this, and its state can still go from Canceled to Finished when the
        // transfer completes.
        ResourceRequest* request = m_request;
        m_request = nullptr;
        request->abort(true);
    }
}

// A kind that can be served from a cache must override this; reaching the base version is a fatal
// error.
void Resource::didCacheHit(Resource*) { RELEASE_ASSERT_NOT_REACHED(); }

void Resource::addPendingIdler(MessageLoopTask* idler)
{
    if (idler)
        m_pendingIdlers.append(idler);
}

void ResourceNetworkRequestClient::onProgressEvent(ResourceRequest* request, bool)
{
    switch (request->progressState()) {
    case ResourceRequest::Load: {
        // The body arrives in one piece, and an empty one still causes a call with length 0. Data
        // goes first because finishing clears the client list.
        const std::vector<char>& body = request->response()->body;
        m_resource->didDataReceived(body.data(), body.size());
        m_resource->didLoadFinished();
        break;
    }
    case ResourceRequest::Error:
    case ResourceRequest::Timeout:
        m_resource->didLoadFailed();
        break;
    // An abort needs nothing here, since didLoadCanceled tells the clients before it aborts the
    // request.
    default:
        break;
    }
}

void ResourceNetworkRequestClient::onReadyStateChange(ResourceRequest* request, bool)
{
    if (request->readyState() == ResourceRequest::HeadersReceived)
        m_resource->didHeaderReceived(request->responseHeaders());
}

} // namespace Quendril
