// A list of nodes: live over a filter (childNodes, getElementsByName) or
// static (selector-query results).
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/CollectionCore.h"

namespace Quendril {

class NodeList final : public ScriptWrappable {
public:
    NodeList(Node* root, CollectionKind, void* userData, bool cached);
    NodeList(Node* root, CollectionFilter, void* userData, bool cached);
    // Static: its creator appends the items.
    NodeList(Node* root, bool cached);

    QUENDRIL_WRAPPER_OF(NodeList)
    ScriptBindingInstance* scriptBindingInstance() override;

    unsigned length() { return m_core.length(); }
    Node* item(unsigned index) { return m_core.item(index); }
    void appendItems(Node* const* nodes, size_t count);
    void invalidate() { m_core.invalidate(); }
    bool isValid() const { return m_core.isValid(); }
    CollectionCore& core() { return m_core; }

private:
    CollectionCore m_core;
};

} // namespace Quendril
