/*
 * Keeps the browsing context shown inside an iframe: makes it, navigates it and drops it.
 * Insertion and changes of src or srcdoc lead through loadSrc or loadSrcdoc to navigate, which
 * lets the present child go before it makes the next and puts about:blank in place of a refused
 * URL. The top context holds the page's frame count, raised in navigate and lowered in
 * detachChild, so the two must stay paired. Session history, proxy record and cached window proxy
 * outlive the single child. The static checks climb from a child document to its owner element and
 * block access there.
 */
#include "core/html/HTMLIFrameElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/SecurityPolicyViolationEvent.h"
#include "core/html/PagePopupController.h"
#include "core/loader/FileURLAccess.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/page/Window.h"
#include "core/page/WindowProxy.h"
#include "core/util/Base64.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstring>

namespace Quendril {

namespace {

// Matches only attributes with neither prefix nor namespace, so a namespaced src does not navigate
// the frame.
bool isFrameAttribute(const QualifiedName& name, const char* localName)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals(localName);
}

// The document's own URL is used only without an execution context; a context with a null base URL
// gives null.
String* frameDocumentBase(Document* document)
{
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    ResourceURL* base = context ? context->baseURL() : (document ? document->url() : nullptr);
    return base ? base->urlString() : nullptr;
}

// Trims spaces and tabs at both ends and lowercases ASCII letters, so " SameOrigin" compares equal
// to "sameorigin". Blank text gives the empty string, which refusesFraming treats as no refusal.
std::string frameOptionsKeyword(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    std::string result = text.substr(first, last - first + 1);
    for (char& c : result)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return result;
}

} // namespace

HTMLIFrameElement::HTMLIFrameElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
{
}

Document* HTMLIFrameElement::contentDocument() const
{
    if (!m_childContext || m_accessBlocked)
        return nullptr;
    return m_childContext->document();
}

void HTMLIFrameElement::didConnect()
{
    HTMLElement::didConnect();
    if (!isInRenderedDocument()) {
        detachChild();
        return;
    }
    // An empty srcdoc counts as none. loadSrc also handles a missing src, so a frame without
    // either attribute still navigates, to about:blank.
    String* srcdoc = getAttribute("srcdoc");
    if (srcdoc && !srcdoc->isEmpty())
        loadSrcdoc();
    else
        loadSrc();
}

void HTMLIFrameElement::willBeRemovedFromDocument()
{
    HTMLElement::willBeRemovedFromDocument();
    // Without this, a later insertion would make a window that didCreateChildWindow fills with the
    // picker's globals.
    m_popupOwner = nullptr;
    detachChild();
}

void HTMLIFrameElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // The borders are decided in collectPresentationalStyle, so the style has to be computed again
    // to see the new value.
    if (isFrameAttribute(name, "frameborder")) {
        setNeedsStyleRecalc(0);
        return;
    }
    // The frame's natural size comes from these: its box is laid out
    // again (a repaint alone would keep the old size).
    if (isFrameAttribute(name, "width") || isFrameAttribute(name, "height")) {
        setNeedsLayout();
        return;
    }
    if (isFrameAttribute(name, "name")) {
        // Without a child nothing is lost: navigate reads the attribute when it makes the next
        // one.
        if (m_childContext)
            m_childContext->setName(attributeRemoved ? nullptr : newValue);
        return;
    }
    // The child's body takes its margins from these.
    if (isFrameAttribute(name, "marginwidth") || isFrameAttribute(name, "marginheight")) {
        Document* child = m_childContext ? m_childContext->document() : nullptr;
        if (Element* body = child ? child->body() : nullptr)
            body->setNeedsStyleRecalc(0);
        return;
    }
    bool src = isFrameAttribute(name, "src");
    if (!src && !isFrameAttribute(name, "srcdoc"))
        return;
    // Another document is not the picker's.
    m_popupOwner = nullptr;
    // The parser sets the attributes before it inserts the element.
    if (hasFlag(CreatedByParser))
        return;
    detachChild();
    if (attributeRemoved || !newValue || newValue->isEmpty() || !isInRenderedDocument())
        return;
    if (src) {
        // A srcdoc, when there is one, wins over src.
        String* srcdoc = getAttribute("srcdoc");
        if (srcdoc && !srcdoc->isEmpty())
            loadSrcdoc();
        else
            loadSrc();
    } else {
        loadSrcdoc();
    }
}

void HTMLIFrameElement::loadSrc()
{
    String* src = getAttribute("src");
    String* url = src && !src->isEmpty() ? ResourceURL::resolve(frameDocumentBase(ownerDocument()), src)
                                         : String::fromASCII("about:blank");
    navigate(ResourceURL::create(url));
}

void HTMLIFrameElement::loadSrcdoc()
{
    String* srcdoc = getAttribute("srcdoc");
    if (!srcdoc || srcdoc->isEmpty()) {
        navigate(ResourceURL::create(String::fromASCII("about:blank")));
        return;
    }
    // Base64 keeps characters such as "#" and "%" in the markup from being read as URL syntax. The
    // encoded bytes are UTF-8, as the charset in the prefix says.
    std::string text = "data:text/html;charset=utf-8;base64," + encodeBase64(srcdoc->toUTF8String());
    // navigate reads this when it makes the child. It must be cleared right after the call, or a
    // later plain data URL would be marked as srcdoc.
    m_navigatingToSrcdoc = true;
    navigate(new ResourceURL(String::fromUTF8(text), frameDocumentBase(ownerDocument())));
    m_navigatingToSrcdoc = false;
}

void HTMLIFrameElement::navigate(ResourceURL* url, HistoryManagerAction action, ReferrerURL* givenReferrer)
{
    // This test stands before detachChild, so an invalid URL leaves the present child and its
    // access state untouched. The later early return leaves the frame without a child.
    if (!url || !ResourceURL::isValidAbsoluteURL(url->urlString()))
        return;
    detachChild();
    // The block belonged to the child just dropped; the new response has to earn its own.
    m_accessBlocked = false;
    Document* document = ownerDocument();
    BrowsingContext* parent = document ? document->browsingContext() : nullptr;
    // Frames load only in a document shown in a view.
    if (!parent || !parent->webView())
        return;
    // A page that is not itself a file frames no file: the frame shows an
    // empty document instead.
    if (url->kind() == ResourceURL::File && !FileURLAccess::isAllowedFor(document->executionContext())) {
        // Logged before url is replaced, so that the refused URL is the one passed on.
        FileURLAccess::logRefused(url);
        url = ResourceURL::create(String::fromASCII("about:blank"));
    }
    // A frame the page's policy refuses is still made, empty.
    if (!document->executionContext()->contentSecurityPolicy()->allowSource(ContentSecurityPolicy::FrameSrc, url))
        url = ResourceURL::create(String::fromASCII("about:blank"));
    BrowsingContext* top = parent->top();
    // With the limit at 16, a parent at depth 15 may hold a loaded frame (15 + 1 is not above 16),
    // while one at depth 16 gets about:blank. detachChild has already taken this frame's old child
    // off the count, so navigating the last of 1000 frames again sees 999 and passes.
    if (parent->depth() + 1 > kMaxNestingDepth || top->frameCount() >= kMaxFramesPerPage) {
        // The flag sits on the top context, so a page with many refused frames logs one warning
        // instead of one for each.
        if (!top->frameLimitWarned()) {
            top->setFrameLimitWarned();
            QUENDRIL_LOG_WARN("frames nested deeper than %u or more than %u in one page load about:blank",
                kMaxNestingDepth, kMaxFramesPerPage);
        }
        url = ResourceURL::create(String::fromASCII("about:blank"));
    }
    // Made once and kept across children, so later navigations of the frame go on in the same
    // history.
    if (!m_sessionHistory)
        m_sessionHistory = HistoryManager::createForIFrame(this);
    // The frame's first document is the first entry of its history.
    if (action == HistoryTraverse && !m_sessionHistory->length())
        action = HistoryPush;
    // Has to exist before loadURL, since the frame's windows take their proxy from it.
    if (!m_windowProxyRecord)
        m_windowProxyRecord = new WindowProxyRecord(this);
    m_childContext = BrowsingContext::createChild(parent, this);
    // The kind is tested as well because the checks above may have turned the srcdoc URL into
    // about:blank.
    if (m_navigatingToSrcdoc && url->kind() == ResourceURL::Data)
        m_childContext->setShowsSrcdoc();
    m_childContext->setName(getAttribute("name"));
    // Raised before loadURL, so frames made during that call already see this one in the count.
    top->setFrameCount(top->frameCount() + 1);
    ReferrerURL* referrer = givenReferrer;
    if (!referrer && document->url()) {
        // A negative policy means the document has none set. The element's referrerpolicy
        // attribute, when present, replaces the document's policy.
        int32_t policy = document->referrerPolicy() < 0 ? ReferrerPolicyEmpty : document->referrerPolicy();
        if (String* attribute = getAttribute("referrerpolicy"))
            policy = parseReferrerPolicy(attribute);
        referrer = new ReferrerURL(*document->url(), static_cast<ReferrerPolicy>(policy));
    }
    m_childContext->loadURL(url, action, referrer);
    // The child is tested again because a detachChild during loadURL would have cleared it. The
    // proxy is cached once and kept for later children.
    if (!m_contentWindowObject && m_childContext && m_childContext->window())
        m_contentWindowObject = m_childContext->window()->proxy();
}

void HTMLIFrameElement::detachChild()
{
    BrowsingContext* child = m_childContext;
    if (!child)
        return;
    // Cleared before the child is reset: a nested call then finds no child and returns, so the
    // frame is not taken off the count twice.
    m_childContext = nullptr;
    BrowsingContext* top = child->top();
    // The test keeps the count from dropping below zero.
    if (top->frameCount())
        top->setFrameCount(top->frameCount() - 1);
    if (isInRenderedDocument())
        child->setNeedsRendering();
    child->reset();
}

void HTMLIFrameElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLElement::collectPresentationalStyle(declaration);
    String* frameBorder = getAttribute("frameborder");
    // A missing attribute or another value, such as "1", leaves the borders to the other style
    // rules.
    if (!frameBorder || !(frameBorder->equals("0") || frameBorder->equalsWithoutCase("none")))
        return;
    // The 3 is the length of "0px".
    for (const char* side : { "border-top-width", "border-right-width", "border-bottom-width", "border-left-width" })
        declaration.setPropertyInternal(CSSStyleDeclaration::lookupKeyKind(side, std::strlen(side)), "0px", 3, false);
}

void HTMLIFrameElement::setPopupOwner(HTMLSelectElement* select)
{
    m_popupOwner = select;
    // A child that already has its window gets the globals now; otherwise didCreateChildWindow
    // installs them when a window is made. A null select ends the role for later windows only.
    if (select && m_childContext)
        PagePopupController::installInto(this, m_childContext->window());
}

void HTMLIFrameElement::didCreateChildWindow(Window* window)
{
    if (m_popupOwner)
        PagePopupController::installInto(this, window);
}

void HTMLIFrameElement::dispatchLoadEvent()
{
    // The event is made in the context of the document that holds the iframe, not the child's;
    // without that context no event is sent.
    ExecutionContext* context = ownerDocument() ? ownerDocument()->executionContext() : nullptr;
    if (!context)
        return;
    dispatchEventByUA(this, new Event(context, String::fromASCII("load")), true);
}

bool HTMLIFrameElement::refusesFraming(Document* child, ResourceURL* responseURL, const std::string& headerValue)
{
    BrowsingContext* context = child ? child->browsingContext() : nullptr;
    HTMLIFrameElement* owner = context ? context->owner() : nullptr;
    // A document that no iframe owns, such as a top-level page, is not refused whatever the header
    // says.
    if (!owner)
        return false;
    std::string value = frameOptionsKeyword(headerValue);
    bool refused = false;
    if (value == "deny") {
        refused = true;
    } else if (value == "sameorigin") {
        Document* framing = owner->ownerDocument();
        ResourceURL* framingURL = framing ? framing->url() : nullptr;
        // A missing URL on either side counts as a refusal, since the origins cannot be compared.
        // Header values other than the two keywords refuse nothing.
        refused = !framingURL || !responseURL || !framingURL->origin()->equals(responseURL->origin());
    }
    if (!refused)
        return false;
    owner->setAccessBlocked(true);
    std::string address = responseURL ? responseURL->urlString()->toUTF8String() : std::string();
    QUENDRIL_LOG_WARN("refused to display %s in a frame: X-Frame-Options is \"%s\"", address.c_str(), value.c_str());
    return true;
}

// navigate tests frame-src only for the URL it starts with, so a redirect's target needs this
// second test. A top-level document or a null location is not refused.
bool HTMLIFrameElement::refusesRedirectedFrame(Document* child, ResourceURL* location)
{
    BrowsingContext* context = child ? child->browsingContext() : nullptr;
    if (!context || !context->parent() || !location)
        return false;
    // The event is made anew in the parent document's context: it is fired
    // there, and scripts there see it as their own.
    auto atParentDocument = [](Event* event, ExecutionContext* frameContext) {
        Document* document = frameContext->document();
        BrowsingContext* frame = document ? document->browsingContext() : nullptr;
        Document* parent = frame && frame->parent() ? frame->parent()->document() : nullptr;
        // With no parent document to tell, the event goes unchanged to the frame's own document,
        // or nowhere if that is gone too.
        if (!parent) {
            if (document)
                document->enqueueEvent(event);
            return;
        }
        // The cast relies on allowSource handing this callback nothing but violation events.
        auto* violation = static_cast<SecurityPolicyViolationEvent*>(event);
        parent->enqueueEvent(new SecurityPolicyViolationEvent(
            parent->executionContext(), violation->violatedDirective(), violation->blockedURI()));
    };
    if (child->executionContext()->contentSecurityPolicy()->allowSource(
            ContentSecurityPolicy::FrameSrc, location, atParentDocument))
        return false;
    if (HTMLIFrameElement* owner = context->owner())
        owner->setAccessBlocked(true);
    return true;
}

} // namespace Quendril
