#include "core/dom/NodeList.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/HTMLCollection.h"

namespace Quendril {

namespace {

    ScriptBindingInstance* instanceOfRoot(Node* root)
    {
        Document* document = root->document();
        return document ? static_cast<Node*>(document)->scriptBindingInstance() : nullptr;
    }

} // namespace

NodeList::NodeList(Node* root, CollectionKind kind, void* userData, bool cached)
    : ScriptWrappable(this)
    , m_core(root, kind, userData, cached)
{
}

NodeList::NodeList(Node* root, CollectionFilter filter, void* userData, bool cached)
    : ScriptWrappable(this)
    , m_core(root, filter, userData, cached)
{
}

NodeList::NodeList(Node* root, bool cached)
    : ScriptWrappable(this)
    , m_core(root, cached)
{
}

ScriptBindingInstance* NodeList::scriptBindingInstance() { return instanceOfRoot(m_core.root()); }

void NodeList::appendItems(Node* const* nodes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        m_core.appendItem(nodes[i]);
}

HTMLCollection::HTMLCollection(Node* root, CollectionKind kind, void* userData, bool cached)
    : ScriptWrappable(this)
    , m_core(root, kind, userData, cached)
{
}

ScriptBindingInstance* HTMLCollection::scriptBindingInstance()
{
    return instanceOfRoot(m_core.root());
}

Element* HTMLCollection::item(unsigned index)
{
    Node* node = m_core.item(index);
    return node && node->isElement() ? static_cast<Element*>(node) : nullptr;
}

} // namespace Quendril
