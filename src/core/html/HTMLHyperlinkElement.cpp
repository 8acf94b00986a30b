#include "core/html/HTMLHyperlinkElement.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMTokenList.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/RareNodeMembers.h"
#include "core/page/Location.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/Window.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <vector>

namespace Quendril {

namespace {

bool isHrefName(const QualifiedName& name)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->hash() == String::literalHash("href")
        && name.localName()->equals("href", 4);
}

String* orEmpty(String* text) { return text ? text : String::emptyString; }

} // namespace

void HTMLHyperlinkElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (isHrefName(name))
        setPseudoClassState(LinkState, !removed);
}

void HTMLHyperlinkElement::didConnect()
{
    // The parser's element is connected for the first time with the state
    // its href hook set when the attributes came; leaving a document is
    // what clears the state, and that clears the parser's mark first.
    bool fresh = hasFlag(CreatedByParser);
    HTMLElement::didConnect();
    if (!fresh && getAttribute("href"))
        setPseudoClassState(LinkState, true);
}

// ---- The href and its parts ---------------------------------------------------------------

ResourceURL* HTMLHyperlinkElement::hrefURL(bool directoryBase) const
{
    String* href = getAttribute("href");
    if (!href)
        return nullptr;
    ExecutionContext* context = executionContext();
    ResourceURL* base = context ? context->baseURL() : nullptr;
    String* baseText = !base ? nullptr : directoryBase ? base->baseURL() : base->urlString();
    return new ResourceURL(ExecutionContext::encodeQuery(context, href), baseText);
}

String* HTMLHyperlinkElement::part(String* (ResourceURL::*getter)() const, bool withHostOnly) const
{
    ResourceURL* url = hrefURL();
    if (!url)
        return String::emptyString;
    if (withHostOnly) {
        String* hostname = url->hostname();
        if (!hostname || hostname->isEmpty())
            return String::emptyString;
    }
    return orEmpty((url->*getter)());
}

void HTMLHyperlinkElement::replacePart(
    ResourceURL* (ResourceURL::*create)(String*) const, String* value, bool directoryBase)
{
    ResourceURL* url = hrefURL(directoryBase);
    if (!url || !value)
        return;
    ResourceURL* replaced = (url->*create)(value);
    if (replaced && replaced->urlString())
        setAttribute(plainName("href"), replaced->urlString());
}

String* HTMLHyperlinkElement::href() const { return part(&ResourceURL::urlString); }
void HTMLHyperlinkElement::setHref(String* value) { setAttribute(plainName("href"), orEmpty(value)); }
String* HTMLHyperlinkElement::origin() const { return part(&ResourceURL::origin); }
String* HTMLHyperlinkElement::protocol() const { return part(&ResourceURL::protocol); }
String* HTMLHyperlinkElement::host() const { return part(&ResourceURL::host); }
String* HTMLHyperlinkElement::hostname() const { return part(&ResourceURL::hostname); }
String* HTMLHyperlinkElement::port() const { return part(&ResourceURL::port); }
String* HTMLHyperlinkElement::pathname() const { return part(&ResourceURL::pathname); }
String* HTMLHyperlinkElement::username() const { return part(&ResourceURL::username, true); }
String* HTMLHyperlinkElement::password() const { return part(&ResourceURL::password, true); }
String* HTMLHyperlinkElement::search() const { return part(&ResourceURL::search, true); }
String* HTMLHyperlinkElement::hash() const { return part(&ResourceURL::hash, true); }

void HTMLHyperlinkElement::setProtocol(String* v) { replacePart(&ResourceURL::createWithProtocol, v, true); }
void HTMLHyperlinkElement::setUsername(String* v) { replacePart(&ResourceURL::createWithUsername, v, true); }
void HTMLHyperlinkElement::setPassword(String* v) { replacePart(&ResourceURL::createWithPassword, v, true); }
void HTMLHyperlinkElement::setSearch(String* v) { replacePart(&ResourceURL::createWithSearch, v, true); }
void HTMLHyperlinkElement::setHash(String* v) { replacePart(&ResourceURL::createWithHash, v, true); }
void HTMLHyperlinkElement::setHost(String* v) { replacePart(&ResourceURL::createWithHost, v, false); }
void HTMLHyperlinkElement::setHostname(String* v) { replacePart(&ResourceURL::createWithHostname, v, false); }
void HTMLHyperlinkElement::setPort(String* v) { replacePart(&ResourceURL::createWithPort, v, false); }

void HTMLHyperlinkElement::setPathname(String* value)
{
    ResourceURL* url = hrefURL();
    if (!url || !value)
        return;
    ResourceURL* replaced = url->createWithPathname(value);
    if (replaced && replaced->urlString())
        setAttribute(plainName("href"), replaced->urlString());
}

String* HTMLHyperlinkElement::target() const { return getAttributeOrEmptyString(plainName("target")); }

void HTMLHyperlinkElement::setTarget(String* value) { setAttribute(plainName("target"), orEmpty(value)); }

DOMTokenList* HTMLHyperlinkElement::relList()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->relList)
        rare->relList = new DOMTokenList(this, plainName("rel"));
    return rare->relList;
}

String* HTMLHyperlinkElement::referrerPolicy() const
{
    return getAttributeOrEmptyString(plainName("referrerpolicy"));
}

void HTMLHyperlinkElement::setReferrerPolicy(String* value)
{
    if (value && isValidReferrerPolicy(value))
        setAttribute(plainName("referrerpolicy"), value);
}

// ---- Activation ---------------------------------------------------------------------------

bool HTMLHyperlinkElement::handleDefaultEvent(Event* event)
{
    if (HTMLElement::handleDefaultEvent(event))
        return true;
    if (!event->type() || !event->type()->equals("click"))
        return false;
    String* href = getAttribute("href");
    Document* document = this->document();
    Window* window = document ? document->window() : nullptr;
    if (!href || !window || window->document() != document || !document->url())
        return false;
    ResourceURL* documentURL = document->url();
    String* policy = getAttribute("referrerpolicy");
    auto* referrer = new ReferrerURL(*documentURL,
        policy ? parseReferrerPolicy(policy) : static_cast<ReferrerPolicy>(document->referrerPolicy()));
    String* text = href->trim();
    Location* location = window->location();
    if (text->isEmpty()) {
        location->navigate(new ResourceURL(documentURL->urlString()), referrer, true);
    } else if (followsQueryShortcut() && text->startsWith("?", 1)) {
        location->setSearch(text);
    } else if (text->length() >= 11 && text->substring(0, 11)->equalsWithoutCase("javascript:")) {
        runJavaScriptURL(text->substring(11, text->length() - 11));
    } else {
        // A fragment of this document moves within it, with a history
        // entry and "hashchange" (Location's own rule).
        ExecutionContext* context = executionContext();
        ResourceURL* base = context ? context->baseURL() : documentURL;
        location->navigate(new ResourceURL(text, base ? base->urlString() : nullptr), referrer, false);
    }
    return true;
}

// The script runs under the page's inline-script policy, like an inline
// event handler.
void HTMLHyperlinkElement::runJavaScriptURL(String* script)
{
    Document* document = this->document();
    Window* window = document ? document->window() : nullptr;
    ScriptBindingWindowInstance* instance = window ? window->bindingInstance() : nullptr;
    if (!instance)
        return;
    ExecutionContext* context = executionContext();
    ContentSecurityPolicy* policy = context ? context->contentSecurityPolicy() : nullptr;
    if (policy && !policy->allowInline(ContentSecurityPolicy::ScriptSrc, script, String::emptyString))
        return;
    Kestrone::ValueRef* value = instance->evaluateString(script, String::fromASCII(""));
    String* result = value ? instance->valueToString(value) : nullptr;
    if (!result || result->equalsWithoutCase("undefined"))
        return;
    // A document that refuses the write leaves the click handled. A
    // document the write opened afresh is closed again, so that its parse
    // ends instead of waiting for more text.
    try {
        document->write(std::vector<String*> { result });
        document->close();
    } catch (DOMException*) {
    }
}

} // namespace Quendril
