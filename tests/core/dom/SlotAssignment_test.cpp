// Slot assignment: a host's children go to the first slot of their slot
// name in the shadow tree, are reassigned when slots or names change, and
// flatten through nested slots on request.
#include "DOMTestSupport.h"

#include "core/dom/EventListener.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLSlotElement.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

class SlotAssignmentTest : public DOMFixture {
protected:
    // The attributes are set while the element is still detached, so its slot or name is already
    // known at the moment a test appends it to a host or a shadow root.
    Element* withAttributes(const char* tag, std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        Element* created = element(tag);
        for (const auto& attribute : attributes)
            created->setAttribute(attribute.first, str(attribute.second));
        return created;
    }
    // Elements show as their id and text nodes as # with their data, in list order: a text t
    // followed by an element with the id y gives "#t y".
    static std::string names(const GCVector<Node*>& nodes)
    {
        std::string out;
        for (Node* node : nodes) {
            if (!out.empty())
                out += " ";
            // What is not text is cast to Element unchecked, so the list may hold no other kinds
            // of node.
            if (node->isText())
                out += "#" + utf8(static_cast<Text*>(node)->data());
            else
                out += utf8(static_cast<Element*>(node)->getAttribute("id"));
        }
        return out;
    }
    // Unchecked as well: only for nodes that were made with the tag slot.
    static HTMLSlotElement* slot(Node* node) { return static_cast<HTMLSlotElement*>(node); }
};

TEST_F(SlotAssignmentTest, ChildrenGoToTheFirstSlotOfTheirName)
{
    Element* host = element("div");
    ShadowRoot* root = host->attachShadow(ShadowRootInit());
    Element* first = static_cast<Element*>(root->appendChild(withAttributes("slot", { { "name", "a" }, { "id", "s1" } })));
    Element* second = static_cast<Element*>(root->appendChild(withAttributes("slot", { { "name", "a" }, { "id", "s2" } })));
    // A slot without a name attribute stands for the empty name, which is also the name of text
    // nodes and of elements without a slot attribute.
    Element* fallback = static_cast<Element*>(root->appendChild(withAttributes("slot", { { "id", "default" } })));
    // Both s1 and s2 are named a; s1 wins as it comes first in the tree, so s2 stays empty for
    // now.
    host->appendChild(withAttributes("i", { { "id", "x" }, { "slot", "a" } }));
    host->appendChild(text("t"));
    host->appendChild(withAttributes("b", { { "id", "y" } }));
    // No slot is called nowhere, so z belongs to no slot, and it doesn't fall back to the default
    // one either.
    host->appendChild(withAttributes("u", { { "id", "z" }, { "slot", "nowhere" } }));

    EXPECT_EQ(names(slot(first)->assignedNodes()), "x");
    EXPECT_EQ(names(slot(second)->assignedNodes()), "");
    EXPECT_EQ(names(slot(fallback)->assignedNodes()), "#t y");
    // The same slot seen through assignedElements, which leaves out the text node.
    EXPECT_EQ(names(slot(fallback)->assignedElements()), "y");
    EXPECT_EQ(static_cast<Element*>(host->firstChild())->assignedSlot(), first);
    EXPECT_EQ(static_cast<Element*>(host->lastChild())->assignedSlot(), nullptr);
    // The empty string looks up the slot without a name attribute.
    EXPECT_EQ(root->findSlot(str("")), fallback);

    // Renaming the first slot moves x to the second; renaming z's slot
    // attribute moves it at once.
    first->setAttribute("name", str("other"));
    EXPECT_EQ(names(slot(second)->assignedNodes()), "x");
    // The last child is z, and "other" is what the first slot has just been renamed to.
    static_cast<Element*>(host->lastChild())->setAttribute("slot", str("other"));
    EXPECT_EQ(names(slot(first)->assignedNodes()), "z");
    // A removed child leaves its slot.
    host->removeChild(host->lastChild());
    EXPECT_EQ(names(slot(first)->assignedNodes()), "");
}

// The parser's appends skip the checks and most hooks of a script's, yet a
// shadow host still has the children it gets assigned, one by one, and a
// plain element none.
TEST_F(SlotAssignmentTest, TheParsersAppendsToAHostAreAssigned)
{
    Element* host = element("div");
    ShadowRoot* root = host->attachShadow(ShadowRootInit());
    Element* named = static_cast<Element*>(root->appendChild(withAttributes("slot", { { "name", "a" }, { "id", "s1" } })));
    Element* fallback = static_cast<Element*>(root->appendChild(withAttributes("slot", { { "id", "default" } })));
    host->parserAppendChild(withAttributes("i", { { "id", "x" }, { "slot", "a" } }));
    // Read between the appends: x has to be in its slot before any later child comes along.
    EXPECT_EQ(names(slot(named)->assignedNodes()), "x");
    EXPECT_EQ(names(slot(fallback)->assignedNodes()), "");
    host->parserAppendChild(text("t"));
    host->parserAppendChild(withAttributes("b", { { "id", "y" } }));
    EXPECT_EQ(names(slot(fallback)->assignedNodes()), "#t y");
    EXPECT_EQ(static_cast<Element*>(host->lastChild())->assignedSlot(), fallback);

    Element* plain = element("div");
    // Though z asks for a slot named a, plain has no shadow root to look it up in, and the slot of
    // the other host must not pick it up.
    Element* child = static_cast<Element*>(plain->parserAppendChild(withAttributes("i", { { "id", "z" }, { "slot", "a" } })));
    EXPECT_EQ(child->assignedSlot(), nullptr);
    EXPECT_EQ(names(slot(named)->assignedNodes()), "x");
}

TEST_F(SlotAssignmentTest, NestedSlotsFlattenOnRequest)
{
    // outer's shadow tree holds inner host whose own slot shows outer's slot.
    Element* outer = element("div");
    // From here on inner is a node in outer's shadow tree, and further down it becomes a host of
    // its own.
    ShadowRoot* outerRoot = outer->attachShadow(ShadowRootInit());
    Element* inner = static_cast<Element*>(outerRoot->appendChild(element("div")));
    // S2 has two roles: it is a slot of outer's shadow tree, and as a child of inner it is also a
    // node that inner's own slot can be assigned.
    Element* outerSlot = static_cast<Element*>(inner->appendChild(withAttributes("slot", { { "id", "S2" } })));
    inner->appendChild(withAttributes("p", { { "id", "e" } }));
    ShadowRoot* innerRoot = inner->attachShadow(ShadowRootInit());
    Element* innerSlot = static_cast<Element*>(innerRoot->appendChild(element("slot")));
    // attachShadow came after the children: assign them now.
    innerRoot->updateSlotElements(true);
    // Neither a nor b has a slot attribute, so both go to S2, the nameless slot in outer's shadow
    // tree.
    outer->appendChild(withAttributes("a", { { "id", "a" } }));
    outer->appendChild(withAttributes("b", { { "id", "b" } }));

    AssignedNodesOptions flatten;
    flatten.flatten = true;
    // Without flatten the list shows inner's children as they are, with S2 itself in it.
    EXPECT_EQ(names(slot(innerSlot)->assignedNodes()), "S2 e");
    // With flatten, S2 is replaced in place by what it was assigned, so "S2 e" becomes "a b e",
    // with a and b ahead of e.
    EXPECT_EQ(names(slot(innerSlot)->assignedNodes(flatten)), "a b e");
    EXPECT_EQ(names(slot(innerSlot)->assignedElements(flatten)), "a b e");
    outer->removeChild(outer->firstChild());
    outer->removeChild(outer->firstChild());
    // S2 now has no assigned nodes and no children of its own to show instead, so it adds nothing
    // and e is left alone.
    EXPECT_EQ(names(slot(innerSlot)->assignedNodes(flatten)), "e");
    EXPECT_EQ(names(slot(outerSlot)->assignedNodes()), "");
}

TEST_F(SlotAssignmentTest, SlotchangeFiresOnceAfterTheChanges)
{
    Element* host = element("div");
    ShadowRoot* root = host->attachShadow(ShadowRootInit());
    Element* only = static_cast<Element*>(root->appendChild(element("slot")));
    // The listener holds the counter by reference, so it must live until the last delivery of the
    // test.
    unsigned fired = 0;
    only->addEventListener(str("slotchange"), EventListener::create(instance().function([&](const FakeCall&) {
        ++fired;
        return Kestrone::ValueRef::createUndefined();
    })),
        false);
    host->appendChild(withAttributes("b", { { "id", "y" } }));
    host->appendChild(text("t"));
    // Both appends changed the slot's list, yet they are folded into one event by the time this
    // returns.
    document()->deliverMutationObservers();
    EXPECT_EQ(fired, 1u);
    // A change that leaves the list as it was signals nothing.
    host->setAttribute("title", str("x"));
    // An empty slot attribute means the same default slot as a missing one, so y stays where it
    // is.
    static_cast<Element*>(host->firstChild())->setAttribute("slot", str(""));
    // Needed before the second check: an event that was still waiting to be delivered would not
    // show in the count.
    document()->deliverMutationObservers();
    EXPECT_EQ(fired, 1u);
}

TEST_F(SlotAssignmentTest, ManualRootsAssignNothing)
{
    Element* host = element("div");
    ShadowRootInit init;
    // The value 0 turns off assignment by name, as the empty list and the null below show.
    init.slotAssignment = 0;
    ShadowRoot* root = host->attachShadow(init);
    Element* only = static_cast<Element*>(root->appendChild(element("slot")));
    host->appendChild(withAttributes("b", { { "id", "y" } }));
    // A slot that arrives after the child doesn't set off an assignment either; the first slot
    // still holds nothing.
    root->appendChild(element("slot"));
    EXPECT_EQ(names(slot(only)->assignedNodes()), "");
    // In a root that assigns by name this lookup gives the nameless slot, as in the first test;
    // here it finds none although there are two.
    EXPECT_EQ(root->findSlot(str("")), nullptr);
}

} // namespace
