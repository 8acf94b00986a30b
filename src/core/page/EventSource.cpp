/*
 * Drives one event stream as a cycle of timer, request and parser. scheduleReconnect arms a timer
 * whose callback, connect, calls sendRequest; the request client then reports through
 * didReceiveResponseHeaders, didReceiveBytes and didFinish, and didFinish arms the timer again.
 * Bytes go into the parser, which hands back messages and retry times through ParserClient.
 * m_readyState steers the cycle: once it is Closed, those three callbacks do nothing. A parser is
 * kept after its stream ends, because it holds the id to send when reconnecting.
 */
#include "core/page/EventSource.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/HeaderTable.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResponseData.h"
#include "core/messaging/MessageEvent.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "kestrone/ValueRef.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/Timer.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <strings.h>

namespace Quendril {

// Nested in EventSource so that it may call the private didReceiveMessage and setReconnectionTime
// on the parser's behalf.
class EventSource::ParserClient final : public EventSourceParser::Client {
public:
    explicit ParserClient(EventSource* source)
        : m_source(source)
    {
    }
    void didReceiveMessage(String* type, String* data, String* lastEventId) override
    {
        m_source->didReceiveMessage(type, data, lastEventId);
    }
    void setReconnectionTime(uint32_t milliseconds) override { m_source->setReconnectionTime(milliseconds); }

private:
    EventSource* m_source;
};

namespace {

// Maps request states to the source's public callbacks; states other than HeadersReceived and Done
// are ignored.
class EventSourceResourceRequestClient final : public ResourceRequestClient {
public:
    explicit EventSourceResourceRequestClient(EventSource* source)
        : m_source(source)
    {
    }
    void onReadyStateChange(ResourceRequest* request, bool) override
    {
        if (request->readyState() == ResourceRequest::HeadersReceived)
            m_source->didReceiveResponseHeaders(request);
        else if (request->readyState() == ResourceRequest::Done)
            m_source->didFinish();
    }
    void onProgressEvent(ResourceRequest* request, bool) override
    {
        ResponseData* response = request->response();
        if (!response)
            return;
        // The bytes must reach the parser before releaseBody drops them. The parser copies an
        // unfinished line into its own buffer, so no later call needs this body.
        if (!response->body.empty())
            m_source->didReceiveBytes(response->body.data(), response->body.size());
        // Nothing of the stream accumulates.
        response->releaseBody();
    }

private:
    EventSource* m_source;
};

std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// The charset a Content-type value names, when one of its parameters does
// (the last one decides); empty otherwise.
bool charsetOf(const std::string& contentType, std::string* charset)
{
    bool found = false;
    size_t start = 0;
    // "text/event-stream; charset=utf-8" gives a first part without '=', which is skipped, then "
    // charset=utf-8", whose trimmed name matches and whose value is utf-8. After a trailing ';'
    // start equals the size, and one last empty part is read before the loop ends.
    while (start <= contentType.size()) {
        size_t end = contentType.find(';', start);
        std::string part = contentType.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t equals = part.find('=');
        if (equals != std::string::npos && strcasecmp(trimmed(part.substr(0, equals)).c_str(), "charset") == 0) {
            *charset = trimmed(part.substr(equals + 1));
            found = true;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return found;
}

bool isUTF8Label(std::string charset)
{
    // A quoted "UTF-8" loses its quotes first; the size test keeps a lone quote from counting as
    // both ends.
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
        charset = charset.substr(1, charset.size() - 2);
    return strcasecmp(charset.c_str(), "utf-8") == 0;
}

} // namespace

// The checks come before anything is registered, so a throw leaves no request client, timer or
// cleanup callback behind. document must not be null.
EventSource::EventSource(Document* document, String* url, bool withCredentials)
    : m_document(document)
    , m_request(new ResourceRequest(document->executionContext()))
    , m_parserClient(new ParserClient(this))
    , m_withCredentials(withCredentials)
{
    ExecutionContext* context = document->executionContext();
    if (!url || url->isEmpty())
        throw new DOMException(context, DOMException::SyntaxError, "Cannot open an EventSource to an empty URL.");
    // A relative url resolves against the context's base URL, or against the document's own URL
    // when there is no context.
    ResourceURL* base = context ? context->baseURL() : document->url();
    auto* resolved = new ResourceURL(url, base ? base->urlString() : nullptr);
    if (!resolved->isValid()) {
        std::string message = "Cannot open an EventSource to '" + url->toUTF8String() + "'. The URL is invalid.";
        throw new DOMException(context, DOMException::SyntaxError, message.c_str());
    }
    if (context && !context->contentSecurityPolicy()->allowSource(ContentSecurityPolicy::ConnectSrc, resolved))
        throw new DOMException(context, DOMException::SecurityError);
    m_request->addClient(new EventSourceResourceRequestClient(this));
    m_url = resolved;
    // m_url must be set by now, since connect reads it. The request starts from a timer after
    // kFirstDelay (10 ms), not here, so script can attach its handlers before the first event.
    scheduleReconnect();
    if (context)
        context->addActiveResourceRequest(m_request);
    if (Window* window = document->window()) {
        m_pageEndGuard = window->addCleanupCallback(
            [](void* source) { static_cast<EventSource*>(source)->close(); }, this);
    }
}

ExecutionContext* EventSource::executionContext() const { return m_document ? m_document->executionContext() : nullptr; }

String* EventSource::url() const { return m_url ? m_url->urlString() : String::emptyString; }

void EventSource::scheduleReconnect()
{
    if (m_closed)
        return;
    ExecutionContext* context = executionContext();
    WebView* view = context ? context->webView() : nullptr;
    if (!view)
        return;
    m_timerId = view->timer()->addTimer(m_nextDelay, context->globalScope(), &EventSource::connect, this, false);
}

void EventSource::stopTimer()
{
    ExecutionContext* context = executionContext();
    WebView* view = context ? context->webView() : nullptr;
    // An id of -1 means that no timer is pending, so this can be called at any point of the cycle.
    if (view && m_timerId >= 0)
        view->timer()->removeTimer(static_cast<uint32_t>(m_timerId));
    m_timerId = -1;
}

void EventSource::connect(void* data)
{
    auto* source = static_cast<EventSource*>(data);
    // The timer has fired, so its id is dropped before the failure path below can reach stopTimer
    // with it.
    source->m_timerId = -1;
    ResourceURL::SchemeKind kind = source->m_url->kind();
    if (kind != ResourceURL::Data && kind != ResourceURL::Http && kind != ResourceURL::Https) {
        source->failedAccessControlCheck();
        return;
    }
    if (source->m_readyState == Connecting)
        source->sendRequest();
}

void EventSource::sendRequest()
{
    // The short first delay applies once: from here on the next wait is the reconnection time.
    m_nextDelay = m_reconnectionTime;
    auto* data = new RequestData();
    data->method = String::fromASCII("GET");
    data->url = m_url;
    if (ResourceURL* documentURL = m_document->url()) {
        int32_t policy = m_document->referrerPolicy() < 0 ? ReferrerPolicyEmpty : m_document->referrerPolicy();
        data->referrer = new ReferrerURL(*documentURL, static_cast<ReferrerPolicy>(policy));
    }
    data->credentials = m_withCredentials ? RequestCredentialsInclude : RequestCredentialsSameOrigin;
    m_request->open(data, HeaderTable::create());
    m_request->addRequestHeader(String::fromASCII("Accept"), String::fromASCII("text/event-stream"));
    m_request->addRequestHeader(String::fromASCII("Cache-Control"), String::fromASCII("no-cache"));
    // The first connection has no parser and sends no id. Later ones send the id of the last
    // finished block; an id from a block that the stream cut off is left out.
    if (m_parser && !m_parser->lastEventId().empty()) {
        const EventSourceParser::Text& id = m_parser->lastEventId();
        m_request->addRequestHeader(String::fromASCII("Last-Event-ID"), String::fromUTF8(std::string(id.data(), id.size())));
    }
    m_request->send(String::emptyString, true);
}

void EventSource::didReceiveResponseHeaders(ResourceRequest* request)
{
    if (m_readyState == Closed)
        return;
    ResponseData* response = request->response();
    uint32_t status = response ? response->status : 0;
    std::string mimeType = response && response->mimeType ? response->mimeType->toUTF8String() : std::string();
    std::string charset;
    const std::string* contentType = request->responseHeaders() ? request->responseHeaders()->find("Content-type") : nullptr;
    // A missing Content-type header, or one that names no charset, passes; a charset that is named
    // must be UTF-8.
    bool charsetOK = !contentType || !charsetOf(*contentType, &charset) || isUTF8Label(charset);
    std::string lowerType = mimeType;
    for (char& c : lowerType)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // The search runs on the lowercase type, so letter case and trailing parameters do not matter.
    if (status == 200 && lowerType.find("text/event-stream") != std::string::npos && charsetOK) {
        m_accepted = true;
        // A fresh parser discards any half-read line or block of the previous stream, while the
        // last event id carries over.
        m_parser = new EventSourceParser(m_parserClient, m_parser ? m_parser->lastEventId() : EventSourceParser::Text());
        dispatchSimpleEvent("open");
        m_readyState = Open;
        return;
    }
    m_accepted = false;
    std::string message;
    // When both the charset and the MIME type are wrong, the charset is the one reported.
    if (status == 200 && !charsetOK)
        message = "EventSource's response has a charset (\"" + charset + "\") that is not UTF-8. Aborting the connection.";
    else if (status == 200)
        message = "EventSource's response has a MIME type (\"" + mimeType
            + "\") that is not \"text/event-stream\". Aborting the connection.";
    else
        message = "Failed to load resource: the server responded with a status of " + std::to_string(status);
    QUENDRIL_LOG_ERROR("console.error: %s", message.c_str());
    // Closing comes first, so error listeners see the Closed state and no reconnection follows a
    // refused response.
    abortConnection();
    dispatchSimpleEvent("error");
}

void EventSource::didReceiveBytes(const char* bytes, size_t length)
{
    // m_accepted keeps the body of a refused response out of a parser left from an earlier
    // connection.
    if (m_accepted && m_parser && m_readyState != Closed)
        m_parser->append(bytes, length);
}

void EventSource::didFinish()
{
    if (m_readyState == Closed)
        return;
    m_readyState = Connecting;
    m_accepted = false;
    // The timer is armed before listeners run, so a close() called from the error event cancels it
    // through stopTimer.
    scheduleReconnect();
    dispatchSimpleEvent("error");
}

void EventSource::abortConnection()
{
    // Closed is set before the abort, so a Done state reported while aborting makes didFinish
    // return instead of scheduling a reconnection.
    m_readyState = Closed;
    m_request->abort(false);
    stopTimer();
    if (ExecutionContext* context = executionContext())
        context->removeActiveResourceRequest(m_request);
}

void EventSource::failedAccessControlCheck()
{
    QUENDRIL_LOG_ERROR("console.error: EventSource cannot load %s. Cross origin requests are only supported for "
                       "protocol schemes: http, https, data.",
        m_url->urlString()->toUTF8String().c_str());
    abortConnection();
}

void EventSource::close()
{
    // Done ahead of the early return, because a source closed by a refused response still has its
    // cleanup entry pointing here.
    if (m_pageEndGuard)
        m_pageEndGuard->data = nullptr;
    if (m_readyState == Closed)
        return;
    // close() may be called from a message listener while the parser is still inside append;
    // stopping it keeps the rest of that chunk from producing events.
    if (m_parser)
        m_parser->stop();
    m_closed = true;
    abortConnection();
}

void EventSource::dispatchSimpleEvent(const char* type)
{
    dispatchEventByUA(new Event(executionContext(), String::fromASCII(type), EventInit(false, false)));
}

void EventSource::didReceiveMessage(String* type, String* data, String* lastEventId)
{
    MessageEventInit init;
    ExecutionContext* context = executionContext();
    ScriptBindingInstance* instance = context ? context->scriptBindingInstance() : nullptr;
    // Without a binding instance the event carries null instead of the text.
    init.data = instance ? instance->createScriptString(data) : Kestrone::ValueRef::createNull();
    init.origin = String::emptyString;
    init.lastEventId = lastEventId;
    if (Window* window = m_document ? m_document->window() : nullptr) {
        init.source.kind = 1;
        init.source.window = window;
    }
    auto* event = new MessageEvent(context, type, init);
    dispatchEventByUA(event);
}

// sendRequest has already copied the old time into m_nextDelay when a retry field arrives, so both
// are set; with m_reconnectionTime alone, the new time would first apply to the second
// reconnection.
void EventSource::setReconnectionTime(uint32_t milliseconds)
{
    m_nextDelay = milliseconds;
    m_reconnectionTime = milliseconds;
}

} // namespace Quendril
