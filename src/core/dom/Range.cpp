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

bool holdsSlicedText(const Node* node) { return isTextNode(node) || node->nodeType() == Node::CommentNode; }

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
}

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

void Range::setStart(Node* node, uint32_t offset)
{
    checkBoundaryPoint(node, offset);
    if (rootOf(m_endContainer) != rootOf(node)) {
        m_document = documentOf(node);
        m_endContainer = node;
        m_endOffset = offset;
    } else if (comparePoints(node, offset, m_endContainer, m_endOffset) > 0) {
        m_endContainer = node;
        m_endOffset = offset;
    }
    m_startContainer = node;
    m_startOffset = offset;
}

void Range::setEnd(Node* node, uint32_t offset)
{
    checkBoundaryPoint(node, offset);
    if (rootOf(m_startContainer) != rootOf(node)) {
        m_document = documentOf(node);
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
    if (startContainer == endContainer && isTextNode(startContainer))
        return sliceOf(startContainer, startOffset, endOffset);
    std::u16string text;
    auto appendSlice = [&text](const Node* node, uint32_t from, uint32_t to) {
        std::u16string units = static_cast<const CharacterData*>(node)->data()->toUTF16NonGCString();
        text.append(units, from, to - from);
    };
    if (isTextNode(startContainer))
        appendSlice(startContainer, startOffset, startContainer->length());
    Node* first = childAt(startContainer, startOffset);
    if (!first)
        first = nextSkippingChildren(startContainer);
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

Node* Range::processContentsBetweenOffsets(
    Action action, DocumentFragment* fragment, Node* container, uint32_t startOffset, uint32_t endOffset)
{
    switch (container->nodeType()) {
    case Node::TextNode:
    case Node::CDATASectionNode:
    case Node::CommentNode: {
        auto* data = static_cast<CharacterData*>(container);
        endOffset = std::min(endOffset, data->length());
        startOffset = std::min(startOffset, endOffset);
        Node* result = nullptr;
        if (action != Action::Delete) {
            auto* clone = static_cast<CharacterData*>(data->cloneNode(true));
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
        std::vector<Node*> children;
        uint32_t index = startOffset;
        for (Node* child = childAt(container, startOffset); child && index < endOffset;
             child = child->nextSibling(), ++index) {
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
            if (forwards)
                clonedContainer->appendChild(moved);
            else
                clonedContainer->insertBefore(moved, clonedContainer->firstChild());
        }
        first = forwards ? ancestor->nextSibling() : ancestor->previousSibling();
    }
    return clonedContainer;
}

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
    Node* processStart = startContainer == commonRoot ? childAt(commonRoot, m_startOffset) : partialStart->nextSibling();
    Node* processEnd = endContainer == commonRoot ? childAt(commonRoot, m_endOffset) : partialEnd;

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

void Range::pointsAfterRemoval(Node* parent, uint32_t index)
{
    if (m_startContainer == parent && m_startOffset > index)
        --m_startOffset;
    if (m_endContainer == parent && m_endOffset > index)
        --m_endOffset;
}

void Range::pointsAfterInsertion(Node* parent, uint32_t index, uint32_t count)
{
    if (m_startContainer == parent && m_startOffset > index)
        m_startOffset += count;
    if (m_endContainer == parent && m_endOffset > index)
        m_endOffset += count;
}

void Range::insertNode(Node* node)
{
    uint16_t type = m_startContainer->nodeType();
    if (type == Node::ProcessingInstructionNode || type == Node::CommentNode)
        throwException(DOMException::HierarchyRequestError);
    normalizeStoredPoints();
    bool wasCollapsed = collapsed();
    Node* startContainer = m_startContainer;
    Node* parent;
    Node* reference;
    if (isTextNode(startContainer)) {
        parent = startContainer->parentNode();
        if (!parent || node == startContainer)
            throwException(DOMException::HierarchyRequestError);
        parent->ensurePreInsertionValidity(node, startContainer);
        uint32_t splitAt = m_startOffset;
        unsigned textIndex = startContainer->childIndex();
        reference = static_cast<Text*>(startContainer)->splitText(splitAt);
        // The end keeps the text it held: past the split it follows the
        // tail into the new node.
        if (m_endContainer == startContainer && m_endOffset > splitAt) {
            m_endContainer = reference;
            m_endOffset -= splitAt;
        } else {
            pointsAfterInsertion(parent, textIndex, 1);
        }
        parent = startContainer->parentNode();
    } else {
        if (node == startContainer)
            throwException(DOMException::HierarchyRequestError);
        parent = startContainer;
        reference = childAt(startContainer, m_startOffset);
        parent->ensurePreInsertionValidity(node, reference);
    }
    if (node == reference)
        reference = reference->nextSibling();
    if (Node* oldParent = node->parentNode()) {
        unsigned oldIndex = node->childIndex();
        oldParent->removeChild(node);
        pointsAfterRemoval(oldParent, oldIndex);
    }
    uint32_t index = reference ? reference->childIndex() : parent->length();
    uint32_t count = node->nodeType() == Node::DocumentFragmentNode ? node->length() : 1;
    parent->insertBefore(node, reference);
    if (wasCollapsed) {
        setEnd(parent, index + count);
        return;
    }
    pointsAfterInsertion(parent, index, count);
}

void Range::surroundContents(Node* newParent)
{
    normalizeStoredPoints();
    Node* start = m_startContainer->nodeType() == Node::TextNode ? m_startContainer->parentNode() : m_startContainer;
    Node* end = m_endContainer->nodeType() == Node::TextNode ? m_endContainer->parentNode() : m_endContainer;
    if (start != end)
        throwException(DOMException::InvalidNodeTypeError);
    uint16_t type = newParent->nodeType();
    if (type == Node::DocumentNode || type == Node::DocumentTypeNode || type == Node::DocumentFragmentNode)
        throwException(DOMException::InvalidNodeTypeError);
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
    if (!first)
        first = startOffset ? nextSkippingChildren(startContainer) : startContainer;
    Node* stop = endContainer->isCharacterData() ? nextSkippingChildren(endContainer)
                                                 : childAt(endContainer, endOffset);
    if (!stop && !endContainer->isCharacterData())
        stop = nextSkippingChildren(endContainer);

    std::unordered_set<const Node*> selected;
    for (Node* node = first; node && node != stop; node = node->traverseNext(nullptr)) {
        if (node->isElement() && !isInclusiveAncestorOf(node, startContainer)
            && !isInclusiveAncestorOf(node, endContainer))
            selected.insert(node);
    }

    bool collapsed = startContainer == endContainer && startOffset == endOffset;
    RangeSelection selection;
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
    selection.textOffsets = [&](Node* node, uint32_t& start, uint32_t& end) {
        start = node == startContainer ? startOffset : 0;
        end = node == endContainer ? endOffset : UINT32_MAX;
    };

    std::unordered_set<const Frame*> visitedBlocks;
    std::vector<LayoutRect> rects;
    ExecutionContext* context = m_document->executionContext();
    for (Node* node = first; node && node != stop; node = node->traverseNext(nullptr)) {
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

DOMRect* Range::getBoundingClientRect()
{
    GCVector<DOMQuad*> quads;
    borderAndTextQuads(quads, true);
    return boundingRectOfQuads(m_document->executionContext(), quads);
}

} // namespace Quendril
