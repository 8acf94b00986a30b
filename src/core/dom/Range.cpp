/*
 * Keeps two boundary points, each a container and an offset, and copies, moves, deletes or
 * measures what lies between them. The setters check a point and pull the other one along when the
 * two would end up out of order or in different trees. Each range is entered in its document's
 * RangeRegistry, through which tree and text changes reach the stored points. Since points can
 * still go stale, the content, text and geometry operations first pass them through normalize.
 * Extracting, deleting and copying share processContents, and surroundContents is built from
 * extractContents, insertNode and selectNode.
 */
#include "core/dom/Range.h"

#include "core/dom/CharacterData.h"
#include "core/dom/DOMException.h"
#include "core/dom/DOMQuad.h"
#include "core/dom/DOMRect.h"
#include "core/dom/DOMRectList.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentLayout.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Text.h"
#include "core/dom/TreeOrder.h"
#include "core/layout/Frame.h"
#include "core/paint/ClientRects.h"
#include "platform/text/String.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace Quendril {

namespace {

Node* rootOf(Node* node)
{
    while (Node* parent = node->parentNode())
        node = parent;
    return node;
}

Document* documentOf(Node* node) { return node->isDocument() ? static_cast<Document*>(node) : node->ownerDocument(); }

// The child just after the offset. Null when the offset equals or passes the number of children,
// so null also marks the position after the last child.
Node* childAt(const Node* node, uint32_t offset)
{
    Node* child = node->firstChild();
    for (; child && offset; --offset)
        child = child->nextSibling();
    return child;
}

Node* nextSkippingChildren(const Node* node)
{
    for (; node; node = node->parentNode()) {
        if (Node* next = node->nextSibling())
            return next;
    }
    return nullptr;
}

// -1, 0 or 1 as (a, offsetA) lies before, at or after (b, offsetB); both
// in one tree.
int comparePoints(Node* a, uint32_t offsetA, Node* b, uint32_t offsetB)
{
    if (a == b)
        return offsetA == offsetB ? 0 : offsetA > offsetB ? 1 : -1;
    Node* childA;
    Node* childB;
    Node* common = TreeOrder::commonAncestor(a, b, &childA, &childB);
    // childA and childB are the common ancestor's children on the way to a and b. Offset n lies
    // before child n: with b inside child 2, offsetA 2 gives -1 (2 < 2 is false) and offsetA 3
    // gives 1.
    if (a == common)
        return childB->childIndex() < offsetA ? 1 : -1;
    if (b == common)
        return childA->childIndex() >= offsetB ? 1 : -1;
    return childA->childIndex() >= childB->childIndex() ? 1 : -1;
}

bool isTextNode(const Node* node)
{
    return node->nodeType() == Node::TextNode || node->nodeType() == Node::CDATASectionNode;
}

bool holdsSlicedText(const Node* node) { return node->isCharacterData(); }

// A UTF-16 slice of character data; offsets already within its length.
String* sliceOf(const Node* node, uint32_t from, uint32_t to)
{
    return static_cast<const CharacterData*>(node)->substringData(from, to - from);
}

} // namespace

Range::Range(Document* document)
    : ScriptWrappable()
    , m_document(document)
    , m_startContainer(document)
    , m_endContainer(document)
{
    registerWith(document);
}

// Moves the range to another document's registry. The old entry is emptied first, so the range is
// told of changes through one document only; a null document leaves it in none.
void Range::registerWith(Document* document)
{
    if (m_registryEntry)
        RangeRegistry::remove(m_registryEntry);
    m_registryEntry = nullptr;
    if (document)
        document->ranges()->add(this);
}

// The delegated constructor makes both containers valid, which the setters need. An end that lies
// before the start makes setEnd pull the start back to it.
Range::Range(Document* document, Node* startContainer, uint32_t startOffset, Node* endContainer, uint32_t endOffset)
    : Range(document)
{
    setStart(startContainer, startOffset);
    setEnd(endContainer, endOffset);
}

ScriptBindingInstance* Range::scriptBindingInstance()
{
    ExecutionContext* context = m_document->executionContext();
    return context ? context->scriptBindingInstance() : nullptr;
}

void Range::throwException(uint16_t code) const { throw new DOMException(m_document->executionContext(), code); }

// Throws unless the point can exist: a doctype holds none, and offsets run from 0 to the node's
// length inclusive. An offset with the top bit set is refused whatever the length.
void Range::checkBoundaryPoint(const Node* node, uint32_t offset) const
{
    if (node->nodeType() == Node::DocumentTypeNode)
        throwException(DOMException::InvalidNodeTypeError);
    if (offset > node->length() || (offset & 0x80000000u))
        throwException(DOMException::IndexSizeError);
}

Node* Range::commonAncestorContainer() const
{
    if (m_startContainer == m_endContainer)
        return m_startContainer;
    // Points left in two trees by changes since they were set: the start's
    // root, never null.
    if (rootOf(m_startContainer) != rootOf(m_endContainer))
        return rootOf(m_startContainer);
    return TreeOrder::commonAncestor(m_startContainer, m_endContainer);
}

// The point is checked before anything changes, so a throw leaves the range as it was. In another
// tree both points go to the new one. In the same tree the end moves only if it would lie before
// the start: start 5 set on a range 2 to 4 of one text gives 5 to 5.
void Range::setStart(Node* node, uint32_t offset)
{
    checkBoundaryPoint(node, offset);
    if (rootOf(m_endContainer) != rootOf(node)) {
        if (documentOf(node) != m_document) {
            m_document = documentOf(node);
            registerWith(m_document);
        }
        m_endContainer = node;
        m_endOffset = offset;
    } else if (comparePoints(node, offset, m_endContainer, m_endOffset) > 0) {
        m_endContainer = node;
        m_endOffset = offset;
    }
    m_startContainer = node;
    m_startOffset = offset;
}

// The mirror of setStart: here the start is pulled back. End 1 set on a range 2 to 4 of one text
// gives 1 to 1.
void Range::setEnd(Node* node, uint32_t offset)
{
    checkBoundaryPoint(node, offset);
    if (rootOf(m_startContainer) != rootOf(node)) {
        if (documentOf(node) != m_document) {
            m_document = documentOf(node);
            registerWith(m_document);
        }
        m_startContainer = node;
        m_startOffset = offset;
    } else if (comparePoints(m_startContainer, m_startOffset, node, offset) > 0) {
        m_startContainer = node;
        m_startOffset = offset;
    }
    m_endContainer = node;
    m_endOffset = offset;
}

void Range::setStartBefore(Node* node)
{
    Node* parent = node->parentNode();
    if (!parent)
        throwException(DOMException::InvalidNodeTypeError);
    setStart(parent, node->childIndex());
}

void Range::setStartAfter(Node* node)
{
    Node* parent = node->parentNode();
    if (!parent)
        throwException(DOMException::InvalidNodeTypeError);
    setStart(parent, node->childIndex() + 1);
}

void Range::setEndBefore(Node* node)
{
    Node* parent = node->parentNode();
    if (!parent)
        throwException(DOMException::InvalidNodeTypeError);
    setEnd(parent, node->childIndex());
}

void Range::setEndAfter(Node* node)
{
    Node* parent = node->parentNode();
    if (!parent)
        throwException(DOMException::InvalidNodeTypeError);
    setEnd(parent, node->childIndex() + 1);
}

// Spans exactly the node: child 2 of its parent gives offsets 2 and 3. setStart may drag the end
// along, and setEnd then puts it in its final place.
void Range::selectNode(Node* node)
{
    Node* parent = node->parentNode();
    if (!parent)
        throwException(DOMException::InvalidNodeTypeError);
    unsigned index = node->childIndex();
    setStart(parent, index);
    setEnd(parent, index + 1);
}

void Range::selectNodeContents(Node* node)
{
    if (node->nodeType() == Node::DocumentTypeNode)
        throwException(DOMException::InvalidNodeTypeError);
    setStart(node, 0);
    setEnd(node, node->length());
}

void Range::collapse(bool toStart)
{
    if (toStart) {
        m_endContainer = m_startContainer;
        m_endOffset = m_startOffset;
    } else {
        m_startContainer = m_endContainer;
        m_startOffset = m_endOffset;
    }
}

// The names in how read source first: StartToEnd compares the source's start with this range's
// end. The result is -1, 0 or 1 as this range's point lies before, at or after the source's.
int16_t Range::compareBoundaryPoints(uint16_t how, const Range* source) const
{
    if (how > EndToStart)
        throwException(DOMException::NotSupportedError);
    if (rootOf(m_startContainer) != rootOf(source->m_startContainer))
        throwException(DOMException::WrongDocumentError);
    switch (how) {
    case StartToStart:
        return comparePoints(m_startContainer, m_startOffset, source->m_startContainer, source->m_startOffset);
    case StartToEnd:
        return comparePoints(m_endContainer, m_endOffset, source->m_startContainer, source->m_startOffset);
    case EndToEnd:
        return comparePoints(m_endContainer, m_endOffset, source->m_endContainer, source->m_endOffset);
    default:
        return comparePoints(m_startContainer, m_startOffset, source->m_endContainer, source->m_endOffset);
    }
}

// Gives -1, 0 or 1 as the point lies before, in or after the range; a point on either boundary
// counts as in. The root is tested first, so a node of another tree gives WrongDocumentError even
// with a bad offset.
int16_t Range::comparePoint(Node* node, uint32_t offset) const
{
    if (rootOf(node) != rootOf(m_startContainer))
        throwException(DOMException::WrongDocumentError);
    checkBoundaryPoint(node, offset);
    if (comparePoints(node, offset, m_startContainer, m_startOffset) < 0)
        return -1;
    if (rootOf(node) == rootOf(m_endContainer) && comparePoints(node, offset, m_endContainer, m_endOffset) > 0)
        return 1;
    return 0;
}

// Both boundaries count as inside. A node of another tree is simply not in the range, but a bad
// offset in this tree still throws.
bool Range::isPointInRange(Node* node, uint32_t offset) const
{
    if (rootOf(node) != rootOf(m_startContainer))
        return false;
    checkBoundaryPoint(node, offset);
    if (comparePoints(node, offset, m_startContainer, m_startOffset) < 0)
        return false;
    return rootOf(node) == rootOf(m_endContainer) && comparePoints(node, offset, m_endContainer, m_endOffset) <= 0;
}

bool Range::intersectsNode(Node* node) const
{
    if (rootOf(node) != rootOf(m_startContainer))
        return false;
    Node* parent = node->parentNode();
    if (!parent)
        return true;
    if (rootOf(parent) != rootOf(m_endContainer))
        return false;
    // The node takes up the parent's offsets index to index + 1, and intersects when that stretch
    // starts before the range's end and ends after its start. For a range 1 to 2 in the parent,
    // child 1 intersects (1 < 2, 2 > 1) and child 2 does not (2 < 2 is false).
    unsigned index = node->childIndex();
    return comparePoints(parent, index, m_endContainer, m_endOffset) < 0
        && comparePoints(parent, index + 1, m_startContainer, m_startOffset) > 0;
}

Range* Range::cloneRange() const
{
    // The copy's points are clamped like every other use of a stale range,
    // so its boundary checks always pass.
    Node* startContainer;
    Node* endContainer;
    uint32_t startOffset;
    uint32_t endOffset;
    normalize(startContainer, startOffset, endContainer, endOffset);
    return new Range(m_document, startContainer, startOffset, endContainer, endOffset);
}

// Reads the stored points in a usable form. Offsets are cut to the containers' present lengths, so
// 9 in a text now 5 long is read as 5, and the range collapses to its start when the points are in
// different trees or out of order. The roots are compared first because comparePoints needs one
// tree.
void Range::normalize(Node*& startContainer, uint32_t& startOffset, Node*& endContainer, uint32_t& endOffset) const
{
    startContainer = m_startContainer;
    endContainer = m_endContainer;
    startOffset = std::min<uint32_t>(m_startOffset, startContainer->length());
    endOffset = std::min<uint32_t>(m_endOffset, endContainer->length());
    if (rootOf(startContainer) != rootOf(endContainer)
        || comparePoints(startContainer, startOffset, endContainer, endOffset) > 0) {
        endContainer = startContainer;
        endOffset = startOffset;
    }
}

// The members serve as source and target at once; this works because normalize reads each stored
// offset before writing it.
void Range::normalizeStoredPoints()
{
    normalize(m_startContainer, m_startOffset, m_endContainer, m_endOffset);
}

String* Range::toString() const
{
    Node* startContainer;
    Node* endContainer;
    uint32_t startOffset;
    uint32_t endOffset;
    normalize(startContainer, startOffset, endContainer, endOffset);
    // Without this case, the steps below would add the node's tail and then its head instead of
    // the slice between.
    if (startContainer == endContainer && isTextNode(startContainer))
        return sliceOf(startContainer, startOffset, endOffset);
    std::u16string text;
    auto appendSlice = [&text](const Node* node, uint32_t from, uint32_t to) {
        std::u16string units = static_cast<const CharacterData*>(node)->data()->toUTF16NonGCString();
        text.append(units, from, to - from);
    };
    if (isTextNode(startContainer))
        appendSlice(startContainer, startOffset, startContainer->length());
    // A text has no children, so the walk starts at the node after it and its tail is not added
    // twice.
    Node* first = childAt(startContainer, startOffset);
    if (!first)
        first = nextSkippingChildren(startContainer);
    // The first node past the range. A text at the end lies before its stop, so the loop has to
    // leave it out; its head is added afterwards. From offset 1 in "abc" to offset 2 in "fgh",
    // with "de" between, gives "bcdefg".
    Node* stop = childAt(endContainer, endOffset);
    if (!stop)
        stop = nextSkippingChildren(endContainer);
    for (Node* node = first; node && node != stop; node = node->traverseNext(nullptr)) {
        if (isTextNode(node) && node != endContainer)
            appendSlice(node, 0, node->length());
    }
    if (isTextNode(endContainer))
        appendSlice(endContainer, 0, endOffset);
    return String::fromUTF16(text.data(), text.size());
}

// Handles the part of one container between two offsets. Clone and Extract put it into the
// fragment if there is one, else into a clone of the container, and return that; Delete returns
// null. Extract and Delete also take the part out of the container.
Node* Range::processContentsBetweenOffsets(
    Action action, DocumentFragment* fragment, Node* container, uint32_t startOffset, uint32_t endOffset)
{
    switch (container->nodeType()) {
    case Node::TextNode:
    case Node::CDATASectionNode:
    case Node::CommentNode:
    case Node::ProcessingInstructionNode: {
        auto* data = static_cast<CharacterData*>(container);
        endOffset = std::min(endOffset, data->length());
        startOffset = std::min(startOffset, endOffset);
        Node* result = nullptr;
        if (action != Action::Delete) {
            auto* clone = static_cast<CharacterData*>(data->cloneNode(true));
            // The tail goes first so that startOffset still fits the clone: 2 to 4 of "abcdef"
            // becomes "abcd" and then "cd".
            if (endOffset != clone->length())
                clone->deleteData(endOffset, clone->length() - endOffset);
            if (startOffset)
                clone->deleteData(0, startOffset);
            if (fragment) {
                fragment->appendChild(clone);
                result = fragment;
            } else {
                result = clone;
            }
        }
        if (action != Action::Clone)
            data->deleteData(startOffset, endOffset - startOffset);
        return result;
    }
    case Node::ElementNode:
    case Node::AttributeNode:
    case Node::DocumentNode:
    case Node::DocumentTypeNode:
    case Node::DocumentFragmentNode: {
        Node* result = nullptr;
        if (action != Action::Delete)
            result = fragment ? static_cast<Node*>(fragment) : container->cloneNode(false);
        // Gathered before any change, since moving or removing a child alters the sibling links
        // the walk follows.
        std::vector<Node*> children;
        uint32_t index = startOffset;
        for (Node* child = childAt(container, startOffset); child && index < endOffset;
             child = child->nextSibling(), ++index) {
            // A doctype among the children gives null; nothing has been moved yet, so the
            // container keeps all its children.
            if (action != Action::Delete && child->nodeType() == Node::DocumentTypeNode)
                return nullptr;
            children.push_back(child);
        }
        for (Node* child : children) {
            if (action == Action::Clone)
                result->appendChild(child->cloneNode(true));
            else if (action == Action::Extract)
                result->appendChild(child);
            else
                container->removeChild(child);
        }
        return result;
    }
    default:
        return nullptr;
    }
}

// Carries the part cut from a container up to just below commonRoot. Each ancestor on the way is
// cloned without children, takes in the clone built so far, and then the siblings on the range's
// side: the later ones when forwards, else the earlier ones. Returns the topmost clone, or
// clonedContainer unchanged when the container is a child of commonRoot.
Node* Range::processAncestorsAndTheirSiblings(
    Action action, Node* container, bool forwards, Node* clonedContainer, Node* commonRoot)
{
    Node* first = forwards ? container->nextSibling() : container->previousSibling();
    for (Node* ancestor = container->parentNode(); ancestor && ancestor != commonRoot;
         ancestor = ancestor->parentNode()) {
        if (action != Action::Delete) {
            Node* clonedAncestor = ancestor->cloneNode(false);
            if (clonedContainer)
                clonedAncestor->appendChild(clonedContainer);
            clonedContainer = clonedAncestor;
        }
        std::vector<Node*> siblings;
        for (Node* sibling = first; sibling; sibling = forwards ? sibling->nextSibling() : sibling->previousSibling())
            siblings.push_back(sibling);
        for (Node* sibling : siblings) {
            if (action == Action::Delete) {
                ancestor->removeChild(sibling);
                continue;
            }
            Node* moved = action == Action::Clone ? sibling->cloneNode(true) : sibling;
            // Backwards, the nearest sibling comes first and each is put in front, which restores
            // tree order: y and then x placed before c give x, y, c.
            if (forwards)
                clonedContainer->appendChild(moved);
            else
                clonedContainer->insertBefore(moved, clonedContainer->firstChild());
        }
        // Only the ancestor's children have moved, not the ancestor, so the next level's siblings
        // can still be read from it.
        first = forwards ? ancestor->nextSibling() : ancestor->previousSibling();
    }
    return clonedContainer;
}

// With two different containers the work falls into three parts under their common ancestor: the
// start's side, the end's side and the whole children between. The sides are cut first, but the
// fragment receives left, middle and right in tree order. Delete makes no fragment and returns
// null.
DocumentFragment* Range::processContents(Action action)
{
    normalizeStoredPoints();
    DocumentFragment* fragment = action != Action::Delete ? m_document->createDocumentFragment() : nullptr;
    Node* startContainer = m_startContainer;
    Node* endContainer = m_endContainer;
    if (startContainer == endContainer) {
        if (m_startOffset == m_endOffset)
            return fragment;
        if (holdsSlicedText(startContainer)) {
            processContentsBetweenOffsets(action, fragment, startContainer, m_startOffset, m_endOffset);
        } else if (startContainer->hasChildren()) {
            std::vector<Node*> children;
            Node* stop = childAt(startContainer, m_endOffset);
            for (Node* child = childAt(startContainer, m_startOffset); child && child != stop;
                 child = child->nextSibling())
                children.push_back(child);
            for (Node* child : children) {
                if (action == Action::Clone)
                    fragment->appendChild(child->cloneNode(true));
                else if (action == Action::Extract)
                    fragment->appendChild(child);
                else
                    startContainer->removeChild(child);
            }
        }
        if (action != Action::Clone)
            collapse(true);
        return fragment;
    }

    Node* partialStart;
    Node* partialEnd;
    // partialStart and partialEnd are the common root's children that hold the start and the end.
    // A null one is read below as a container that is the root itself; since the containers
    // differ, that is true of one at most.
    Node* commonRoot = TreeOrder::commonAncestor(startContainer, endContainer, &partialStart, &partialEnd);
    Node* leftContents = nullptr;
    if (startContainer != commonRoot) {
        Node* processed = processContentsBetweenOffsets(
            action, nullptr, startContainer, m_startOffset, startContainer->length());
        leftContents = processAncestorsAndTheirSiblings(action, startContainer, true, processed, commonRoot);
    }
    Node* rightContents = nullptr;
    if (endContainer != commonRoot) {
        Node* processed = processContentsBetweenOffsets(action, nullptr, endContainer, 0, m_endOffset);
        rightContents = processAncestorsAndTheirSiblings(action, endContainer, false, processed, commonRoot);
    }
    // The whole children run from processStart up to, but not including, processEnd. With the
    // start inside child 0 and the end inside child 3 they are children 1 and 2.
    Node* processStart = startContainer == commonRoot ? childAt(commonRoot, m_startOffset) : partialStart->nextSibling();
    Node* processEnd = endContainer == commonRoot ? childAt(commonRoot, m_endOffset) : partialEnd;

    // The new position is set before the middle nodes leave. In that example it is offset 1, right
    // after child 0, which stays. With only partialEnd it is that child's present index, which
    // still counts the nodes about to go, so it relies on nodeWillBeRemoved to bring it down.
    if (action != Action::Clone) {
        if (partialStart) {
            m_startContainer = commonRoot;
            m_startOffset = partialStart->childIndex() + 1;
        } else if (partialEnd) {
            m_startContainer = commonRoot;
            m_startOffset = partialEnd->childIndex();
        }
        collapse(true);
    }

    if (action != Action::Delete && leftContents)
        fragment->appendChild(leftContents);
    if (processStart) {
        std::vector<Node*> nodes;
        for (Node* node = processStart; node && node != processEnd; node = node->nextSibling())
            nodes.push_back(node);
        for (Node* node : nodes) {
            if (action == Action::Clone)
                fragment->appendChild(node->cloneNode(true));
            else if (action == Action::Extract)
                fragment->appendChild(node);
            else
                commonRoot->removeChild(node);
        }
    }
    if (action != Action::Delete && rightContents)
        fragment->appendChild(rightContents);
    return fragment;
}

void Range::deleteContents() { processContents(Action::Delete); }

DocumentFragment* Range::extractContents() { return processContents(Action::Extract); }

DocumentFragment* Range::cloneContents() { return processContents(Action::Clone); }

// ---- Live updates ------------------------------------------------------------------------

namespace {

    bool isInclusiveDescendantOf(const Node* node, const Node* ancestor)
    {
        for (; node; node = node->parentNode()) {
            if (node == ancestor)
                return true;
        }
        return false;
    }

} // namespace

// Needs the node still in place, as the climb follows parent links. A point inside the node's
// subtree goes to where the node was, and a later offset in the parent drops by one: with child 1
// removed, offset 3 becomes 2 and offset 1 stays.
void Range::nodeWillBeRemoved(Node* node, Node* parent, uint32_t index)
{
    if (isInclusiveDescendantOf(m_startContainer, node)) {
        m_startContainer = parent;
        m_startOffset = index;
    } else if (m_startContainer == parent && m_startOffset > index) {
        --m_startOffset;
    }
    if (isInclusiveDescendantOf(m_endContainer, node)) {
        m_endContainer = parent;
        m_endOffset = index;
    } else if (m_endContainer == parent && m_endOffset > index) {
        --m_endOffset;
    }
}

// index is the new child's place. An offset equal to it stays in front of the child: with an
// insertion at 2, offset 2 stays and offset 3 becomes 4.
void Range::childInserted(Node* parent, uint32_t index)
{
    if (m_startContainer == parent && m_startOffset > index)
        ++m_startOffset;
    if (m_endContainer == parent && m_endOffset > index)
        ++m_endOffset;
}

void Range::dataReplaced(CharacterData* node, uint32_t offset, uint32_t count, uint32_t added)
{
    // A point up to offset stays, one in the replaced stretch goes to its front, and a later one
    // shifts by the change in length. With 3 units at offset 2 replaced by 1, point 2 stays, 4
    // becomes 2 and 7 becomes 5.
    auto move = [&](Node* container, uint32_t& point) {
        if (container != node || point <= offset)
            return;
        if (point <= offset + count)
            point = offset;
        else
            point = point + added - count;
    };
    move(m_startContainer, m_startOffset);
    move(m_endContainer, m_endOffset);
}

// index is the text's own place, so the tail's is index + 1. childInserted leaves a point at
// exactly that offset alone, which is why it is moved here. With "abcdef" split at 4, point 5 of
// the text becomes point 1 of the tail and point 4 stays.
void Range::textSplit(Node* text, uint32_t offset, Node* tail, Node* parent, uint32_t index)
{
    // Points past the split follow the tail; a point right after the text
    // in its parent stays after the tail.
    if (m_startContainer == text && m_startOffset > offset) {
        m_startContainer = tail;
        m_startOffset -= offset;
    } else if (parent && m_startContainer == parent && m_startOffset == index + 1) {
        ++m_startOffset;
    }
    if (m_endContainer == text && m_endOffset > offset) {
        m_endContainer = tail;
        m_endOffset -= offset;
    } else if (parent && m_endContainer == parent && m_endOffset == index + 1) {
        ++m_endOffset;
    }
}

struct RangeRegistry::Entry {
    // A disappearing link: cleared by the collector when the range goes,
    // and by remove when it moves to another document.
    Range* range;
};

// After a sweep that kept 100 entries, the next one comes at 216; the added 16 spares short lists
// a sweep on each call.
void RangeRegistry::add(Range* range)
{
    // Collected ranges leave the list once it has doubled since the last
    // sweep, so that adding stays cheap with many ranges.
    if (m_entries.size() >= 2 * m_sizeAtLastDrop + 16)
        dropCollectedEntries();
    // The collector does not scan atomic memory, so the pointer stored in it does not keep the
    // range alive.
    auto* entry = static_cast<Entry*>(GC_MALLOC_ATOMIC(sizeof(Entry)));
    RELEASE_ASSERT(entry);
    entry->range = range;
    GC_general_register_disappearing_link(reinterpret_cast<void**>(&entry->range), range);
    m_entries.push_back(entry);
    range->m_registryEntry = entry;
}

// Empties the entry but leaves it in its registry's list, where it is skipped until a sweep drops
// it, so no registry is needed here. For a range already collected the link is cleared and there
// is nothing to unregister.
void RangeRegistry::remove(void* block)
{
    auto* entry = static_cast<Entry*>(block);
    if (entry->range)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(&entry->range));
    entry->range = nullptr;
}

void RangeRegistry::dropCollectedEntries()
{
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [](Entry* entry) { return !entry->range; }), m_entries.end());
    m_sizeAtLastDrop = m_entries.size();
}

template<typename Function>
void RangeRegistry::forEachRange(Function&& function)
{
    // A range made while the ranges are told (by a script the change ran)
    // hears of the next change.
    size_t count = m_entries.size();
    // Goes by index, since a callback that adds a range can make the list reallocate, and tests
    // the size again, since add can also sweep and shorten it.
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        if (Range* range = m_entries[i]->range)
            function(range);
    }
}

// To be called before the node leaves, as its parent and index are read from the tree. The index
// is worked out once for all ranges.
void RangeRegistry::nodeWillBeRemoved(Node* node)
{
    Node* parent = node->parentNode();
    if (!parent || m_entries.empty())
        return;
    uint32_t index = node->childIndex();
    forEachRange([&](Range* range) { range->nodeWillBeRemoved(node, parent, index); });
}

// To be called once the child is in place, as its sibling and index are read here.
void RangeRegistry::childInserted(Node* parent, Node* child)
{
    if (m_entries.empty())
        return;
    // Only points past the child's place move: an appended child moves none.
    if (!child->nextSibling())
        return;
    uint32_t index = child->childIndex();
    forEachRange([&](Range* range) { range->childInserted(parent, index); });
}

void RangeRegistry::dataReplaced(CharacterData* node, uint32_t offset, uint32_t count, uint32_t added)
{
    forEachRange([&](Range* range) { range->dataReplaced(node, offset, count, added); });
}

// Without a parent the index goes unused, and only points inside the text move.
void RangeRegistry::textSplit(Node* text, uint32_t offset, Node* tail)
{
    Node* parent = text->parentNode();
    uint32_t index = parent ? text->childIndex() : 0;
    forEachRange([&](Range* range) { range->textSplit(text, offset, tail, parent, index); });
}

size_t RangeRegistry::liveCount()
{
    dropCollectedEntries();
    return m_entries.size();
}

// ---- Insertion -----------------------------------------------------------------------------

void Range::insertNode(Node* node)
{
    // These checks come before any change: a comment or processing instruction cannot hold the
    // node, a text without a parent has no place for a sibling, and a node cannot go into itself.
    uint16_t type = m_startContainer->nodeType();
    if (type == Node::ProcessingInstructionNode || type == Node::CommentNode)
        throwException(DOMException::HierarchyRequestError);
    if (isTextNode(m_startContainer) && !m_startContainer->parentNode())
        throwException(DOMException::HierarchyRequestError);
    if (m_startContainer == node)
        throwException(DOMException::HierarchyRequestError);
    normalizeStoredPoints();
    Node* startContainer = m_startContainer;
    // The node goes in front of reference; null means the end of the start container. A text start
    // stands in for its own tail until it is split, so that validity is checked before the tree
    // changes.
    Node* reference = isTextNode(startContainer) ? startContainer : childAt(startContainer, m_startOffset);
    Node* parent = reference ? reference->parentNode() : startContainer;
    parent->ensurePreInsertionValidity(node, reference);
    // The text splits at the start (the points past it follow its tail).
    if (isTextNode(startContainer))
        reference = static_cast<Text*>(startContainer)->splitText(m_startOffset);
    // The node is about to be taken out and could not mark the place any more.
    if (node == reference)
        reference = reference->nextSibling();
    if (Node* oldParent = node->parentNode())
        oldParent->removeChild(node);
    // Worked out after the removal, when indexes no longer count the node, and before the
    // insertion, which empties a fragment. A fragment of 3 children in front of child 2 gives 5.
    uint32_t newOffset = reference ? reference->childIndex() : parent->length();
    newOffset += node->nodeType() == Node::DocumentFragmentNode ? node->length() : 1;
    parent->insertBefore(node, reference);
    // A collapsed range grows around what was inserted.
    if (collapsed())
        setEnd(parent, newOffset);
}

void Range::surroundContents(Node* newParent)
{
    normalizeStoredPoints();
    // A node other than text that the range holds only in part (an inclusive
    // ancestor of one point but not of the other) cannot move.
    Node* common = commonAncestorContainer();
    // Climbs from each point to the common ancestor. With the start inside a b element and the end
    // in the text after it, the b holds the start but not the end, so this throws. Text is let
    // through because extraction can cut it.
    for (Node* point : { m_startContainer, m_endContainer }) {
        Node* other = point == m_startContainer ? m_endContainer : m_startContainer;
        for (Node* node = point; node && node != common; node = node->parentNode()) {
            if (!isInclusiveDescendantOf(other, node) && !isTextNode(node))
                throwException(DOMException::InvalidStateError);
        }
    }
    uint16_t type = newParent->nodeType();
    if (type == Node::DocumentNode || type == Node::DocumentTypeNode || type == Node::DocumentFragmentNode)
        throwException(DOMException::InvalidNodeTypeError);
    // Extraction leaves the range collapsed, so insertNode puts the new parent where the contents
    // were. The parent is emptied first, filled once it is in place, and then selectNode sets both
    // points around it.
    DocumentFragment* fragment = extractContents();
    while (Node* child = newParent->firstChild())
        newParent->removeChild(child);
    insertNode(newParent);
    newParent->appendChild(fragment);
    selectNode(newParent);
}

// ---- Geometry ----------------------------------------------------------------------------

namespace {

    bool isInclusiveAncestorOf(const Node* ancestor, const Node* node)
    {
        for (; node; node = node->parentNode()) {
            if (node == ancestor)
                return true;
        }
        return false;
    }

} // namespace

// Adds the quads of the outermost elements the range holds whole and of the text it touches. The
// work reads frames, so layoutFirst is for a caller that has not brought layout up to date.
void Range::borderAndTextQuads(GCVector<DOMQuad*>& quads, bool layoutFirst)
{
    if (layoutFirst)
        layOutDocumentView(m_document);
    // Stale points are read as the content operations read them.
    Node* startContainer;
    Node* endContainer;
    uint32_t startOffset;
    uint32_t endOffset;
    normalize(startContainer, startOffset, endContainer, endOffset);
    Node* first
        = startContainer->isCharacterData() ? startContainer : childAt(startContainer, startOffset);
    // With no child at offset 0 the walk begins at the container itself; at a later offset it
    // begins after the container's subtree.
    if (!first)
        first = startOffset ? nextSkippingChildren(startContainer) : startContainer;
    Node* stop = endContainer->isCharacterData() ? nextSkippingChildren(endContainer)
                                                 : childAt(endContainer, endOffset);
    if (!stop && !endContainer->isCharacterData())
        stop = nextSkippingChildren(endContainer);

    // Elements around either point are held only in part, so they are kept out and just their text
    // is measured.
    std::unordered_set<const Node*> selected;
    for (Node* node = first; node && node != stop; node = node->traverseNext(nullptr)) {
        if (node->isElement() && !isInclusiveAncestorOf(node, startContainer)
            && !isInclusiveAncestorOf(node, endContainer))
            selected.insert(node);
    }

    bool collapsed = startContainer == endContainer && startOffset == endOffset;
    // Both functions set below capture locals by reference, so the selection is good only during
    // this call.
    RangeSelection selection;
    // When the points are in different nodes, a text at a boundary counts only if some of it is
    // inside: a start at its very end or an end at 0 leaves it out.
    selection.includesNode = [&](Node* node) {
        if (isTextNode(node) && (node == startContainer || node == endContainer)) {
            if (node == startContainer && node == endContainer)
                return collapsed || startOffset < endOffset;
            if (node == startContainer)
                return startOffset < node->length();
            return endOffset > 0;
        }
        return isPointInRange(node, 0);
    };
    // UINT32_MAX sets no upper limit, so the text is taken to its end.
    selection.textOffsets = [&](Node* node, uint32_t& start, uint32_t& end) {
        start = node == startContainer ? startOffset : 0;
        end = node == endContainer ? endOffset : UINT32_MAX;
    };

    std::unordered_set<const Frame*> visitedBlocks;
    std::vector<LayoutRect> rects;
    ExecutionContext* context = m_document->executionContext();
    for (Node* node = first; node && node != stop; node = node->traverseNext(nullptr)) {
        // An element inside another selected one adds no quads of its own, but the walk still
        // enters both, so their text is measured below.
        if (selected.count(node)) {
            if (!selected.count(node->parentNode()))
                static_cast<Element*>(node)->getClientQuads(quads, false);
            continue;
        }
        Frame* frame = node->frame();
        if (!isTextNode(node) || !frame || !frame->isFrameText())
            continue;
        rects.clear();
        collectRangeRectsAroundText(*frame, selection, visitedBlocks, rects);
        for (const LayoutRect& rect : rects)
            quads.append(quadOfLayoutRect(context, rect));
    }
}

DOMRectList* Range::getClientRects()
{
    GCVector<DOMQuad*> quads;
    borderAndTextQuads(quads, true);
    return new DOMRectList(m_document->executionContext(), quads);
}

// Reduces the same quads as getClientRects to one rect, so both methods agree on what the range
// covers.
DOMRect* Range::getBoundingClientRect()
{
    GCVector<DOMQuad*> quads;
    borderAndTextQuads(quads, true);
    return boundingRectOfQuads(m_document->executionContext(), quads);
}

} // namespace Quendril
