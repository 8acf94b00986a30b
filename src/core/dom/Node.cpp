#include "core/dom/Node.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/MutationObserver.h"
#include "core/dom/MutationObserverScopes.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/TreeOrder.h"
#include "core/page/BrowsingContext.h"
#include "platform/logging/Assertions.h"

#include <vector>

namespace Quendril {

namespace {

bool isTextKind(const Node* node) { return node->isText(); }

bool isInsertableKind(const Node* node)
{
    return node->isDocumentType() || node->isElement() || node->isText()
        || node->isProcessingInstruction() || node->isComment() || node->isDocumentFragment();
}

bool hasElementChildOtherThan(const Node* parent, const Node* other)
{
    for (Node* child = parent->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement() && child != other)
            return true;
    }
    return false;
}

bool hasDoctypeChildOtherThan(const Node* parent, const Node* other)
{
    for (Node* child = parent->firstChild(); child; child = child->nextSibling()) {
        if (child->isDocumentType() && child != other)
            return true;
    }
    return false;
}

// The next node in tree order after node, staying inside root's tree.
Node* nextInTreeOrder(const Node* node)
{
    if (node->firstChild())
        return node->firstChild();
    for (const Node* n = node; n; n = n->parentNode()) {
        if (n->nextSibling())
            return n->nextSibling();
    }
    return nullptr;
}

// Whether a doctype comes after child in tree order (its descendants and
// everything after it).
bool doctypeFollows(const Node* child)
{
    for (Node* n = nextInTreeOrder(child); n; n = nextInTreeOrder(n)) {
        if (n->isDocumentType())
            return true;
    }
    return false;
}

// Walking backwards in tree order from child (ancestors included) meets an
// element.
bool elementPrecedes(const Node* child)
{
    const Node* n = child;
    while (true) {
        if (Node* previous = n->previousSibling()) {
            n = previous;
            while (n->lastChild())
                n = n->lastChild();
        } else {
            n = n->parentNode();
            if (!n)
                return false;
        }
        if (n->isElement())
            return true;
    }
}

unsigned countElementChildren(const Node* node, bool& hasText)
{
    unsigned count = 0;
    hasText = false;
    for (Node* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            ++count;
        else if (isTextKind(child))
            hasText = true;
    }
    return count;
}

} // namespace

void Node::storeDocument(Document* document)
{
    // A listener moving in makes the new document walk its insertions.
    if ((m_flags & insertionListenerFlags) && !hasFlag(IsCharacterDataNode) && document
        && document != this)
        document->setDocumentFlag(Document::HasInsertionListenerNodes);
    if (hasFlag(IsCharacterDataNode)) {
        // With a parent the document is the parent's: only the record's
        // copy and a parentless node's link hold one.
        if (NodeSideRecord* record = sideRecord())
            record->document = document;
        if (!m_parentNode)
            m_previousSibling = document;
        return;
    }
    if (NodeSideRecord* record = sideRecord()) {
        record->document = document;
    } else if (hasScriptObject()) {
        // A wrapper stored while the node had no document sits in the word
        // alone; it moves into a record beside the document.
        auto* made = new NodeSideRecord;
        made->document = document;
        setWrapperRecord(made);
    } else {
        setOwnValue(document);
    }
}

void Node::setDocument(Document* document)
{
    if (isElement())
        static_cast<Element*>(this)->takeNameNumberIn(document);
    storeDocument(document);
}

ScriptWrapperRecord* Node::makeWrapperRecord()
{
    if (hasFlag(IsCharacterDataNode))
        return makeCharacterDataRecord();
    auto* made = new NodeSideRecord;
    made->document = static_cast<Document*>(ownValue());
    return made;
}

Document* Node::characterDataDocument() const
{
    if (NodeSideRecord* record = sideRecord())
        return record->document;
    if (m_parentNode)
        return m_parentNode->document();
    return static_cast<Document*>(m_previousSibling);
}

CharacterDataSideRecord* Node::makeCharacterDataRecord()
{
    auto* made = new CharacterDataSideRecord;
    made->document = characterDataDocument();
    made->data = static_cast<String*>(ownValue());
    return made;
}

void Node::clearLinksOfRemovedChild(Node* child)
{
    child->m_previousSibling = child->hasFlag(IsCharacterDataNode) ? child->document() : nullptr;
    child->m_nextSibling = nullptr;
    child->m_parentNode = nullptr;
}

ExecutionContext* Node::executionContext() const
{
    return document() ? document()->executionContext() : nullptr;
}

Document* Node::ownerDocument() const { return isDocument() ? nullptr : document(); }

Element* Node::parentElement() const
{
    return m_parentNode && m_parentNode->isElement() ? static_cast<Element*>(m_parentNode)
                                                     : nullptr;
}

String* Node::localName() const
{
    // Text, comment and document answer their node name; elements and
    // attributes override; asking any other kind is a caller's error.
    if (isText() || isComment() || isDocument())
        return nodeName();
    RELEASE_ASSERT_NOT_REACHED();
    return nullptr;
}

void Node::throwException(uint16_t code, const char* message) const
{
    throw new DOMException(executionContext(), code, message);
}

Node* Node::parentOrShadowHost() const
{
    if (m_parentNode)
        return m_parentNode;
    if (isShadowRoot())
        return static_cast<const ShadowRoot*>(this)->host();
    return nullptr;
}

// ---- Validity -------------------------------------------------------------

void Node::checkCommonValidity(Node* node, Node* child)
{
    if (!isDocument() && !isElement() && !isDocumentFragment())
        throwException(DOMException::HierarchyRequestError,
            "Parent is not a Document, DocumentFragment, or Element node.");
    // The walk crosses from a shadow root to its host: inserting a host into
    // its own shadow tree would otherwise make a cycle.
    for (Node* ancestor = this; ancestor; ancestor = ancestor->parentOrShadowHost()) {
        if (ancestor == node)
            throwException(DOMException::HierarchyRequestError,
                "Node is a host-including inclusive ancestor of parent.");
    }
    if (child && child->m_parentNode != this)
        throwException(
            DOMException::NotFoundError, "Child is not null and its parent is not parent.");
    if (!isInsertableKind(node))
        throwException(DOMException::HierarchyRequestError,
            "Node is not a DocumentFragment, DocumentType, Element, Text, ProcessingInstruction, "
            "or Comment.");
    if ((isTextKind(node) && isDocument()) || (node->isDocumentType() && !isDocument()))
        throwException(DOMException::HierarchyRequestError,
            "Either node is a Text node and parent is a document, or node is a doctype and parent "
            "is not a document.");
}

void Node::ensurePreInsertionValidity(Node* node, Node* child)
{
    checkCommonValidity(node, child);
    if (!isDocument())
        return;
    if (node->isDocumentFragment()) {
        bool hasText;
        unsigned elements = countElementChildren(node, hasText);
        if (hasText || elements > 1
            || (elements == 1
                && (hasElementChildOtherThan(this, nullptr) || (child && child->isDocumentType())
                    || (child && doctypeFollows(child)))))
            throwException(DOMException::HierarchyRequestError,
                "If node has more than one element child or has a Text node child. Otherwise, if "
                "node has one element child and either parent has an element child, child is a "
                "doctype, or child is not null and a doctype is following child.");
    } else if (node->isElement()) {
        if (hasElementChildOtherThan(this, nullptr) || (child && child->isDocumentType())
            || (child && doctypeFollows(child)))
            throwException(DOMException::HierarchyRequestError,
                "parent has an element child, child is a doctype, or child is not null and a "
                "doctype is following child.");
    } else if (node->isDocumentType()) {
        if (hasDoctypeChildOtherThan(this, nullptr)
            || (!child && hasElementChildOtherThan(this, nullptr))
            || (child && elementPrecedes(child)))
            throwException(DOMException::HierarchyRequestError,
                "parent has a doctype child, child is non-null and an element is preceding child, "
                "or child is null and parent has an element child.");
    }
}

void Node::ensureReplaceValidity(Node* node, Node* child)
{
    checkCommonValidity(node, child);
    if (!isDocument())
        return;
    if (node->isDocumentFragment()) {
        bool hasText;
        unsigned elements = countElementChildren(node, hasText);
        if (hasText)
            throwException(DOMException::HierarchyRequestError, "node has a Text node child.");
        if (elements > 1)
            throwException(
                DOMException::HierarchyRequestError, "node has more than one element child.");
        if (elements == 1) {
            if (hasElementChildOtherThan(this, child))
                throwException(DOMException::HierarchyRequestError,
                    "node has one element child and parent hasan element child that is not child.");
            if (doctypeFollows(child))
                throwException(DOMException::HierarchyRequestError,
                    "node has one element child and doctypeis following child.");
        }
    } else if (node->isElement()) {
        if (hasElementChildOtherThan(this, child))
            throwException(DOMException::HierarchyRequestError,
                "parent has an element child that is not child or a doctype is following child.");
        if (doctypeFollows(child))
            throwException(DOMException::HierarchyRequestError, "doctype is following child.");
    } else if (node->isDocumentType()) {
        if (hasDoctypeChildOtherThan(this, child) || elementPrecedes(child))
            throwException(DOMException::HierarchyRequestError,
                "parent has a doctype child, child is non-null and an element is preceding child, "
                "or child is null and parent has an element child.");
    }
}

// ---- Linking ------------------------------------------------------------------

void Node::linkBefore(Node* node, Node* next)
{
    ASSERT(hasFlag(IsContainerNode));
    TreeOrder::childListChanged();
    Node* last = lastChild();
    Node* previous = next ? (next == firstChildSlot() ? nullptr : next->m_previousSibling) : last;
    node->m_nextSibling = next;
    if (previous) {
        previous->m_nextSibling = node;
        node->m_previousSibling = previous;
    } else {
        // The new first child closes the ring through the last one.
        firstChildSlot() = node;
        node->m_previousSibling = last ? last : node;
    }
    if (next)
        next->m_previousSibling = node;
    else
        firstChildSlot()->m_previousSibling = node;
    // A subtree that holds structure-dependent styles keeps its ancestors
    // knowing it (the parent link is set by the callers).
    if (node->hasFlag(StructureDependentBelow)) {
        node->m_parentNode = this;
        node->raiseStructureDependentBelow();
    }
}

void Node::unlink(Node* child)
{
    TreeOrder::childListChanged();
    Node* next = child->m_nextSibling;
    Node* previous = child == firstChildSlot() ? nullptr : child->m_previousSibling;
    if (previous)
        previous->m_nextSibling = next;
    else
        firstChildSlot() = next;
    // The first child's link is the last child: the node after a removed
    // first child inherits it.
    if (next)
        next->m_previousSibling = child->m_previousSibling;
    else if (firstChildSlot())
        firstChildSlot()->m_previousSibling = previous;
}

void Node::noteInsertionListener()
{
    if (hasFlag(IsCharacterDataNode))
        return;
    Document* document = this->document();
    if (document && document != this)
        document->setDocumentFlag(Document::HasInsertionListenerNodes);
}

// Whether an insertion below `parent` reaches no hook but its document's
// (see notifyChildInsertedIn).
static inline bool onlyDocumentHearsInsertion(const Node* parent, const Document* document)
{
    return parent->isConnected() && document
        && !(document->documentFlags() & Document::HasInsertionListenerNodes);
}

void Node::notifyChildInserted(Node* child) { notifyChildInsertedIn(document(), child); }

// Most ancestors are plain elements whose hook would do nothing: a flag
// test skips their virtual call. While no node of the document but the
// document itself has ever had such a flag, an insertion below a connected
// node calls the document's hook alone: the ancestors of a connected node
// are all of its document (connecting a node moves it into the document
// it joins), up to the document itself. A tree outside the document may
// hold nodes of other documents (a template's content): it is walked.
void Node::notifyChildInsertedIn(Document* document, Node* child)
{
    noteChildListChange();
    if (onlyDocumentHearsInsertion(this, document)) {
        document->Document::childInserted(this, child);
        return;
    }
    for (Node* node = this; node; node = node->m_parentNode) {
        if (node->m_flags & insertionListenerFlags)
            node->childInserted(this, child);
    }
}

void Node::notifyChildRemoved(Node* child)
{
    noteChildListChange();
    for (Node* node = this; node; node = node->m_parentNode)
        node->childRemoved(this, child);
}

// An element with an id joined or left its document's tree: the document's
// id lookups forget what they knew of that id.
static inline void noteIdInTree(Node* node, Document* document)
{
    if (node->hasFlag(Node::IsCharacterDataNode) || !document || !node->isElement())
        return;
    String* id = static_cast<Element*>(node)->idAtom();
    if (id->length())
        document->elementIdChanged(id);
}

// Both walks go through the subtree in tree order without recursing: a
// page can build a tree deeper than the call stack.
void Node::connectSubtree(Node* parent, Node* node)
{
    for (Node* current = node; current; current = current->traverseNext(node)) {
        Node* up = current == node ? parent : current->m_parentNode;
        Document* oldDocument = current->document();
        if (oldDocument != up->document() && !current->isDocument()) {
            current->setDocument(up->document());
            current->didMoveToNewDocument(oldDocument);
        }
        bool connected = up->hasFlag(Connected);
        if (connected) {
            current->setFlag(Connected);
            setConnectedInShadowTrees(current, true, false);
            noteIdInTree(current, current->document());
        }
        current->didConnect();
        if (connected)
            setConnectedInShadowTrees(current, true, true);
    }
}

void Node::disconnectSubtree(Node* node)
{
    // The pages of inline frames in the subtree end (their unload listeners
    // run) once the whole subtree is disconnected, not halfway through.
    BrowsingContext::ResetDeferral deferral;
    for (Node* current = node; current; current = current->traverseNext(node)) {
        current->clearFlag(Connected);
        setConnectedInShadowTrees(current, false, false);
        noteIdInTree(current, current->document());
        current->willBeRemovedFromDocument();
        setConnectedInShadowTrees(current, false, true);
    }
}

// A shadow tree is connected exactly when its host is. The flags of the
// whole shadow tree change first; with notify the shadow tree's nodes are
// then told, after their host, so that custom elements inside a shadow tree
// hear of it when their host is inserted or removed. Nested shadow trees
// are taken from a work list, not by recursion.
void Node::setConnectedInShadowTrees(Node* host, bool connected, bool notify)
{
    // A shadow root lives with the rare members: a host without them has
    // none, and no virtual call is needed to see it.
    if (!host->rareMembers() || !host->isElement())
        return;
    ShadowRoot* first = static_cast<Element*>(host)->shadowRoot();
    if (!first)
        return;
    std::vector<Node*> roots { first };
    while (!roots.empty()) {
        Node* root = roots.back();
        roots.pop_back();
        for (Node* current = root; current; current = current->traverseNext(root)) {
            if (connected)
                current->setFlag(Connected);
            else
                current->clearFlag(Connected);
            // The root itself is not told, as when nodes are inserted into it.
            if (notify && current != root) {
                if (connected)
                    current->didConnect();
                else
                    current->willBeRemovedFromDocument();
            }
            if (current->isElement()) {
                if (ShadowRoot* inner = static_cast<Element*>(current)->shadowRoot())
                    roots.push_back(inner);
            }
        }
    }
}

// A host's children are assigned to its shadow tree's slots again when
// they change.
static void hostChildrenChanged(Node* parent)
{
    if (!parent->rareMembers() || !parent->isElement())
        return;
    if (ShadowRoot* root = static_cast<Element*>(parent)->shadowRoot())
        root->assignSlottables();
}

// Gives node and its descendants document, telling each that moves.
static void moveSubtreeToDocument(Node* node, Document* document)
{
    for (Node* current = node; current; current = current->traverseNext(node)) {
        Document* oldDocument = current->document();
        if (oldDocument != document) {
            current->setDocument(document);
            current->didMoveToNewDocument(oldDocument);
        }
    }
}

void Node::didInsertChild(Node* child)
{
    child->m_parentNode = this;
    if (Document* owner = document())
        owner->noteChildInserted(this, child);
    notifyChildInserted(child);
    hostChildrenChanged(this);
    if (isConnected()) {
        connectSubtree(this, child);
        if (document() && document()->isRenderedInView()) {
            setNeedsStyleRecalcForChildList();
            markSubtreeForStyle(child);
            markInsertedChildForFrames(child);
            childrenChangedForFrames();
        }
    } else if (child->document() != document()) {
        // A parent outside any tree of a document still takes the subtree
        // into its document (the connecting walk does it otherwise).
        moveSubtreeToDocument(child, document());
    }
}

// ---- Validated mutations ----------------------------------------------------

Node* Node::appendChild(Node* node)
{
    if (!canHaveChildren())
        throwException(
            DOMException::HierarchyRequestError, "This node type does not support this method.");
    if (!node)
        throwException(DOMException::HierarchyRequestError, "Node is null.");
    ensurePreInsertionValidity(node, nullptr);
    // The children of a fragment make one record on this node.
    ChildListMutationScope mutation(this);
    if (node->isDocumentFragment()) {
        // Hooks may change the fragment: re-read its first child each time.
        while (Node* child = node->firstChild()) {
            node->removeChild(child);
            appendChild(child);
        }
        return node;
    }
    if (node->m_parentNode) {
        node->m_parentNode->removeChild(node);
        mutation.commit();
    }
    linkBefore(node, nullptr);
    mutation.childAdded(node);
    didInsertChild(node);
    mutation.commit();
    return node;
}

Node* Node::insertBefore(Node* node, Node* child)
{
    if (!node)
        throwException(DOMException::HierarchyRequestError, "Node is null.");
    ensurePreInsertionValidity(node, child);
    if (!child)
        return appendChild(node);
    if (node == child)
        return child;
    ChildListMutationScope mutation(this);
    if (node->isDocumentFragment()) {
        while (Node* moved = node->firstChild()) {
            node->removeChild(moved);
            insertBefore(moved, child);
        }
        return node;
    }
    if (node->m_parentNode) {
        node->m_parentNode->removeChild(node);
        mutation.commit();
    }
    linkBefore(node, child);
    mutation.childAdded(node);
    didInsertChild(node);
    mutation.commit();
    return node;
}

Node* Node::removeChild(Node* child)
{
    if (!child || child->m_parentNode != this)
        throwException(DOMException::NotFoundError, "Child's parent is not parent.");
    if (child->frame() && child->document() && child->document()->isRenderedInView())
        child->setNeedsFrameTreeRebuild();
    if (document())
        document()->nodeWillBeRemoved(child);
    ChildListMutationScope mutation(this);
    mutation.willRemoveChild(child);
    if (document() && document()->hasObservedMutationKinds(mutationKindMask))
        MutationObserverRegistration::addTransientRegistrations(this, child);
    unlink(child);
    clearLinksOfRemovedChild(child);
    setNeedsStyleRecalcForChildList();
    // A subtree leaving a connected parent is disconnected whether or not the
    // document is shown in a view: otherwise removed nodes would still claim
    // to be connected and keep their focus and style.
    if (isConnected())
        disconnectSubtree(child);
    notifyChildRemoved(child);
    child->clearFlag(AssignedToSlot);
    hostChildrenChanged(this);
    childrenChangedForFrames();
    return child;
}

Node* Node::replaceChild(Node* node, Node* child)
{
    if (!node)
        throwException(DOMException::HierarchyRequestError, "Node is null.");
    ensureReplaceValidity(node, child);
    if (node == child) {
        Node* next = child->m_nextSibling;
        removeChild(child);
        insertBefore(child, next);
        return child;
    }
    if (isDocument()) {
        // The checks above allow the swap; inserting first would meet the
        // insertion checks with the replaced element or doctype still in
        // place and refuse. Take child out first and insert where it was.
        Node* next = child->m_nextSibling;
        if (next == node)
            next = node->m_nextSibling;
        if (node->m_parentNode)
            node->m_parentNode->removeChild(node);
        removeChild(child);
        insertBefore(node, next);
        return child;
    }
    if (node->m_parentNode)
        node->m_parentNode->removeChild(node);
    // One record: the new node added, the old one removed.
    ChildListMutationScope mutation(this);
    Node* previous = child->previousSibling();
    Node* next = child->m_nextSibling;
    insertBefore(node, child);
    removeChild(child);
    mutation.setSiblings(previous, next);
    return child;
}

// ---- Parser mutations ----------------------------------------------------------

Node* Node::parserAppendChild(Node* child)
{
    linkBefore(child, nullptr);
    child->m_parentNode = this;
    // This node holds children, so it is no character data: its document is
    // the word's own value or its side record's.
    auto parentDocument = [this]() -> Document* {
        if (void* own = ownValue())
            return static_cast<Document*>(own);
        NodeSideRecord* record = sideRecord();
        return record ? record->document : nullptr;
    };
    Document* document = parentDocument();
    if (document && document->hasObservedMutationKinds(ObserveChildList)) {
        ChildListMutationScope mutation(this);
        mutation.childAdded(child);
    }
    if (isConnected()) {
        // connectParserChild's common case, this node's document in hand: a
        // new childless node of the same document without rare members. A
        // character-data node without a side record now takes its document
        // from this node; an element without one keeps it in its word.
        uint32_t flags = child->m_flags;
        bool sameDocument = flags & IsCharacterDataNode
            ? !child->wrapperRecord()
            : !child->hasChildren() && child->ownValue() == document && document;
        if (sameDocument && !(flags & HasRareMembers)) {
            child->setFlag(Connected);
            noteIdInTree(child, document);
            child->didConnect();
        } else {
            connectParserChild(child);
        }
    }
    // notifyChildInsertedIn's common case in line. (The hooks above may
    // have moved this node: its document is read again.)
    document = parentDocument();
    if (onlyDocumentHearsInsertion(this, document)) {
        noteChildListChange();
        document->Document::childInserted(this, child);
    } else
        notifyChildInsertedIn(document, child);
    // Only a shadow host reassigns its slots, and a host has rare members:
    // the one flag test spares the parser's nodes the call.
    if (hasFlag(HasRareMembers))
        hostChildrenChanged(this);
    // The parser's document is shown only when a page is parsed into a
    // view: the common case asks no further. (The hooks above may have
    // moved this node: its document is read again.)
    document = parentDocument();
    if (document && document->isRenderedInView())
        markSubtreeForStyle(child);
    return child;
}

// A node the parser has just made has no children and belongs to this
// node's document, and it has no rare members (so no shadow tree): it is
// connected on its own, without the subtree walk. Anything else takes it.
void Node::connectParserChild(Node* child)
{
    if (child->hasChildren() || child->document() != document() || child->hasFlag(HasRareMembers)) {
        connectSubtree(this, child);
        return;
    }
    child->setFlag(Connected);
    noteIdInTree(child, document());
    child->didConnect();
}

void Node::parserRemoveChild(Node* child)
{
    if (document())
        document()->nodeWillBeRemoved(child);
    // A node shown while a script held the parser, now moved by it (a
    // misnested formatting element): its frames go with the rebuild of the
    // frames around it, so none stays behind pointing at it.
    if (child->frame())
        childrenChangedForFrames();
    unlink(child);
    clearLinksOfRemovedChild(child);
    if (isConnected())
        disconnectSubtree(child);
    notifyChildRemoved(child);
    child->clearFlag(AssignedToSlot);
    hostChildrenChanged(this);
}

void Node::parserInsertBefore(Node* node, Node* child)
{
    if (!child) {
        appendChild(node);
        return;
    }
    if (node == child || child->previousSibling() == node)
        return;
    if (node->m_parentNode)
        node->m_parentNode->removeChild(node);
    linkBefore(node, child);
    node->m_parentNode = this;
    notifyChildInserted(node);
    hostChildrenChanged(this);
    if (isConnected())
        connectParserChild(node);
    if (document() && document()->isRenderedInView())
        markSubtreeForStyle(node);
}

void Node::parserTakeAllChildrenOf(Node* other)
{
    while (Node* child = other->firstChild()) {
        other->parserRemoveChild(child);
        parserAppendChild(child);
    }
}

// ---- Default hooks ------------------------------------------------------------

void Node::childInserted(Node*, Node*)
{
    // Most nodes that get here (the document, above all) have none of the
    // three: one test, before any of them is looked at.
    if (!hasFlag(HasRareMembers | RelayoutDocumentOnChildChange | RepaintDocumentOnChildChange))
        return;
    if (RareNodeMembers* rare = rareMembers())
        rare->invalidateCollections();
    // The flags first: they are rarely set, and the document is looked up
    // only then.
    if (hasFlag(RelayoutDocumentOnChildChange) && document())
        document()->markRootFrameForLayout();
    if (hasFlag(RepaintDocumentOnChildChange) && document())
        document()->markRootFrameForRepaint();
}

void Node::childRemoved(Node* parent, Node* child) { Node::childInserted(parent, child); }

void Node::computeStyle(ComputedStyle*, ComputedStyle* newStyle, void*)
{
    // Computed styles do not yet record the entries that ask for root
    // relayout or repaint; losing the style clears both requests.
    if (!newStyle)
        clearFlag(RelayoutDocumentOnChildChange | RepaintDocumentOnChildChange);
}

void Node::willBeRemovedFromDocument()
{
    if (document() && isElement() && document()->activeElement() == this)
        document()->setFocusedElement(nullptr);
    // The context stops treating the node as focused, hovered or active.
    if (BrowsingContext* context = document() ? document()->browsingContext() : nullptr)
        context->nodeRemoved(this);
    clearFlag(StylePassBit);
    setPseudoClassState(pseudoClassStateMask >> pseudoClassStateShift, false);
    if (ComputedStyle* old = computedStyle()) {
        setComputedStyle(nullptr);
        computeStyle(old, nullptr, nullptr);
    } else {
        computeStyle(nullptr, nullptr, nullptr);
    }
    setFrame(nullptr);
    if (hasFlag(KeepsFramesThroughRebuild)) {
        clearFlag(KeepsFramesThroughRebuild);
        setFlag(NeedsFrameRebuild);
    }
}

void Node::setRareMembers(RareNodeMembers* members)
{
    if (hasFlag(HasRareMembers)) {
        static_cast<NodeRareSideRecord*>(sideRecord())->rareMembers = members;
    } else if (members && hasFlag(IsCharacterDataNode)) {
        // Character data has one form of record, with room for these.
        NodeSideRecord* record = sideRecord();
        if (!record) {
            record = makeCharacterDataRecord();
            setWrapperRecord(record);
        }
        static_cast<CharacterDataSideRecord*>(record)->rareMembers = members;
    } else if (members) {
        // The record grows to the larger form; the wrapper and the document
        // move into it.
        auto* made = new NodeRareSideRecord;
        made->document = document();
        made->rareMembers = members;
        setWrapperRecord(made);
    }
    if (members)
        setFlag(HasRareMembers);
    else
        clearFlag(HasRareMembers);
}

RareNodeMembers* Node::ensureRareMembers()
{
    if (RareNodeMembers* rare = rareMembers())
        return rare;
    auto* rare = new RareNodeMembers;
    setRareMembers(rare);
    return rare;
}

EventListenerMap* Node::listenerMap() const
{
    RareNodeMembers* rare = rareMembers();
    return rare ? rare->listenerMap : nullptr;
}

EventListenerMap* Node::ensureListenerMap()
{
    RareNodeMembers* rare = ensureRareMembers();
    if (!rare->listenerMap)
        rare->listenerMap = createListenerMap();
    return rare->listenerMap;
}

} // namespace Quendril

namespace Quendril {

StyleResolver* Node::styleResolver() const
{
    const Node* root = this;
    while (root->parentNode())
        root = root->parentNode();
    if (root->isShadowRoot())
        return static_cast<const ShadowRoot*>(root)->styleResolver();
    if (root->nodeType() == DocumentNode)
        return static_cast<const Document*>(root)->styleResolver();
    Document* document = ownerDocument();
    return document ? document->styleResolver() : nullptr;
}

} // namespace Quendril
