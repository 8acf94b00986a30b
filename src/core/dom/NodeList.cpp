/*
 * Hands every construction form and the script binding lookup on to the CollectionCore it holds,
 * which does the work for live and static lists.
 */
#include "core/dom/NodeList.h"

namespace Quendril {

NodeList::NodeList(Node* root, CollectionKind kind, void* userData, bool cached)
    : ScriptWrappable()
    , m_core(root, kind, userData, cached)
{
}

NodeList::NodeList(Node* root, CollectionFilter filter, void* userData, bool cached)
    : ScriptWrappable()
    , m_core(root, filter, userData, cached)
{
}

NodeList::NodeList(Node* root, bool cached)
    : ScriptWrappable()
    , m_core(root, cached)
{
}

ScriptBindingInstance* NodeList::scriptBindingInstance() { return m_core.scriptBindingInstance(); }

// Adds to what is there: a second call continues after the first.
void NodeList::appendItems(Node* const* nodes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        m_core.appendItem(nodes[i]);
}

} // namespace Quendril
