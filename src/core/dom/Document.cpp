#include "core/dom/Document.h"

#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/HTMLElement.h"
#include "core/modules/profiling/CurrentTime.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/util/AtomicString.h"
#include "core/util/String.h"
#include "platform/loader/ResourceLoader.h"
#include "platform/loader/ResourceURL.h"

namespace Quendril {

// Compatibility mode 2 (no quirks) in bits 5-6, visible in bits 7-8.
constexpr uint32_t initialDocumentFlags = (2u << 5) | (1u << Document::visibilityStateShift);

Document::Document(Window* window, ResourceURL* url, ScriptBindingInstance* instance)
    : Node(this)
    , m_documentFlags(initialDocumentFlags)
    , m_executionContext(nullptr)
    , m_resourceLoader(nullptr)
    , m_window(window)
    , m_url(url)
{
    m_executionContext
        = new ExecutionContext(window, instance, url, String::fromASCII("UTF-8"), this, 1);
    m_resourceLoader = new ResourceLoader(this);
    setFlag(Connected);
}

String* Document::nodeName() const { return AtomicString::createAtomicString("#document"); }

Node* Document::cloneNodeShallow() const
{
    return new Document(m_window, m_url, m_executionContext->scriptBindingInstance());
}

BrowsingContext* Document::browsingContext() const
{
    return m_window ? m_window->browsingContext() : nullptr;
}

String* Document::URL() const
{
    return m_url ? m_url->urlString() : String::fromASCII("about:blank");
}

void Document::setURL(ResourceURL* url)
{
    m_url = url;
    m_executionContext->setURL(url);
}

SecurityOrigin* Document::securityOrigin() const { return m_executionContext->securityOrigin(); }

Element* Document::documentElement() const { return firstElementChild(); }

Element* Document::body() const
{
    Element* html = documentElement();
    if (!html)
        return nullptr;
    for (Element* child = html->firstElementChild(); child; child = child->nextElementSibling()) {
        if (child->isHTMLElement()
            && (child->localName()->equals("body") || child->localName()->equals("frameset")))
            return child;
    }
    return nullptr;
}

Element* Document::activeElement() const { return m_focusedElement ? m_focusedElement : body(); }

void Document::markRootFrameForLayout()
{
    if (BrowsingContext* context = browsingContext())
        context->markDirty(BrowsingContext::LayoutDirty | BrowsingContext::PaintingDirty);
}

void Document::markRootFrameForRepaint()
{
    if (BrowsingContext* context = browsingContext())
        context->markDirty(BrowsingContext::PaintingDirty);
}

void Document::childInserted(Node* parent, Node* child)
{
    ++m_domTreeVersion;
    Node::childInserted(parent, child);
}

void Document::childRemoved(Node* parent, Node* child)
{
    ++m_domTreeVersion;
    Node::childRemoved(parent, child);
}

void Document::startLoading(ResourceURL*) { m_loadStarted = currentTimeInMilliseconds(); }

void Document::setReadyState(ReadyState state)
{
    if (state == m_readyState)
        return;
    m_readyState = state;
    dispatchEventByUA(new Event(m_executionContext, String::fromASCII("readystatechange")));
}

HTMLDocument::HTMLDocument(Window* window, ResourceURL* url, ScriptBindingInstance* instance)
    : Document(window, url, instance)
{
}

Node* HTMLDocument::cloneNodeShallow() const
{
    return new HTMLDocument(window(), url(), executionContext()->scriptBindingInstance());
}

} // namespace Quendril
