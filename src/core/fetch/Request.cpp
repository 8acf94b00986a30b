/*
 * Builds a fetch request from a URL or from another Request and reads its settings back as script
 * strings. The constructors first set up RequestData, Headers and Body, then fill in the starting
 * values, and applyInit lays the caller's options over them. The order inside applyInit matters,
 * since later checks combine settings made earlier. Refusals are thrown as TypeErrors, also out of
 * the constructors.
 */
#include "core/fetch/Request.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/fetch/FetchUtils.h"
#include "core/fetch/HeaderTable.h"
#include "core/fetch/Headers.h"
#include "core/fetch/ReadableStream.h"
#include "core/loader/RequestData.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// Never returns, so callers need no return or else after it.
[[noreturn]] void throwTypeError(ExecutionContext* context, const char* message = "")
{
    throw new DOMException(context, DOMException::ScriptTypeErrorAlternate, message);
}

// These arrays are indexed by the numeric value of the matching enum, so a change in the order of
// either side must be made in both.
const char* const kModeTexts[] = { "same-origin", "cors", "no-cors", "navigate" };
const char* const kCredentialsTexts[] = { "omit", "same-origin", "include" };
const char* const kCacheTexts[] = { "default", "no-store", "reload", "no-cache", "force-cache", "only-if-cached" };
const char* const kRedirectTexts[] = { "follow", "error", "manual" };

template<size_t Count> String* keywordText(const char* const (&texts)[Count], int32_t value)
{
    // A value beyond the list stops the program here instead of reading past the array.
    RELEASE_ASSERT(value >= 0 && static_cast<size_t>(value) < Count);
    return String::fromASCII(texts[value]);
}

ResourceURL* contextBaseURL(ExecutionContext* context) { return context ? context->baseURL() : nullptr; }

} // namespace

Request::Request(ExecutionContext* context)
    : ScriptWrappable()
    , m_context(context)
    , m_requestData(new RequestData())
    , m_headers(new Headers(context))
    , m_body(new Body(context))
{
}

// The URL is resolved against the context's base, or against an empty base if there is no context
// or it has none. The mode ends up as cors with or without an init, unless the init names another.
Request::Request(ExecutionContext* context, String* url, const RequestInit* init)
    : Request(context)
{
    ResourceURL* base = contextBaseURL(context);
    m_requestData->url = new ResourceURL(url ? url : String::emptyString, base ? base->baseURL() : String::emptyString);
    String* defaultMode = String::fromASCII("cors");
    if (init)
        applyInit(init, defaultMode);
    else
        m_requestData->mode = RequestModeCors;
    // A script's request may carry any method and headers: the network job
    // preflights what is not safelisted when it goes to another origin.
    m_requestData->unsafeRequest = true;
}

Request::Request(ExecutionContext* context, Request* input, const RequestInit* init)
    : Request(context)
{
    RequestData* from = input->m_requestData;
    m_requestData->method = from->method;
    m_requestData->referrer = from->referrer;
    m_requestData->mode = from->mode;
    m_requestData->credentials = from->credentials;
    m_requestData->cache = from->cache;
    m_requestData->redirect = from->redirect;
    m_requestData->integrity = from->integrity;
    m_requestData->keepalive = from->keepalive;
    m_requestData->url = from->url;
    m_requestData->unsafeRequest = true;
    // Headers in the init replace the input's instead of joining them, so the input's are copied
    // only when the init brings none. The guard is copied along with them.
    if (!init || init->headerList.kind == HeadersInit::None) {
        m_headers->fill(*input->m_headers);
        m_headers->table()->setGuard(input->m_headers->table()->guard());
    }
    // A body that has been read or is held by a reader cannot be copied, so this test must stay
    // ahead of copyBody.
    if (input->m_body->disturbedOrLocked())
        throwTypeError(context, "Request input is disturbed or locked");
    Body::copyBody(m_body, input->m_body);
    // The empty default keeps the mode copied from the input when the init names none.
    if (init)
        applyInit(init, String::emptyString);
}

ScriptBindingInstance* Request::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

// Applies the options that are present and leaves the others at the values the constructor set.
// defaultMode must not be null; it stands in for a missing mode, and an empty one means no change.
void Request::applyInit(const RequestInit* init, String* defaultMode)
{
    RequestData* data = m_requestData;
    // A copied navigation request becomes same-origin as soon as an init is applied, even an init
    // without a mode. Asking for "navigate" outright is refused below.
    if (data->mode == RequestModeNavigate)
        data->mode = RequestModeSameOrigin;
    if (init->referrer)
        data->referrer = parseReferrer(init->referrer);
    // Must follow the referrer: parseReferrer returns a new object with the no-referrer policy,
    // which would otherwise replace the one set here. An unknown policy is ignored, not refused.
    if (init->referrerPolicy && isValidReferrerPolicy(init->referrerPolicy))
        data->referrer->setPolicy(parseReferrerPolicy(init->referrerPolicy));
    String* modeText = init->mode ? init->mode : defaultMode;
    if (modeText->equals("navigate"))
        throwTypeError(m_context, "SCRIPT_TYPE_ERR");
    if (!modeText->isEmpty())
        data->mode = parseRequestMode(modeText);
    if (init->credentials)
        data->credentials = parseRequestCredentials(init->credentials);
    if (init->cache)
        data->cache = parseRequestCache(init->cache);
    if (init->redirect)
        data->redirect = parseRequestRedirect(init->redirect);
    // Tested once both mode and cache are settled. For a URL request, only-if-cached without a
    // mode fails because the mode defaults to cors.
    if (data->cache == RequestCacheOnlyIfCached && data->mode != RequestModeSameOrigin)
        throwTypeError(m_context);
    if (init->integrity)
        data->integrity = init->integrity;
    // The separate flag tells false from absent, so an init can switch off a copied keepalive.
    if (init->hasKeepalive)
        data->keepalive = init->keepalive;
    if (init->method) {
        // Settled ahead of the body test below, which has to see the init's method and not the
        // default or copied one.
        if (!FetchUtils::isHTTPToken(init->method) || FetchUtils::isForbiddenMethod(init->method))
            throwTypeError(m_context);
        data->method = FetchUtils::normalizeMethod(init->method);
    }
    // A Headers object is added by appending, so repeated names join; pairs and records are set
    // one by one, so the last value of a name wins.
    switch (init->headerList.kind) {
    case HeadersInit::HeadersKind:
        if (init->headerList.headers)
            m_headers->fill(*init->headerList.headers);
        break;
    case HeadersInit::PairsKind:
        m_headers->fill(init->headerList.pairs);
        break;
    case HeadersInit::RecordKind:
        m_headers->fill(init->headerList.record);
        break;
    case HeadersInit::None:
        break;
    }
    if (init->body.kind != BodyInit::None) {
        if (data->method->equals("GET") || data->method->equals("HEAD"))
            throwTypeError(m_context, "Request cannot have a body");
        m_body->setBodyInit(init->body);
    } else {
        m_body->setBodyInit(BodyInit());
    }
    // The body's type is only a fallback and runs after the headers are filled, so a
    // "Content-Type" from the caller, stored in lower case, wins. Writing to the table directly
    // skips the guard check.
    if (!m_body->contentType()->isEmpty() && !m_headers->table()->find("content-type"))
        m_headers->table()->set("content-type", m_body->contentType()->toUTF8String());
}

ReferrerURL* Request::parseReferrer(String* text)
{
    // These texts mean that no referrer is sent, and they are caught before the text is parsed as
    // a URL.
    if (text->isEmpty() || text->equals("about:blank") || text->equals("undefined"))
        return new ReferrerURL(String::emptyString, ReferrerPolicyNoReferrer);
    ResourceURL* base = contextBaseURL(m_context);
    // Relative texts are resolved against the origin, not the full base URL. An invalid result
    // throws, while a valid one from another origin is replaced by "about:client", so a script
    // cannot name a foreign page as referrer.
    String* baseOrigin = base ? base->origin() : String::emptyString;
    ResourceURL parsed(text, baseOrigin);
    if (!parsed.isValid())
        throwTypeError(m_context, "Referrer is not a valid URL.");
    if (!parsed.origin()->equals(baseOrigin))
        return new ReferrerURL(String::fromASCII("about:client"), ReferrerPolicyNoReferrer);
    return new ReferrerURL(parsed, ReferrerPolicyNoReferrer);
}

String* Request::method() const { return m_requestData->method; }

String* Request::url() const
{
    ResourceURL* url = m_requestData->url;
    return url ? url->urlString() : String::emptyString;
}

String* Request::destination() const { return String::emptyString; }

String* Request::referrer() const
{
    ReferrerURL* referrer = m_requestData->referrer;
    if (!referrer)
        return String::emptyString;
    String* text = referrer->urlString();
    // Both of these texts read as an empty string to scripts, while "about:client" is passed
    // through as it is.
    if (text->equals("no-referrer") || text->equals("about:blank"))
        return String::emptyString;
    if (text->equals("about:client"))
        return text;
    return referrer->serialize(false);
}

String* Request::referrerPolicy() const
{
    return m_requestData->referrer ? m_requestData->referrer->policyString() : String::emptyString;
}

String* Request::mode() const { return keywordText(kModeTexts, m_requestData->mode); }
String* Request::credentials() const { return keywordText(kCredentialsTexts, m_requestData->credentials); }
String* Request::cache() const { return keywordText(kCacheTexts, m_requestData->cache); }
String* Request::redirect() const { return keywordText(kRedirectTexts, m_requestData->redirect); }
String* Request::integrity() const { return m_requestData->integrity; }
bool Request::keepalive() const { return m_requestData->keepalive; }

// Uses the copying constructor, so it throws for a disturbed or locked body and keeps the headers'
// guard.
Request* Request::clone() { return new Request(m_context, this); }

} // namespace Quendril
