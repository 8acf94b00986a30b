#include "core/dom/HTMLBodyElement.h"

#include "core/dom/Document.h"
#include "core/dom/EventListener.h"
#include "core/page/Window.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The content attributes that set a window handler, and their event types.
const char* const windowHandlerAttributes[]
    = { "onblur", "onerror", "onfocus", "onload", "onresize", "onmessage", "onmessageerror", "onunload" };

} // namespace

void HTMLBodyElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    EventTarget* window = windowTarget();
    if (!window)
        return;
    for (const char* attribute : windowHandlerAttributes) {
        if (!name.localName()->equals(attribute))
            continue;
        String* type = AtomicString::createAtomicString(attribute + 2);
        if (attributeRemoved || !newValue)
            window->clearAttributeEventListener(type);
        else
            window->setAttributeEventListener(type, EventListener::createFromSource(this, newValue));
        return;
    }
}

EventTarget* HTMLBodyElement::windowTarget() const
{
    Document* owner = document();
    return owner ? owner->window() : nullptr;
}

EventListener* HTMLBodyElement::windowHandler(const char* type) const
{
    EventTarget* window = windowTarget();
    return window ? window->attributeEventListener(AtomicString::createAtomicString(type)) : nullptr;
}

void HTMLBodyElement::setWindowHandler(const char* type, EventListener* listener)
{
    EventTarget* window = windowTarget();
    if (!window)
        return;
    String* name = AtomicString::createAtomicString(type);
    if (listener)
        window->setAttributeEventListener(name, listener);
    else
        window->clearAttributeEventListener(name);
}

#define QUENDRIL_BODY_WINDOW_HANDLER(name)                                                         \
    EventListener* HTMLBodyElement::on##name() const { return windowHandler(#name); }              \
    void HTMLBodyElement::setOn##name(EventListener* listener) { setWindowHandler(#name, listener); }

QUENDRIL_BODY_WINDOW_HANDLER(blur)
QUENDRIL_BODY_WINDOW_HANDLER(error)
QUENDRIL_BODY_WINDOW_HANDLER(focus)
QUENDRIL_BODY_WINDOW_HANDLER(load)
QUENDRIL_BODY_WINDOW_HANDLER(resize)
QUENDRIL_BODY_WINDOW_HANDLER(message)
QUENDRIL_BODY_WINDOW_HANDLER(messageerror)
QUENDRIL_BODY_WINDOW_HANDLER(unload)

#undef QUENDRIL_BODY_WINDOW_HANDLER

} // namespace Quendril
