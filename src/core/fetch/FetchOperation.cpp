/*
 * Runs one fetch from request to settled response. start() wires a ResourceRequest, its client and
 * a Response together, then sends or fails at once. The client hands load events back to the
 * operation: the headers settle the callback, later progress moves received bytes into the
 * response's stream and its branches, and completion or fail() closes the streams. m_settled
 * guards the single report to the callback, while m_finished stops further work on the load, so
 * both are set before any call out that could re-enter.
 */
#include "core/fetch/FetchOperation.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/HeaderTable.h"
#include "core/fetch/Headers.h"
#include "core/fetch/ReasonPhrase.h"
#include "core/fetch/Request.h"
#include "core/fetch/Response.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResponseData.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/text/StringUtilities.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

const char kFailedToFetch[] = "Failed to fetch";

} // namespace

// Forwards the request's events to the operation, whose own handlers are private. It keeps no
// state beyond the pointer, so the checks for late events sit in those handlers.
class FetchOperation::Client final : public ResourceRequestClient {
public:
    explicit Client(FetchOperation* operation)
        : m_operation(operation)
    {
    }
    void onProgressEvent(ResourceRequest* request, bool) override { m_operation->onProgressEvent(request); }
    void onReadyStateChange(ResourceRequest* request, bool flag) override
    {
        m_operation->onReadyStateChange(request, flag);
    }

private:
    FetchOperation* m_operation;
};

FetchOperation::FetchOperation(ExecutionContext* context, Request* request, FetchCallback* callback)
    : m_context(context)
    , m_request(request)
    , m_callback(callback)
{
}

FetchOperation* FetchOperation::fetch(ExecutionContext* context, String* url, const RequestInit* init, FetchCallback* callback)
{
    auto* request = new Request(context, url, init);
    auto* operation = new FetchOperation(context, request, callback);
    operation->start();
    return operation;
}

FetchOperation* FetchOperation::fetch(ExecutionContext* context, Request* request, FetchCallback* callback)
{
    auto* operation = new FetchOperation(context, request, callback);
    operation->start();
    return operation;
}

// Can settle the fetch before it returns: a refusal here calls fail(), which invokes the
// callback's rejected() while fetch() is still running. Callers must not rely on having the
// operation pointer by then.
void FetchOperation::start()
{
    m_resourceRequest = new ResourceRequest(m_context);
    // The client is attached before open() and send(), so events raised during either reach the
    // operation.
    m_resourceRequest->addClient(new Client(this));
    m_response = new Response(m_context);
    ReadableStream* stream = m_response->body()->getStream();
    // As the stream's source, this operation is told of unread byte counts, cancellation and new
    // branches.
    stream->setSource(this);
    m_resourceRequest->open(m_request->requestData(), m_request->headers()->table());
    m_resourceRequest->setStreamedBody(true);
    // A connection the page's policy refuses fails like a network error.
    ResourceURL* target = m_request->requestData() ? m_request->requestData()->url : nullptr;
    if (m_context && target
        && !m_context->contentSecurityPolicy()->allowSource(ContentSecurityPolicy::ConnectSrc, target)) {
        fail();
        return;
    }

    String* method = m_request->method();
    Body* body = m_request->body();
    String* text = String::emptyString;
    // For GET and HEAD the body is not looked at, and the empty text is sent.
    if (!method->equals("GET") && !method->equals("HEAD")) {
        // Must come before the test below, which would otherwise refuse form data too, as its kind
        // is not TextKind either.
        if (body->hasInit() && body->init().kind == BodyInit::FormDataKind) {
            m_resourceRequest->setBodyBytes(body->bytesForSending());
            m_resourceRequest->send(text, true);
            return;
        }
        if (body->hasInit() && body->init().kind != BodyInit::TextKind) {
            // Bytes of a Blob, a buffer or a stream cannot be sent: the
            // fetch fails rather than hang or send something else.
            QUENDRIL_LOG_WARN("UNIMPLEMENTED! (start): a body that is not text cannot be sent");
            fail();
            return;
        }
        // A body-less POST, PUT or DELETE sends an empty body.
        if (body->hasInit())
            text = body->textForSending();
    }
    m_resourceRequest->send(text, true);
}

bool FetchOperation::hasFailed() const
{
    // A failure before any response (a refused redirect after a
    // preflight leaves no error code) shows as status 0.
    return m_resourceRequest->errorCode() || !m_resourceRequest->response()->status;
}

void FetchOperation::onProgressEvent(ResourceRequest* request)
{
    // Events can still arrive after a cancel or a failure, and must not touch streams that are
    // already closed.
    if (m_cancelled || m_finished)
        return;
    switch (request->progressState()) {
    case ResourceRequest::Progress:
        // Bytes that arrive before the headers settle the fetch stay in the request; the
        // takeBody() after a later event picks them up.
        if (m_settled)
            takeBody();
        break;
    case ResourceRequest::Error:
    case ResourceRequest::Abort:
    case ResourceRequest::Timeout:
        fail();
        break;
    default:
        break;
    }
}

void FetchOperation::onReadyStateChange(ResourceRequest* request, bool flag)
{
    if (m_cancelled || m_finished || !flag)
        return;
    switch (request->readyState()) {
    case ResourceRequest::HeadersReceived:
        // A failed load is not reported here: the Done state or an error progress event does that.
        if (!hasFailed())
            resolveWithHeaders();
        break;
    case ResourceRequest::Done:
        if (hasFailed()) {
            fail();
            return;
        }
        // A load can reach Done without having settled at HeadersReceived. The callback then gets
        // its response first, and the body follows.
        if (!m_settled)
            resolveWithHeaders();
        // The last bytes have to be queued before the streams are finished below.
        takeBody();
        m_finished = true;
        for (ReadableStream* branch : m_branches)
            branch->finish();
        // Detaching the source first means the finished stream no longer calls back into this
        // operation.
        m_response->body()->getStream()->setSource(nullptr);
        m_response->body()->getStream()->finish();
        break;
    default:
        break;
    }
}

void FetchOperation::resolveWithHeaders()
{
    if (m_settled)
        return;
    // Set before the callback runs, so a nested event cannot resolve a second time.
    m_settled = true;
    ResponseData* from = m_resourceRequest->response();
    ResponseData* to = m_response->data();
    // Keeps the low 16 bits: 200 stays 200, and 65736 (65536 + 200) would also become 200.
    to->status = from->status & 0xFFFF;
    to->statusText = String::fromASCII(reasonPhrase(to->status));
    to->redirected = from->redirected;
    to->type = from->type;
    to->mimeType = from->mimeType;
    RequestData* data = m_resourceRequest->requestData();
    to->url = data && data->url ? data->url->urlString() : String::emptyString;
    // Only a response of the CORS type has its headers filtered by exposure; the cookie rule
    // applies to every type.
    bool crossOrigin = from->type == ResponseTypeCors;
    for (const auto& entry : m_resourceRequest->responseHeaders()->map()) {
        // Cookies are never script's to read, nor are the headers a
        // cross-origin response does not expose.
        std::string lower = toLowerCaseStdString(entry.first);
        if (lower == "set-cookie" || lower == "set-cookie2")
            continue;
        if (crossOrigin && !m_resourceRequest->isExposedResponseHeader(entry.first))
            continue;
        String* name = String::fromUTF8(entry.first);
        String* value = String::fromUTF8(entry.second);
        try {
            m_response->headers()->append(name, value);
        } catch (DOMException*) {
            // A received name that is not a token is skipped.
        }
    }
    m_response->body()->getStream()->buffer()->setMimeType(from->mimeType);
    // Comes last, so the callback sees status, URL, headers and MIME type already filled in.
    m_callback->resolved(m_response);
}

// Moves what the request received into the response's stream, so that the
// bytes are held once. A base64 body is decoded only when it is complete.
void FetchOperation::takeBody()
{
    if (m_resourceRequest->base64Body() && m_resourceRequest->readyState() != ResourceRequest::Done)
        return;
    // A reference to the request's own buffer, so that the clear() below empties it there.
    std::vector<char>& bytes = m_resourceRequest->response()->body;
    if (bytes.empty())
        return;
    // Each branch is given the same bytes, and they are cleared only after the last stream has
    // been served.
    for (ReadableStream* branch : m_branches)
        branch->enqueue(bytes.data(), bytes.size());
    if (!m_ownStreamCancelled)
        m_response->body()->getStream()->enqueue(bytes.data(), bytes.size());
    // Without this the next call would queue the same bytes again. If 3 bytes arrive and then 2,
    // the streams get 3 and then 2, not 3 and then 5.
    bytes.clear();
}

// Reports a failure one way only. Before settling, the callback is rejected and the streams are
// left alone; afterwards the callback has its response, so the error goes to the branches and the
// response's stream. Calls after the first do nothing.
void FetchOperation::fail()
{
    if (m_finished)
        return;
    m_finished = true;
    m_resourceRequest->setStreamedBody(false);
    String* message = String::fromASCII(kFailedToFetch);
    ReadableStream* stream = m_response->body()->getStream();
    stream->setSource(nullptr);
    if (!m_settled) {
        m_settled = true;
        m_callback->rejected(message);
        return;
    }
    for (ReadableStream* branch : m_branches)
        branch->fail(message);
    stream->fail(message);
}

void FetchOperation::unreadBytesChanged(uint64_t unread)
{
    if (!m_finished)
        m_resourceRequest->setUnreadBodyBytes(unread);
}

// A branch receives only the bytes taken after it is added. Once the operation has finished, it is
// not recorded.
void FetchOperation::addBranch(ReadableStream* stream)
{
    if (!m_finished)
        m_branches.append(stream);
}

// Called when the response's stream is cancelled. The load is aborted only if no branch exists;
// otherwise it runs on and takeBody() skips this stream.
void FetchOperation::cancelled()
{
    if (m_finished)
        return;
    m_resourceRequest->setStreamedBody(false);
    if (!m_branches.isEmpty()) {
        // A clone still wants the bytes: only this stream stops taking them.
        m_ownStreamCancelled = true;
        return;
    }
    // Both flags are set before abort(), so an event raised by the abort is ignored and the
    // callback hears nothing of it.
    m_cancelled = true;
    m_finished = true;
    m_resourceRequest->abort(false);
}

} // namespace Quendril
