// The document's factories of ranges, node iterators and tree walkers, and
// the weak registry that tells its node iterators about removals.
#include "core/dom/Document.h"
#include "core/dom/NodeIterator.h"
#include "core/dom/Range.h"
#include "core/dom/TreeWalker.h"

namespace Quendril {

Range* Document::createRange() { return new Range(this); }

NodeIterator* Document::createNodeIterator(Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter)
{
    return new NodeIterator(this, root, whatToShow, filter);
}

TreeWalker* Document::createTreeWalker(Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter)
{
    return new TreeWalker(this, root, whatToShow, filter);
}

void Document::registerNodeIterator(NodeIterator* iterator)
{
    if (!m_nodeIterators)
        m_nodeIterators = new NodeIteratorRegistry;
    m_nodeIterators->add(iterator);
}

size_t Document::registeredNodeIteratorCount() const
{
    return m_nodeIterators ? m_nodeIterators->liveCount() : 0;
}

void Document::notifyNodeIterators(Node* node) { m_nodeIterators->nodeWillBeRemoved(node); }

} // namespace Quendril
