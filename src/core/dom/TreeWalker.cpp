/*
 * Moves through a tree from m_current, up, down, sideways or in tree order, past nodes that the
 * whatToShow mask or the script filter does not let through. Each walk keeps its place in a local
 * node, puts candidates to acceptNode one at a time and hands the first accepted one to accept();
 * with none left it returns null. An exception from acceptNode leaves the walk at once. Skip
 * passes over a node but still opens its children, while Reject closes its subtree to the walks
 * that go down.
 */
#include "core/dom/TreeWalker.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/NodeFilter.h"

namespace Quendril {

TreeWalker::TreeWalker(Document* document, Node* root, uint32_t whatToShow, Kestrone::ValueRef* filter)
    : ScriptWrappable()
    , m_instance(document->scriptBindingInstance())
    , m_root(root)
    , m_current(root)
    , m_whatToShow(whatToShow)
    , m_filter(filter)
{
}

uint32_t TreeWalker::acceptNode(Node* node)
{
    ExecutionContext* context = (node ? node : m_root)->executionContext();
    // Checked before the mask, so a filter that calls back into its own walker gets the exception
    // even for a node the mask hides.
    if (m_active)
        throw new DOMException(context, DOMException::InvalidStateError, "InvalidStateError");
    if (!node)
        return NodeFilter::Reject;
    if (!NodeFilter::shows(m_whatToShow, node))
        return NodeFilter::Skip;
    if (!m_filter || m_filter->isUndefinedOrNull())
        return NodeFilter::Accept;
    if (!m_instance)
        return NodeFilter::Reject;
    ScriptBindingInstance::ValueKind kind = m_instance->kindOfValue(m_filter);
    // 0 is none of the three verdicts, and the walks differ on it: nextNode stays out of such a
    // node's children, while traverseSiblings and previousNode go into them.
    if (kind == ScriptBindingInstance::ValueKind::Other)
        return 0;
    Kestrone::ValueRef* result = nullptr;
    m_active = 1;
    try {
        result = NodeFilter::call(m_instance, m_filter, kind, node);
    } catch (...) {
        // Without this reset, one throwing filter would make every later acceptNode call fail as
        // nested.
        m_active = 0;
        throw;
    }
    m_active = 0;
    if (result->isBoolean())
        return result->isTrue() ? static_cast<uint32_t>(NodeFilter::Accept) : 0u;
    if (result->isNumber())
        return NodeFilter::toUint32(result);
    // A result that is neither boolean nor number counts as 0 from a function, but is a type error
    // from a filter of the other kind.
    if (kind == ScriptBindingInstance::ValueKind::Callable)
        return 0;
    throw new DOMException(context, DOMException::ScriptTypeErrorAlternate, "");
}

Node* TreeWalker::parentNode()
{
    Node* node = m_current;
    // The root is tested when the climb reaches it, and so can be returned, but a walk that starts
    // on it ends here.
    while (node && node != m_root) {
        node = node->parentNode();
        if (node && acceptNode(node) == NodeFilter::Accept)
            return accept(node);
    }
    return nullptr;
}

Node* TreeWalker::traverseChildren(bool first)
{
    Node* node = first ? m_current->firstChild() : m_current->lastChild();
    if (!node)
        return nullptr;
    while (true) {
        uint32_t result = acceptNode(node);
        if (result == NodeFilter::Accept)
            return accept(node);
        // A number other than the three ends lastChild, and counts as a
        // reject in firstChild.
        if (!first && result != NodeFilter::Reject && result != NodeFilter::Skip)
            return nullptr;
        if (result == NodeFilter::Skip) {
            if (Node* child = first ? node->firstChild() : node->lastChild()) {
                node = child;
                continue;
            }
        }
        while (true) {
            if (Node* sibling = first ? node->nextSibling() : node->previousSibling()) {
                node = sibling;
                break;
            }
            Node* parent = node->parentNode();
            // The climb out of skipped nodes stops at m_current, so its own siblings are never
            // taken for children. With a skipped child B whose only child C is rejected, the walk
            // goes from C to B, finds no sibling, and ends.
            if (!parent || parent == m_root || parent == m_current)
                return nullptr;
            node = parent;
        }
    }
}

Node* TreeWalker::firstChild() { return traverseChildren(true); }

Node* TreeWalker::lastChild() { return traverseChildren(false); }

Node* TreeWalker::traverseSiblings(bool next)
{
    Node* node = m_current;
    if (node == m_root)
        return nullptr;
    while (true) {
        Node* sibling = next ? node->nextSibling() : node->previousSibling();
        while (sibling) {
            node = sibling;
            uint32_t result = acceptNode(node);
            if (result == NodeFilter::Accept)
                return accept(node);
            // The children of a node that is passed over stand in for it, entered from the near
            // end: the first going forward, the last going back.
            sibling = next ? node->firstChild() : node->lastChild();
            if (result == NodeFilter::Reject || !sibling)
                sibling = next ? node->nextSibling() : node->previousSibling();
        }
        node = node->parentNode();
        if (!node || node == m_root)
            return nullptr;
        // The walk does not leave the level of an accepted parent.
        if (acceptNode(node) == NodeFilter::Accept)
            return nullptr;
    }
}

Node* TreeWalker::nextSibling() { return traverseSiblings(true); }

Node* TreeWalker::previousSibling() { return traverseSiblings(false); }

Node* TreeWalker::previousNode()
{
    Node* node = m_current;
    while (node != m_root) {
        while (Node* sibling = node->previousSibling()) {
            node = sibling;
            uint32_t result = acceptNode(node);
            // The last node inside a sibling's subtree comes right before the current one, so the
            // descent passes even accepted nodes. For a sibling P with children Q and R, the order
            // is R, Q, then P, which is put to the filter a second time on the way up.
            while (result != NodeFilter::Reject && node->lastChild()) {
                node = node->lastChild();
                result = acceptNode(node);
            }
            if (result == NodeFilter::Accept)
                return accept(node);
        }
        if (node == m_root || !node->parentNode())
            return nullptr;
        node = node->parentNode();
        if (acceptNode(node) == NodeFilter::Accept)
            return accept(node);
    }
    return nullptr;
}

Node* TreeWalker::nextNode()
{
    Node* node = m_current;
    // Starting as accepted opens the current node's children without asking the filter about it
    // again.
    uint32_t result = NodeFilter::Accept;
    while (true) {
        while ((result == NodeFilter::Accept || result == NodeFilter::Skip) && node->firstChild()) {
            node = node->firstChild();
            result = acceptNode(node);
            if (result == NodeFilter::Accept)
                return accept(node);
        }
        // The next sibling of node or of its nearest ancestor below root;
        // the children of a rejected node are not visited.
        Node* following = nullptr;
        // Stopping at the root keeps the walk from leaving through the root's own siblings.
        for (Node* step = node; step && step != m_root; step = step->parentNode()) {
            if ((following = step->nextSibling()))
                break;
        }
        if (!following)
            return nullptr;
        node = following;
        result = acceptNode(node);
        if (result == NodeFilter::Accept)
            return accept(node);
    }
}

} // namespace Quendril
