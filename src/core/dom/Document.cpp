/*
 * Builds a document with its execution context, resource loader, style resolver and root frame,
 * and supplies its node factories, tree queries and the caches behind them. Tree changes arrive
 * through childInserted and childRemoved, which drop the named item caches for nodes other than
 * character data, work out the base URL again when a base element is involved, and raise the tree
 * version. Lookups by id or name ask a counting filter first, so a name it rules out costs no tree
 * walk. The HTML and XML subclasses differ in content type and in how they clone themselves.
 */
#include "core/dom/Document.h"
#include "core/dom/CustomElementRegistry.h"
#include "core/layout/FrameDocument.h"

#include "core/css/om/CSSStyleSheet.h"
#include "core/dom/Attr.h"
#include "core/dom/CollectionCore.h"
#include "core/dom/Comment.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/ElementIdCache.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/Namespaces.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/SecurityOrigin.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/UserAgentStyleSheet.h"
#include "core/loader/ResourceLoader.h"
#include "core/page/BrowsingContext.h"
#include "core/page/ScriptBindingWindowInstance.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/style/StyleResolver.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"
#include "platform/file/PlatformFile.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"
#include "platform/text/StringUtilities.h"
#include "platform/time/CurrentTime.h"
#include "platform/url/ResourceURL.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Quendril {

namespace {

// Compatibility mode 2 (no quirks) in bits 5-6, visible in bits 7-8 and bit
// 13, which nothing reads.
constexpr uint32_t initialDocumentFlags = 0x20C0;

String* xmlNamespaceURI()
{
    return AtomicString::createAtomicString("http://www.w3.org/XML/1998/namespace");
}

[[noreturn]] void throwFrom(const Node* context, uint16_t code, const char* message = nullptr)
{
    throw new DOMException(context ? context->executionContext() : nullptr, code, message);
}

// The filter's two counters of a name.
void filterSlots(String* name, size_t& first, size_t& second)
{
    // Two separate 12-bit pieces of the hash, each in 0 to 4095. For the hash 0x12345678 they are
    // 0x678 and 0x234. A name is possibly present only when both its counters are non-zero, which
    // lowers the number of false hits.
    uint32_t hash = static_cast<uint32_t>(name->hash());
    first = hash & 0xfff;
    second = (hash >> 16) & 0xfff;
}

// A counter that reaches 255 stays there, because the true count is lost from then on. Counting
// down from it could reach zero while names still use the slot, and a lookup would then miss them.
void countIn(uint8_t& counter)
{
    if (counter != 255)
        ++counter;
}

bool containsBaseElement(Node* root)
{
    for (Node* node = root; node; node = node->traverseNext(root)) {
        if (node->isHTMLBaseElement())
            return true;
    }
    return false;
}

// The other half of the rule in countIn: 255 is not lowered. Each call must match an earlier
// countIn of the same name, or a counter at 0 would wrap to 255.
void countOut(uint8_t& counter)
{
    if (counter != 255)
        --counter;
}

} // namespace

// Of the two constructors only this one runs the polyfill; clones and other documents made with a
// character set go through the longer one.
Document::Document(Window* window, ResourceURL* url, ScriptBindingInstance* instance)
    : Document(window, url, instance, String::fromASCII("UTF-8"), false)
{
    loadBuiltinPolyfill();
}

Document::Document(Window* window, ResourceURL* url, ScriptBindingInstance* instance,
    String* characterSet, bool renderedInView)
    : ContainerNode(this)
    , m_documentFlags(initialDocumentFlags | (renderedInView ? uint32_t(RenderedInView) : 0u))
    , m_executionContext(nullptr)
    , m_resourceLoader(nullptr)
    , m_window(window)
    , m_url(url)
    , m_contentType(String::fromASCII("application/xml"))
{
    // The execution context comes first: the base URL is stored in it, and characterSet and
    // securityOrigin read it without a null test. The style resolver is made before the document's
    // own style is set, and the root frame comes last, over a document that already has its style.
    m_executionContext = new ExecutionContext(window, instance, url, characterSet, this, 1);
    m_resourceLoader = new ResourceLoader(this);
    m_executionContext->setBaseURL(fallbackBaseURL());
    // The user-agent rules are parsed once per engine and shared; the
    // resolver takes them before any author sheet.
    m_userAgentStyleSheet = StyleResolver::sharedUserAgentStyleSheet(this);
    m_styleResolver = new StyleResolver(this);
    // The document's own style: the parent style of the document element.
    setComputedStyle(StyleResolver::resolveDocumentStyle(this));
    setFlag(Connected | ListensToInsertions);
    setFrame(new FrameDocument(this));
}

void Document::loadBuiltinPolyfill()
{
    // Documents that scripts make share the window's global, which already
    // has the polyfill: it runs once per window, for its page document.
    if (!m_window || m_window->builtinPolyfillLoaded())
        return;
    // Set before the path is looked at, so a missing file or a failed read is not tried again by
    // the window's next document, and a document made by the polyfill script itself does not start
    // it a second time.
    m_window->setBuiltinPolyfillLoaded();
    m_ranBuiltinPolyfill = true;
    WebView* view = m_window->browsingContext() ? m_window->browsingContext()->webView() : nullptr;
    String* path = view ? view->polyfillPath() : nullptr;
    ScriptBindingWindowInstance* instance = m_window->bindingInstance();
    if (!path || path->isEmpty() || !instance)
        return;
    QUENDRIL_LOG_INFO("Load built-in javascript polyfill");
    std::unique_ptr<PlatformFile> file(PlatformFile::open(path->toUTF8String(), PlatformFile::ReadExisting));
    if (!file) {
        QUENDRIL_LOG_INFO("Invalid built-in polyfill path.");
        return;
    }
    std::string content;
    long size = file->size();
    if (size > 0)
        content.reserve(static_cast<size_t>(size));
    file->seek(0, SEEK_SET);
    bool failed = !file->readAll(&content);
    file.reset();
    if (failed) {
        QUENDRIL_LOG_INFO("Invalid built-in polyfill content.");
        return;
    }
    instance->evaluateString(String::fromUTF8(content), String::fromUTF8(""));
    QUENDRIL_LOG_INFO("Built-in polyfill evaluated.");
}

String* Document::nodeName() const { return AtomicString::createAtomicString("#document"); }

Node* Document::cloneNodeShallow() const
{
    // The copy shares window, URL and character set but takes no children, is not rendered in a
    // view and does not load the polyfill.
    return new Document(
        m_window, m_url, m_executionContext->scriptBindingInstance(), characterSet(), false);
}

String* Document::userAgentStyleSheetText() { return String::fromASCII(::Quendril::userAgentStyleSheet); }

BrowsingContext* Document::browsingContext() const
{
    return m_window ? m_window->browsingContext() : nullptr;
}

String* Document::URL() const
{
    return m_url ? m_url->urlString() : String::fromASCII("about:blank");
}

void Document::decreasePendingStyleSheetCount()
{
    if (m_pendingStyleSheetCount)
        --m_pendingStyleSheetCount;
    // Only the shown document's sheets hold its view's rendering back.
    BrowsingContext* context = browsingContext();
    if (context && context->document() == this)
        context->setNeedsRendering();
}

void Document::setURL(ResourceURL* url)
{
    m_url = url;
    m_executionContext->setURL(url);
}

SecurityOrigin* Document::securityOrigin() const { return m_executionContext->securityOrigin(); }

bool Document::canAccess(const Document* other) const
{
    if (!other)
        return false;
    BrowsingContext* context = m_window ? m_window->browsingContext() : nullptr;
    // Security mode 1 of the view grants access before origins are compared. Otherwise the two
    // origins must be equal, and a document without an origin of its own gets no access.
    if (context && context->webView() && context->webView()->webSecurityMode() == 1)
        return true;
    SecurityOrigin* mine = securityOrigin();
    return mine && mine->equalsOrigin(other->securityOrigin());
}

void Document::setSecurityOrigin(SecurityOrigin* origin)
{
    m_executionContext->setSecurityOrigin(origin);
}

// Answers the URL that relative links use while no base element sets one. A parent that is this
// document itself or has no URL is passed over in favour of the document's own URL, and without
// that the answer is about:blank.
ResourceURL* Document::fallbackBaseURL() const
{
    // A frame's about: document takes its parent document's URL.
    if (m_url && m_url->kind() == ResourceURL::About) {
        BrowsingContext* context = browsingContext();
        Document* parent = context && context->parent() ? context->parent()->document() : nullptr;
        if (parent && parent != this && parent->url())
            return parent->url();
    }
    return m_url ? m_url : ResourceURL::create(String::fromASCII("about:blank"));
}

// The base element's URL wins over the fallback, and an invalid result of either kind is replaced
// by about:blank before it reaches the execution context.
void Document::applyBaseURL()
{
    ResourceURL* base = m_baseElementURL ? m_baseElementURL : fallbackBaseURL();
    if (!base->isValid())
        base = ResourceURL::create(String::fromASCII("about:blank"));
    m_executionContext->setBaseURL(base);
}

void Document::updateBaseURL()
{
    String* href = nullptr;
    // Only the first base element with an href counts; those without the attribute are passed
    // over. The walk ends as soon as href is set, even if its URL is refused further down.
    for (Node* node = firstChild(); node && !href; node = node->traverseNext(this)) {
        if (node->isHTMLBaseElement())
            href = static_cast<Element*>(node)->getAttribute("href");
    }
    ResourceURL* url = nullptr;
    if (href) {
        // Resolved against the fallback and not against the current base, or a relative href such
        // as sub/ would be added again on each update.
        url = ResourceURL::create(ResourceURL::resolve(fallbackBaseURL()->urlString(), href));
        // The content security policy's base-uri check joins here.
        if (url->kind() == ResourceURL::Data) {
            QUENDRIL_LOG_ERROR("'data:' URLs may not be used as base URLs for a document.");
            url = nullptr;
        }
    }
    if (!url) {
        if (m_baseElementURL) {
            m_baseElementURL = nullptr;
            applyBaseURL();
        }
        return;
    }
    if (m_baseElementURL && m_baseElementURL->urlString()->equals(url->urlString()))
        return;
    m_baseElementURL = url;
    applyBaseURL();
}

String* Document::characterSet() const { return m_executionContext->characterSet(); }

void Document::increaseTransparentBackgroundRequestCount()
{
    ++m_transparentBackgroundRequestCount;
    if (WebView* view = isRenderedInView() ? webView() : nullptr)
        view->setNeedsFullRepainting();
}

void Document::decreaseTransparentBackgroundRequestCount()
{
    if (m_transparentBackgroundRequestCount)
        --m_transparentBackgroundRequestCount;
    if (WebView* view = isRenderedInView() ? webView() : nullptr)
        view->setNeedsFullRepainting();
}

// ---- Node factories ---------------------------------------------------------

Element* Document::createElement(String* localName)
{
    if (!isValidXMLName(localName))
        throwFrom(this, DOMException::InvalidCharacterError);
    // DIV gives a div element in the HTML namespace here. In an XML document the case is kept, and
    // the namespace is the HTML one only for the application/xhtml+xml content type, otherwise
    // null. The result there is a plain NamedElement and does not come from the HTML factory.
    if (isHTMLDocument())
        return createHTMLElement(this,
            QualifiedName(
                nullptr, htmlNamespaceURI(), AtomicString::createLowerCaseAtomicString(localName)));
    String* namespaceURI
        = m_contentType->equals("application/xhtml+xml") ? htmlNamespaceURI() : nullptr;
    return new NamedElement(
        this, QualifiedName(nullptr, namespaceURI, AtomicString::createAtomicString(localName)));
}

Element* Document::createElementNS(String* namespaceURI, String* qualifiedName)
{
    QualifiedName name = validateAndExtractQualifiedName(this, namespaceURI, qualifiedName);
    // The namespaces are compared by pointer, which works because the extracted name carries an
    // interned URI.
    if (name.namespaceURI() == htmlNamespaceURI())
        return createHTMLElement(this, name);
    if (name.namespaceURI() == svgNamespaceURI())
        return createSVGElement(name);
    return new NamedElement(this, name);
}

DocumentFragment* Document::createDocumentFragment() { return new DocumentFragment(this); }

Text* Document::createTextNode(String* data) { return new Text(this, data); }

Comment* Document::createComment(String* data) { return new Comment(this, data); }

CDATASection* Document::createCDATASection(String* data)
{
    if (isHTMLDocument())
        throwFrom(this, DOMException::NotSupportedError,
            "This operation is not supported for HTML documents.");
    if (data->contains("]]>", 3))
        throwFrom(this, DOMException::InvalidCharacterError,
            "String cannot contain ']]>' since that is the end delimiter of a CData section.");
    return new CDATASection(this, data);
}

ProcessingInstruction* Document::createProcessingInstruction(String* target, String* data)
{
    // A ?> inside the data would end the instruction early once it is written out as markup, so it
    // is refused with the same error as a bad target.
    if (!isValidXMLName(target) || data->contains("?>", 2))
        throwFrom(this, DOMException::InvalidCharacterError);
    return new ProcessingInstruction(this, target, data);
}

Attr* Document::createAttribute(String* localName)
{
    // Names are lower-cased outside XML documents: ID becomes id in an HTML document and stays ID
    // in an XML one. The check below runs on the converted name.
    String* name = isXMLDocument() ? AtomicString::createAtomicString(localName)
                                   : AtomicString::createLowerCaseAtomicString(localName);
    if (!isValidXMLName(name))
        throwFrom(this, DOMException::InvalidCharacterError);
    return new Attr(this, nullptr, QualifiedName(nullptr, nullptr, name), String::emptyString);
}

Attr* Document::createAttributeNS(String* namespaceURI, String* qualifiedName)
{
    return new Attr(this, nullptr,
        validateAndExtractQualifiedName(this, namespaceURI, qualifiedName), String::emptyString);
}

QualifiedName Document::validateAndExtractQualifiedName(
    const Node* context, String* namespaceURI, String* qualifiedName)
{
    // An empty namespace counts as none, so the later tests have to deal with null only.
    if (namespaceURI && !namespaceURI->length())
        namespaceURI = nullptr;
    if (!isValidQualifiedXMLName(qualifiedName))
        throwFrom(context, DOMException::InvalidCharacterError);
    String* prefix = nullptr;
    String* localName;
    // For xlink:href the colon is at 5: the prefix is the 5 characters before it and the local
    // name the 10 - 5 - 1 = 4 after it. An empty half or a second colon, as in a:b:c, is refused.
    size_t colon = qualifiedName->find(':');
    if (colon != String::notFound) {
        prefix = AtomicString::createAtomicString(qualifiedName->substring(0, colon));
        localName = AtomicString::createAtomicString(
            qualifiedName->substring(colon + 1, qualifiedName->length() - colon - 1));
        if (!prefix->length() || !localName->length() || localName->find(':') != String::notFound)
            throwFrom(context, DOMException::InvalidCharacterError);
    } else {
        localName = AtomicString::createAtomicString(qualifiedName);
    }
    const char* wrongNamespace = "Provided namespace is wrong";
    if (prefix && !namespaceURI)
        throwFrom(context, DOMException::NamespaceError, wrongNamespace);
    // Interned before the tests below, which compare pointers; an equal but separate string would
    // fail them.
    if (namespaceURI)
        namespaceURI = AtomicString::createAtomicString(namespaceURI);
    bool isXMLNSNamespace = namespaceURI == xmlnsNamespaceURI();
    if (prefix) {
        if (prefix->equals("xml") && namespaceURI != xmlNamespaceURI())
            throwFrom(context, DOMException::NamespaceError, wrongNamespace);
        // Works both ways: the prefix xmlns needs the xmlns namespace, and that namespace accepts
        // no other prefix. Without a prefix the same holds for the local name xmlns, so a plain a
        // in that namespace is an error too.
        if (prefix->equals("xmlns") != isXMLNSNamespace)
            throwFrom(context, DOMException::NamespaceError, wrongNamespace);
    } else if (localName->equals("xmlns") != isXMLNSNamespace) {
        throwFrom(context, DOMException::NamespaceError, wrongNamespace);
    }
    return QualifiedName(prefix, namespaceURI, localName);
}

QualifiedName Document::makeQualifiedName(String* namespaceURI, String* localName)
{
    return QualifiedName(nullptr,
        namespaceURI ? AtomicString::createAtomicString(namespaceURI) : nullptr,
        AtomicString::createAtomicString(localName));
}

namespace {

// Gives a node and its descendants (and their attribute nodes) a new owner
// document; id and name counts move with the elements.
// Templates' content fragments move too; a worklist, not recursion, since
// template contents can nest without limit.
void moveToDocument(Node* root, Document* document)
{
    CollectedArray<Node*> roots;
    roots.append(root);
    while (roots.size()) {
        Node* subtree = roots.last();
        roots.removeAt(roots.size() - 1);
        for (Node* node = subtree; node; node = node->traverseNext(subtree)) {
            Document* old = node->document();
            node->setDocument(document);
            if (node->isElement()) {
                auto* element = static_cast<Element*>(node);
                // old was read before setDocument replaced it; the counts have to leave that
                // document as well as enter the new one.
                element->moveNamedItemCounts(old);
                element->setAttrNodesDocument(document);
            }
            if (Node* content = node->templateContent(); content && content->document() != document)
                roots.append(content);
        }
    }
}

} // namespace

Node* Document::importNode(Node* node, bool deep)
{
    if (node->isDocument())
        throwFrom(this, DOMException::NotSupportedError);
    // The clone walks the tree without recursion (a page can build trees
    // deeper than the stack); then the whole copy moves here.
    Node* copy = node->cloneNode(deep);
    moveToDocument(copy, this);
    return copy;
}

Node* Document::adoptNode(Node* node)
{
    if (node->isDocument())
        throwFrom(this, DOMException::NotSupportedError);
    // Detached while it still belongs to its old document. A node already owned by this document
    // is taken out of its parent too, and only the walk that changes the owner is skipped.
    if (Node* parent = node->parentNode())
        parent->removeChild(node);
    if (node->document() != this)
        moveToDocument(node, this);
    return node;
}

DOMImplementation* Document::implementation()
{
    if (!m_implementation)
        m_implementation = new DOMImplementation(this);
    return m_implementation;
}

// ---- Tree queries -------------------------------------------------------------

Element* Document::htmlElement() const
{
    // Only direct children of the document are looked at; htmlElementInTree also finds an html
    // element nested deeper.
    for (Node* child = firstChild(); child; child = child->nextSibling()) {
        if (child->isHTMLHtmlElement())
            return static_cast<Element*>(child);
    }
    return nullptr;
}

Element* Document::htmlElementInTree() const
{
    for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
        if (node->isHTMLHtmlElement())
            return static_cast<Element*>(node);
    }
    return nullptr;
}

Element* Document::elementFromPoint(float x, float y)
{
    BrowsingContext* context = browsingContext();
    // The hit can be a node that is no element, such as text, so the walk climbs the frame tree's
    // parents to the nearest element. Without a browsing context, a hit or an element on the way
    // up, the html element is the answer.
    for (Node* node = context ? context->hitTest(x, y) : nullptr; node; node = node->parentForFrameTree()) {
        if (node->nodeType() == Node::ElementNode)
            return static_cast<Element*>(node);
    }
    return htmlElement();
}

Element* Document::documentElement() const
{
    // An XML document's root can be any element. One without an element child falls through to
    // htmlElement, which then finds nothing and answers null.
    if (isXMLDocument()) {
        if (Element* element = firstElementChild())
            return element;
    }
    return htmlElement();
}

Element* Document::firstHTMLElementOf(bool (ScriptWrappable::*brand)() const) const
{
    // brand points to one of the element type tests and is called on each node in tree order. The
    // match may lie at any depth, and a missing element costs a walk over the whole document.
    for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
        if ((node->*brand)())
            return static_cast<Element*>(node);
    }
    return nullptr;
}

Element* Document::head() const { return firstHTMLElementOf(&ScriptWrappable::isHTMLHeadElement); }

Element* Document::body() const { return firstHTMLElementOf(&ScriptWrappable::isHTMLBodyElement); }

Element* Document::titleElement() const
{
    return firstHTMLElementOf(&ScriptWrappable::isHTMLTitleElement);
}

Element* Document::activeElement() const { return m_focusedElement ? m_focusedElement : body(); }

void Document::setBody(Element* element)
{
    if (!element || !element->isHTMLBodyElement())
        throwFrom(this, DOMException::HierarchyRequestError,
            "Failed to set the 'body' property on 'Document': parameter 1 ('body') must be either "
            "a 'HTMLBodyElement' or 'HTMLFrameSetElement' element.");
    // Looked up before the old body is removed, so that a document without an html element throws
    // with its tree unchanged.
    Element* html = htmlElement();
    // Without an html element there is nothing to hold the body.
    if (!html)
        throwFrom(this, DOMException::HierarchyRequestError);
    if (Element* old = body())
        old->parentNode()->removeChild(old);
    html->appendChild(element);
}

String* Document::title() const
{
    Element* title = titleElement();
    if (!title)
        return String::emptyString;
    String* text = title->textContent();
    if (!text)
        return String::emptyString;
    // Runs of ASCII white space become one space, and none is kept at
    // either end.
    String* collapsed = text->collapseWhiteSpace();
    size_t length = collapsed->length();
    size_t begin = 0;
    while (begin < length && isSpaceOrNewline(collapsed->charAt(begin)))
        ++begin;
    size_t end = length;
    while (end > begin && isSpaceOrNewline(collapsed->charAt(end - 1)))
        --end;
    // A text already trimmed is returned as it is. For a collapsed text of space, a, space, b,
    // space, length is 5, begin 1 and end 4, and substring(1, 3) gives a b.
    return begin || end < length ? collapsed->substring(begin, end - begin) : collapsed;
}

void Document::setTitle(String* text)
{
    if (!documentElement() || !isHTMLDocument())
        return;
    // With a head, an existing title is moved to the end of it before the text changes; a new
    // title is made only when there is a head to hold it.
    Element* headElement = head();
    Element* title = titleElement();
    if (title) {
        // Without a head the title keeps its place and only its text changes.
        if (headElement)
            headElement->appendChild(title);
        title->setTextContent(text);
        return;
    }
    if (!headElement)
        return;
    title = createHTMLElement(this, "title");
    headElement->appendChild(title);
    title->setTextContent(text);
}

String* Document::dir() const
{
    Element* html = firstHTMLElementOf(&ScriptWrappable::isHTMLHtmlElement);
    return html ? static_cast<HTMLElement*>(html)->dir() : String::emptyString;
}

void Document::setDir(String*)
{
    QUENDRIL_LOG_WARN(
        "Unsupported Unsupported method %s", "void Quendril::Document::setDir(Quendril::String*)");
}

Element* Document::getElementById(String* id) const
{
    // The answer is the walk's (the first element in tree order); the
    // named-item filter rules out an id no element of the document ever
    // carried, and the cache keeps the walk's answer until the id's
    // elements change.
    if (!id || !id->length())
        return nullptr;
    String* atom = AtomicString::createAtomicString(id);
    if (!namedItemFilterMayContain(atom))
        return nullptr;
    if (!m_elementIds)
        m_elementIds = new ElementIdCache;
    return m_elementIds->find(this, atom);
}

// Must be called whenever the elements carrying this id change, or getElementById would keep
// giving the remembered answer.
void Document::elementIdChanged(String* atom)
{
    if (m_elementIds)
        m_elementIds->forget(atom);
}

Element* Document::scrollingElement() const
{
    if (compatibilityMode() != QuirksMode)
        return documentElement();
    // The body qualifies only when it and its parent report an overflow
    // other than visible, which the html element never does.
    return nullptr;
}

Element* Document::mapElementForUseMap(String* useMap) const
{
    if (!useMap || !useMap->length())
        return nullptr;
    // Only the part after the first # counts, so #nav and page#nav both ask for the map named nav.
    // A bare # matches nothing, as maps with an empty name are passed over.
    size_t hash = useMap->find('#');
    if (hash == String::notFound)
        return nullptr;
    String* name = useMap->substring(hash + 1, useMap->length() - hash - 1);
    for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
        if (!node->isHTMLMapElement())
            continue;
        String* mapName = static_cast<Element*>(node)->getAttribute("name");
        if (mapName && mapName->length() && mapName->equals(name))
            return static_cast<Element*>(node);
    }
    return nullptr;
}

HTMLCollection* Document::collectionOfTag(const char* localName)
{
    return getElementsByTagName(AtomicString::createAtomicString(localName));
}

HTMLCollection* Document::images() { return collectionOfTag("img"); }
HTMLCollection* Document::links() { return collectionOfTag("link"); }
HTMLCollection* Document::forms() { return collectionOfTag("form"); }
HTMLCollection* Document::scripts() { return collectionOfTag("script"); }
HTMLCollection* Document::anchors() { return collectionOfTag("a"); }

// ---- Named items ----------------------------------------------------------------

void Document::updateNamedItemFilter(String* name, bool added, bool removed)
{
    size_t first, second;
    filterSlots(name, first, second);
    // Counting in goes before counting out, so with both set a counter does not touch zero in
    // between. The collections below are invalidated on each call, without asking
    // m_namedItemsMayBeValid.
    if (added) {
        countIn(m_namedItemFilter[first]);
        countIn(m_namedItemFilter[second]);
    }
    if (removed) {
        countOut(m_namedItemFilter[first]);
        countOut(m_namedItemFilter[second]);
    }
    for (const NamedItem& item : m_namedItems)
        item.collection->invalidate();
    if (RareNodeMembers* rare = rareMembers())
        rare->invalidateNameLists();
}

// False means that no counted element uses the name. True may come from other names that share the
// two slots, so callers still have to look in the tree.
bool Document::namedItemFilterMayContain(String* name) const
{
    size_t first, second;
    filterSlots(name, first, second);
    return m_namedItemFilter[first] && m_namedItemFilter[second];
}

void Document::invalidateNamedItems()
{
    // While no collection was handed out since the last call, there is nothing cached to drop. A
    // parser inserting many elements then pays one test per node instead of a loop over the
    // collections.
    if (!m_namedItemsMayBeValid)
        return;
    m_namedItemsMayBeValid = false;
    for (const NamedItem& item : m_namedItems)
        item.collection->invalidate();
}

HTMLCollection* Document::namedItemCollection(String* name)
{
    if (!namedItemFilterMayContain(name))
        return nullptr;
    // Set before a collection is returned, since the caller may fill its cache; without it the
    // next tree change would skip the invalidation and old items would stay.
    m_namedItemsMayBeValid = true;
    for (const NamedItem& item : m_namedItems) {
        if (item.name->equals(name))
            return item.collection;
    }
    auto* key = new CollectionNameKey;
    key->first = nullptr;
    key->second = String::emptyString;
    key->third = AtomicString::createAtomicString(name);
    auto* collection = new HTMLCollection(this, CollectionKind::Name, key, true);
    m_namedItems.append(NamedItem { key->third, collection });
    return collection;
}

ScriptWrappable* Document::namedItem(String* name)
{
    HTMLCollection* collection = namedItemCollection(name);
    if (!collection)
        return nullptr;
    unsigned length = collection->length();
    // One match is answered as the element itself, several as the collection, none as null.
    if (length == 1)
        return collection->item(0);
    return length > 1 ? collection : nullptr;
}

void Document::endClick(Element* element)
{
    long index = m_clickInProgress.find(element);
    if (index >= 0)
        m_clickInProgress.removeAt(static_cast<size_t>(index));
}

// ---- Hooks ---------------------------------------------------------------------

void Document::markRootFrameForLayout()
{
    if (BrowsingContext* context = browsingContext())
        context->markDirty(BrowsingContext::LayoutDirty | BrowsingContext::PaintingDirty);
}

FrameDocument* Document::frameDocument() const
{
    Frame* root = frame();
    // The kind is tested before the cast, so the answer is null while there is no root frame or it
    // is of another class.
    return root && root->isFrameDocument() ? static_cast<FrameDocument*>(root) : nullptr;
}

void Document::markCountersDirty()
{
    // The context's bits ask for a frame tree update and layout, and the root frame's flag records
    // that counters are what changed. Either part is skipped when its object does not exist.
    if (BrowsingContext* context = browsingContext())
        context->markDirty(BrowsingContext::NeedsFrameTreeUpdate | BrowsingContext::NeedsLayout);
    if (FrameDocument* root = frameDocument())
        root->setCountersDirty(true);
}

void Document::markQuotesDirty()
{
    if (BrowsingContext* context = browsingContext())
        context->markDirty(BrowsingContext::NeedsFrameTreeUpdate | BrowsingContext::NeedsLayout);
    if (FrameDocument* root = frameDocument())
        root->setQuotesDirty(true);
}

void Document::markRootFrameForRepaint()
{
    if (BrowsingContext* context = browsingContext())
        context->markDirty(BrowsingContext::PaintingDirty);
}

void Document::childrenChanged()
{
    // Raised on each change, so code that remembers a version can tell that the tree is no longer
    // the one it saw.
    ++m_domTreeVersion;
    // Either list is emptied when it stops being valid: while neither is
    // valid (a parse appending node after node), there is nothing to drop.
    if (m_documentFlags & (FocusOrderValid | ModalDialogsValid)) {
        invalidateFocusOrder();
        invalidateModalDialogs();
    }
}

void Document::childInserted(Node* parent, Node* child)
{
    // The default hook acts only on these flags (a parse sets none of them
    // on the document): no call without one.
    if (hasFlag(HasRareMembers | RelayoutDocumentOnChildChange | RepaintDocumentOnChildChange))
        Node::childInserted(parent, child);
    // Character data (half of what a parser inserts) is no element and has
    // no children: the two virtual tests below are skipped for it, and
    // without focus or dialog lists to drop its insertion only counts a
    // version (childrenChanged's common case, with no call that would
    // need the registers saved).
    if (child->hasFlag(IsCharacterDataNode) && !(m_documentFlags & (FocusOrderValid | ModalDialogsValid))) {
        ++m_domTreeVersion;
        return;
    }
    if (!child->hasFlag(IsCharacterDataNode)) {
        // The named items (document.name) are found in the tree.
        invalidateNamedItems();
        // The parser inserts nodes without children: no walk for those.
        if (child->hasChildren() ? containsBaseElement(child) : child->isHTMLBaseElement())
            updateBaseURL();
        // Undefined custom elements of a defined name are upgraded on their
        // way in (their connection is queued by the insertion itself).
        // The registry first: most documents have none, and the element
        // test is a virtual call.
        if (CustomElementRegistry* registry = customElementRegistry()) {
            if (child->isElement())
                registry->tryToUpgradeSubtree(child, CustomElementReactionType::UpgradeWithoutConnected);
        }
    }
    childrenChanged();
}

CustomElementRegistry* Document::customElementRegistry() const
{
    // The window's registry goes first; the document's own one counts only when there is no window
    // or the window has none yet.
    if (m_window && m_window->customElementsIfExists())
        return m_window->customElementsIfExists();
    return m_customElementRegistry;
}

void Document::childRemoved(Node* parent, Node* child)
{
    Node::childRemoved(parent, child);
    if (!child->hasFlag(IsCharacterDataNode))
        invalidateNamedItems();
    // A removed subtree can hold a base element at any depth, so it is searched as a whole and not
    // just at its root.
    if (containsBaseElement(child))
        updateBaseURL();
    childrenChanged();
}

void Document::setReadyState(ReadyState state)
{
    if (state == m_readyState)
        return;
    // Stored before the event goes out, so that a listener reading the state sees the new one.
    // Setting the same state again sends nothing.
    m_readyState = state;
    dispatchEventByUA(new Event(m_executionContext, String::fromASCII("readystatechange")));
}

HTMLDocument::HTMLDocument(Window* window, ResourceURL* url, ScriptBindingInstance* instance)
    : Document(window, url, instance)
{
    setContentType(String::fromASCII("text/html"));
}

// Takes the character set and goes to the constructor that does not load the polyfill, which suits
// the clone made below.
HTMLDocument::HTMLDocument(
    Window* window, ResourceURL* url, ScriptBindingInstance* instance, String* characterSet)
    : Document(window, url, instance, characterSet, false)
{
    setContentType(String::fromASCII("text/html"));
}

Node* HTMLDocument::cloneNodeShallow() const
{
    return new HTMLDocument(
        window(), url(), executionContext()->scriptBindingInstance(), characterSet());
}

XMLDocument::XMLDocument(
    Window* window, ResourceURL* url, ScriptBindingInstance* instance, String* characterSet)
    : Document(window, url, instance, characterSet, false)
{
}

Node* XMLDocument::cloneNodeShallow() const
{
    auto* copy = new XMLDocument(
        window(), url(), executionContext()->scriptBindingInstance(), characterSet());
    // The constructor leaves application/xml, so the source's type is copied over. Without this a
    // clone of an XHTML document would create its elements without the HTML namespace.
    copy->setContentType(contentType());
    return copy;
}

} // namespace Quendril
