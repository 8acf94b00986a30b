/*
 * Keeps the policies a context has received and decides whether sources, inline content and eval
 * are allowed under them. A request has to pass every recorded policy, and with none recorded
 * everything is allowed. The checks do not stop at the first refusal: each refusing policy gets
 * its own log line and its own violation report. Reports become events that go either to the
 * caller's dispatcher or to the context's queue.
 */
#include "core/dom/ContentSecurityPolicy.h"

#include "core/dom/ContentSecurityPolicyDirectiveList.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityPolicyViolationEvent.h"
#include "core/page/WebView.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <string>

namespace Quendril {

namespace {

    // A null URL, or one without text, gives an empty string, so the log call needs no checks of
    // its own.
    std::string urlText(ResourceURL* url)
    {
        String* text = url ? url->urlString() : nullptr;
        return text ? text->toUTF8String() : std::string();
    }

    // Messages quote what they were given; a very long URL is cut.
    std::string shortened(std::string text)
    {
        // The limit counts UTF-8 bytes: a text of 300 bytes becomes its first 256 plus three dots,
        // 259 in all.
        if (text.size() > 256)
            text = text.substr(0, 256) + "...";
        return text;
    }

    void logRefusedSource(ResourceURL* url, const char* directive)
    {
        QUENDRIL_LOG_WARN("Refused to use '%s' as a source of '%s' because it violates the Content Security Policy",
            shortened(urlText(url)).c_str(), directive);
    }

} // namespace

ContentSecurityPolicy::ContentSecurityPolicy(ExecutionContext* context)
    : m_context(context)
{
}

const char* ContentSecurityPolicy::getDirectiveName(DirectiveType type)
{
    switch (type) {
    case BaseURI:
        return "base-uri";
    case ConnectSrc:
        return "connect-src";
    case FrameSrc:
        return "frame-src";
    case DefaultSrc:
        return "default-src";
    case FormAction:
        return "form-action";
    case ImgSrc:
        return "img-src";
    case MediaSrc:
        return "media-src";
    case ScriptSrc:
        return "script-src";
    case StyleSrc:
        return "style-src";
    }
    RELEASE_ASSERT_NOT_REACHED();
}

// Each header is added beside the earlier ones, so a further policy can narrow what is allowed but
// not widen it. Without a context the policy is still recorded, with a null URL.
void ContentSecurityPolicy::didReceiveHeader(String* policy, int headerType)
{
    WebView* view = m_context ? m_context->webView() : nullptr;
    // Web security turned off: no policy is ever recorded.
    if (view && view->webSecurityMode() == 1)
        return;
    m_policies.append(new ContentSecurityPolicyDirectiveList(this, policy, headerType, m_context ? m_context->url() : nullptr));
}

void ContentSecurityPolicy::copyPoliciesFrom(const ContentSecurityPolicy& other)
{
    // Copying from itself would append to the very array the loop below is reading.
    if (&other == this)
        return;
    // The lists are built anew from their header text, not shared, so they are tied to this object
    // and its context's URL. The web security test in didReceiveHeader applies to them as well.
    for (ContentSecurityPolicyDirectiveList* list : other.m_policies)
        didReceiveHeader(list->header(), list->headerType());
}

bool ContentSecurityPolicy::allowSource(DirectiveType type, ResourceURL* url, ViolationDispatcher dispatcher)
{
    // A null URL is allowed without asking any policy and leaves no report.
    if (m_policies.isEmpty() || !url)
        return true;
    bool allowed = true;
    const char* name = getDirectiveName(type);
    for (ContentSecurityPolicyDirectiveList* list : m_policies) {
        if (list->allowSource(type, url))
            continue;
        allowed = false;
        logRefusedSource(url, name);
        reportViolation(String::fromASCII(name), url->urlString(), dispatcher);
    }
    return allowed;
}

bool ContentSecurityPolicy::allowInline(DirectiveType type, String* content, String* nonce)
{
    if (m_policies.isEmpty())
        return true;
    bool allowed = true;
    const char* name = getDirectiveName(type);
    for (ContentSecurityPolicyDirectiveList* list : m_policies) {
        if (list->allowInline(type, content, nonce))
            continue;
        allowed = false;
        if (type == ScriptSrc)
            QUENDRIL_LOG_WARN("Refused to execute inline script because it violates the Content Security Policy directive '%s'", name);
        else
            QUENDRIL_LOG_WARN("Refused to execute contents as an inline-source of '%s' because it violates the Content Security Policy", name);
        // Inline content has no URL to name, so the blocked URI is left empty.
        reportViolation(String::fromASCII(name), String::emptyString);
    }
    return allowed;
}

bool ContentSecurityPolicy::allowNonceOrSource(DirectiveType type, String* nonce, ResourceURL* url)
{
    // A null URL passes here before the nonce is looked at.
    if (m_policies.isEmpty() || !url)
        return true;
    bool allowed = true;
    const char* name = getDirectiveName(type);
    for (ContentSecurityPolicyDirectiveList* list : m_policies) {
        if (list->allowNonceOrSource(type, nonce, url))
            continue;
        allowed = false;
        logRefusedSource(url, name);
        reportViolation(String::fromASCII(name), String::emptyString);
    }
    return allowed;
}

bool ContentSecurityPolicy::allowEval(DirectiveType type)
{
    if (m_policies.isEmpty())
        return true;
    bool allowed = true;
    for (ContentSecurityPolicyDirectiveList* list : m_policies) {
        if (list->allowEval(type))
            continue;
        allowed = false;
        QUENDRIL_LOG_WARN("Refused to execute a string as JavaScript' because it violates the Content Security Policy");
        reportViolation(String::fromASCII(getDirectiveName(type)), String::emptyString);
    }
    return allowed;
}

// Callers log the refusal before they come here, so the log line remains even when no event can be
// delivered.
void ContentSecurityPolicy::reportViolation(String* directiveName, String* blockedURI, ViolationDispatcher dispatcher)
{
    if (!m_context)
        return;
    auto* event = new SecurityPolicyViolationEvent(m_context, directiveName, blockedURI ? blockedURI : String::emptyString);
    // A dispatcher takes over delivery completely: the event is not queued on the context as well.
    if (dispatcher) {
        dispatcher(event, m_context);
        return;
    }
    // With neither a dispatcher nor a document, the event is dropped.
    if (m_context->document())
        m_context->enqueueViolationEvent(event);
}

} // namespace Quendril
