// Base of every object in a document tree. Tree links are intrusive plain
// pointers in both directions (the collector traces them; the last child is
// reached through the first child's back link); only the kinds that can hold
// children (ContainerNode, below) carry a first-child link. A 32-bit flag
// word carries the tree, dirty and pseudo-class state bits. The computed
// style and the first frame are members: a rendered node has both. The
// node's document is kept in the script-wrapper word while the node has no
// wrapper; the wrapper and the rarely used members (collections, caches)
// live in a side record created on first need and hung on that word, and
// the document moves into the record. A character-data node keeps its data
// in that word instead: its document is then its parent's, or, while it
// has no parent, held in its previous-sibling link (which no reader takes
// for a sibling: the document's next link never leads back). Every node
// reaches its document in constant time, and no node pays a word of its
// own for it. Node types are answered by a virtual, never stored.
//
// Every validated mutation checks first and changes nothing when a check
// fails: the failure is a thrown DOMException pointer.
#pragma once

#include "core/dom/DocumentHoldable.h"
#include "core/dom/EventTarget.h"
#include "core/dom/NodeSideRecord.h"

#include <cstdint>

namespace Quendril {

class Attr;
class ComputedStyle;
class Document;
class Element;
class Frame;
class HTMLCollection;
class NamedNodeMap;
class NodeList;
class RareNodeMembers;
class StyleResolver;
class String;

// The options of getRootNode.
struct GetRootNodeOptions {
    bool composed { false };
};

class Node : public EventTarget {
public:
    enum NodeType : uint16_t {
        ElementNode = 1,
        AttributeNode = 2,
        TextNode = 3,
        CDATASectionNode = 4,
        ProcessingInstructionNode = 7,
        CommentNode = 8,
        DocumentNode = 9,
        DocumentTypeNode = 10,
        DocumentFragmentNode = 11,
    };

    enum Flag : uint32_t {
        ParsingChildren = 1u << 0,
        CreatedByParser = 1u << 1,
        NeedsStyleRecalc = 1u << 2,
        StyleRecalcForced = 1u << 3,
        ChildNeedsStyleRecalc = 1u << 4,
        NeedsFrameRebuild = 1u << 5,
        DescendantNeedsFrameRebuild = 1u << 6,
        Connected = 1u << 7,
        StylePassBit = 1u << 8,
        InShadowTree = 1u << 9,
        AssignedToSlot = 1u << 10,
        InlineStyleDirty = 1u << 11,
        HasTabIndex = 1u << 12,
        // The node is character data: the wrapper word holds its data, and
        // its document comes from its parent, its side record or, without
        // either, its previous-sibling link.
        IsCharacterDataNode = 1u << 30,
        // The element's CSS animations were built for its current style's
        // animation list.
        AnimationsAttached = 1u << 13,
        // An opacity (transform) animation or transition of the element is
        // running: painting keeps the element's stacking context ready to
        // change every frame.
        RunningOpacityAnimation = 1u << 28,
        RunningTransformAnimation = 1u << 29,
        HiddenAttribute = 1u << 15,
        // The node, or a node below it in the document tree or the flat
        // tree, may hold a style that depends on the tree's structure or on
        // another element's state (dependence bits 16 and 32) and is not
        // yet marked for a new style. Set up the ancestors when such a
        // style is stored or such a subtree is linked in; cleared by the
        // invalidation walk that marks them. Clear: the walk of the
        // insertions and removals below the node passes it by.
        StructureDependentBelow = 1u << 17,
        RelayoutDocumentOnChildChange = 1u << 18,
        // The element's frame and the frames below it stay through the
        // rebuild of its parent's children: the next build links them in
        // again instead of making them anew. Cleared for a frame of its
        // own, on removal and by that build.
        KeepsFramesThroughRebuild = 1u << 31,
        RepaintDocumentOnChildChange = 1u << 19,
        // The node has rare members (its side record).
        HasRareMembers = 1u << 25,
        // The node is a ContainerNode: it has the first-child slot.
        IsContainerNode = 1u << 26,
        // The node's class overrides childInserted. Set by the constructor
        // of every such class, next to the override: the insertion walk
        // calls the hook only on ancestors that have this bit or state the
        // default hook acts on (insertionListenerFlags).
        ListensToInsertions = 1u << 27,
    };
    // The flags under which childInserted may do anything: an overriding
    // class, rare members (live collections), the document's relayout and
    // repaint requests.
    static constexpr uint32_t insertionListenerFlags = ListensToInsertions | HasRareMembers
        | RelayoutDocumentOnChildChange | RepaintDocumentOnChildChange;
    static constexpr uint32_t initialFlags = 0x74;
    static constexpr unsigned pseudoClassStateShift = 20;
    static constexpr uint32_t pseudoClassStateMask = 0x1fu << pseudoClassStateShift;
    static_assert(!(pseudoClassStateMask & IsCharacterDataNode), "flag bits overlap");
    static_assert(!(pseudoClassStateMask & KeepsFramesThroughRebuild), "flag bits overlap");
    // Pseudo-class state value set while the node has focus.
    static constexpr uint32_t FocusState = 2;

    // compareDocumentPosition results.
    enum DocumentPosition : uint16_t {
        Disconnected = 1,
        Preceding = 2,
        Following = 4,
        Contains = 8,
        ContainedBy = 16,
        ImplementationSpecific = 32,
    };

    bool isNode() const override { return true; }
    ExecutionContext* executionContext() const override;

    // ---- Virtual operations, in slot order --------------------------------
    virtual NodeType nodeType() const = 0;
    virtual String* nodeName() const = 0;
    virtual String* prefix() const { return nullptr; }
    virtual void beginParsingChildren() { setFlag(ParsingChildren); }
    virtual void finishParsingChildren() { clearFlag(ParsingChildren); }
    virtual Element* parentElement() const;
    virtual String* localName() const;
    virtual Node* firstChildForFrameTree() const { return firstChild(); }
    // A copy of this node alone, in the same document.
    virtual Node* cloneNodeShallow() const = 0;
    // A deep clone calls this on every node it copies, with the node's
    // copy: state that is no child (a template's content) is copied here.
    virtual void cloneExtraContentInto(Node* copy) const { (void)copy; }
    // The fragment a template keeps its content in, beside its children;
    // it moves to another document with the template.
    virtual Node* templateContent() const { return nullptr; }
    virtual NamedNodeMap* attributes() { return nullptr; }
    virtual void computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context);
    // The data of a character-data node below changed (called on every
    // ancestor).
    virtual void childTextChanged(String* oldData, String* newData)
    {
        (void)oldData;
        (void)newData;
    }
    // A class that overrides childInserted sets ListensToInsertions in its
    // constructor, or the hook is not called.
    virtual void childInserted(Node* parent, Node* child);
    virtual void childRemoved(Node* parent, Node* child);
    virtual void didConnect() { clearFlag(CreatedByParser); }
    virtual void willBeRemovedFromDocument();
    virtual void didMoveToNewDocument(Document* oldDocument) { (void)oldDocument; }
    // An @import of a sheet this node owns (at any depth) ended its load;
    // failed when it gave no usable sheet.
    virtual void styleSheetImportEnded(bool failed) { (void)failed; }
    virtual void pseudoClassStateChanged(uint32_t oldState, uint32_t newState)
    {
        (void)oldState;
        (void)newState;
    }
    virtual RareNodeMembers* ensureRareMembers();
    virtual bool isPseudoElement() const { return false; }
    virtual bool canHaveChildren() const { return true; }
    virtual bool isFormRelatedElement() const { return false; }
    virtual bool isListedFormElement() const { return false; }
    virtual bool isTextControl() const { return false; }
    // Form hooks of the collections: the control a label element labels,
    // and whether an option element is selected.
    virtual Node* labelledControl() const { return nullptr; }
    virtual bool isSelectedOption() const { return false; }
    virtual bool isListElement() const { return false; }
    virtual bool isHyperlinkElement() const { return false; }
    virtual bool isTableSectionOrCell() const { return false; }
    virtual bool isTableColumnGroup() const { return false; }
    virtual bool isTableBody() const { return false; }
    virtual bool isCustomElement() const { return false; }

    // ---- Links and flags ---------------------------------------------------
    Node* parentNode() const { return m_parentNode; }
    inline Node* firstChild() const;
    Node* lastChild() const
    {
        Node* first = firstChild();
        return first ? first->m_previousSibling : nullptr;
    }
    Node* nextSibling() const { return m_nextSibling; }
    // The first child's back link is the last child, whose forward link is
    // null: a back link whose target does not lead here is no sibling.
    Node* previousSibling() const
    {
        return m_previousSibling && m_previousSibling->m_nextSibling == this ? m_previousSibling
                                                                             : nullptr;
    }
    bool hasChildren() const { return firstChild(); }
    Document* ownerDocument() const;
    // The node's document (null for a node made without one).
    Document* document() const
    {
        if (hasFlag(IsCharacterDataNode))
            return characterDataDocument();
        if (void* own = ownValue())
            return static_cast<Document*>(own);
        NodeSideRecord* record = sideRecord();
        return record ? record->document : nullptr;
    }
    // Moves the node alone to another document (an element takes its
    // name's number in the new document's table).
    void setDocument(Document*);
    // Null when the document has no window (or the window no view).
    Window* window() const { return DocumentHoldable::windowOf(document()); }
    WebView* webView() const { return DocumentHoldable::webViewOf(document()); }
    Quendril* quendril() const { return DocumentHoldable::quendrilOf(document()); }

    // How many child lists have changed so far below connected parents and
    // below the others. A collection no node tells of changes compares them
    // with the values it collected at: a child list that changes below its
    // root changes one of them (the connected one while the root is
    // connected, and whenever the root is connected or disconnected).
    static uint64_t connectedTreeVersion() { return s_connectedTreeVersion; }
    static uint64_t disconnectedTreeVersion() { return s_disconnectedTreeVersion; }

    uint32_t flags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return m_flags & flag; }
    void setFlag(uint32_t flag)
    {
        // The flags the insertion walk stops at are counted by the
        // document (a constant flag folds the test away).
        if (flag & insertionListenerFlags & ~m_flags)
            noteInsertionListener();
        m_flags |= flag;
    }
    void clearFlag(uint32_t flag) { m_flags &= ~flag; }
    RareNodeMembers* rareMembers() const
    {
        return hasFlag(HasRareMembers) ? static_cast<NodeRareSideRecord*>(sideRecord())->rareMembers
                                       : nullptr;
    }
    ComputedStyle* computedStyle() const { return m_computedStyle; }
    // Stores the style; one that depends on structure or on another
    // element's state raises StructureDependentBelow up the tree.
    void setComputedStyle(ComputedStyle* style);
    Frame* frame() const { return m_frame; }
    void setFrame(Frame* frame) { m_frame = frame; }

    // ---- Tree mutations (Node.cpp) -----------------------------------------
    Node* appendChild(Node*);
    Node* insertBefore(Node*, Node* child);
    Node* removeChild(Node*);
    Node* replaceChild(Node*, Node* child);
    // Unchecked forms for the tree builder.
    Node* parserAppendChild(Node*);
    void parserRemoveChild(Node*);
    void parserInsertBefore(Node*, Node* child);
    void parserTakeAllChildrenOf(Node* other);

    // Parent links reach a document, crossing from shadow roots to hosts.
    // The flag is kept by every path that links a subtree to a parent or a
    // shadow root to its host, so no walk to the root is needed.
    bool isConnected() const { return m_flags & Connected; }
    // The parent, or the host of a shadow root.
    Node* parentOrShadowHost() const;

    // ---- Queries and conveniences (NodeQueries.cpp) -------------------------
    String* textContent() const;
    void setTextContent(String*);
    String* nodeValue() const;
    void setNodeValue(String*);
    String* baseURI() const;
    Node* cloneNode(bool deep) const;
    Node* getRootNode(bool composed) const;
    bool isEqualNode(const Node* other) const;
    bool isSameNode(const Node* other) const { return other && other == this; }
    bool isDescendantOf(const Node* ancestor) const;
    unsigned childIndex() const;
    unsigned length() const;
    uint16_t compareDocumentPosition(const Node* other) const;
    String* lookupNamespaceURI(String* prefix) const;
    String* lookupPrefix(String* namespaceURI) const;
    bool isDefaultNamespace(String* namespaceURI) const;
    // The node after this one in tree order (pre-order), staying inside
    // stayWithin's subtree; null at its end.
    Node* traverseNext(const Node* stayWithin) const;
    Element* firstElementChild() const;
    Element* lastElementChild() const;
    Element* nextElementSibling() const;
    Element* previousElementSibling() const;
    unsigned childElementCount() const;
    Node* doctype() const;
    Node* nearestStyledAncestor() const;
    // Selector queries below this node (SyntaxError (12) for an empty or
    // unparsable string): the first match, and a static list of all.
    Element* querySelector(String* selectors);
    NodeList* querySelectorAll(String* selectors);
    void normalize();
    // ParentNode and ChildNode conveniences: each argument a node or a
    // string (a node pointer of null with a string beside it). The kind
    // tells the script's union apart (1 node, 2 string); the operations read
    // the node pointer.
    struct NodeOrString {
        Node* node;
        String* string;
        uint32_t kind;
    };
    void append(const NodeOrString*, size_t count);
    void prepend(const NodeOrString*, size_t count);
    void before(const NodeOrString*, size_t count);
    void after(const NodeOrString*, size_t count);
    void replaceWith(const NodeOrString*, size_t count);
    // Takes the node out of its parent; nothing without one.
    void remove();

    // ---- Collections (NodeCollections.cpp) ---------------------------------
    NodeList* childNodes();
    HTMLCollection* children();
    HTMLCollection* getElementsByTagName(String* name);
    HTMLCollection* getElementsByTagNameNS(String* namespaceURI, String* localName);
    HTMLCollection* getElementsByClassName(String* names);
    NodeList* getElementsByName(String* name);

    // ---- Dirty marking and state (NodeDirtyMarking.cpp) ---------------------
    void setNeedsStyleRecalc(unsigned level);
    // After a child was inserted or removed: the styles that read the
    // children's places.
    void setNeedsStyleRecalcForChildList();
    void setNeedsStyleRecalcForced();
    void setNeedsFrameTreeRebuild();
    void setNeedsLayout();
    void setNeedsRepaint();
    void setNeedsFrameUpdate();
    void scheduleBrowsingContextUpdate();
    // Sets StructureDependentBelow on this node and on its ancestors in the
    // document tree and in the flat tree, each chain up to the first that
    // has it: for a node that holds the bit and has just been linked in or
    // assigned to a slot, or whose new style calls for it.
    void raiseStructureDependentBelow();
    // After a child was inserted or removed: the frames to rebuild, and the
    // counters or quotes that may have changed.
    void childrenChangedForFrames();
    // Rebuilds the frames around this node: through its rebuild root when it
    // has a frame (ownFrame: its own frame is remade too), else through its
    // parent's, else marks it and its frame-tree ancestors for the next build.
    void markForFrameRebuild(bool ownFrame = false);
    // A child just linked in below this node while this node's frame waits
    // for its children to be made again: the child is marked as that
    // rebuild marked the children it found.
    void markInsertedChildForFrames(Node* child);
    // The five state bits, read as a signed 5-bit field.
    int32_t pseudoClassState() const;
    void setPseudoClassState(uint32_t bits, bool on);
    bool isInRenderedDocument() const;
    // The parent in the frame tree: the assigned slot of a slotted child,
    // the host instead of a shadow root.
    Node* parentForFrameTree() const;
    // The next child of the same parent in the frame tree: the next node
    // assigned to the same slot for a slotted node, else the next sibling.
    // Walks over frame-tree children start at firstChildForFrameTree.
    Node* nextSiblingForFrameTree() const;
    // The resolver of the node's tree scope: its shadow root's, else its
    // document's.
    StyleResolver* styleResolver() const;
    // The text of generated content names its pseudo element (or host) as
    // parent without being among its children.
    void setGeneratedContentParent(Node* parent) { m_parentNode = parent; }

protected:
    // The constructors are inline: a page makes its nodes by the hundred
    // thousand, and each class's constructor out of line would store its
    // own vtable and decode the document word again.
    explicit Node(Document* document)
        : m_flags(initialFlags)
    {
        setOwnValue(document);
    }
    // A character-data node: the word holds its data (never null) and the
    // previous-sibling link its document (as a node) while it has no parent.
    Node(Node* document, String* data)
        : m_flags(initialFlags | IsCharacterDataNode)
        , m_previousSibling(document)
    {
        setOwnValue(data);
    }
    // The listener map lives with the rare members.
    EventListenerMap* listenerMap() const override;
    EventListenerMap* ensureListenerMap() override;
    void setRareMembers(RareNodeMembers* members);
    // A pseudo element's parent is its host, although it is not among the
    // host's children.
    void setParentForPseudoElement(Node* host) { m_parentNode = host; }
    // A record for the wrapper word that keeps the document beside the
    // wrapper (and a character-data node's data).
    ScriptWrapperRecord* makeWrapperRecord() override;
    // A character-data node's own record: the wrapper, the document, the
    // rare members and the data; the word's value (the data) moves in.
    CharacterDataSideRecord* makeCharacterDataRecord();

    // Four bytes beside the flags that a subclass keeps a value of its own
    // in (an element's name number).
    uint32_t m_subclassValue { 0 };

private:
    friend class RareNodeMembers;
    // Checks an insertion before splitting text (insertNode).
    friend class Range;

    void ensurePreInsertionValidity(Node* node, Node* child);
    void ensureReplaceValidity(Node* node, Node* child);
    void checkCommonValidity(Node* node, Node* child);
    void didInsertChild(Node* child);
    void notifyChildInserted(Node* child);
    // notifyChildInserted with this node's document in hand.
    void notifyChildInsertedIn(Document* document, Node* child);
    // Tells this node's document that a node of it (not the document
    // itself) takes one of insertionListenerFlags, so that insertions walk
    // the ancestors again (Document::HasInsertionListenerNodes). Character
    // data has no children, so it is never an ancestor: it is not counted.
    void noteInsertionListener();
    void notifyChildRemoved(Node* child);
    // Counts a change of this node's children (connectedTreeVersion).
    void noteChildListChange()
    {
        if (isConnected())
            ++s_connectedTreeVersion;
        else
            ++s_disconnectedTreeVersion;
    }
    void linkBefore(Node* node, Node* next);
    void unlink(Node* child);
    static void connectSubtree(Node* parent, Node* node);
    // connectSubtree for a node the parser appends below this connected node.
    void connectParserChild(Node* child);
    static void disconnectSubtree(Node* node);
    static void setConnectedInShadowTrees(Node* host, bool connected, bool notify);
    static void markSubtreeForStyle(Node* node);
    [[noreturn]] void throwException(uint16_t code, const char* message = nullptr) const;
    Node* convertNodesIntoNode(const NodeOrString*, size_t count);
    void propagateChildNeedsStyleRecalc();
    void markContext(uint8_t bit) const;
    bool ownerDocumentIsRendered() const;
    void invalidateStyleOfFollowingSiblingsAndDescendants(unsigned level);
    // The side record hangs on the wrapper word; null until a wrapper or
    // rare members are set (the larger form with rare members).
    NodeSideRecord* sideRecord() const { return static_cast<NodeSideRecord*>(wrapperRecord()); }
    // Keeps document in the word or the side record.
    void storeDocument(Document* document);
    // The first-child link of a ContainerNode (only a container is a
    // parent).
    inline Node*& firstChildSlot();
    // The document of a character-data node: its record's, its parent's,
    // or the one its previous-sibling link keeps while it has no parent.
    Document* characterDataDocument() const;
    // Clears the tree links of a child just unlinked from this node; a
    // character-data child keeps this node's document in its
    // previous-sibling link.
    void clearLinksOfRemovedChild(Node* child);

    static inline uint64_t s_connectedTreeVersion = 0;
    static inline uint64_t s_disconnectedTreeVersion = 0;

    uint32_t m_flags;
    Node* m_nextSibling { nullptr };
    // The previous sibling; for the first child, the last child (the
    // children form a ring backwards, so the parent needs no last link).
    Node* m_previousSibling { nullptr };
    Node* m_parentNode { nullptr };
    ComputedStyle* m_computedStyle { nullptr };
    Frame* m_frame { nullptr };
};

// A node that can hold children: elements, documents and document
// fragments. Only these carry the first-child link, so a text node is a
// word smaller than it would be otherwise; Node::firstChild reads the link
// after a flag test, no virtual call.
class ContainerNode : public Node {
protected:
    explicit ContainerNode(Document* document)
        : Node(document)
    {
        setFlag(IsContainerNode);
    }

private:
    friend class Node;

    Node* m_firstChild { nullptr };
};

inline Node* Node::firstChild() const
{
    return hasFlag(IsContainerNode) ? static_cast<const ContainerNode*>(this)->m_firstChild
                                    : nullptr;
}

inline Node*& Node::firstChildSlot() { return static_cast<ContainerNode*>(this)->m_firstChild; }

} // namespace Quendril
