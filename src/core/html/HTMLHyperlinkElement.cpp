#include "core/html/HTMLHyperlinkElement.h"

#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/page/Location.h"
#include "core/page/Window.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

bool isHrefName(const QualifiedName& name)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals("href", 4);
}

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
    HTMLElement::didConnect();
    if (getAttribute("href"))
        setPseudoClassState(LinkState, true);
}

bool HTMLHyperlinkElement::handleDefaultEvent(Event* event)
{
    // Activation follows the link the way setting location.href does: a
    // new fragment stays in the document, anything else is probed first.
    String* href = getAttribute("href");
    Document* document = this->document();
    Window* window = document ? document->window() : nullptr;
    if (href && window && window->document() == document && event->type()->equals("click")) {
        window->location()->setHref(href);
        return true;
    }
    return HTMLElement::handleDefaultEvent(event);
}

} // namespace Quendril
