// The window's part in same-document navigation: the fragment's target
// element (the :target state), scrolling to it, and the "hashchange" and
// "popstate" events.
#include "core/page/Window.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Event.h"
#include "core/page/BrowsingContext.h"
#include "core/page/HistoryManager.h"
#include "core/dom/PopStateEvent.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

constexpr uint32_t kTargetState = 0x8;

// The first anchor element in tree order whose name is the fragment.
Element* anchorNamed(Document* document, String* name)
{
    for (Node* node = document->firstChild(); node; node = node->traverseNext(document)) {
        if (!node->isHTMLAnchorElement())
            continue;
        auto* anchor = static_cast<Element*>(node);
        String* value = anchor->getAttribute("name");
        if (value && value->equals(name))
            return anchor;
    }
    return nullptr;
}

// The fragment without its "#"; null when the URL has none or only "#".
String* fragmentName(ResourceURL* url)
{
    String* hash = url ? url->hash() : nullptr;
    // For "#top" the length is 4, so three characters are taken from index 1, giving "top". A lone
    // "#" has length 1 and counts as no fragment.
    if (!hash || hash->length() < 2)
        return nullptr;
    return hash->substring(1, hash->length() - 1);
}

} // namespace

// A null or empty fragment, or one that matches nothing, still does work: it takes the state from
// the previous target and leaves the window without one.
Element* Window::setTargetElementFromFragment(String* fragment)
{
    Element* target = nullptr;
    if (m_document && fragment && !fragment->isEmpty()) {
        target = m_document->getElementById(fragment);
        if (!target)
            target = anchorNamed(m_document, fragment);
    }
    // Skipped when the target stays the same, so its state is not switched off and on again.
    if (m_targetElement && m_targetElement != target)
        m_targetElement->setPseudoClassState(kTargetState, false);
    if (target)
        target->setPseudoClassState(kTargetState, true);
    m_targetElement = target;
    return target;
}

void Window::scrollToFragment(String* fragment)
{
    if (Element* target = setTargetElementFromFragment(fragment))
        target->scrollIntoView(true);
}

void Window::navigateWithinDocument(ResourceURL* url)
{
    if (!m_document || !url)
        return;
    // The old hash has to be read before setURL replaces the document's URL, or there would be
    // nothing to compare with below.
    ResourceURL* old = m_document->url();
    String* oldHash = old ? old->hash() : nullptr;
    m_document->setURL(url);
    if (String* fragment = fragmentName(url))
        scrollToFragment(fragment);
    else
        setTargetElementFromFragment(nullptr);
    String* newHash = url->hash();
    // A missing hash is compared as the empty string, so going from no hash to no hash is no
    // change. From "#a" to "#b" queues the event, from "#a" to "#a" does not.
    bool hashChanged = !(oldHash ? oldHash : String::emptyString)->equals(newHash ? newHash : String::emptyString);
    if (hashChanged)
        enqueueEvent(new Event(m_document->executionContext(), String::fromASCII("hashchange"), EventInit(false, false)));
    HistoryManager* history = m_context ? m_context->sessionHistory() : nullptr;
    // Does not depend on hashChanged: navigating to the same fragment still queues "popstate".
    // When both events are due, "hashchange" is queued first.
    if (history && history->currentEntry()) {
        PopStateEventInit init;
        // With no stored state the event keeps the default of its init record.
        if (Kestrone::ValueRef* state = history->state(m_document))
            init.state = state;
        enqueueEvent(new PopStateEvent(m_document->executionContext(), String::fromASCII("popstate"), init));
    }
}

} // namespace Quendril
