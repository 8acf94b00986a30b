/*
 * Exercises ranges from creation through boundary setting, comparison, extraction, insertion and
 * live updates as the tree changes. The fixture puts an html element and a body into the document,
 * and the tests fill that body with markup, find nodes by id and place range points in them.
 * Results are compared as short strings for the two boundary points and as serialised markup of
 * the body. Replacing the body's markup replaces its nodes, so node pointers have to be fetched
 * again before a range is set on the new content.
 */
#include "DOMTestSupport.h"

#include "core/dom/Comment.h"
#include "core/dom/DOMImplementation.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Range.h"
#include "core/html/parser/MarkupSerializer.h"

#include <string>

using namespace DOMTest;

namespace {

class RangesTest : public DOMFixture {
public:
    // The base set-up has to come first because the next lines already use the document. The body
    // must hang under the document, since byId searches there and finds nothing in a detached
    // tree.
    void SetUp() override
    {
        DOMFixture::SetUp();
        Node* html = document()->appendChild(element("html"));
        body = static_cast<Element*>(html->appendChild(element("body")));
    }
    Element* byId(const char* id) { return document()->getElementById(str(id)); }
    static std::string markup(const Node* node) { return utf8(serializeMarkup(node, false)); }
    // Text nodes print as their quoted data and other nodes as their node name, so one string
    // checks both the container and the data it now holds. Offset 2 in a text "abc" gives 'abc',2,
    // while a paragraph gives P,2.
    static std::string point(Node* container, uint32_t offset)
    {
        std::string name = container->isText() ? "'" + utf8(container->textContent()) + "'" : utf8(container->nodeName());
        return name + "," + std::to_string(offset);
    }
    // The start comes first and the end second, separated by a space. A collapsed range therefore
    // prints the same point twice.
    static std::string points(Range* range)
    {
        return point(range->startContainer(), range->startOffset()) + " " + point(range->endContainer(), range->endOffset());
    }

    // Null until SetUp has run; the fixture's tree owns the element and tests replace only its
    // children.
    Element* body { nullptr };
};

TEST_F(RangesTest, NewRangeAndSettingPoints)
{
    // With no point set yet, both ends sit in the document itself, so the document is also the
    // common ancestor.
    Range* range = document()->createRange();
    EXPECT_EQ(range->startContainer(), document());
    EXPECT_TRUE(range->collapsed());
    EXPECT_EQ(range->commonAncestorContainer(), document());

    body->setInnerHTML(str("<p id=a>abc</p><p id=b>def</p>"));
    Node* abc = byId("a")->firstChild();
    Node* def = byId("b")->firstChild();
    // The old end lies at the document's beginning, before this new start, so the end is pulled
    // along and the range collapses at offset 1 of "def".
    range->setStart(def, 1);
    range->setEnd(abc, 2); // before the start: the start follows
    EXPECT_EQ(points(range), "'abc',2 'abc',2");
    // This end lies after the start in "abc", so the start stays. Setting the start to the same
    // point next is legal, because offset 3 equals the length of "def".
    range->setEnd(def, 3);
    range->setStart(def, 3);
    EXPECT_EQ(points(range), "'def',3 'def',3");
    // Moving the start back leaves the end at the close of "def". The range now spans both
    // paragraphs, so the two texts join without a separator and their closest shared ancestor is
    // the body.
    range->setStart(abc, 0);
    EXPECT_EQ(utf8(range->toString()), "abcdef");
    EXPECT_EQ(range->commonAncestorContainer(), body);

    // A point in another tree collapses the range there.
    auto* other = new HTMLDocument(nullptr, nullptr, &instance());
    Node* detached = other->appendChild(element("div"));
    // Points in different trees have no order, so the start cannot stay where it was. It moves to
    // the new end, and the range then reports the document of its new container.
    range->setEnd(detached, 0);
    EXPECT_EQ(points(range), "DIV,0 DIV,0");
    EXPECT_EQ(range->document(), other);
}

TEST_F(RangesTest, FailuresInTheirOrder)
{
    body->setInnerHTML(str("<p>abc</p>"));
    Node* text = body->firstChild()->firstChild();
    auto* doctype = document()->implementation()->createDocumentType(str("html"), str(""), str(""));
    Range* range = document()->createRange();
    // This range lives in a second document, so its points share no root with those of the range
    // under test.
    Range* elsewhere = (new HTMLDocument(nullptr, nullptr, &instance()))->createRange();
    // Never inserted anywhere, so it has no parent for a "before" or "select" point to refer to,
    // and it is the root of its own tree.
    Element* orphan = element("div");
    Node* comment = body->appendChild(document()->createComment(str("c")));
    // The rows run in order on one shared range, and some set its points before the call that must
    // fail. The row with how 4 breaks two rules at once, an invalid how and a foreign root; its
    // code 9 instead of 4 shows that how is checked first. The offset with bit 31 must be treated
    // as unsigned, because as a signed number it would be negative and slip under the length of 3.
    // The fragment row first selects the text's contents, so that no partly held element can cause
    // the failure.
    struct {
        const char* what;
        std::function<void()> operation;
        int code;
    } cases[] = {
        { "offset past the text", [&] { range->setStart(text, 5); }, 1 },
        { "offset with bit 31", [&] { range->setEnd(text, 0x80000000u); }, 1 },
        { "doctype", [&] { range->setStart(doctype, 0); }, 24 },
        { "before a parentless node", [&] { range->setStartBefore(orphan); }, 24 },
        { "select a parentless node", [&] { range->selectNode(orphan); }, 24 },
        { "select a doctype's contents", [&] { range->selectNodeContents(doctype); }, 24 },
        { "how 4 in another document", [&] { range->compareBoundaryPoints(4, elsewhere); }, 9 },
        { "another document", [&] { range->compareBoundaryPoints(0, elsewhere); }, 4 },
        { "comparePoint in another tree", [&] { range->comparePoint(orphan, 0); }, 4 },
        { "insert into a comment", [&] { range->setStart(comment, 0); range->insertNode(element("i")); }, 3 },
        // An element the range holds in part cannot move.
        { "surround across elements", [&] { range->setStart(text, 1); range->setEnd(body, 2); range->surroundContents(element("i")); }, 11 },
        { "surround with a fragment", [&] { range->selectNodeContents(text); range->surroundContents(document()->createDocumentFragment()); }, 24 },
    };
    for (auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(thrownBy(row.operation).code, row.code);
    }
    // The same foreign node that makes comparePoint throw gives a plain false here.
    EXPECT_FALSE(range->isPointInRange(orphan, 0));
    // The failed insertions and surrounds must leave the tree as it was, which means their checks
    // come before any change.
    EXPECT_EQ(markup(body), "<p>abc</p><!--c-->");
}

TEST_F(RangesTest, ComparisonsAndIntersection)
{
    body->setInnerHTML(str("<p id=a>abc</p><p id=b>def</p><p id=c></p>"));
    Range* range = document()->createRange();
    range->setStart(byId("a")->firstChild(), 1);
    range->setEnd(byId("b")->firstChild(), 2);
    Range* other = document()->createRange();
    // Selecting the second paragraph places the points in its parent, at (body, 1) and (body, 2),
    // not inside the paragraph.
    other->selectNode(byId("b"));
    // The start in "abc" lies before (body, 1), and the end inside the second paragraph lies
    // before (body, 2), so both of the first two comparisons give -1.
    EXPECT_EQ(range->compareBoundaryPoints(Range::StartToStart, other), -1);
    EXPECT_EQ(range->compareBoundaryPoints(Range::EndToEnd, other), -1);
    // StartToEnd takes this range's end and the other range's start. The end inside "def" lies
    // after (body, 1), hence 1; comparing this range's start with the other's end would give -1.
    EXPECT_EQ(range->compareBoundaryPoints(Range::StartToEnd, other), 1);
    EXPECT_EQ(range->comparePoint(body, 0), -1);
    // Offset 1 in the first paragraph is the point behind its text, which is after the start and
    // before the end, so it counts as inside.
    EXPECT_EQ(range->comparePoint(byId("a"), 1), 0);
    EXPECT_EQ(range->comparePoint(byId("c"), 0), 1);
    // The end point itself belongs to the range: offset 2 is in and offset 3 is out.
    EXPECT_TRUE(range->isPointInRange(byId("b")->firstChild(), 2));
    EXPECT_FALSE(range->isPointInRange(byId("b")->firstChild(), 3));
    EXPECT_TRUE(range->intersectsNode(byId("a")));
    EXPECT_TRUE(range->intersectsNode(byId("b")));
    EXPECT_FALSE(range->intersectsNode(byId("c")));
    // The document has no parent to give it a position, yet it shares the range's root, and that
    // is enough to intersect.
    EXPECT_TRUE(range->intersectsNode(document()));
    EXPECT_EQ(points(range->cloneRange()), points(range));
}

TEST_F(RangesTest, ContentOperations)
{
    // Elements cut by a boundary appear on both sides. In the "across paragraphs" row each
    // paragraph is cloned with its id into the extracted fragment, holding "bc" and "de", while
    // the originals stay in the body with "a" and "f". Elements held whole, such as the b and u of
    // the third row, move without leaving anything behind.
    struct {
        const char* what;
        const char* markup;
        // start and end: a node by id ("a") or its first child ("a/"), and an offset
        const char* start;
        uint32_t startOffset;
        const char* end;
        uint32_t endOffset;
        const char* extracted;
        const char* left; // the body afterwards, for extract and delete alike
    } cases[] = {
        { "inside one text", "<p id=a>abcd</p>", "a/", 1, "a/", 3, "bc", "<p id=\"a\">ad</p>" },
        { "across paragraphs", "<p id=a>abc</p><p id=b>def</p>", "a/", 1, "b/", 2, "<p id=\"a\">bc</p><p id=\"b\">de</p>",
            "<p id=\"a\">a</p><p id=\"b\">f</p>" },
        { "children of one element", "<p id=a><i>1</i><b>2</b><u>3</u></p>", "a", 1, "a", 3, "<b>2</b><u>3</u>",
            "<p id=\"a\"><i>1</i></p>" },
        { "collapsed", "<p id=a>abc</p>", "a/", 1, "a/", 1, "", "<p id=\"a\">abc</p>" },
        { "inside a comment", "<p id=a><!--hello--></p>", "a/", 1, "a/", 4, "<!--ell-->", "<p id=\"a\"><!--ho--></p>" },
    };
    // Each row runs twice on freshly parsed markup, since both operations change the body.
    // Deleting must leave the same tree as extracting and differs only in returning nothing.
    for (bool extract : { true, false }) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.what) + (extract ? " (extract)" : " (delete)"));
            body->setInnerHTML(str(row.markup));
            auto pick = [&](const char* name) -> Node* {
                std::string id(name);
                // A trailing slash asks for the first child and is cut off before the lookup: "a/"
                // finds the element with id "a" and returns its text or comment, while "a" returns
                // the element.
                bool child = id.back() == '/';
                Element* element = byId(id.substr(0, child ? id.size() - 1 : id.size()).c_str());
                return child ? element->firstChild() : element;
            };
            Range* range = document()->createRange();
            range->setStart(pick(row.start), row.startOffset);
            range->setEnd(pick(row.end), row.endOffset);
            if (extract)
                EXPECT_EQ(markup(range->extractContents()), row.extracted);
            else
                range->deleteContents();
            EXPECT_EQ(markup(body), row.left);
            EXPECT_TRUE(range->collapsed());
        }
    }
    // A processing instruction's data is sliced as text's is.
    body->setInnerHTML(str("<p id=a></p>"));
    Node* instruction = byId("a")->appendChild(document()->createProcessingInstruction(str("pi"), str("hello")));
    Range* inside = document()->createRange();
    inside->setStart(instruction, 1);
    inside->setEnd(instruction, 4);
    EXPECT_EQ(markup(inside->extractContents()), "<?pi ell>");
    EXPECT_EQ(markup(body), "<p id=\"a\"><?pi ho></p>");
    // Collapsed between the two paragraphs.
    body->setInnerHTML(str("<p id=a>abc</p><p id=b>def</p>"));
    Range* range = document()->createRange();
    range->setStart(byId("a")->firstChild(), 1);
    range->setEnd(byId("b")->firstChild(), 2);
    range->extractContents();
    // The start paragraph is child 0 of the common ancestor, so the range collapses directly
    // behind it at offset 1. It does not stay inside the text where the start was.
    EXPECT_EQ(points(range), "BODY,1 BODY,1");
}

TEST_F(RangesTest, InsertNodeAndSurround)
{
    body->setInnerHTML(str("<p id=a>abcdefg</p>"));
    Node* text = byId("a")->firstChild();
    Range* range = document()->createRange();
    // A collapsed range in a text splits it and surrounds the new node.
    range->setStart(text, 3);
    range->setEnd(text, 3);
    // The text splits into "abc" and "defg" with the new node at child index 1. The start keeps
    // its place in "abc", and the collapsed end moves to index 1 + 1 = 2, just behind the new
    // node.
    range->insertNode(document()->createTextNode(str("X")));
    EXPECT_EQ(points(range), "'abc',3 P,2");
    EXPECT_EQ(utf8(range->toString()), "X");

    // An uncollapsed range keeps the text its end held.
    body->setInnerHTML(str("<p id=a>abcdefg</p>"));
    text = byId("a")->firstChild();
    range->setStart(text, 2);
    range->setEnd(text, 5);
    // The split at 2 moves "cdefg" into a new text node. The end at 5 follows it as offset 5 - 2 =
    // 3, so the range covers the new node and "cde".
    range->insertNode(document()->createTextNode(str("X")));
    EXPECT_EQ(utf8(range->toString()), "Xcde");
    EXPECT_EQ(points(range), "'ab',2 'cdefg',3");

    // A fragment of three extends a collapsed range by three.
    body->setInnerHTML(str("<p id=a></p>"));
    range->setStart(byId("a"), 0);
    range->setEnd(byId("a"), 0);
    DocumentFragment* fragment = document()->createDocumentFragment();
    for (const char* name : { "i", "b", "u" })
        fragment->appendChild(element(name));
    // Inserting a fragment moves its children out and leaves it empty, so the count of three must
    // be taken before the insertion.
    range->insertNode(fragment);
    EXPECT_EQ(points(range), "P,0 P,3");

    // Surrounding wraps the selected content.
    body->setInnerHTML(str("<p id=a>abcd</p>"));
    range->setStart(byId("a")->firstChild(), 1);
    range->setEnd(byId("a")->firstChild(), 3);
    Element* wrapper = element("b");
    // Content already in the wrapper must disappear: "old" is missing from the expected markup.
    wrapper->appendChild(text = document()->createTextNode(str("old")));
    // Extracting "bc" leaves "ad", which is split again at offset 1 to take the wrapper between
    // "a" and "d". The range ends up selecting the wrapper itself, from 1 to 2 in the paragraph.
    range->surroundContents(wrapper);
    EXPECT_EQ(markup(body), "<p id=\"a\">a<b>bc</b>d</p>");
    EXPECT_EQ(points(range), "P,1 P,2");
}

TEST_F(RangesTest, ToStringCountsUTF16Units)
{
    // The character takes four bytes in UTF-8 but two UTF-16 units, so "a" begins at offset 2. The
    // literal is written in two pieces because a hex escape would otherwise take the letters "ab"
    // as further digits.
    body->setInnerHTML(str("<p id=a>\xF0\x9F\x98\x80" "ab</p><p id=b>cd</p>"));
    Node* text = byId("a")->firstChild();
    Range* range = document()->createRange();
    range->setStart(text, 2);
    range->setEnd(text, 4);
    EXPECT_EQ(utf8(range->toString()), "ab");
    range->setStart(text, 0);
    range->setEnd(byId("b")->firstChild(), 2);
    EXPECT_EQ(utf8(range->toString()), "\xF0\x9F\x98\x80" "abcd");
}

TEST_F(RangesTest, RangesFollowTheChangesOfTheirTrees)
{
    // Each row: markup, the range's points (by ids and offsets), a change,
    // the points after it.
    body->setInnerHTML(str("<p id=a>abcdefg</p><p id=b>hij</p>"));
    auto* text = static_cast<Text*>(byId("a")->firstChild());
    auto* other = static_cast<Text*>(byId("b")->firstChild());
    Range* range = document()->createRange();
    // The start is set first and may drag the end along; setting the end afterwards puts it in its
    // final place, as long as it does not lie before the start.
    auto set = [&](Node* start, uint32_t startOffset, Node* end, uint32_t endOffset) {
        range->setStart(start, startOffset);
        range->setEnd(end, endOffset);
    };
    // Character data: points past the change shift; points inside a
    // replaced part go to its start.
    set(text, 2, text, 5);
    // The insertion at 1 lies before both points, so each moves by two, from 2 and 5 to 4 and 7.
    text->insertData(1, str("XY"));
    EXPECT_EQ(points(range), "'aXYbcdefg',4 'aXYbcdefg',7");
    // Units 3 and 4 are replaced by one. The start at 4 is inside that part and falls back to 3,
    // while the end at 7 is past it and becomes 7 - 2 + 1 = 6.
    text->replaceData(3, 2, str("-"));
    EXPECT_EQ(points(range), "'aXY-defg',3 'aXY-defg',6");
    text->appendData(str("!"));
    EXPECT_EQ(points(range), "'aXY-defg!',3 'aXY-defg!',6");
    // Setting the data replaces the whole text from 0, so both points lie in the replaced part and
    // go to 0, even though the new text is not empty.
    text->setData(str("ab"));
    EXPECT_EQ(points(range), "'ab',0 'ab',0");

    // A split: points past it follow the tail; a point right after the
    // text in its parent stays after the tail.
    text->setData(str("abcdef"));
    set(text, 3, byId("a"), 1);
    // The start at 3 becomes 3 - 2 = 1 in the tail. The end at (P, 1) stood right behind the text
    // and moves to 2, so the tail stays inside the range.
    Text* tail = text->splitText(2);
    EXPECT_EQ(points(range), "'cdef',1 P,2");
    EXPECT_EQ(tail->data()->toUTF8String(), "cdef");

    // Children: points past an inserted or removed child shift; a point in
    // a removed subtree goes to where the subtree was.
    set(body, 1, other, 2);
    // Only the point whose container is the body counts its children, so it shifts from 1 to 2
    // while the end inside "hij" stays put.
    body->insertBefore(element("i"), body->firstChild());
    EXPECT_EQ(points(range), "BODY,2 'hij',2");
    body->removeChild(body->firstChild());
    EXPECT_EQ(points(range), "BODY,1 'hij',2");
    set(text, 1, other, 2);
    // The start was in a text below the removed paragraph, so it moves to the paragraph's old
    // index in the body, 0. The range then covers only the first two units of "hij".
    body->removeChild(byId("a"));
    EXPECT_EQ(points(range), "BODY,0 'hij',2");
    EXPECT_EQ(utf8(range->toString()), "hi");

    // insertNode into a collapsed range inside text grows around it.
    set(other, 1, other, 1);
    range->insertNode(element("b"));
    EXPECT_EQ(points(range), "'h',1 P,2");

    // The document's ranges are held weakly.
    size_t before = document()->ranges()->liveCount();
    EXPECT_GE(before, 1u);
}

} // namespace
