/*
 * Steps through small trees with NodeIterator and TreeWalker and compares the nodes they give as
 * strings of labels. Filters are script values, either a function or an object whose method is
 * called, and both their answers and their throws have to come through correctly. An iterator
 * keeps a reference node and a flag for the side its pointer is on, and a removal from the tree
 * can change both. A walker keeps only a current node, which stays where it was when a step finds
 * nothing or throws.
 */
#include "DOMTestSupport.h"

#include "core/dom/Attr.h"
#include "core/dom/Comment.h"
#include "core/dom/NodeIterator.h"
#include "core/dom/TreeWalker.h"

#include <gc.h>

#include <string>

using namespace DOMTest;

namespace {

// Every bit is set, so no type of node is hidden and the filter alone decides.
constexpr uint32_t showAll = 0xffffffffu;
// The bit for a node type is 1 shifted left by the type less one; elements have type 1, so their
// bit is 1.
constexpr uint32_t showElements = 1;

class TraversalTest : public DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        Node* html = document()->appendChild(element("html"));
        body = static_cast<Element*>(html->appendChild(element("body")));
    }
    Element* byId(const char* id) { return document()->getElementById(str(id)); }
    // Only for wrappers of nodes, such as the argument a filter is called with; neither cast is
    // checked.
    static Node* nodeOf(Kestrone::ValueRef* wrapper) { return static_cast<Node*>(wrapperOf(wrapper)->holder); }
    // Text shows as its data in quotes, an element as its id, and the rest by node name, so a body
    // without an id reads "BODY".
    static std::string label(const Node* node)
    {
        if (!node)
            return "(null)";
        if (node->isText())
            return "'" + utf8(static_cast<const Text*>(node)->data()) + "'";
        // Stays null for nodes such as a document or a comment, which have no id to read.
        const Element* element = node->isElement() ? static_cast<const Element*>(node) : nullptr;
        return element && element->idAtom()->length() ? utf8(element->idAtom()) : utf8(node->nodeName());
    }
    // A filter answering by the node's label: the map's value, else skip.
    Kestrone::ValueRef* filterBy(std::map<std::string, Kestrone::ValueRef*> answers, Kestrone::ValueRef* otherwise)
    {
        // The map and the default are copied into the lambda, as the filter is called long after
        // filterBy has returned.
        return instance().function([answers, otherwise](const FakeCall& call) {
            auto found = answers.find(label(nodeOf(call.arguments[0])));
            return found == answers.end() ? otherwise : found->second;
        });
    }
    // Takes steps until one gives null and joins the labels. The node that a walker or iterator
    // was on beforehand is listed only if a step returns it.
    template <typename Step> std::string walk(Step step)
    {
        std::string out;
        while (Node* node = step())
            out += (out.empty() ? "" : " ") + label(node);
        return out;
    }

    Element* body { nullptr };
};

TEST_F(TraversalTest, IteratorWalksBothWaysAndFollowsRemovals)
{
    body->setInnerHTML(str("<div id=r><p id=a>x</p><p id=b><i id=c></i></p><p id=d></p></div>"));
    Element* root = byId("r");
    NodeIterator* iterator = document()->createNodeIterator(root, showElements, nullptr);
    EXPECT_EQ(label(iterator->nextNode()), "r");
    // Turning round gives the same node again: nextNode left the pointer after r, and previousNode
    // passes back over r and ends before it.
    EXPECT_EQ(label(iterator->previousNode()), "r");
    EXPECT_TRUE(iterator->pointerBeforeReferenceNode());
    // The pointer is before r, so r comes first once more; at the far end d is likewise the first
    // node on the way back.
    EXPECT_EQ(walk([&] { return iterator->nextNode(); }), "r a b c d");
    EXPECT_EQ(walk([&] { return iterator->previousNode(); }), "d c b a r");

    // With all nodes shown the order is r, a, 'x', b, c, d. The steps nnnnp end on b with the
    // pointer before it, and removing b takes c along, so the reference moves on to d, the first
    // node after them. With the pointer after b it moves back to 'x' instead.
    struct {
        const char* what;
        const char* steps; // n nextNode, p previousNode, before the removal
        const char* removed;
        const char* reference;
        // In the row for the last subtree nothing follows d inside the root, so the reference goes
        // back to c and the flag turns to false. Removing the root itself changes nothing, as the
        // reference goes with it.
        bool before;
    } cases[] = {
        { "the reference, pointer before it", "nnnnp", "b", "d", true },
        { "the reference, pointer after it", "nnnn", "b", "'x'", false },
        { "an ancestor of the reference", "nnnnn", "b", "'x'", false },
        { "the last subtree, pointer before it", "nnnnnnp", "d", "c", false },
        { "the root", "nn", "r", "a", false },
        { "elsewhere", "nn", "d", "a", false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Parsed again for each row, because the row before has taken nodes out.
        body->setInnerHTML(str("<div id=r><p id=a>x</p><p id=b><i id=c></i></p><p id=d></p></div>"));
        iterator = document()->createNodeIterator(byId("r"), showAll, nullptr);
        for (const char* step = row.steps; *step; ++step)
            *step == 'n' ? iterator->nextNode() : iterator->previousNode();
        Element* removed = byId(row.removed);
        removed->parentNode()->removeChild(removed);
        EXPECT_EQ(label(iterator->referenceNode()), row.reference);
        EXPECT_EQ(iterator->pointerBeforeReferenceNode(), row.before);
    }
}

TEST_F(TraversalTest, IteratorFilters)
{
    body->setInnerHTML(str("<p id=a></p><p id=b></p><p id=c></p>"));
    // Reject and skip alike; an answer that is no number or boolean rejects.
    Kestrone::ValueRef* filter = filterBy({ { "a", Kestrone::ValueRef::createInt32(2) }, { "b", instance().createScriptString(str("1")) },
                                          { "c", Kestrone::ValueRef::createBoolean(true) } },
        Kestrone::ValueRef::createInt32(3));
    // body is asked first and skipped with 3, a is rejected with 2, and b answers a string. The
    // true for c counts as an accept, so c is the only node given.
    NodeIterator* iterator = document()->createNodeIterator(body, showAll, filter);
    EXPECT_EQ(walk([&] { return iterator->nextNode(); }), "c");

    // An object filter's acceptNode; a number out of range rejects.
    Kestrone::ValueRef* object = instance().handlerObject([](const FakeCall& call) {
        return label(nodeOf(call.arguments[0])) == "b" ? Kestrone::ValueRef::createInt32(1) : Kestrone::ValueRef::createInt32(7);
    });
    iterator = document()->createNodeIterator(body, showAll, object);
    // The 7 for body, a and c is no valid answer, so only b comes through.
    EXPECT_EQ(walk([&] { return iterator->nextNode(); }), "b");

    // A throw reaches the caller, reported, with the reference unmoved.
    iterator = document()->createNodeIterator(body, showAll, instance().function([](const FakeCall& call) -> Kestrone::ValueRef* {
        // b is the third node asked, so two steps succeed before the throw.
        if (label(nodeOf(call.arguments[0])) == "b")
            throw FakeThrow { Kestrone::ValueRef::createInt32(42) };
        return Kestrone::ValueRef::createInt32(1);
    }));
    EXPECT_EQ(label(iterator->nextNode()), "BODY");
    EXPECT_EQ(label(iterator->nextNode()), "a");
    try {
        iterator->nextNode();
        // Reached only if the step returns normally, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no throw";
    } catch (ScriptExceptionValue* thrown) {
        EXPECT_EQ(thrown->value->asInt32(), 42);
    }
    EXPECT_EQ(instance().reportedThrows, 1u);
    // The last node accepted, with the pointer still after it, as if the failed step had not been
    // taken.
    EXPECT_EQ(label(iterator->referenceNode()), "a");
    EXPECT_FALSE(iterator->pointerBeforeReferenceNode());
}

TEST_F(TraversalTest, DocumentHoldsIteratorsWeakly)
{
    body->setInnerHTML(str("<p></p>"));
    // An iterator whose root is an attribute is not entered in the document's register, so the
    // count stays 0.
    Attr* attr = document()->createAttribute(str("x"));
    document()->createNodeIterator(attr, showAll, nullptr);
    EXPECT_EQ(document()->registeredNodeIteratorCount(), 0u);
    // Used again after the collection, so this one has to survive.
    NodeIterator* held = document()->createNodeIterator(body, showAll, nullptr);
    for (int i = 0; i < 1000; ++i)
        document()->createNodeIterator(body, showAll, nullptr);
    GC_gcollect();
    // Asks for fewer than 50 out of 1001 and not for exactly one: the collector scans the stack
    // conservatively, and a stale pointer there can keep a few iterators alive.
    EXPECT_LT(document()->registeredNodeIteratorCount(), 50u);
    EXPECT_GE(document()->registeredNodeIteratorCount(), 1u);
    // Two steps give body and then the p, so the reference is the node about to be removed.
    held->nextNode();
    held->nextNode();
    // The parser's removals are told too.
    body->parserRemoveChild(body->firstChild());
    // The pointer was after the p, so the reference falls back to the node before it.
    EXPECT_EQ(held->referenceNode(), body);
}

TEST_F(TraversalTest, WalkerMoves)
{
    body->setInnerHTML(str("<div id=r>t<p id=a>u<i id=b></i></p><p id=c><b id=d></b></p>v</div>"));
    TreeWalker* walker = document()->createTreeWalker(byId("r"), showElements, nullptr);
    // The text t comes first in r but is hidden by the mask, so the move goes on to a.
    EXPECT_EQ(label(walker->firstChild()), "a");
    EXPECT_EQ(label(walker->nextSibling()), "c");
    // A move that finds nothing leaves the walker on c, which is why previousSibling then gives a.
    EXPECT_EQ(walker->nextSibling(), nullptr);
    EXPECT_EQ(label(walker->previousSibling()), "a");
    EXPECT_EQ(label(walker->parentNode()), "r");
    // The root is the upper limit, although r has a parent in the document.
    EXPECT_EQ(walker->parentNode(), nullptr);
    EXPECT_EQ(label(walker->lastChild()), "c");
    // From c, the walk back enters the preceding subtree at its deepest last node, so b comes
    // before its parent a.
    EXPECT_EQ(walk([&] { return walker->previousNode(); }), "b a r");
    // Starts from r, which is not given itself; an iterator would return its root first.
    EXPECT_EQ(walk([&] { return walker->nextNode(); }), "a b c d");

    TreeWalker* all = document()->createTreeWalker(byId("r"), showAll, nullptr);
    EXPECT_EQ(walk([&] { return all->nextNode(); }), "'t' a 'u' b c d 'v'");
    EXPECT_EQ(walk([&] { return all->previousNode(); }), "d c b 'u' a 't' r");

    auto* empty = new HTMLDocument(nullptr, nullptr, &instance());
    empty->appendChild(empty->createComment(str("c")));
    // The mask hides the comment, and there is nothing else below the root.
    EXPECT_EQ(empty->createTreeWalker(empty, showElements, nullptr)->nextNode(), nullptr);
}

TEST_F(TraversalTest, WalkerFilters)
{
    body->setInnerHTML(str("<div id=r><p id=a><i id=x></i></p><p id=b></p></div>"));
    // false rejects: firstChild goes on to the next sibling, lastChild
    // answers null at once for a number outside 1 to 3.
    TreeWalker* walker = document()->createTreeWalker(
        byId("r"), showAll, filterBy({ { "a", Kestrone::ValueRef::createBoolean(false) } }, Kestrone::ValueRef::createBoolean(true)));
    EXPECT_EQ(label(walker->firstChild()), "b");
    walker = document()->createTreeWalker(byId("r"), showAll, filterBy({ { "b", Kestrone::ValueRef::createInt32(9) } }, Kestrone::ValueRef::createInt32(1)));
    EXPECT_EQ(walker->lastChild(), nullptr);
    // Skip descends, reject does not.
    walker = document()->createTreeWalker(byId("r"), showAll, filterBy({ { "a", Kestrone::ValueRef::createInt32(3) } }, Kestrone::ValueRef::createInt32(1)));
    // Skipping a hides only a itself: its child x is still visited.
    EXPECT_EQ(walk([&] { return walker->nextNode(); }), "x b");
    // Rejecting a leaves out its whole subtree, x included.
    walker = document()->createTreeWalker(byId("r"), showAll, filterBy({ { "a", Kestrone::ValueRef::createInt32(2) } }, Kestrone::ValueRef::createInt32(1)));
    EXPECT_EQ(walk([&] { return walker->nextNode(); }), "b");

    // Re-entry from the filter throws InvalidStateError.
    TreeWalker* reentered = nullptr;
    // The -1 would remain if the filter were not called at all.
    Thrown inner { -1, "" };
    // The walker is captured by reference, as the filter has to exist before the walker that it
    // calls.
    reentered = document()->createTreeWalker(byId("r"), showAll, instance().function([&](const FakeCall&) {
        // The inner throw is caught here, so the filter can still accept and the outer step gives
        // a.
        inner = thrownBy([&] { reentered->nextNode(); });
        return Kestrone::ValueRef::createInt32(1);
    }));
    EXPECT_EQ(label(reentered->nextNode()), "a");
    EXPECT_EQ(inner.code, 11);
    EXPECT_EQ(inner.message, "InvalidStateError");

    // An object filter answering a string: TypeError; a function: reject.
    Kestrone::ValueRef* answer = instance().createScriptString(str("1"));
    walker = document()->createTreeWalker(byId("r"), showAll, instance().handlerObject([=](const FakeCall&) { return answer; }));
    Thrown thrown = thrownBy([&] { walker->nextNode(); });
    EXPECT_EQ(thrown.code, 105);
    // The failed step has not moved the walker off its root.
    EXPECT_EQ(label(walker->currentNode()), "r");
    walker = document()->createTreeWalker(byId("r"), showAll, instance().function([=](const FakeCall&) { return answer; }));
    // The same string from a plain function rejects every node, so the walk finds nothing and
    // doesn't throw.
    EXPECT_EQ(walker->nextNode(), nullptr);

    // A throw leaves the current node where it was.
    walker = document()->createTreeWalker(byId("r"), showAll, instance().function([](const FakeCall& call) -> Kestrone::ValueRef* {
        if (label(nodeOf(call.arguments[0])) == "b")
            throw FakeThrow { Kestrone::ValueRef::createInt32(7) };
        return Kestrone::ValueRef::createInt32(1);
    }));
    // From x the next node in the tree is b, where the filter throws; the accepting answer is not
    // reached on this path.
    walker->setCurrentNode(byId("x"));
    EXPECT_THROW(walker->nextNode(), ScriptExceptionValue*);
    EXPECT_EQ(label(walker->currentNode()), "x");
}

} // namespace
