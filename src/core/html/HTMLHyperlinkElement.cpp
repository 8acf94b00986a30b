/*
 * Gives link elements their link state, access to the parts of their URL, and their action on a
 * click. The URL is kept nowhere but in the href attribute: part getters parse it afresh against
 * the base URL, and part setters parse it, replace one component and write the whole URL back.
 * attributeChanged and didConnect tie the link pseudo-class to the presence of href. On a click,
 * handleDefaultEvent sorts the trimmed href into empty, query shortcut, script or ordinary URL,
 * and passes it to the window's Location or to runJavaScriptURL.
 */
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
#include "core/url/URLParser.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <vector>

namespace Quendril {

namespace {

bool isHrefName(const QualifiedName& name)
{
    // The hash rejects most other names cheaply, and the text comparison settles a collision. A
    // name with a prefix or namespace, such as xlink:href, does not count.
    return !name.prefix() && !name.namespaceURI() && name.localName()->hash() == String::literalHash("href")
        && name.localName()->equals("href", 4);
}

String* orEmpty(String* text) { return text ? text : String::emptyString; }

} // namespace

void HTMLHyperlinkElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, added, removed);
    // Presence decides, not content: an empty href still makes the element a link.
    if (isHrefName(name))
        setPseudoClassState(LinkState, !removed);
}

void HTMLHyperlinkElement::didConnect()
{
    // The parser's element is connected for the first time with the state
    // its href hook set when the attributes came; leaving a document is
    // what clears the state, and that clears the parser's mark first.
    bool fresh = hasFlag(CreatedByParser);
    // Runs after the parser mark has been read, so the test below uses the mark as it stood on
    // entry.
    HTMLElement::didConnect();
    if (!fresh && getAttribute("href"))
        setPseudoClassState(LinkState, true);
}

// ---- The href and its parts ---------------------------------------------------------------

ResourceURL* HTMLHyperlinkElement::hrefURL() const
{
    // Null means that there is no href attribute or that parsing gave no URL. The result is not
    // cached, so a changed base URL shows in the next call.
    String* href = getAttribute("href");
    if (!href)
        return nullptr;
    ExecutionContext* context = executionContext();
    ResourceURL* base = context ? context->baseURL() : nullptr;
    return URLParser::parse(ExecutionContext::encodeQuery(context, href), base ? base->urlString() : nullptr);
}

String* HTMLHyperlinkElement::part(String* (*getter)(const ResourceURL*)) const
{
    ResourceURL* url = hrefURL();
    return url ? orEmpty(getter(url)) : String::emptyString;
}

String* HTMLHyperlinkElement::part(String* (ResourceURL::*getter)() const) const
{
    ResourceURL* url = hrefURL();
    return url ? orEmpty((url->*getter)()) : String::emptyString;
}

// Does nothing without a parsed URL or with a null value. The write goes through setAttribute, so
// a relative href becomes the full URL text once any part is set.
void HTMLHyperlinkElement::replacePart(URLParser::Component component, String* value)
{
    ResourceURL* url = hrefURL();
    if (!url || !value)
        return;
    ResourceURL* replaced = URLParser::setComponent(url, component, value);
    if (replaced && replaced->urlString())
        setAttribute(plainName("href"), replaced->urlString());
}

String* HTMLHyperlinkElement::href() const
{
    ResourceURL* url = hrefURL();
    // An href that cannot be parsed comes back as written, and a missing one as empty text.
    return url ? url->urlString() : orEmpty(getAttribute("href"));
}

void HTMLHyperlinkElement::setHref(String* value) { setAttribute(plainName("href"), orEmpty(value)); }
String* HTMLHyperlinkElement::origin() const { return part(&URLParser::origin); }

String* HTMLHyperlinkElement::protocol() const
{
    ResourceURL* url = hrefURL();
    // Differs from the other parts, which are empty without a URL: here the result is a lone ":".
    return url ? url->protocol() : String::fromASCII(":");
}

String* HTMLHyperlinkElement::host() const { return part(&ResourceURL::host); }
String* HTMLHyperlinkElement::hostname() const { return part(&ResourceURL::hostname); }
String* HTMLHyperlinkElement::port() const { return part(&ResourceURL::port); }
String* HTMLHyperlinkElement::pathname() const { return part(&URLParser::pathname); }
String* HTMLHyperlinkElement::username() const { return part(&ResourceURL::username); }
String* HTMLHyperlinkElement::password() const { return part(&ResourceURL::password); }
String* HTMLHyperlinkElement::search() const { return part(&URLParser::search); }
String* HTMLHyperlinkElement::hash() const { return part(&URLParser::hash); }

void HTMLHyperlinkElement::setProtocol(String* v) { replacePart(URLParser::Component::Protocol, v); }
void HTMLHyperlinkElement::setUsername(String* v) { replacePart(URLParser::Component::Username, v); }
void HTMLHyperlinkElement::setPassword(String* v) { replacePart(URLParser::Component::Password, v); }
void HTMLHyperlinkElement::setSearch(String* v) { replacePart(URLParser::Component::Search, v); }
void HTMLHyperlinkElement::setHash(String* v) { replacePart(URLParser::Component::Hash, v); }
void HTMLHyperlinkElement::setHost(String* v) { replacePart(URLParser::Component::Host, v); }
void HTMLHyperlinkElement::setHostname(String* v) { replacePart(URLParser::Component::Hostname, v); }
void HTMLHyperlinkElement::setPort(String* v) { replacePart(URLParser::Component::Port, v); }
void HTMLHyperlinkElement::setPathname(String* v) { replacePart(URLParser::Component::Pathname, v); }

String* HTMLHyperlinkElement::target() const { return getAttributeOrEmptyString(plainName("target")); }

void HTMLHyperlinkElement::setTarget(String* value) { setAttribute(plainName("target"), orEmpty(value)); }

DOMTokenList* HTMLHyperlinkElement::relList()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    // Made on the first call and kept in the rare members, so later calls return the same list.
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
    // An unknown policy or null is ignored and leaves the attribute as it was.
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
    // The click is left unhandled when the window has moved on to another document, so an old
    // document's link cannot navigate it.
    if (!href || !window || window->document() != document || !document->url())
        return false;
    ResourceURL* documentURL = document->url();
    String* policy = getAttribute("referrerpolicy");
    // The link's own attribute takes precedence over the document's policy.
    auto* referrer = new ReferrerURL(*documentURL,
        policy ? parseReferrerPolicy(policy) : static_cast<ReferrerPolicy>(document->referrerPolicy()));
    String* text = href->trim();
    Location* location = window->location();
    if (text->isEmpty()) {
        // An empty href leads to the document's own URL, not to the base URL, which may differ.
        location->navigate(new ResourceURL(documentURL->urlString()), referrer, true);
    } else if (followsQueryShortcut() && text->startsWith("?", 1)) {
        location->setSearch(text);
    } else if (text->length() >= 11 && text->substring(0, 11)->equalsWithoutCase("javascript:")) {
        // The prefix is 11 characters long: "JavaScript:go()" has 15, so the 4 from index 11 on,
        // "go()", are run.
        runJavaScriptURL(text->substring(11, text->length() - 11));
    } else {
        // A fragment of this document moves within it, with a history
        // entry and "hashchange" (Location's own rule).
        ExecutionContext* context = executionContext();
        ResourceURL* base = context ? context->baseURL() : documentURL;
        // Relative text is resolved against the base URL when there is one; without a context the
        // document's URL serves as the base.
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
    // Checked before the evaluation, so a script that the policy refuses has no effect at all.
    if (policy && !policy->allowInline(ContentSecurityPolicy::ScriptSrc, script, String::emptyString))
        return;
    Kestrone::ValueRef* value = instance->evaluateString(script, String::fromASCII(""));
    String* result = value ? instance->valueToString(value) : nullptr;
    // Only a script with a result replaces the page: "void(0)" gives undefined and leaves the
    // document alone, while a script ending in a string has that string written as the document's
    // text.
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
