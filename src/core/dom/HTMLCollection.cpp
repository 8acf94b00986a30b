#include "core/dom/HTMLCollection.h"

#include "core/dom/Element.h"

namespace Quendril {

HTMLCollection::HTMLCollection(Node* root, CollectionKind kind, void* userData, bool cached)
    : ScriptWrappable(this)
    , m_core(root, kind, userData, cached)
{
}

ScriptBindingInstance* HTMLCollection::scriptBindingInstance()
{
    return m_core.scriptBindingInstance();
}

Element* HTMLCollection::item(unsigned index)
{
    Node* node = m_core.item(index);
    return node && node->isElement() ? static_cast<Element*>(node) : nullptr;
}

} // namespace Quendril
