/*
 * Hands out the nodes found by a CollectionCore as elements, and searches them by name in index
 * order.
 */
#include "core/dom/HTMLCollection.h"

#include "core/dom/Element.h"
#include "platform/text/String.h"

namespace Quendril {

HTMLCollection::HTMLCollection(Node* root, CollectionKind kind, void* userData, bool cached)
    : ScriptWrappable()
    , m_core(root, kind, userData, cached)
{
}

ScriptBindingInstance* HTMLCollection::scriptBindingInstance()
{
    return m_core.scriptBindingInstance();
}

Element* HTMLCollection::item(unsigned index)
{
    // A node that is not an element gives null, which is why namedItem skips such indexes.
    Node* node = m_core.item(index);
    return node && node->isElement() ? static_cast<Element*>(node) : nullptr;
}

Element* HTMLCollection::namedItem(String* name)
{
    if (!name || !name->length())
        return nullptr;
    unsigned count = length();
    for (unsigned i = 0; i < count; ++i) {
        Element* element = item(i);
        if (!element)
            continue;
        String* id = element->idAtom();
        String* elementName = element->getAttribute("name");
        // Position decides, not the kind of match: an earlier element with the name beats a later
        // one with the id.
        if ((id->length() && id->equals(name)) || (elementName && elementName->equals(name)))
            return element;
    }
    return nullptr;
}

} // namespace Quendril
