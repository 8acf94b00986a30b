// Queries, traversal and ranges over a chain of 200,000 nested elements:
// each walks without recursing per level, so none runs out of stack.
#include "DOMTestSupport.h"

#include "core/dom/DocumentFragment.h"
#include "core/dom/NodeIterator.h"
#include "core/dom/NodeList.h"
#include "core/dom/Range.h"
#include "core/dom/TreeWalker.h"

using namespace DOMTest;

namespace {

class DeepChainOperationsTest : public DOMFixture { };

TEST_F(DeepChainOperationsTest, FinishOnAChainOf200000)
{
    const int depth = 200000;
    Element* bottom = element("b");
    bottom->appendChild(text("end"));
    Element* top = bottom;
    // The chain grows upwards, each new parent taking the current top, and joins the document
    // last. It ends with 200,001 elements and one text node.
    for (int i = 0; i < depth; ++i) {
        Element* parent = element("b");
        parent->appendChild(top);
        top = parent;
    }
    document()->appendChild(top);

    // Every element but the topmost has a b parent, which gives exactly depth matches.
    EXPECT_EQ(document()->querySelectorAll(str("b > b"))->length(), static_cast<unsigned>(depth));
    EXPECT_EQ(bottom->closest(str("p")), nullptr);
    EXPECT_EQ(bottom->closest(str("b > b")), bottom);

    NodeIterator* iterator = document()->createNodeIterator(document(), 0xffffffffu, nullptr);
    unsigned forwards = 0;
    while (iterator->nextNode())
        ++forwards;
    unsigned backwards = 0;
    while (iterator->previousNode())
        ++backwards;
    // The iterator also returns its root: 1 document, 200,001 elements and 1 text make depth + 3.
    EXPECT_EQ(forwards, static_cast<unsigned>(depth + 3));
    EXPECT_EQ(backwards, forwards);

    TreeWalker* walker = document()->createTreeWalker(document(), 1, nullptr);
    unsigned down = 0;
    while (walker->nextNode())
        ++down;
    unsigned up = 0;
    while (walker->parentNode())
        ++up;
    // The walker shows elements only and starts on the document without counting it, hence depth +
    // 1. Climbing from the bottom element then passes its depth ancestors.
    EXPECT_EQ(down, static_cast<unsigned>(depth + 1));
    EXPECT_EQ(up, static_cast<unsigned>(depth));

    Range* range = document()->createRange();
    // The range starts after the "e" of "end" and closes behind the top element, so extraction has
    // to split every level. "nd" moves out and "e" stays.
    range->setStart(bottom->firstChild(), 1);
    range->setEnd(document(), 1);
    EXPECT_EQ(utf8(range->toString()), "nd");
    DocumentFragment* fragment = range->extractContents();
    EXPECT_EQ(utf8(fragment->textContent()), "nd");
    EXPECT_EQ(utf8(top->textContent()), "e");
}

} // namespace
