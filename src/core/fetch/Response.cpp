/*
 * Builds the response objects that fetches fill and scripts create, and answers their getters from
 * a shared data record. The constructors delegate to the one that takes only a context, which
 * allocates the header table, record and body. The steps after that are ordered: status first,
 * then headers, then the body, because setBody() reads both. The static factories and clone()
 * start from the same empty object and write its record directly, bypassing the constructor's
 * checks. Failures leave as thrown DOMException pointers.
 */
#include "core/fetch/Response.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/HeaderTable.h"
#include "core/fetch/Headers.h"
#include "core/fetch/ReadableStream.h"
#include "core/loader/ResponseData.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// Throws a pointer, so handlers have to catch DOMException*. Being noreturn, it lets callers use
// it as a guard and carry on below without a return.
[[noreturn]] void throwError(ExecutionContext* context, uint16_t code)
{
    throw new DOMException(context, code, "");
}

// Statuses that may not carry a body. The init constructor refuses anything under 200, so from
// there only 204, 205 and 304 can match.
bool isNullBodyStatus(uint32_t status) { return status == 101 || status == 204 || status == 205 || status == 304; }

bool isRedirectStatus(uint32_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Accepts tab, 0x20-0x7E and 0x80-0xFF: a line feed (0x0A) or U+0100 fails, U+00E9 passes. Empty
// text passes because the loop never runs.
bool isValidStatusText(String* text)
{
    for (size_t i = 0; i < text->length(); ++i) {
        uint32_t c = text->charAt(i);
        if (c != '\t' && (c < 0x20 || c == 0x7F || c > 0xFF))
            return false;
    }
    return true;
}

// The kind alone decides which member of init is read; None leaves the table untouched.
void fillHeaders(Headers* headers, const HeadersInit& init)
{
    switch (init.kind) {
    case HeadersInit::HeadersKind:
        if (init.headers)
            headers->fill(*init.headers);
        break;
    case HeadersInit::PairsKind:
        headers->fill(init.pairs);
        break;
    case HeadersInit::RecordKind:
        headers->fill(init.record);
        break;
    case HeadersInit::None:
        break;
    }
}

} // namespace

Response::Response(ExecutionContext* context)
    : ScriptWrappable()
    , m_context(context)
    , m_headers(new Headers(context, HeaderTable::create(HeaderTable::GuardResponse)))
    , m_data(ResponseData::create())
    , m_body(new Body(context))
{
}

Response::Response(ExecutionContext* context, const BodyInit& body)
    : Response(context)
{
    setBody(body);
    m_data->statusText = String::fromASCII("OK");
}

Response::Response(ExecutionContext* context, const BodyInit& body, const ResponseInit& init)
    : Response(context)
{
    // The check runs on the full 32-bit value: 65736 is refused here, while cut to 16 bits it
    // would pass as 200.
    if (init.status < 200 || init.status > 599)
        throwError(context, DOMException::ScriptRangeError);
    m_data->status = init.status;
    String* statusText = init.statusText ? init.statusText : String::fromASCII("OK");
    if (!isValidStatusText(statusText))
        throwError(context, DOMException::ScriptTypeErrorAlternate);
    m_data->statusText = statusText;
    // Headers go in before the body, so that a content-type the script gave is found by setBody()
    // and kept. The MIME type is read last, when either source has supplied it.
    fillHeaders(m_headers, init.headerList);
    setBody(body);
    m_data->mimeType = m_headers->table()->contentType();
}

ScriptBindingInstance* Response::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

void Response::setBody(const BodyInit& body)
{
    if (body.kind == BodyInit::None)
        return;
    if (isNullBodyStatus(m_data->status))
        throwError(m_context, DOMException::ScriptTypeErrorAlternate);
    m_body->setBodyInit(body);
    if (!m_headers->table()->find("content-type"))
        m_headers->table()->set("content-type", m_body->contentType()->toUTF8String());
}

// Status 0 lies outside the range the init constructor takes, so it is written straight into the
// record.
Response* Response::error(ExecutionContext* context)
{
    auto* response = new Response(context);
    response->m_data->type = ResponseTypeError;
    response->m_data->status = 0;
    response->m_headers->table()->setGuard(HeaderTable::GuardImmutable);
    return response;
}

Response* Response::redirect(ExecutionContext* context, String* url, uint16_t status)
{
    if (!isRedirectStatus(status))
        throwError(context, DOMException::ScriptRangeError);
    ResourceURL parsed(url ? url : String::emptyString);
    if (!parsed.isValid())
        throwError(context, DOMException::ScriptTypeErrorAlternate);
    auto* response = new Response(context);
    response->m_data->status = 302;
    response->m_headers->table()->setGuard(HeaderTable::GuardImmutable);
    response->m_headers->table()->set("location", parsed.inputString()->toUTF8String());
    response->m_data->status = status;
    return response;
}

// The record's type is the index, so the order of the texts has to follow the enum's values; 6 and
// above give the empty string.
String* Response::type() const
{
    static const char* const texts[] = { "basic", "cors", "default", "error", "opaque", "opaqueredirect" };
    return m_data->type < 6 ? String::fromASCII(texts[m_data->type]) : String::emptyString;
}

String* Response::url() const { return m_data->url; }
bool Response::redirected() const { return m_data->redirected; }
uint16_t Response::status() const { return static_cast<uint16_t>(m_data->status); }
bool Response::ok() const { return m_data->status >= 200 && m_data->status <= 299; }
String* Response::statusText() const { return m_data->statusText; }

Response* Response::clone()
{
    if (m_body->disturbedOrLocked())
        throwError(m_context, DOMException::ScriptTypeErrorAlternate);
    auto* copy = new Response(m_context);
    copy->m_data->type = m_data->type;
    copy->m_data->url = m_data->url;
    copy->m_data->redirected = m_data->redirected;
    copy->m_data->status = m_data->status;
    copy->m_data->statusText = m_data->statusText;
    copy->m_data->mimeType = m_data->mimeType;
    // The copy is filled while it still has its initial response guard; the source's guard,
    // immutable after error() or redirect(), is taken over only afterwards.
    copy->m_headers->fill(*m_headers);
    copy->m_headers->table()->setGuard(m_headers->table()->guard());
    Body::copyBody(copy->m_body, m_body);
    return copy;
}

} // namespace Quendril
