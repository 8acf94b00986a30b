// Node-level queries and conveniences: text content, cloning, equality,
// document position, namespace lookup, element navigation, normalising and
// the ParentNode and ChildNode operations. Every change goes through the
// validated tree operations.
#include "core/dom/Attr.h"
#include "core/dom/CharacterData.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/MutationObserverScopes.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Node.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/SelectorQuery.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/Text.h"
#include "core/dom/TreeOrder.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"
#include "platform/url/ResourceURL.h"

#include <vector>

namespace Quendril {

namespace {

// Groups the nodes whose text content is that of their descendants. A document is not among them,
// so textContent() gives null for it and setTextContent() leaves it alone.
bool isElementOrFragment(const Node* node)
{
    return node->isElement() || node->isDocumentFragment();
}

// The text descendants in tree order; below an element or fragment only
// elements have children, so a plain walk meets exactly those below elements.
void appendTextContent(const Node* node, StringBuilder& builder)
{
    for (Node* child = node->firstChild(); child; child = child->traverseNext(node)) {
        if (child->isText())
            builder.appendString(static_cast<CharacterData*>(child)->data());
    }
}

// Null equals only null here: unlike in sameNamespace(), a null string and an empty one differ.
bool sameString(String* a, String* b) { return a == b || (a && b && a->equals(b)); }

// Null and the empty string are the same namespace.
bool sameNamespace(String* a, String* b)
{
    bool aEmpty = !a || !a->length();
    bool bEmpty = !b || !b->length();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a->equals(b);
}

// A node without a parent is its own top. Two nodes are in the same tree exactly when their tops
// are the same pointer, which compareDocumentPosition() relies on.
Node* topmost(const Node* node)
{
    const Node* top = node;
    while (top->parentNode())
        top = top->parentNode();
    return const_cast<Node*>(top);
}

Node* nextInTree(const Node* node, const Node* root)
{
    if (node->firstChild())
        return node->firstChild();
    for (const Node* n = node; n && n != root; n = n->parentNode()) {
        if (n->nextSibling())
            return n->nextSibling();
    }
    return nullptr;
}

// Strict: the climb starts at the parent, so a node is not its own ancestor.
bool isAncestorOf(const Node* ancestor, const Node* node)
{
    for (Node* up = node->parentNode(); up; up = up->parentNode()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

// Picks the element at which a namespace lookup starts. Null means there is none, as for a
// document type, a fragment or an attribute without an owner, and the lookup then ends without a
// result.
Element* elementFor(const Node* node)
{
    if (node->isElement())
        return static_cast<Element*>(const_cast<Node*>(node));
    if (node->isAttr())
        return static_cast<const Attr*>(node)->ownerElement();
    if (node->isDocument())
        return static_cast<const Document*>(node)->documentElement();
    if (node->isDocumentType() || node->isDocumentFragment())
        return nullptr;
    return node->parentElement();
}

// Finds the namespace bound to a prefix: the element's own name first, then its xmlns attributes,
// then the same on its parent, so the nearest binding wins. A null prefix asks for the default
// namespace; an empty one must be turned into null before, as lookupNamespaceURI() does, since
// sameString() tells the two apart.
String* locateNamespace(const Node* node, String* prefix)
{
    if (!node->isElement()) {
        Element* element = elementFor(node);
        return element ? locateNamespace(element, prefix) : nullptr;
    }
    auto* element = static_cast<const Element*>(node);
    // An element's own name counts as a binding even when no attribute declares it, as with an
    // element created by script.
    if (element->namespaceURI() && sameString(element->prefix(), prefix))
        return element->namespaceURI();
    String* xmlns = xmlnsNamespaceURI();
    for (size_t i = 0; i < element->attributeCount(); ++i) {
        const ElementAttribute& attribute = element->attributeAt(i);
        if (!sameString(attribute.name().namespaceURI(), xmlns))
            continue;
        String* attributePrefix = attribute.name().prefix();
        // A declaration such as xmlns:a="u" has the prefix "xmlns" and the local name "a", so a
        // lookup of "a" gives "u".
        if (prefix && attributePrefix && attributePrefix->equals("xmlns")
            && attribute.name().localName()->equals(prefix))
            return element->attributeValueAt(i);
        // The default declaration has no prefix and is itself named "xmlns"; it answers only a
        // lookup with a null prefix.
        if (!prefix && !attributePrefix && attribute.name().localName()->equals("xmlns"))
            return element->attributeValueAt(i);
    }
    Element* parent = element->parentElement();
    return parent ? locateNamespace(parent, prefix) : nullptr;
}

// The reverse of locateNamespace(). The namespace must be neither null nor empty, which
// lookupPrefix() checks before it calls. An element that is in the namespace but has no prefix
// does not end the search: its attributes and then its ancestors are still asked.
String* locatePrefix(const Element* element, String* namespaceURI)
{
    if (sameString(element->namespaceURI(), namespaceURI) && element->prefix())
        return element->prefix();
    for (size_t i = 0; i < element->attributeCount(); ++i) {
        const ElementAttribute& attribute = element->attributeAt(i);
        if (attribute.name().prefix() && attribute.name().prefix()->equals("xmlns")
            && element->attributeValueAt(i)->equals(namespaceURI))
            return attribute.name().localName();
    }
    Element* parent = element->parentElement();
    return parent ? locatePrefix(parent, namespaceURI) : nullptr;
}

} // namespace

String* Node::textContent() const
{
    if (isElementOrFragment(this)) {
        StringBuilder builder;
        appendTextContent(this, builder);
        String* text = builder.finalize();
        // A trailing line feed of the last child in its parent is dropped.
        if (!m_nextSibling && text->length() && text->charAt(text->length() - 1) == '\n')
            text = text->substring(0, text->length() - 1);
        return text;
    }
    if (isAttr())
        return static_cast<const Attr*>(this)->value();
    if (isCharacterData())
        return static_cast<const CharacterData*>(this)->data();
    // Documents and document types end here: their text content is null, not an empty string.
    return nullptr;
}

// Null works as the empty string: on an element it removes the children and adds none, on an
// attribute or character data it empties the value.
void Node::setTextContent(String* text)
{
    if (!text)
        text = String::emptyString;
    if (isElementOrFragment(this)) {
        // When the only child is a text that already holds this string, it stays in place, so the
        // node keeps its identity and no mutation is recorded. An empty string does not take this
        // way out, so a lone empty text is still removed.
        if (text->length() && firstChild() && !firstChild()->m_nextSibling && firstChild()->isText()
            && static_cast<CharacterData*>(firstChild())->data()->equals(text))
            return;
        // One mutation record for the whole replacement, nodes in tree order.
        ChildListMutationScope mutation(this);
        while (Node* first = firstChild())
            removeChild(first);
        // An empty string leaves the node childless rather than with an empty text child.
        if (text->length())
            appendChild(new Text(document(), text));
        mutation.setSiblings(nullptr, nullptr);
        return;
    }
    if (isAttr()) {
        static_cast<Attr*>(this)->setValue(text);
        return;
    }
    if (isText() || isProcessingInstruction() || isComment())
        static_cast<CharacterData*>(this)->setData(text);
}

String* Node::nodeValue() const
{
    if (isAttr())
        return static_cast<const Attr*>(this)->value();
    if (isText() || isProcessingInstruction() || isComment())
        return static_cast<const CharacterData*>(this)->data();
    return nullptr;
}

// The kinds are checked first because setTextContent() on an element or fragment would replace its
// children; for those, setting the node value does nothing. A null value becomes the empty string
// there.
void Node::setNodeValue(String* value)
{
    if (isAttr() || isText() || isProcessingInstruction() || isComment())
        setTextContent(value);
}

String* Node::baseURI() const
{
    ExecutionContext* context = executionContext();
    // A node without an execution context still gets a usable base, never null.
    return context ? context->baseURL()->urlString() : String::fromASCII("about:blank");
}

Node* Node::cloneNode(bool deep) const
{
    Node* copy = cloneNodeShallow();
    // The extra content goes along with deep copies only; a shallow copy is what
    // cloneNodeShallow() gives.
    if (deep && copy)
        cloneExtraContentInto(copy);
    if (!deep || !firstChild())
        return copy;
    // Without recursion (a page can build trees deeper than the stack). A
    // copy joins its parent's copy once its own subtree is complete, as the
    // recursive form did, so no insertion has ancestors to notify.
    // copies: the copies of the nodes from this down to node's parent.
    CollectedArray<Node*> copies;
    // The array is a stack whose last entry is the parent copy now being filled. Take A with
    // children B and D, where B has a child C: the stack is A', then A' B'. C' joins B'; C has no
    // sibling, so B' is popped and joins A'; D' joins A', the climb reaches A, and A' is returned.
    copies.append(copy);
    const Node* node = firstChild();
    while (true) {
        Node* nodeCopy = node->cloneNodeShallow();
        node->cloneExtraContentInto(nodeCopy);
        // A node with children waits on the stack and is not yet attached; its copy joins the
        // parent's when the climb below pops it.
        if (node->firstChild()) {
            copies.append(nodeCopy);
            node = node->firstChild();
            continue;
        }
        copies.last()->appendChild(nodeCopy);
        while (!node->m_nextSibling) {
            node = node->m_parentNode;
            // Reaching the start means that every copy is attached. The test comes before the pop,
            // so the copy of the start node stays on the stack and siblings of the start are not
            // visited.
            if (node == this)
                return copy;
            Node* done = copies.last();
            copies.removeAt(copies.size() - 1);
            copies.last()->appendChild(done);
        }
        node = node->m_nextSibling;
    }
}

Node* Node::getRootNode(bool) const
{
    // A shadow root has no parent link, so both modes stop there.
    return topmost(this);
}

namespace {

// The node-level part of isEqualNode: kinds, names, attributes and data.
bool isEqualAsSingleNode(const Node* node, const Node* other)
{
    if (node->nodeType() != other->nodeType())
        return false;
    if (node->isElement()) {
        auto* a = static_cast<const Element*>(node);
        auto* b = static_cast<const Element*>(other);
        if (!a->localName()->equals(b->localName()) || a->namespaceURI() != b->namespaceURI()
            || a->prefix() != b->prefix() || a->attributeCount() != b->attributeCount())
            return false;
        // The order of attributes does not matter: a="1" b="2" matches b="2" a="1". The counts are
        // already equal, so with distinct names it is enough to find each attribute of one element
        // on the other.
        for (size_t i = 0; i < b->attributeCount(); ++i) {
            const ElementAttribute& wanted = b->attributeAt(i);
            bool found = false;
            for (size_t k = 0; k < a->attributeCount() && !found; ++k) {
                const ElementAttribute& mine = a->attributeAt(k);
                found = mine.name() == wanted.name()
                    && a->attributeValueAt(k)->equals(b->attributeValueAt(i));
            }
            if (!found)
                return false;
        }
    } else if (node->isAttr()) {
        auto* a = static_cast<const Attr*>(node);
        auto* b = static_cast<const Attr*>(other);
        if (!a->localName()->equals(b->localName())
            || !sameNamespace(a->namespaceURI(), b->namespaceURI())
            || !a->value()->equals(b->value()))
            return false;
    } else if (node->isProcessingInstruction()) {
        // This case must stand before the one for character data: a processing instruction is
        // character data too, and there its target would not be compared.
        auto* a = static_cast<const ProcessingInstruction*>(node);
        auto* b = static_cast<const ProcessingInstruction*>(other);
        if (!a->target()->equals(b->target()) || !a->data()->equals(b->data()))
            return false;
    } else if (node->isCharacterData()) {
        if (!static_cast<const CharacterData*>(node)->data()->equals(
                static_cast<const CharacterData*>(other)->data()))
            return false;
    } else if (node->isDocumentType()) {
        auto* a = static_cast<const DocumentType*>(node);
        auto* b = static_cast<const DocumentType*>(other);
        if (!a->name()->equals(b->name()) || !a->publicId()->equals(b->publicId())
            || !a->systemId()->equals(b->systemId()))
            return false;
    }
    // Kinds without a case above, such as documents and fragments, are equal by node type alone;
    // their children are compared by the walk in isEqualNode().
    return true;
}

} // namespace

bool Node::isEqualNode(const Node* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // Both subtrees are walked side by side in tree order, without recursion
    // (a page can build trees deeper than the stack).
    const Node* mine = this;
    const Node* theirs = other;
    while (true) {
        if (!isEqualAsSingleNode(mine, theirs))
            return false;
        // Both must go down together. If only one side has children, the shapes differ.
        if (mine->firstChild() || theirs->firstChild()) {
            if (!mine->firstChild() || !theirs->firstChild())
                return false;
            mine = mine->firstChild();
            theirs = theirs->firstChild();
            continue;
        }
        // A start node without children is done after the single comparison. Without this test the
        // walk would go on to the siblings of the start, outside the compared subtree.
        if (mine == this)
            return true;
        // Both sides must run out of siblings at the same step. With two children against three,
        // the second child has a sibling on one side only, and the answer is false. Since both
        // climb equally far, testing one side against its start is enough.
        while (!mine->m_nextSibling || !theirs->m_nextSibling) {
            if (mine->m_nextSibling || theirs->m_nextSibling)
                return false;
            mine = mine->m_parentNode;
            theirs = theirs->m_parentNode;
            if (mine == this)
                return true;
        }
        mine = mine->m_nextSibling;
        theirs = theirs->m_nextSibling;
    }
}

// A node is not a descendant of itself. An ancestor without children is ruled out before the
// climb.
bool Node::isDescendantOf(const Node* ancestor) const
{
    if (!ancestor || !ancestor->hasChildren())
        return false;
    return isAncestorOf(ancestor, this);
}

// Counts the siblings before this node, so the first child gives 0, as does a node without
// siblings. The cost grows with the position, which matters when it is called for each child in a
// loop.
unsigned Node::childIndex() const
{
    unsigned index = 0;
    for (Node* sibling = previousSibling(); sibling; sibling = sibling->previousSibling())
        ++index;
    return index;
}

unsigned Node::length() const
{
    if (isCharacterData()) {
        // For example, "a" followed by U+1F600 has two characters here but a length of 3.
        String* data = static_cast<const CharacterData*>(this)->data();
        // UTF-16 code units: a code point above U+FFFF counts twice.
        unsigned units = 0;
        for (size_t i = 0; i < data->length(); ++i)
            units += data->charAt(i) > 0xFFFF ? 2 : 1;
        return units;
    }
    if (isDocumentType())
        return 0;
    unsigned count = 0;
    for (Node* child = firstChild(); child; child = child->m_nextSibling)
        ++count;
    return count;
}

// The answer tells where other stands as seen from this node: Preceding means that other comes
// first, Contains that other is an ancestor. In the code below, node1 and attr1 belong to other,
// node2 and attr2 to this; mixing them up turns each answer around.
uint16_t Node::compareDocumentPosition(const Node* other) const
{
    if (!other)
        return Disconnected;
    if (other == this)
        return 0;
    const Attr* attr1 = other->isAttr() ? static_cast<const Attr*>(other) : nullptr;
    const Attr* attr2 = isAttr() ? static_cast<const Attr*>(this) : nullptr;
    // An attribute is placed by its owner element, as it is not a child of any node.
    const Node* node1 = attr1 ? attr1->ownerElement() : other;
    const Node* node2 = attr2 ? attr2->ownerElement() : this;

    uint16_t disconnectedPreceding = Disconnected | ImplementationSpecific | Preceding;
    uint16_t disconnectedFollowing = Disconnected | ImplementationSpecific | Following;
    // An attribute without an owner is in no tree, so the addresses of the two nodes themselves
    // decide. Asking the other way round then gives the opposite order.
    if (!node1 || !node2)
        return other < this ? disconnectedPreceding : disconnectedFollowing;

    // Nodes of two trees: the order is the order of the trees' roots in
    // memory (collected objects never move), so that the two nodes' answers
    // about each other agree.
    auto disconnected = [&]() -> uint16_t {
        return topmost(node1) < topmost(node2) ? disconnectedPreceding : disconnectedFollowing;
    };

    // The tree-order search over the tree of node2: an attribute has no
    // parent, so searching from the attribute itself would meet neither node.
    auto search = [&](const Node* first, const Node* second, uint16_t firstMet,
                      uint16_t otherwise) -> uint16_t {
        const Node* searchRoot = topmost(node2);
        for (const Node* n = searchRoot; n; n = nextInTree(n, searchRoot)) {
            if (n == first)
                return firstMet;
            if (n == second)
                return otherwise;
        }
        return otherwise;
    };

    if (!attr1 && !attr2) {
        // Two nodes of trees (the common question, a script library sorting
        // what it gathered): a parent and its child or two siblings are
        // answered at once, other pairs by one walk up each chain to where
        // they meet.
        const Node* parent1 = node1->parentNode();
        const Node* parent2 = node2->parentNode();
        // The parent of other is this node, so other lies inside it and comes after it.
        if (parent1 == node2)
            return Following | ContainedBy;
        if (parent2 == node1)
            return Preceding | Contains;
        // With a shared parent, sibling order is enough and no chain has to be climbed. Two
        // parentless nodes must not pass as siblings, hence the test for null.
        if (parent1 && parent1 == parent2)
            return TreeOrder::siblingPrecedes(node1, node2) ? Preceding : Following;
        Node* branch1;
        Node* branch2;
        Node* common = TreeOrder::commonAncestor(const_cast<Node*>(node1), const_cast<Node*>(node2), &branch1, &branch2);
        if (!common || node1->isConnected() != node2->isConnected())
            return disconnected();
        // A null branch means that this side is itself the meeting point. Without branch2, this
        // node contains other; without branch1, other contains this node. When both are set, they
        // are siblings under the common ancestor, and their order is that of the two nodes.
        if (!branch2)
            return Following | ContainedBy;
        if (!branch1)
            return Preceding | Contains;
        return TreeOrder::siblingPrecedes(branch1, branch2) ? Preceding : Following;
    }

    // Two attributes of one element are ordered by the element's attribute list. If this attribute
    // is met first, other follows it. ImplementationSpecific is set in both answers.
    if (attr1 && attr2 && node1 == node2) {
        auto* element = static_cast<const Element*>(node1);
        for (size_t i = 0; i < element->attributeCount(); ++i) {
            const QualifiedName& name = element->attributeAt(i).name();
            if (name == attr2->qualifiedName())
                return ImplementationSpecific | Following;
            if (name == attr1->qualifiedName())
                return ImplementationSpecific | Preceding;
        }
    }

    // From here on at least one side is an attribute, and its owner stands for it in the tree.
    if (node1->isConnected() != node2->isConnected() || topmost(node1) != topmost(node2))
        return disconnected();

    if (attr2) {
        if (node1 == node2 && attr1)
            return Following | ContainedBy;
        // This is an attribute and other is a plain node: the owner element and each of its
        // ancestors contain the attribute.
        if (!attr1 && (node1 == node2 || isAncestorOf(node1, node2)))
            return Preceding | Contains;
    } else {
        // The mirror case: other is an attribute, and this node is its owner or an ancestor of the
        // owner.
        if (node2 == node1 || isAncestorOf(node2, node1))
            return Following | ContainedBy;
        if (!attr1 && isAncestorOf(node1, node2))
            return Preceding | Contains;
    }
    // Both in one tree: tree order decides, as a walk of the tree from its
    // root meeting one of them first would.
    if (node1 == node2)
        return search(node1, node2, Preceding, Following);
    return TreeOrder::precedes(node1, node2) ? Preceding : Following;
}

// An empty prefix is the same question as a null one: the default namespace.
String* Node::lookupNamespaceURI(String* prefix) const
{
    if (prefix && !prefix->length())
        prefix = nullptr;
    return locateNamespace(this, prefix);
}

// No prefix can stand for the null or empty namespace, so those give null without a search.
String* Node::lookupPrefix(String* namespaceURI) const
{
    if (!namespaceURI || !namespaceURI->length())
        return nullptr;
    Element* element = elementFor(this);
    return element ? locatePrefix(element, namespaceURI) : nullptr;
}

// A null or empty argument asks whether no default namespace is found; any other must equal the
// one found.
bool Node::isDefaultNamespace(String* namespaceURI) const
{
    String* found = locateNamespace(this, nullptr);
    if (!namespaceURI || !namespaceURI->length())
        return !found;
    return found && found->equals(namespaceURI);
}

// The next node in tree order: the first child, else the next sibling of this node or of the
// nearest ancestor that has one. stayWithin must be null or this node or one of its ancestors, as
// the climb stops only on meeting it; with null it runs up to the top of the tree.
Node* Node::traverseNext(const Node* stayWithin) const
{
    if (firstChild())
        return firstChild();
    // The bound is tested before its sibling is read, so the walk cannot leave the subtree. With
    // stayWithin P, the last node below P gives null even when P has a next sibling.
    for (const Node* node = this; node != stayWithin; node = node->m_parentNode) {
        if (node->m_nextSibling)
            return node->m_nextSibling;
    }
    return nullptr;
}

Element* Node::firstElementChild() const
{
    for (Node* child = firstChild(); child; child = child->m_nextSibling) {
        if (child->isElement())
            return static_cast<Element*>(child);
    }
    return nullptr;
}

Element* Node::lastElementChild() const
{
    for (Node* child = lastChild(); child; child = child->previousSibling()) {
        if (child->isElement())
            return static_cast<Element*>(child);
    }
    return nullptr;
}

Element* Node::nextElementSibling() const
{
    for (Node* sibling = m_nextSibling; sibling; sibling = sibling->m_nextSibling) {
        if (sibling->isElement())
            return static_cast<Element*>(sibling);
    }
    return nullptr;
}

Element* Node::previousElementSibling() const
{
    for (Node* sibling = previousSibling(); sibling; sibling = sibling->previousSibling()) {
        if (sibling->isElement())
            return static_cast<Element*>(sibling);
    }
    return nullptr;
}

// isElement() adds 1 or 0, so text and comments between the elements do not count.
unsigned Node::childElementCount() const
{
    unsigned count = 0;
    for (Node* child = firstChild(); child; child = child->m_nextSibling)
        count += child->isElement();
    return count;
}

// Only direct children are searched, and the first document type is returned; null if there is
// none.
Node* Node::doctype() const
{
    for (Node* child = firstChild(); child; child = child->m_nextSibling) {
        if (child->isDocumentType())
            return child;
    }
    return nullptr;
}

// The search starts at the node itself, so an HTML or SVG element or a document gives itself.
// Elements of other kinds are passed over on the way up.
Node* Node::nearestStyledAncestor() const
{
    for (const Node* node = this; node; node = node->m_parentNode) {
        if (node->isHTMLElement() || node->isSVGElement() || node->isDocument())
            return const_cast<Node*>(node);
    }
    return nullptr;
}

// Removes empty texts and joins neighbouring ones in the whole subtree, children before their
// parent. Children "a", "", "b" become one text "ab": the first text takes up each following one
// and stays, so references to it remain valid. The walk ends when it climbs back to this node.
void Node::normalize()
{
    auto deepestFirst = [](Node* node) {
        while (node->firstChild())
            node = node->firstChild();
        return node;
    };
    // CDATA sections are neither merged nor removed when empty, and they keep the texts on their
    // two sides apart.
    auto mergeable = [](Node* node) { return node && node->isText() && !node->isCDATASection(); };

    if (!firstChild())
        return;
    Node* node = deepestFirst(firstChild());
    while (node && node != this) {
        if (mergeable(node)) {
            auto* text = static_cast<Text*>(node);
            if (!text->data()->length()) {
                // Both links are read before the removal, which detaches the text; the walk could
                // not go on from it afterwards. Without a next sibling the parent is next, its
                // children being done.
                Node* next = text->m_nextSibling;
                Node* parent = text->m_parentNode;
                parent->removeChild(text);
                node = next ? deepestFirst(next) : parent;
                continue;
            }
            while (mergeable(text->m_nextSibling)) {
                auto* sibling = static_cast<Text*>(text->m_nextSibling);
                // The data is appended before the sibling is removed. An empty sibling adds
                // nothing and goes the same way.
                text->appendData(sibling->data());
                text->m_parentNode->removeChild(sibling);
            }
        }
        // Post-order: the next sibling's deepest first descendant, else the
        // parent (all its children are done).
        node = node->m_nextSibling ? deepestFirst(node->m_nextSibling) : node->m_parentNode;
    }
}

// ---- ParentNode and ChildNode ---------------------------------------------------

Node* Node::convertNodesIntoNode(const NodeOrString* arguments, size_t count)
{
    auto convert = [this](const NodeOrString& argument) -> Node* {
        return argument.node ? argument.node : new Text(document(), argument.string);
    };
    if (count == 1)
        return convert(arguments[0]);
    auto* fragment = new DocumentFragment(document());
    for (size_t i = 0; i < count; ++i)
        fragment->appendChild(convert(arguments[i]));
    return fragment;
}

namespace {

// A string argument has a null node, so it does not match a sibling.
bool isAmong(const Node* node, const Node::NodeOrString* arguments, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (arguments[i].node == node)
            return true;
    }
    return false;
}

} // namespace

void Node::append(const NodeOrString* arguments, size_t count)
{
    if (!count)
        return;
    appendChild(convertNodesIntoNode(arguments, count));
}

void Node::prepend(const NodeOrString* arguments, size_t count)
{
    if (!count)
        return;
    insertBefore(convertNodesIntoNode(arguments, count), firstChild());
}

// Inserts right after the nearest earlier sibling that is not itself an argument, as the arguments
// may move. In A, B, C, the call C.before(B, "x") passes over B to A; B goes into the fragment, C
// now follows A, and the result is A, B, "x", C.
void Node::before(const NodeOrString* arguments, size_t count)
{
    Node* parent = m_parentNode;
    if (!parent || !count)
        return;
    Node* previous = previousSibling();
    while (previous && isAmong(previous, arguments, count))
        previous = previous->previousSibling();
    // Converted before the insertion point is read: the conversion can take siblings, or this
    // node, out of the parent, and a point read earlier could be gone.
    Node* node = convertNodesIntoNode(arguments, count);
    parent->insertBefore(node, previous ? previous->m_nextSibling : parent->firstChild());
}

void Node::after(const NodeOrString* arguments, size_t count)
{
    Node* parent = m_parentNode;
    if (!parent || !count)
        return;
    // The later sibling to insert before must not be an argument, as it would move away. In A, B,
    // C, the call A.after(B, "x") passes over B and inserts before C. Null means the end of the
    // parent.
    Node* next = m_nextSibling;
    while (next && isAmong(next, arguments, count))
        next = next->m_nextSibling;
    parent->insertBefore(convertNodesIntoNode(arguments, count), next);
}

void Node::remove()
{
    if (m_parentNode)
        m_parentNode->removeChild(this);
}

// Without arguments this is a plain removal; without a parent nothing happens.
void Node::replaceWith(const NodeOrString* arguments, size_t count)
{
    Node* parent = m_parentNode;
    if (!parent)
        return;
    Node* next = m_nextSibling;
    while (next && isAmong(next, arguments, count))
        next = next->m_nextSibling;
    if (!count) {
        parent->removeChild(this);
        return;
    }
    Node* node = convertNodesIntoNode(arguments, count);
    // This node may be among several arguments and then already be in the fragment, so it can no
    // longer be replaced. In A, B, the call A.replaceWith("x", A) inserts the fragment before B
    // instead, giving "x", A, B.
    if (m_parentNode == parent)
        parent->replaceChild(node, this);
    else
        parent->insertBefore(node, next);
}

// The selector text is parsed anew on each call, against this node, before the search starts.
Element* Node::querySelector(String* selectors)
{
    CSSSelectorVector group;
    SelectorQuery::parse(this, selectors, group);
    return SelectorQuery::querySelectorFirst(group, this);
}

NodeList* Node::querySelectorAll(String* selectors)
{
    CSSSelectorVector group;
    SelectorQuery::parse(this, selectors, group);
    return SelectorQuery::querySelectorAllStatic(group, this);
}

} // namespace Quendril
