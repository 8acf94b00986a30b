// A range: two boundary points (container, offset) in the trees of one
// document. Ranges are live: the document tells each of its ranges of every
// child inserted or removed and of every change of character data, and the
// points move as the DOM's rules say (RangeRegistry). Offsets in character
// data count UTF-16 units, elsewhere children.
//
// The content operations and toString still clamp each offset to its
// container's length and treat a range whose points are in two trees, or
// whose start follows its end, as collapsed at the start (normalize can
// leave a range so).
#pragma once

#include "binding/ScriptWrappable.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCVector.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class CharacterData;
class DOMQuad;
class DOMRect;
class DOMRectList;
class Document;
class DocumentFragment;
class Node;
class String;

class Range final : public ScriptWrappable {
public:
    enum CompareHow : uint16_t {
        StartToStart = 0,
        StartToEnd = 1,
        EndToEnd = 2,
        EndToStart = 3,
    };

    // Both points at (document, 0).
    explicit Range(Document*);
    // Then setStart and setEnd, with their checks.
    Range(Document*, Node* startContainer, uint32_t startOffset, Node* endContainer, uint32_t endOffset);

    QUENDRIL_WRAPPER_OF(Range)
    ScriptBindingInstance* scriptBindingInstance() override;

    Document* document() const { return m_document; }
    Node* startContainer() const { return m_startContainer; }
    uint32_t startOffset() const { return m_startOffset; }
    Node* endContainer() const { return m_endContainer; }
    uint32_t endOffset() const { return m_endOffset; }
    bool collapsed() const { return m_startContainer == m_endContainer && m_startOffset == m_endOffset; }
    // The start's root when the points are in two trees.
    Node* commonAncestorContainer() const;

    // InvalidNodeTypeError (24) for a document type, IndexSizeError (1) for
    // an offset past the node's length. A point in another tree than the
    // other point, or on the wrong side of it, collapses the range there.
    void setStart(Node*, uint32_t offset);
    void setEnd(Node*, uint32_t offset);
    // InvalidNodeTypeError (24) for a node without a parent.
    void setStartBefore(Node*);
    void setStartAfter(Node*);
    void setEndBefore(Node*);
    void setEndAfter(Node*);
    void selectNode(Node*);
    void selectNodeContents(Node*);
    void collapse(bool toStart);

    // NotSupportedError (9) for how > 3, WrongDocumentError (4) for a range
    // of another tree.
    int16_t compareBoundaryPoints(uint16_t how, const Range* source) const;
    int16_t comparePoint(Node*, uint32_t offset) const;
    bool isPointInRange(Node*, uint32_t offset) const;
    bool intersectsNode(Node*) const;

    void deleteContents();
    DocumentFragment* extractContents();
    // Copies of what extractContents would move (the text parts sliced),
    // in a new fragment; the tree and the points stay.
    DocumentFragment* cloneContents();
    // Inserts node at the start; the end keeps what it held (a collapsed
    // range grows around the inserted node).
    void insertNode(Node*);
    void surroundContents(Node* newParent);
    // A new range over the clamped points.
    Range* cloneRange() const;
    void detach() { }
    String* toString() const;

    // ---- Geometry (layout first) ---------------------------------------------------
    // The quads of the selected content: the client quads of each wholly
    // selected element (the outermost of a selected subtree), and for the
    // text the range touches, the boxes of its block whose node is in the
    // range; a partly selected text node gives the part of its text boxes
    // between the boundary offsets.
    void borderAndTextQuads(GCVector<DOMQuad*>&, bool layoutFirst);
    // The bounds of those quads, in order.
    DOMRectList* getClientRects();
    // Their union; (0, 0, 0, 0) without any.
    DOMRect* getBoundingClientRect();

private:
    enum class Action { Delete, Extract, Clone };

    [[noreturn]] void throwException(uint16_t code) const;
    void checkBoundaryPoint(const Node*, uint32_t offset) const;
    // Offsets clamped to their containers; a range over two trees or with
    // its start after its end collapsed at the start.
    void normalize(Node*& startContainer, uint32_t& startOffset, Node*& endContainer, uint32_t& endOffset) const;
    void normalizeStoredPoints();
    DocumentFragment* processContents(Action);
    Node* processContentsBetweenOffsets(
        Action, DocumentFragment*, Node* container, uint32_t startOffset, uint32_t endOffset);
    Node* processAncestorsAndTheirSiblings(
        Action, Node* container, bool forwards, Node* clonedContainer, Node* commonRoot);
    // The registry of the document whose trees the points are in.
    void registerWith(Document*);

    friend class RangeRegistry;
    // The live updates (RangeRegistry).
    void nodeWillBeRemoved(Node* node, Node* parent, uint32_t index);
    void childInserted(Node* parent, uint32_t index);
    void dataReplaced(CharacterData*, uint32_t offset, uint32_t count, uint32_t added);
    void textSplit(Node* text, uint32_t offset, Node* tail, Node* parent, uint32_t index);

    Document* m_document;
    // The entry of the registry the range is in (a collected block).
    void* m_registryEntry { nullptr };
    Node* m_startContainer;
    uint32_t m_startOffset { 0 };
    Node* m_endContainer;
    uint32_t m_endOffset { 0 };
};

// A document's ranges, held weakly (a collected range leaves the list at the
// next change), told of each change of the document's trees in order.
class RangeRegistry : public Collected {
public:
    void add(Range*);
    // Takes the range out (it moved to another document's trees).
    static void remove(void* entry);
    void nodeWillBeRemoved(Node*);
    void childInserted(Node* parent, Node* child);
    void dataReplaced(CharacterData*, uint32_t offset, uint32_t count, uint32_t added);
    void textSplit(Node* text, uint32_t offset, Node* tail);
    size_t liveCount();

private:
    struct Entry;
    void dropCollectedEntries();
    template<typename Function>
    void forEachRange(Function&&);

    // Pointer-free blocks whose range pointer is a link the collector
    // clears when the range goes.
    std::vector<Entry*, GCAllocator<Entry*>> m_entries;
    size_t m_sizeAtLastDrop { 0 };
};

} // namespace Quendril
