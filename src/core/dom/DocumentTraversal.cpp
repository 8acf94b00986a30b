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

RangeRegistry* Document::ranges()
{
    if (!m_ranges)
        m_ranges = new RangeRegistry;
    return m_ranges;
}

void Document::notifyRangesOfRemoval(Node* node) { m_ranges->nodeWillBeRemoved(node); }

void Document::notifyRangesOfInsertion(Node* parent, Node* child) { m_ranges->childInserted(parent, child); }

void Document::notifyRangesOfData(CharacterData* node, uint32_t offset, uint32_t count, uint32_t added)
{
    m_ranges->dataReplaced(node, offset, count, added);
}

void Document::notifyRangesOfSplit(Node* text, uint32_t offset, Node* tail) { m_ranges->textSplit(text, offset, tail); }

} // namespace Quendril
