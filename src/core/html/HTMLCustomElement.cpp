/*
 * Passes an element's lifecycle changes to the custom element registry as queued reactions. Each
 * override runs the HTMLUnknownElement step first, then does nothing more while m_definition is
 * null, so an element waiting for its definition behaves as an unknown one. Adoption and attribute
 * changes also carry arguments, which are converted to script values when the change happens, not
 * when the callback runs.
 */
#include "core/html/HTMLCustomElement.h"

#include "binding/ScriptBindingInstance.h"
#include "core/dom/Document.h"
#include "platform/text/String.h"

#include <gc.h>

namespace Quendril {

HTMLCustomElement::HTMLCustomElement(Document* document, const QualifiedName& name)
    : HTMLUnknownElement(document, name)
{
}

bool HTMLCustomElement::attachCustomElementDefinition(CustomElementDefinition* definition)
{
    // The first definition stays for good: a second call, or a null definition, changes nothing
    // and answers false.
    if (m_definition || !definition)
        return false;
    m_definition = definition;
    return true;
}

void HTMLCustomElement::didConnect()
{
    HTMLUnknownElement::didConnect();
    // Only a connected element hears of its connection: a subtree built
    // outside the document queues nothing until it is inserted into it.
    if (m_definition && isConnected())
        CustomElementRegistry::enqueueCallbackReaction(this, CustomElementReactionType::Connected);
}

void HTMLCustomElement::willBeRemovedFromDocument()
{
    HTMLUnknownElement::willBeRemovedFromDocument();
    if (m_definition)
        CustomElementRegistry::enqueueCallbackReaction(this, CustomElementReactionType::Disconnected);
}

void HTMLCustomElement::didMoveToNewDocument(Document* oldDocument)
{
    HTMLUnknownElement::didMoveToNewDocument(oldDocument);
    // Looking up the callback first spares the argument array and the script values when the
    // definition has no use for them.
    if (!m_definition || !m_definition->callbackFor(CustomElementReactionType::Adopted))
        return;
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!instance)
        return;
    // The array comes from the collected heap, so the values in it stay reachable for as long as
    // the queued reaction points to it, and nothing here has to free it.
    auto** arguments = static_cast<Kestrone::ValueRef**>(GC_MALLOC(2 * sizeof(Kestrone::ValueRef*)));
    arguments[0] = oldDocument ? instance->valueOf(oldDocument->scriptObject()) : Kestrone::ValueRef::createNull();
    arguments[1] = document() ? instance->valueOf(document()->scriptObject()) : Kestrone::ValueRef::createNull();
    CustomElementRegistry::enqueueCallbackReaction(this, CustomElementReactionType::Adopted, arguments, 2);
}

void HTMLCustomElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLUnknownElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (!m_definition || !m_definition->callbackFor(CustomElementReactionType::AttributeChanged)
        || !m_definition->observesAttribute(name.localName()))
        return;
    ScriptBindingInstance* instance = scriptBindingInstance();
    if (!instance)
        return;
    auto string = [instance](String* value) {
        return value ? instance->createScriptString(value) : Kestrone::ValueRef::createNull();
    };
    auto** arguments = static_cast<Kestrone::ValueRef**>(GC_MALLOC(4 * sizeof(Kestrone::ValueRef*)));
    arguments[0] = string(name.localName());
    // The flags decide, not the strings: adding title="a" passes "title", null, "a" and the
    // namespace, while removing it passes "title", "a", null and the namespace.
    arguments[1] = string(attributeAdded ? nullptr : oldValue);
    arguments[2] = string(attributeRemoved ? nullptr : newValue);
    arguments[3] = string(name.namespaceURI());
    CustomElementRegistry::enqueueCallbackReaction(this, CustomElementReactionType::AttributeChanged, arguments, 4);
}

} // namespace Quendril
