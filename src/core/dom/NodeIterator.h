// A node iterator: walks the subtree of its root in tree order, showing the
// node types of whatToShow and asking an optional script filter about each.
// It keeps a reference node and whether it points before or after it; its
// document tells it about every removal so that the reference stays in the
// tree. The document holds its iterators weakly (NodeIteratorRegistry).
#pragma once

#include "binding/ScriptWrappable.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class Document;
class Node;

class NodeIterator final : public ScriptWrappable {
public:
    // A position: a node and whether the iterator stands before it.
    struct NodePointer {
        Node* node { nullptr };
        bool beforeNode { false };

        // One step forwards or backwards in tree order inside root; false
        // when none is left.
        bool moveToNext(const Node* root);
        bool moveToPrevious(const Node* root);
    };

    // Registers with the root's document, unless the root is an Attr.
    NodeIterator(Document*, Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter);

    QUENDRIL_WRAPPER_OF(NodeIterator)
    ScriptBindingInstance* scriptBindingInstance() override { return m_instance; }

    Node* root() const { return m_root; }
    Node* referenceNode() const { return m_reference.node; }
    bool pointerBeforeReferenceNode() const { return m_reference.beforeNode; }
    uint32_t whatToShow() const { return m_whatToShow; }
    Kestrone::ValueRef* filter() const { return m_filter; }

    // The next (previous) node the filter accepts, or null. A filter that
    // throws ends the call (ScriptExceptionValue) with the reference as it
    // was.
    Node* nextNode();
    Node* previousNode();
    // 1 accept, 2 reject, 3 skip.
    uint32_t acceptNode(Node*);

    // Before removed leaves the tree: a reference inside it moves out.
    void nodeWillBeRemoved(Node* removed);

private:
    Node* traverse(bool forwards);
    void updateForRemoval(NodePointer&, Node* removed) const;

    ScriptBindingInstance* m_instance;
    Node* m_root;
    NodePointer m_reference;
    NodePointer m_candidate;
    uint32_t m_whatToShow;
    Kestrone::ValueRef* m_filter;
};

// The node iterators of one document, held weakly: an iterator that no one
// holds is collected and drops out.
class NodeIteratorRegistry : public Collected {
public:
    void add(NodeIterator*);
    // Tells every live iterator, in registration order.
    void nodeWillBeRemoved(Node*);
    size_t liveCount();

private:
    struct Entry;
    void dropCollectedEntries();

    // Pointer-free blocks whose iterator pointer is a link the collector
    // clears when the iterator goes.
    std::vector<Entry*, GCAllocator<Entry*>> m_entries;
};

} // namespace Quendril
