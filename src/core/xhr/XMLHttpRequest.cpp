/*
 * Runs one HTTP exchange for script on top of a ResourceRequest: open builds the request data,
 * send hands over the body, and the request reports back through Client. onReadyStateChange first
 * brings the stored response up to date with processResponse and then fires its event, so a
 * listener reads data that fits the state. Text is decoded piece by piece as bytes arrive, while a
 * document or blob is made once from the whole body. open has to come before setRequestHeader and
 * send, which throw outside the Opened state. A failed synchronous load is remembered in
 * m_syncNetworkError until send can throw it.
 */
#include "core/xhr/XMLHttpRequest.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/FetchUtils.h"
#include "core/fetch/FormData.h"
#include "core/fetch/HeaderTable.h"
#include "core/fetch/ReasonPhrase.h"
#include "core/fileapi/Blob.h"
#include "core/html/DOMParser.h"
#include "core/loader/MIMEType.h"
#include "core/loader/MultipartFormData.h"
#include "core/loader/RequestData.h"
#include "core/loader/ResponseData.h"
#include "core/url/URLParser.h"
#include "core/xhr/ProgressEvent.h"
#include "platform/logging/Logging.h"
#include "platform/network/curl/CurlHeaderMap.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"
#include "platform/text/StringUtilities.h"
#include "platform/text/TextConverter.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>

namespace Quendril {

namespace {

// Indexed by ResourceRequest::ProgressState, so the order must follow that enum. The null first
// slot has no event name, and code that walks the table has to step over it.
const char* const kXHRProgressEventNames[] = { nullptr, "loadstart", "progress", "load", "error", "abort", "timeout", "loadend" };

// Indexed by ResponseType: entry 4 is "json" because ResponseTypeJSON is 4. setResponseType
// searches the same table for the way back, so a new type needs its name at the matching place.
const char* const kXHRResponseTypeNames[] = { "", "arraybuffer", "blob", "document", "json", "text" };

// Being noreturn, a failed check ends its method here, and the code below the check can rely on
// what was tested.
[[noreturn]] void throwXHRException(ExecutionContext* context, uint16_t code, const char* message)
{
    throw new DOMException(context, code, message);
}

// A value that would end or split its header line.
bool xhrValueBreaksHeaderLine(String* value)
{
    for (size_t i = 0; i < value->length(); ++i) {
        char32_t c = value->charAt(i);
        // NUL counts as well as CR and LF, since code that handles the line as a C string would
        // end it there.
        if (c == '\r' || c == '\n' || c == 0)
            return true;
    }
    return false;
}

// True up to and including 0x7F. getResponseHeader uses it to answer null for a name with any
// higher character before it looks at the headers.
bool xhrNameIsASCII(String* text)
{
    for (size_t i = 0; i < text->length(); ++i) {
        if (text->charAt(i) > 0x7F)
            return false;
    }
    return true;
}

} // namespace

// The request's client: passes each step on to its XMLHttpRequest.
class XMLHttpRequest::Client final : public ResourceRequestClient {
public:
    explicit Client(XMLHttpRequest* owner)
        : m_owner(owner)
    {
    }
    void onProgressEvent(ResourceRequest* request, bool flag) override { m_owner->onProgressEvent(request, flag); }
    void onReadyStateChange(ResourceRequest* request, bool notify) override { m_owner->onReadyStateChange(request, notify); }

private:
    XMLHttpRequest* m_owner;
};

void XMLHttpRequestEventTarget::fire(Event* event)
{
    // m_observer is read after the dispatch, so an observer that a listener sets or removes
    // already counts for this event.
    dispatchEventByUA(event);
    if (m_observer)
        m_observer->onEvent(this, event);
}

bool XMLHttpRequestUpload::hasListeners() const
{
    for (const char* name : kXHRProgressEventNames) {
        if (name && hasEventListeners(String::fromASCII(name)))
            return true;
    }
    return false;
}

// The same request object serves every later open; the client registered here is what brings its
// steps back to this object.
XMLHttpRequest::XMLHttpRequest(ExecutionContext* context)
    : XMLHttpRequestEventTarget(context)
    , m_request(new ResourceRequest(context))
    , m_upload(new XMLHttpRequestUpload(context))
{
    m_request->addClient(new Client(this));
}

// Without request data there is no mode to read and the answer is false, so callers need no null
// check of their own before open.
bool XMLHttpRequest::isSynchronous() const
{
    RequestData* data = m_request->requestData();
    return data && data->syncMode == RequestSyncModeSynchronous;
}

// An error code counts only once there is request data. While this is true, response processing is
// skipped and the header getters give null or the empty string.
bool XMLHttpRequest::hasFailed() const
{
    return m_request->requestData() && m_request->errorCode();
}

void XMLHttpRequest::open(String* method, String* url)
{
    open(method, url, true, nullptr, nullptr);
}

// All the checks come before m_request->open, and the new data is built on the side. An exception
// from any of them therefore leaves the earlier request and its response as they were.
void XMLHttpRequest::open(String* method, String* url, bool async, String* username, String* password)
{
    ExecutionContext* context = executionContext();
    if (!method || !FetchUtils::isHTTPToken(method))
        throwXHRException(context, DOMException::SyntaxError, "SYNTAX_ERR");
    if (FetchUtils::isForbiddenMethod(method))
        throwXHRException(context, DOMException::SecurityError, "SECURITY_ERR");
    // A timeout and synchronous mode exclude each other. This catches a timeout set before open;
    // setTimeout catches one set after it.
    if (!async && m_request->timeoutMilliseconds())
        throwXHRException(context, DOMException::InvalidAccessError, "InvalidAccessError");

    ResourceURL* base = context ? context->baseURL() : nullptr;
    // Text that makes no URL is refused before anything is sent.
    if (!URLParser::parse(url ? url : String::emptyString, base ? base->urlString() : nullptr))
        throwXHRException(context, DOMException::SyntaxError, "SYNTAX_ERR");

    auto* data = new RequestData();
    // send compares the method with upper-case "GET" and "HEAD" without folding case, so it
    // depends on the normalised form stored here.
    data->method = FetchUtils::normalizeMethod(method);
    auto* target = new ResourceURL(url ? url : String::emptyString, base ? base->baseURL() : String::emptyString);
    data->unsafeRequest = true;
    if (ResourceURL* page = context ? context->url() : nullptr) {
        Document* document = context->document();
        int32_t policy = document ? document->referrerPolicy() : ReferrerPolicyNoReferrer;
        // Replaced before the cast below, so that a negative number is never turned into a
        // ReferrerPolicy. A context without a document has already been given
        // ReferrerPolicyNoReferrer.
        if (policy < 0)
            policy = ReferrerPolicyEmpty;
        data->referrer = new ReferrerURL(*page, static_cast<ReferrerPolicy>(policy));
    }
    data->mode = RequestModeCors;
    data->destination = DestinationEmpty;
    data->syncMode = async ? RequestSyncModeAsynchronous : RequestSyncModeSynchronous;
    // A listener on the upload object makes a cross-origin request ask for a preflight first.
    data->useCORSPreflight = m_upload->hasListeners();
    // A password counts only together with a user name. Each step yields another URL object, so
    // target is reassigned, and the policy check below sees the final one.
    if (username && !username->isEmpty()) {
        target = target->createWithUsername(username);
        if (password && !password->isEmpty())
            target = target->createWithPassword(password);
    }
    // A connection the page's policy refuses is never opened.
    if (context && !context->contentSecurityPolicy()->allowSource(ContentSecurityPolicy::ConnectSrc, target))
        throwXHRException(context, DOMException::SecurityError, "Refused to connect");
    data->url = target;
    data->credentials = m_withCredentials ? RequestCredentialsInclude : RequestCredentialsSameOrigin;
    // The fresh header table keeps headers set for an earlier open out of this request.
    m_request->open(data, HeaderTable::create());
    clearResponse();
}

void XMLHttpRequest::setRequestHeader(String* name, String* value)
{
    ExecutionContext* context = executionContext();
    // Both are trimmed before any check, so " X-Test " is judged and stored as "X-Test". A null
    // value becomes the empty string and is allowed; a null name fails the emptiness check.
    String* trimmedName = name ? name->trim() : String::emptyString;
    String* trimmedValue = value ? value->trim() : String::emptyString;
    if (m_request->readyState() != ResourceRequest::Opened)
        throwXHRException(context, DOMException::InvalidStateError, "InvalidStateError");
    if (trimmedName->isEmpty())
        throwXHRException(context, DOMException::SyntaxError, "InvalidStateError");
    // A name that is not a token or a value with a line break or NUL
    // would end or split the header line.
    if (!FetchUtils::isHTTPToken(trimmedName) || xhrValueBreaksHeaderLine(trimmedValue))
        throwXHRException(context, DOMException::SyntaxError, "SYNTAX_ERR");
    // A forbidden name is dropped with a warning instead of an exception, so the calling script
    // carries on and the request goes out without that header.
    if (FetchUtils::isForbiddenHeaderName(trimmedName)) {
        QUENDRIL_LOG_WARN("Refused to set unsafe header \"%s\"", trimmedName->toUTF8String().c_str());
        return;
    }
    m_request->addRequestHeader(trimmedName, trimmedValue);
}

void XMLHttpRequest::send(String* body)
{
    // The state can still be Opened after a first send, so the send flag is what stops a second
    // one.
    if (m_request->readyState() != ResourceRequest::Opened || m_request->sendFlag())
        throwXHRException(executionContext(), DOMException::InvalidStateError, "InvalidStateError");
    String* method = m_request->requestData()->method;
    // GET and HEAD carry no body, whatever the caller passed. Past this line body is never null.
    if (method->equals("GET") || method->equals("HEAD") || !body)
        body = String::emptyString;
    // Reset before the load because a synchronous request calls onProgressEvent, which may set the
    // flag, while m_request->send is still running.
    m_syncNetworkError = false;
    m_request->send(body, true);
    // A synchronous load has run all its steps (LoadEnd included, and the
    // transfer has been released) by now: only then does its failure
    // unwind to the caller.
    if (m_syncNetworkError) {
        // Cleared before the throw, which leaves the function, so the failure is reported once.
        m_syncNetworkError = false;
        throwXHRException(executionContext(), DOMException::NetworkError, "NetworkError");
    }
}

void XMLHttpRequest::sendFormData(FormData* body)
{
    // send makes the same check, but by then the header and body bytes would already have been
    // changed on the request.
    if (m_request->readyState() != ResourceRequest::Opened || m_request->sendFlag())
        throwXHRException(executionContext(), DOMException::InvalidStateError, "InvalidStateError");
    String* method = m_request->requestData()->method;
    if (!body || method->equals("GET") || method->equals("HEAD")) {
        send(static_cast<String*>(nullptr));
        return;
    }
    // The boundary in the content type and the one in the bytes must agree, so both are taken from
    // this one encoding.
    MultipartFormData encoded = MultipartFormData::encode(body->formDataSet());
    if (!hasHeaderIgnoringCase(m_request->requestHeaders()->map(), "content-type"))
        m_request->addRequestHeader(String::fromASCII("Content-Type"), String::fromUTF8(encoded.contentType()));
    m_request->setBodyBytes(std::move(encoded.bytes));
    // The bytes are already with the request. Going through send keeps its handling of a failed
    // synchronous load in one place.
    send(String::emptyString);
}

// The stored response is cleared after the request has been aborted, so nothing of the old text,
// blob or document is left when the caller gets control back.
void XMLHttpRequest::abort()
{
    m_request->abort(true);
    clearResponse();
}

void XMLHttpRequest::setTimeout(uint32_t milliseconds)
{
    // An object still in Unsent accepts any value; if open then asks for a synchronous load, open
    // refuses a timeout other than 0.
    if (m_request->readyState() != ResourceRequest::Unsent && isSynchronous())
        throwXHRException(executionContext(), DOMException::InvalidAccessError, "InvalidAccessError");
    m_request->setTimeoutMilliseconds(milliseconds);
}

void XMLHttpRequest::setWithCredentials(bool value)
{
    if (m_request->readyState() >= ResourceRequest::HeadersReceived)
        throwXHRException(executionContext(), DOMException::InvalidStateError, "InvalidStateError");
    m_withCredentials = value;
    // open copied the setting into the request data, so a change made after open has to be written
    // there as well as to the member.
    if (m_request->readyState() == ResourceRequest::Opened && m_request->requestData())
        m_request->requestData()->credentials = value ? RequestCredentialsInclude : RequestCredentialsSameOrigin;
}

// Decides which progress states become events. A synchronous load drops loadstart and progress,
// while load, timeout and loadend are fired in both modes.
void XMLHttpRequest::onProgressEvent(ResourceRequest* request, bool flag)
{
    ResourceRequest::ProgressState state = request->progressState();
    switch (state) {
    case ResourceRequest::LoadStart:
    case ResourceRequest::Progress:
        if (isSynchronous())
            return;
        break;
    case ResourceRequest::Error:
        if (isSynchronous()) {
            ResourceURL* url = request->requestData()->url;
            int kind = url ? url->kind() : ResourceURL::Other;
            // For File and Data URLs a synchronous failure fires an error event and send returns
            // normally. For other kinds, a missing URL included, no error event is fired and send
            // throws a NetworkError instead.
            if (kind != ResourceURL::File && kind != ResourceURL::Data) {
                m_syncNetworkError = true;
                return;
            }
        }
        break;
    case ResourceRequest::Abort:
        // flag is looked at for Abort only: when it is true the abort passes without an event.
        if (flag)
            return;
        break;
    case ResourceRequest::Load:
    case ResourceRequest::Timeout:
    case ResourceRequest::LoadEnd:
        break;
    // Leaving here for other states keeps the index into kXHRProgressEventNames within the table
    // and away from its null slot.
    default:
        return;
    }
    ProgressEventInit init;
    // A total of 0 stands for an unknown length: 500 bytes of 0 gives false, 500 of 2000 gives
    // true.
    init.lengthComputable = request->total() != 0;
    init.loaded = request->loaded();
    init.total = request->total();
    auto* event = new ProgressEvent(executionContext(), String::fromASCII(kXHRProgressEventNames[state]), init);
    fire(event);
    m_upload->fire(event);
}

void XMLHttpRequest::onReadyStateChange(ResourceRequest* request, bool notify)
{
    // A change that is not to be notified is not processed either, so the stored response stays as
    // it was.
    if (!notify)
        return;
    ResourceRequest::ReadyState state = request->readyState();
    // Processing comes before the event so that a listener finds the new data in place. Loading
    // passes false, for a body that may still grow, and Done passes true.
    if ((state == ResourceRequest::Loading || state == ResourceRequest::Done) && !hasFailed())
        processResponse(state == ResourceRequest::Done);
    fire(new Event(executionContext(), String::fromASCII("readystatechange"), EventInit(true, true)));
}

// Drops what was made from the body. The response type, the override MIME type and withCredentials
// are settings and survive into the next open.
void XMLHttpRequest::clearResponse()
{
    m_textPieces.clear();
    m_decoder = nullptr;
    m_decodedBytes = 0;
    m_jsonText = nullptr;
    m_blobResponse = nullptr;
    m_documentResponse = nullptr;
}

// The type set by script wins over the one the server sent. The result is not null, so callers can
// parse it directly.
String* XMLHttpRequest::mimeText() const
{
    if (m_overrideMimeType)
        return m_overrideMimeType;
    String* type = m_request->response() ? m_request->response()->mimeType : nullptr;
    return type ? type : String::emptyString;
}

// Brings m_textPieces up to date with the body, which holds everything received so far and not
// just the latest bytes. The caller must have checked that there is a response.
void XMLHttpRequest::decodeText(bool done)
{
    const std::vector<char>& body = m_request->response()->body;
    if (body.size() < m_decodedBytes) {
        // The body was rewritten (a base64 transfer encoding decoded at the
        // end): decode it anew.
        m_textPieces.clear();
        m_decoder = nullptr;
        m_decodedBytes = 0;
    }
    if (!m_decoder) {
        // The converter is made at the first call from at most 1024 bytes and kept for later
        // pieces. If 300 bytes are there at that time it sees 300, and later bytes do not lead to
        // a new converter.
        size_t sniffed = std::min<size_t>(body.size(), 1024);
        m_decoder = new TextConverter(mimeText(), String::fromASCII("UTF-8"), body.data(), sniffed);
    }
    // With done set the call goes on even without new bytes, so the converter is told that the
    // input has ended. If the body grows from 1000 to 1500 bytes, the call below converts 500 from
    // offset 1000.
    if (m_decodedBytes == body.size() && !done)
        return;
    // Only the bytes that arrived since the last delivery are decoded.
    String* piece = m_decoder->convert(body.data() + m_decodedBytes, body.size() - m_decodedBytes, done);
    m_decodedBytes = body.size();
    if (piece && !piece->isEmpty())
        m_textPieces.append(piece);
}

// Turns the body into the form the response type asks for. The type cannot change between calls
// for one body, as setResponseType refuses in Loading and Done.
void XMLHttpRequest::processResponse(bool done)
{
    ResponseData* response = m_request->response();
    if (!response)
        return;
    MIMEType mime = MIMEType::parse(mimeText());
    // A substring test, so "xml", "xhtml+xml" and "svg+xml" all match. It matters only for the
    // default response type.
    bool xmlSubtype = mime.subtype->toUTF8String().find("xml") != std::string::npos;
    ExecutionContext* context = executionContext();
    if (m_responseType == ResponseTypeDocument || (m_responseType == ResponseTypeDefault && xmlSubtype)) {
        Document* document = context ? context->document() : nullptr;
        // The parser works from the page's document; without one the body is decoded as text.
        if (!document) {
            m_documentResponse = nullptr;
            decodeText(done);
            return;
        }
        // Parsed once, from the whole body.
        if (!done)
            return;
        String* source = String::fromUTF8(response->body.data(), response->body.size());
        Document* parsed = nullptr;
        // parsed stays null when the parser throws. Catching here ends the failure in a null
        // document, and the readystatechange event still follows.
        try {
            parsed = DOMParser(document).parseFromString(source, mime.essence());
        } catch (DOMException*) {
            std::string reason = "Unsupported type " + mime.essence()->toUTF8String();
            QUENDRIL_LOG_ERROR("failed to parse resonse on XMLHttpRequest(%s)", reason.c_str());
        }
        m_documentResponse = parsed && parsed->isXMLDocument() ? parsed : nullptr;
        return;
    }
    switch (m_responseType) {
    case ResponseTypeJSON:
        decodeText(done);
        // Text gathers in pieces until the end; m_jsonText is set only then, so half a JSON text
        // is never handed out.
        if (done)
            m_jsonText = responseTextUnchecked();
        break;
    case ResponseTypeBlob:
    // Both binary types share the blob as their store of bytes. If it cannot be made, the member
    // stays null and the failure is logged.
    case ResponseTypeArrayBuffer:
        // Made once, from the whole body.
        if (!done)
            break;
        m_blobResponse = Blob::create(context, response->body.data(), response->body.size(), mimeText());
        if (!m_blobResponse)
            QUENDRIL_LOG_ERROR("XMLHttpRequest: no memory for a response of %zu bytes", response->body.size());
        break;
    default:
        decodeText(done);
        break;
    }
}

// Joins the pieces on demand and keeps the result as the only piece. After "ab" and "cd" are read,
// the list holds "abcd"; a later "e" makes two pieces again, and reads without new text return the
// same String.
String* XMLHttpRequest::responseTextUnchecked()
{
    if (m_textPieces.isEmpty())
        return String::emptyString;
    if (m_textPieces.size() > 1) {
        StringBuilder builder;
        for (String* piece : m_textPieces)
            builder.appendString(piece);
        String* joined = builder.finalize();
        m_textPieces.clear();
        m_textPieces.append(joined);
    }
    return m_textPieces[0];
}

String* XMLHttpRequest::responseType() const
{
    return String::fromASCII(kXHRResponseTypeNames[m_responseType]);
}

void XMLHttpRequest::setResponseType(String* text)
{
    uint32_t value = ResponseTypeDefault;
    bool known = false;
    for (uint32_t i = 0; i <= ResponseTypeText; ++i) {
        if (text && text->equals(kXHRResponseTypeNames[i])) {
            value = i;
            known = true;
        }
    }
    if (!known)
        QUENDRIL_LOG_ERROR("setResponseType: Invalid value given: %s", text ? text->toUTF8String().c_str() : "");
    ResourceRequest::ReadyState state = m_request->readyState();
    if (state == ResourceRequest::Loading || state == ResourceRequest::Done)
        throwXHRException(executionContext(), DOMException::InvalidStateError,
            "The response type cannot be set if the object's state is LOADING or DONE.");
    // For a synchronous request the type has to be chosen before open.
    if ((state == ResourceRequest::Opened || state == ResourceRequest::HeadersReceived) && isSynchronous())
        throwXHRException(executionContext(), DOMException::InvalidAccessError,
            "Failed to set the 'responseType' property on 'XMLHttpRequest': The response type cannot be changed for "
            "synchronous requests made from a document.");
    m_responseType = value;
}

// May be read while the load is running and then gives the text decoded up to that point.
String* XMLHttpRequest::responseText()
{
    if (m_responseType != ResponseTypeDefault && m_responseType != ResponseTypeText)
        throwXHRException(executionContext(), DOMException::InvalidStateError,
            "Failed to read the 'responseText' property from 'XMLHttpRequest': The value is only accessible if the "
            "object's 'responseType' is '' or 'text'");
    return responseTextUnchecked();
}

// Null until the whole body has arrived, and also after a failed parse.
Document* XMLHttpRequest::responseXML() const
{
    if (m_responseType != ResponseTypeDefault && m_responseType != ResponseTypeDocument)
        throwXHRException(executionContext(), DOMException::InvalidStateError,
            "Failed to read the 'responseXML' property from 'XMLHttpRequest': The value is only accessible if the "
            "object's 'responseType' is '' or 'document'");
    return m_documentResponse;
}

void XMLHttpRequest::overrideMimeType(String* mime)
{
    ResourceRequest::ReadyState state = m_request->readyState();
    if (state == ResourceRequest::Loading || state == ResourceRequest::Done)
        throwXHRException(executionContext(), DOMException::InvalidStateError,
            "The override MIME type cannot be set if the object's state is LOADING or DONE.");
    String* trimmed = mime ? mime->trim() : String::emptyString;
    // An invalid type still leaves an override in place, so mimeText no longer falls back to the
    // server's type.
    m_overrideMimeType = MIMEType::parse(trimmed).isValid() ? trimmed : String::fromASCII("application/octet-stream");
}

uint16_t XMLHttpRequest::status() const
{
    if (m_request->readyState() <= ResourceRequest::Opened || !m_request->response())
        return 0;
    return static_cast<uint16_t>(m_request->response()->status);
}

String* XMLHttpRequest::statusText() const
{
    if (m_request->readyState() <= ResourceRequest::Opened)
        return String::emptyString;
    // The phrase is looked up from the status number, not taken from the server's status line.
    return String::fromASCII(reasonPhrase(status()));
}

String* XMLHttpRequest::getResponseHeader(String* name) const
{
    if (m_request->readyState() <= ResourceRequest::Opened || hasFailed() || !name || name->isEmpty() || !xhrNameIsASCII(name))
        return nullptr;
    // Cookie headers are withheld in any letter case, for same-origin responses too.
    if (name->equalsWithoutCase("Set-Cookie") || name->equalsWithoutCase("Set-Cookie2"))
        return nullptr;
    std::string wanted = name->toUTF8String();
    ResponseData* response = m_request->response();
    // A CORS response shows a header only if the request reports it as exposed; a hidden header
    // and an absent one both give null.
    if (response && response->type == ResponseTypeCors && !m_request->isExposedResponseHeader(wanted))
        return nullptr;
    // Both sides are lower-cased, so "content-type" finds "Content-Type". The first match is
    // returned.
    std::string lower = toLowerCaseStdString(wanted);
    for (const auto& entry : m_request->responseHeaders()->map()) {
        if (toLowerCaseStdString(entry.first) == lower)
            return String::fromUTF8(entry.second);
    }
    return nullptr;
}

// Writes one "name: value" line ending in CR LF for each header it lets through, such as
// "Content-Type: text/plain\r\n". Before the headers arrive or after a failure it gives the empty
// string, where getResponseHeader gives null.
String* XMLHttpRequest::getAllResponseHeaders() const
{
    if (m_request->readyState() <= ResourceRequest::Opened || hasFailed())
        return String::emptyString;
    ResponseData* response = m_request->response();
    bool crossOrigin = response && response->type == ResponseTypeCors;
    std::string text;
    for (const auto& entry : m_request->responseHeaders()->map()) {
        if (entry.first == "Set-Cookie" || entry.first == "Set-Cookie2")
            continue;
        if (crossOrigin && !m_request->isExposedResponseHeader(entry.first))
            continue;
        text += entry.first + ": " + entry.second + "\r\n";
    }
    return String::fromUTF8(text);
}

} // namespace Quendril
