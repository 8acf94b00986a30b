/*
 * Checks what nodes answer about their place in a tree, their equality, text, namespaces and
 * neighbours, and what the editing calls built on those answers leave behind. The position tests
 * go from a table of fixed answers to comparisons of every pair in several trees, and then to wide
 * child lists that change between questions. There the expected order comes from a list of nodes
 * kept in tree order, where a lower index means an earlier node. The tests that edit children
 * mostly compare the result as one string of child names.
 */
#include "DOMTestSupport.h"

#include "core/dom/Attr.h"
#include "core/dom/Comment.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Namespaces.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/ShadowRoot.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

// Adds one helper to the shared fixture, for tests that check a whole child list in a single
// comparison.
class NodeQueriesTest : public DOMFixture {
public:
    // Lists the children separated by spaces, plain text in quotes and everything else by node
    // name, as in "'ab' #cdata-section SPAN". A parent without children gives an empty string.
    static std::string childNames(Node* parent)
    {
        std::string names;
        for (Node* child = parent->firstChild(); child; child = child->nextSibling()) {
            // A CDATA section also answers true to isText(), so it has to be excluded here to be
            // listed by its name. Without that, a test could not tell it from a text node.
            std::string name = child->isText() && !child->isCDATASection()
                ? "'" + child->textContent()->toUTF8String() + "'"
                : child->nodeName()->toUTF8String();
            names += (names.empty() ? "" : " ") + name;
        }
        return names;
    }
};

// The answers are sums of the DOM's position bits: 1 disconnected, 2 preceding, 4 following, 8
// contains, 16 contained by, 32 implementation-specific. They describe the other node as seen from
// the one asked.
TEST_F(NodeQueriesTest, CompareDocumentPosition)
{
    auto* html = document()->appendChild(element("html"));
    auto* a = html->appendChild(element("a"));
    auto* a1 = a->appendChild(element("a1"));
    auto* b = html->appendChild(element("b"));
    static_cast<Element*>(a)->setAttribute("x", str("1"));
    static_cast<Element*>(a)->setAttribute("y", str("2"));
    // Attribute nodes are not children, so their place follows from their owner element and,
    // within one element, from the attributes' order. Here x was set before y.
    Attr* x = static_cast<Element*>(a)->getAttributeNode(str("x"));
    Attr* y = static_cast<Element*>(a)->getAttributeNode(str("y"));
    static_cast<Element*>(b)->setAttribute("z", str("3"));
    Attr* z = static_cast<Element*>(b)->getAttributeNode(str("z"));
    auto* detached = element("d");

    // An ancestor both contains and precedes, giving 8 + 2 = 10; a descendant gives 16 + 4 = 20.
    // Two attributes of one element add 32 to their order, so 34 and 36. An attribute of another
    // element compares as that element would, which is why z and a1 give a plain 2 without a
    // containment bit.
    struct {
        const char* what;
        Node* self;
        Node* other;
        unsigned expected;
    } cases[] = {
        { "same node", a, a, 0 },
        { "null", a, nullptr, 1 },
        { "other precedes", b, a, 2 },
        { "other follows", a, b, 4 },
        { "other contains", a1, a, 10 },
        { "other is contained", a, a1, 20 },
        { "document contains all", a1, document(), 10 },
        { "attribute of own element", a, x, 20 },
        { "owner element of an attribute", x, a, 10 },
        { "sibling attributes: other first", y, x, 34 },
        { "sibling attributes: other last", x, y, 36 },
        { "attribute of a preceding element", b, x, 2 },
        { "attribute asked about a preceding element", z, a, 2 },
        { "attribute asked about a preceding descendant", z, a1, 2 },
        { "attribute asked about a following element", x, b, 4 },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.self->compareDocumentPosition(entry.other), entry.expected) << entry.what;

    // Unrelated trees: disconnected, implementation-specific and an order,
    // the same order asked either way round.
    unsigned there = a->compareDocumentPosition(detached);
    // Either order is allowed between unrelated trees: 1 + 32 + 2 = 35 or 1 + 32 + 4 = 37. The
    // exclusive or with 6 flips both order bits and turns one into the other, so the reverse
    // question must give the opposite order.
    EXPECT_TRUE(there == 35 || there == 37) << there;
    EXPECT_EQ(detached->compareDocumentPosition(a), there ^ 6u);
}

TEST_F(NodeQueriesTest, CompareDocumentPositionFollowsTreeOrderAtEveryDepth)
{
    // Branches of different depths and a wide family: every pair of nodes
    // compares as their places in a walk of the tree in tree order.
    auto* root = document()->appendChild(element("html"));
    // Nodes are added to this list in tree order, which makes the index the expected position. A
    // node appended to the tree but not at the matching place here would break the checks below.
    std::vector<Node*> order { document(), root };
    for (int i = 0; i < 5; ++i) {
        Node* child = root->appendChild(element("div"));
        order.push_back(child);
        Node* parent = child;
        // Branch 0 is a lone div. Odd branches nest i spans, so branch 3 is a div with three spans
        // inside each other. Even ones hold a single text node.
        for (int depth = 0; depth < i; ++depth) {
            parent = parent->appendChild(i % 2 ? static_cast<Node*>(element("span")) : text("t"));
            order.push_back(parent);
            // A text node can't take children, so the branch has to end here.
            if (parent->isText())
                break;
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        for (size_t j = 0; j < order.size(); ++j) {
            if (i == j)
                continue;
            unsigned result = order[i]->compareDocumentPosition(order[j]);
            // The mask keeps only the order bits, since ancestors and descendants also set
            // containment bits. For the document and its root element the full answer is 20 and
            // the masked one 4.
            EXPECT_EQ(result & 6u, j < i ? 2u : 4u) << i << " against " << j;
        }
    }
}

TEST_F(NodeQueriesTest, CompareDocumentPositionGivesEveryBitForEveryPair)
{
    // Parents and children, siblings, cousins at unequal depths, a detached
    // tree and a shadow tree: each pair gets its containment and order bits
    // as the nodes' ancestry and a walk of their tree give them, and nodes
    // of two trees get the disconnected answer.
    struct Tree {
        // The node at which the tree's order begins, kept beside the list of all its nodes.
        Node* root;
        std::vector<Node*> order;
    };
    // Fills root with four branches and records every node in tree order. top is the node the list
    // starts with; it differs from root only for the document, whose html element takes the
    // branches.
    auto build = [&](Node* root, Node* top) {
        Tree tree { top, { top } };
        // Where both are the same node, adding it again would put it in the list twice, and the
        // two entries would be expected to precede each other.
        if (root != top)
            tree.order.push_back(root);
        for (int i = 0; i < 4; ++i) {
            Node* parent = root->appendChild(element("div"));
            tree.order.push_back(parent);
            // Each level adds a text leaf and then a span, and goes on inside the span. The leaf
            // comes before the span and the span's own children after it, so the order of the
            // pushes is the tree order. Branch i adds 1 + 2i nodes, 16 over all four.
            for (int depth = 0; depth < i; ++depth) {
                Node* leaf = parent->appendChild(text("t"));
                tree.order.push_back(leaf);
                parent = parent->appendChild(element("span"));
                tree.order.push_back(parent);
            }
        }
        return tree;
    };
    std::vector<Tree> trees;
    trees.push_back(build(document()->appendChild(element("html")), document()));
    Node* detached = element("section");
    trees.push_back(build(detached, detached));
    // The last node of the document's tree is the deepest span of the last branch. The shadow tree
    // is attached there but doesn't join the host's child list, so the first tree's order stays
    // valid.
    Node* host = trees[0].order.back();
    ShadowRoot* shadow = static_cast<Element*>(host)->attachShadowRoot(false);
    trees.push_back(build(shadow, shadow));

    for (size_t t = 0; t < trees.size(); ++t) {
        const std::vector<Node*>& order = trees[t].order;
        for (size_t i = 0; i < order.size(); ++i) {
            for (size_t j = 0; j < order.size(); ++j) {
                if (i == j)
                    continue;
                // The expected value is built from two independent sources, the index for the
                // order and isDescendantOf() for containment. An ancestor of the node asked gives
                // 2 + 8 = 10, a descendant 4 + 16 = 20.
                unsigned expected = j < i ? 2 : 4;
                if (order[i]->isDescendantOf(order[j]))
                    expected |= 8;
                if (order[j]->isDescendantOf(order[i]))
                    expected |= 16;
                EXPECT_EQ(order[i]->compareDocumentPosition(order[j]), expected)
                    << "tree " << t << ": " << i << " against " << j;
            }
            for (size_t u = 0; u < trees.size(); ++u) {
                if (u == t)
                    continue;
                // One node per foreign tree is enough for each i, and the step of 3 with the
                // remainder spreads the picks over that tree. For i = 6 and a tree of 17 nodes
                // this is 18 % 17, the node at index 1.
                Node* stranger = trees[u].order[(i * 3) % trees[u].order.size()];
                unsigned there = order[i]->compareDocumentPosition(stranger);
                EXPECT_TRUE(there == 35 || there == 37) << t << " " << i << " against tree " << u;
                // The answer must be consistent in both directions, also between a shadow tree and
                // the tree of its host.
                EXPECT_EQ(stranger->compareDocumentPosition(order[i]), there ^ 6u)
                    << t << " " << i << " asked back by tree " << u;
            }
        }
    }
}

TEST_F(NodeQueriesTest, CompareDocumentPositionInWideFamiliesFollowsEachChange)
{
    // Siblings far apart have their family's order remembered: every change
    // of a child list, in this family or any other, in the document or out
    // of it, must show in the next answers.
    auto* root = document()->appendChild(element("html"));
    // This child of root is the other family that nodes are moved into and taken from. It is in
    // the document, so with the detached parent those moves cross between a tree in the document
    // and one outside it.
    auto* other = root->appendChild(element("div"));
    Node* detached = element("div");
    // Sixty children, every third one a text node, so that both kinds are among the nodes
    // compared.
    auto fill = [&](Node* parent) {
        for (int i = 0; i < 60; ++i)
            parent->appendChild(i % 3 ? static_cast<Node*>(element("p")) : text("t"));
    };
    fill(root);
    fill(detached);
    // Reads the children afresh through the sibling links and takes that as the true order.
    // Because it asks for positions each time, it also leaves behind whatever order is remembered,
    // for the next change to make outdated.
    auto expectTreeOrder = [](Node* parent, const char* after) {
        std::vector<Node*> children;
        for (Node* child = parent->firstChild(); child; child = child->nextSibling())
            children.push_back(child);
        // Steps of 3 and 5 keep the number of questions low and still reach pairs near each other
        // and far apart: 240 combinations for 60 children, less those where both indexes are
        // equal.
        for (size_t i = 0; i < children.size(); i += 3) {
            for (size_t j = 0; j < children.size(); j += 5) {
                if (i == j)
                    continue;
                unsigned result = children[i]->compareDocumentPosition(children[j]);
                EXPECT_EQ(result & 6u, j < i ? 2u : 4u) << after << ": " << i << " against " << j;
            }
        }
    };
    // The changes run in this order on the same parent and build on each other. The first one
    // changes nothing, so the order is asked for once before anything moves.
    struct {
        const char* what;
        void (*change)(Node* parent, Node* other);
    } changes[] = {
        { "nothing", [](Node*, Node*) {} },
        { "first child appended", [](Node* parent, Node*) { parent->appendChild(parent->firstChild()); } },
        { "last child inserted near the front",
            [](Node* parent, Node*) {
                // The last child goes in before the third and becomes the third itself: a b c d
                // turns into a b d c.
                parent->insertBefore(parent->lastChild(), parent->firstChild()->nextSibling()->nextSibling());
            } },
        { "child removed", [](Node* parent, Node*) { parent->removeChild(parent->firstChild()->nextSibling()); } },
        { "child replaced by the last",
            [](Node* parent, Node*) { parent->replaceChild(parent->lastChild(), parent->firstChild()); } },
        { "child moved into another family", [](Node* parent, Node* other) { other->appendChild(parent->lastChild()); } },
        { "child taken back from another family",
            [](Node* parent, Node* other) { parent->insertBefore(other->firstChild(), parent->firstChild()); } },
        { "children reversed",
            [](Node* parent, Node*) {
                // The children are collected first because each append moves a node, and a walk
                // along the live sibling links would lose its way. Appending c, then b, then a
                // turns a b c into c b a.
                std::vector<Node*> children;
                for (Node* child = parent->firstChild(); child; child = child->nextSibling())
                    children.push_back(child);
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    parent->appendChild(*it);
            } },
    };
    // The whole sequence runs for a parent in the document and then for one outside it.
    for (Node* parent : { static_cast<Node*>(root), detached }) {
        for (const auto& entry : changes) {
            entry.change(parent, other);
            expectTreeOrder(parent, entry.what);
        }
    }
}

TEST_F(NodeQueriesTest, IsEqualNode)
{
    // The values go by position, not by name: the first attribute named gets "1" and the second
    // "2". So build("a", "b") and build("b", "a") differ in their values as well as in their
    // order, which is why that pair is expected to be unequal.
    auto build = [this](const char* first, const char* second, const char* data) {
        Element* e = element("p");
        e->setAttribute(first, str("1"));
        e->setAttribute(second, str("2"));
        e->appendChild(text(data));
        return e;
    };
    // The node most of the table compares against, with a=1, b=2 and the text "t".
    auto* orderA = build("a", "b", "t");
    struct {
        const char* what;
        Node* self;
        Node* other;
        bool expected;
    } cases[] = {
        { "attributes in another order", orderA, build("b", "a", "t"), false },
        { "same attributes, same children", orderA, build("a", "b", "t"), true },
        { "different child text", orderA, build("a", "b", "u"), false },
        { "null", orderA, nullptr, false },
        { "text and comment", text("x"), new Comment(document(), str("x")), false },
        { "equal comments", new Comment(document(), str("x")), new Comment(document(), str("x")),
            true },
        { "processing instructions with other targets",
            new ProcessingInstruction(document(), str("a"), str("d")),
            new ProcessingInstruction(document(), str("b"), str("d")), false },
        { "doctypes with other public ids",
            new DocumentType(document(), str("html"), str("p"), nullptr),
            new DocumentType(document(), str("html"), nullptr, nullptr), false },
        { "element with an extra child", orderA,
            [&] {
                // Attributes and text match the other node's, so the additional child alone has to
                // decide the answer.
                Element* e = build("a", "b", "t");
                e->appendChild(element("i"));
                return e;
            }(),
            false },
    };
    // Attribute order does not matter: swap the values so that a/b hold
    // the same pairs.
    auto* swapped = element("p");
    // b=2 and a=1 are the pairs of orderA, set the other way round; the comparison below must find
    // them equal.
    swapped->setAttribute("b", str("2"));
    swapped->setAttribute("a", str("1"));
    swapped->appendChild(text("t"));
    EXPECT_TRUE(orderA->isEqualNode(swapped));
    for (const auto& entry : cases)
        EXPECT_EQ(entry.self->isEqualNode(entry.other), entry.expected) << entry.what;
}

TEST_F(NodeQueriesTest, NormalizeMergesTextAndDropsEmptyText)
{
    // One call on the root has to reach the span's children as well. Empty text goes wherever it
    // stands, "a" and "b" become "ab", and the CDATA section is neither merged nor passed over, so
    // "d" stays a node of its own. In the span, "x" and "y" join across the empty node between
    // them.
    auto* root = element("div");
    root->appendChild(text(""));
    root->appendChild(text("a"));
    root->appendChild(text("b"));
    root->appendChild(new CDATASection(document(), str("c")));
    root->appendChild(text("d"));
    auto* inner = root->appendChild(element("span"));
    inner->appendChild(text("x"));
    inner->appendChild(text(""));
    inner->appendChild(text("y"));
    root->appendChild(text(""));
    root->normalize();
    EXPECT_EQ(childNames(root), "'ab' #cdata-section 'd' SPAN");
    EXPECT_EQ(childNames(inner), "'xy'");
}

TEST_F(NodeQueriesTest, TextContent)
{
    // Each paragraph's text ends in a line feed, so the two differ only in having a next sibling
    // or not. The comment in the first one must not show in any text.
    auto* root = element("div");
    auto* first = root->appendChild(element("p"));
    first->appendChild(text("line\n"));
    first->appendChild(new Comment(document(), str("hidden")));
    root->appendChild(element("p"))->appendChild(text("end\n"));
    // The last child drops its trailing line feed; a node with a next
    // sibling keeps it.
    EXPECT_EQ(first->textContent()->toUTF8String(), "line\n");
    EXPECT_EQ(root->lastChild()->textContent()->toUTF8String(), "end");
    EXPECT_EQ(root->textContent()->toUTF8String(), "line\nend");
    // A document has no text content of its own: the answer is null, not an empty string.
    EXPECT_EQ(document()->textContent(), nullptr);

    Node* only = first->firstChild();
    // With the comment gone, the text "line\n" is the only child, which the next step needs.
    first->removeChild(first->lastChild());
    // Setting the text that the single text child already holds keeps that very node. The check is
    // on the pointer, since the text alone would look the same either way.
    first->setTextContent(str("line\n"));
    EXPECT_EQ(first->firstChild(), only);
    // Different text gives a new node in place of the old one.
    first->setTextContent(str("new"));
    EXPECT_NE(first->firstChild(), only);
    EXPECT_EQ(childNames(first), "'new'");
    // Null removes the children and puts nothing in their place.
    first->setTextContent(nullptr);
    EXPECT_FALSE(first->hasChildren());
}

TEST_F(NodeQueriesTest, NamespaceLookup)
{
    String* xmlns = xmlnsNamespaceURI();
    auto* root = element("html");
    // Declares the prefix foo on the root, as xmlns:foo="urn:foo" would. The nodes below don't
    // declare it, so a lookup from them has to climb to here.
    static_cast<Element*>(root)->setAttribute(
        QualifiedName(str("xmlns"), xmlns, str("foo")), str("urn:foo"));
    auto* child = root->appendChild(element("b"));
    auto* leaf = child->appendChild(text("t"));
    // A text node has no declarations, so the question passes to its parent and on up to the root.
    EXPECT_EQ(leaf->lookupNamespaceURI(str("foo"))->toUTF8String(), "urn:foo");
    // No default namespace is declared anywhere; the answer is the namespace of the unprefixed
    // elements themselves. The empty prefix and null ask the same question, and the next check
    // compares the two answers as pointers.
    EXPECT_EQ(leaf->lookupNamespaceURI(str(""))->toUTF8String(), "http://www.w3.org/1999/xhtml");
    EXPECT_EQ(leaf->lookupNamespaceURI(nullptr), leaf->lookupNamespaceURI(str("")));
    EXPECT_EQ(child->lookupPrefix(str("urn:foo"))->toUTF8String(), "foo");
    EXPECT_EQ(child->lookupPrefix(str("")), nullptr);
    EXPECT_TRUE(child->isDefaultNamespace(str("http://www.w3.org/1999/xhtml")));
    // Null would mean no namespace, and this element's default is the XHTML one.
    EXPECT_FALSE(child->isDefaultNamespace(nullptr));
    // A fragment without a parent has no element to ask, so the answer is null.
    EXPECT_EQ((new DocumentFragment(document()))->lookupNamespaceURI(nullptr), nullptr);
}

// A single parent is edited step by step, and each expected list starts from the one before it.
TEST_F(NodeQueriesTest, ChildNodeConveniences)
{
    auto* parent = element("div");
    auto* a = parent->appendChild(element("a"));
    auto* b = parent->appendChild(element("b"));
    auto* c = element("c");
    // Each entry holds either a node or a string, with 1 as its last value for a node and 2 for a
    // string. A string is inserted as a text node.
    Node::NodeOrString arguments[] = { { c, nullptr, 1 }, { nullptr, str("s"), 2 } };
    b->before(arguments, 2);
    EXPECT_EQ(childNames(parent), "A C 's' B");
    Node::NodeOrString moveA[] = { { a, nullptr, 1 } };
    // The node is already a child, so it is moved and not duplicated: it disappears from the front
    // and comes back after b.
    b->after(moveA, 1);
    EXPECT_EQ(childNames(parent), "C 's' B A");
    Node::NodeOrString replacement[] = { { nullptr, str("r"), 2 } };
    // c leaves the parent here and is not inserted again, which the last check of the test depends
    // on.
    c->replaceWith(replacement, 1);
    EXPECT_EQ(childNames(parent), "'r' 's' B A");
    parent->prepend(moveA, 1);
    EXPECT_EQ(childNames(parent), "A 'r' 's' B");

    // Without a parent nothing happens.
    auto* orphan = element("o");
    // c is among the arguments but must stay without a parent, as there is no place beside the
    // orphan to put it.
    orphan->before(arguments, 2);
    orphan->after(arguments, 2);
    orphan->replaceWith(arguments, 2);
    EXPECT_EQ(orphan->parentNode(), nullptr);
    EXPECT_EQ(c->parentNode(), nullptr);
}

TEST_F(NodeQueriesTest, NavigationAndRoots)
{
    // The children are a text, an element, a comment and an element. The element queries see only
    // the second and fourth, while length() and the zero-based childIndex() count all four.
    auto* root = element("div");
    root->appendChild(text("t"));
    auto* first = root->appendChild(element("a"));
    root->appendChild(new Comment(document(), str("c")));
    auto* last = root->appendChild(element("b"));
    EXPECT_EQ(root->firstElementChild(), first);
    EXPECT_EQ(root->lastElementChild(), last);
    EXPECT_EQ(first->nextElementSibling(), last);
    EXPECT_EQ(last->previousElementSibling(), first);
    EXPECT_EQ(root->childElementCount(), 2u);
    EXPECT_EQ(root->length(), 4u);
    EXPECT_EQ(last->childIndex(), 3u);
    EXPECT_TRUE(first->isDescendantOf(root));
    EXPECT_FALSE(root->isDescendantOf(first));
    // Text length is in UTF-16 units. The four UTF-8 bytes are one character beyond the 16-bit
    // range and take two units, so with the "a" the length is 3.
    EXPECT_EQ(text("a\xF0\x9F\x98\x80")->length(), 3u);

    auto* host = element("h");
    ShadowRoot* shadow = static_cast<Element*>(host)->attachShadowRoot(false);
    Node* inside = shadow->appendChild(element("i"));
    EXPECT_EQ(inside->getRootNode(false), shadow);
    EXPECT_EQ(inside->getRootNode(true), shadow);

    // The deep copy must equal its source through all four children; the shallow one below has
    // none.
    Node* copy = root->cloneNode(true);
    EXPECT_TRUE(copy->isEqualNode(root));
    EXPECT_EQ(root->cloneNode(false)->firstChild(), nullptr);
}

} // namespace
