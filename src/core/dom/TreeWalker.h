// A tree walker: moves a current node through the subtree of its root,
// showing the node types of whatToShow and asking an optional script filter
// about each; the current node may also be set directly. A filter that calls
// back into the same walker gets InvalidStateError.
#pragma once

#include "binding/ScriptWrappable.h"
#include "kestrone/ValueRef.h"

#include <cstdint>

namespace Quendril {

class Document;
class Node;

class TreeWalker final : public ScriptWrappable {
public:
    TreeWalker(Document*, Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter);

    QUENDRIL_WRAPPER_OF(TreeWalker)
    ScriptBindingInstance* scriptBindingInstance() override { return m_instance; }

    Node* root() const { return m_root; }
    uint32_t whatToShow() const { return m_whatToShow; }
    Kestrone::ValueRef* filter() const { return m_filter; }
    Node* currentNode() const { return m_current; }
    void setCurrentNode(Node* node) { m_current = node; }

    // Each returns the node it moves to (which becomes current), or null and
    // stays. A filter that throws ends the call (ScriptExceptionValue).
    Node* parentNode();
    Node* firstChild();
    Node* lastChild();
    Node* previousSibling();
    Node* nextSibling();
    Node* previousNode();
    Node* nextNode();

    // 1 accept, 2 reject, 3 skip, or any other number a function filter
    // answers.
    uint32_t acceptNode(Node*);

private:
    Node* traverseChildren(bool first);
    Node* traverseSiblings(bool next);
    Node* accept(Node* node)
    {
        m_current = node;
        return node;
    }

    ScriptBindingInstance* m_instance;
    Node* m_root;
    Node* m_current;
    uint32_t m_whatToShow;
    Kestrone::ValueRef* m_filter;
    uint8_t m_active { 0 };
};

} // namespace Quendril
