/*
 * Walks the nodes under a root in tree order, forwards or backwards, and keeps its place when
 * nodes are removed. A traversal moves a candidate position step by step, asks the filter about
 * each node and commits the candidate as the new reference once a node is accepted. The document's
 * registry holds the iterators weakly and passes each coming removal to them, which adjusts both
 * positions.
 */
#include "core/dom/NodeIterator.h"

#include "core/dom/Document.h"
#include "core/dom/NodeFilter.h"
#include "platform/logging/Assertions.h"

#include <gc.h>

#include <algorithm>

namespace Quendril {

namespace {

// The node before node in tree order: the deepest last descendant of its
// previous sibling, else its parent.
Node* previousInTreeOrder(const Node* node)
{
    Node* previous = node->previousSibling();
    if (!previous)
        return node->parentNode();
    while (previous->lastChild())
        previous = previous->lastChild();
    return previous;
}

} // namespace

// A position lies just before or just after its node. Moving first crosses the current node and
// goes to another only when it is already past it, so nextNode returning A followed by
// previousNode can return A again.
bool NodeIterator::NodePointer::moveToNext(const Node* root)
{
    if (!node)
        return false;
    if (beforeNode) {
        beforeNode = false;
        return true;
    }
    node = node->traverseNext(root);
    return node;
}

bool NodeIterator::NodePointer::moveToPrevious(const Node* root)
{
    if (!node)
        return false;
    if (!beforeNode) {
        beforeNode = true;
        return true;
    }
    // The walk must not leave the root, whose previous sibling or parent would come next.
    if (node == root) {
        node = nullptr;
        return false;
    }
    node = previousInTreeOrder(node);
    return node;
}

NodeIterator::NodeIterator(Document* document, Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter)
    : ScriptWrappable()
    , m_instance(document->scriptBindingInstance())
    , m_root(root)
    , m_whatToShow(whatToShow)
    , m_filter(filter)
{
    // Starting before the root makes the root itself the first node that nextNode tests.
    m_reference = { root, true };
    if (!root->isAttr())
        document->registerNodeIterator(this);
}

uint32_t NodeIterator::acceptNode(Node* node)
{
    if (!node)
        return NodeFilter::Reject;
    if (!NodeFilter::shows(m_whatToShow, node))
        return NodeFilter::Skip;
    if (!m_filter || m_filter->isUndefinedOrNull())
        return NodeFilter::Accept;
    if (!m_instance)
        return NodeFilter::Reject;
    ScriptBindingInstance::ValueKind kind = m_instance->kindOfValue(m_filter);
    if (kind == ScriptBindingInstance::ValueKind::Other)
        return NodeFilter::Reject;
    Kestrone::ValueRef* result = NodeFilter::call(m_instance, m_filter, kind, node);
    if (result->isBoolean())
        return result->isTrue() ? NodeFilter::Accept : NodeFilter::Reject;
    if (result->isNumber()) {
        uint32_t number = NodeFilter::toUint32(result);
        // Numbers outside 1 to 3 fall through to Reject, as do results that are neither boolean
        // nor number.
        if (number >= NodeFilter::Accept && number <= NodeFilter::Skip)
            return number;
    }
    return NodeFilter::Reject;
}

Node* NodeIterator::traverse(bool forwards)
{
    Node* result = nullptr;
    // The candidate is a member and not a local because the filter can run script that removes
    // nodes; nodeWillBeRemoved then corrects it in mid-walk.
    m_candidate = m_reference;
    try {
        while (forwards ? m_candidate.moveToNext(m_root) : m_candidate.moveToPrevious(m_root)) {
            // Reject and skip alike: an iterator never skips children.
            if (acceptNode(m_candidate.node) == NodeFilter::Accept) {
                // The reference changes only on acceptance, so a walk that finds nothing or a
                // filter that throws does not advance it.
                m_reference = m_candidate;
                result = m_reference.node;
                break;
            }
        }
    } catch (...) {
        // A null node makes updateForRemoval pass over the candidate while no traversal is
        // running.
        m_candidate.node = nullptr;
        throw;
    }
    m_candidate.node = nullptr;
    return result;
}

Node* NodeIterator::nextNode() { return traverse(true); }

Node* NodeIterator::previousNode() { return traverse(false); }

void NodeIterator::updateForRemoval(NodePointer& pointer, Node* removed) const
{
    if (!pointer.node || (pointer.node != removed && !pointer.node->isDescendantOf(removed)))
        return;
    if (pointer.beforeNode) {
        // The first node after removed's subtree, inside the root.
        for (const Node* node = removed; node && node != m_root; node = node->parentNode()) {
            if (Node* next = node->nextSibling()) {
                pointer.node = next;
                return;
            }
        }
        // Nothing follows the removed subtree inside the root, so the position turns to lie after
        // the node preceding it.
        pointer.beforeNode = false;
    }
    pointer.node = previousInTreeOrder(removed);
}

void NodeIterator::nodeWillBeRemoved(Node* removed)
{
    // This must run while removed is still linked in, since the new positions are found through
    // its siblings and parents.
    if (!removed->isDescendantOf(m_root))
        return;
    updateForRemoval(m_candidate, removed);
    updateForRemoval(m_reference, removed);
}

struct NodeIteratorRegistry::Entry {
    // A disappearing link: cleared by the collector when the iterator goes.
    NodeIterator* iterator;
};

void NodeIteratorRegistry::add(NodeIterator* iterator)
{
    dropCollectedEntries();
    // The collector does not scan atomic memory, so the entry does not keep its iterator alive.
    auto* entry = static_cast<Entry*>(GC_MALLOC_ATOMIC(sizeof(Entry)));
    RELEASE_ASSERT(entry);
    entry->iterator = iterator;
    // Registering the link has the collector null the field, which dropCollectedEntries reads as a
    // dead entry.
    GC_general_register_disappearing_link(reinterpret_cast<void**>(&entry->iterator), iterator);
    m_entries.push_back(entry);
}

void NodeIteratorRegistry::dropCollectedEntries()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](Entry* entry) { return !entry->iterator; }),
        m_entries.end());
}

void NodeIteratorRegistry::nodeWillBeRemoved(Node* removed)
{
    dropCollectedEntries();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (NodeIterator* iterator = m_entries[i]->iterator)
            iterator->nodeWillBeRemoved(removed);
    }
}

size_t NodeIteratorRegistry::liveCount()
{
    dropCollectedEntries();
    return m_entries.size();
}

} // namespace Quendril
