/*
 * Loads short HTML pages with a few style rules, has the frame tree builder make frames for them
 * and compares a text print of the result with the tree CSS box generation calls for. The table
 * tests print the subtree of the element with id t, while the tests of partial builds print the
 * whole document twice, once after an incremental build and once after a full one, and want equal
 * text. Other tests look at frame pointers, flags and styles directly, for what the print leaves
 * out. A test that changes the DOM has to call rebuild() before it reads frames again.
 */
#include "FrameTreeTestSupport.h"

#include "core/dom/CharacterData.h"
#include "core/dom/ShadowRoot.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/block/FrameBlockBox.h"

#include <random>

using namespace FrameTreeTest;

namespace {

using FrameTreeBuilderTest = FrameTreeFixture;

// One page and the exact print expected for it. The print has one line per frame, two more spaces
// per level and the set flags after the name, so an extra frame, a missing flag or a wrong depth
// each make the strings differ. The what text is only shown when a case fails.
struct StructureCase {
    const char* what;
    const char* markup;
    const char* css;
    const char* expected;
};

TEST_F(FrameTreeBuilderTest, BuildsTheBoxesTheBoxModelNeeds)
{
    // In the first case p is a block, so A and B can't stay direct children beside it and each
    // gets an anonymous block. In the second the span is cut in two around the inner div: the part
    // with A loses its right edge, the part with C its left edge, and D joins C in the same
    // anonymous block because both are inline content after the div. The cases with table cells
    // work the other way round and add the missing parents above a cell.
    const StructureCase cases[] = {
        { "inline content beside a block goes into anonymous blocks", "<div id=t>A<p>x</p>B</div>",
            "",
            "FrameBlockBox div#t\n"
            "  FrameBlockBox anonymous\n"
            "    FrameText #text \"A\"\n"
            "  FrameBlockBox p\n"
            "    FrameText #text \"x\"\n"
            "  FrameBlockBox anonymous\n"
            "    FrameText #text \"B\"\n" },
        { "a block inside an inline splits it", "<div id=t><span>A<div>B</div>C</span>D</div>", "",
            "FrameBlockBox div#t\n"
            "  FrameBlockBox anonymous\n"
            "    FrameInline span rightEdgesRemoved\n"
            "      FrameText #text \"A\"\n"
            "  FrameBlockBox div isBlockInsideInline\n"
            "    FrameText #text \"B\"\n"
            "  FrameBlockBox anonymous\n"
            "    FrameInline span leftEdgesRemoved\n"
            "      FrameText #text \"C\"\n"
            "    FrameText #text \"D\"\n" },
        { "right to left swaps the removed edges", "<div id=t><span>A<div>B</div>C</span></div>",
            "span { direction: rtl }",
            "FrameBlockBox div#t\n"
            "  FrameBlockBox anonymous\n"
            "    FrameInline span leftEdgesRemoved\n"
            "      FrameText #text \"A\"\n"
            "  FrameBlockBox div isBlockInsideInline\n"
            "    FrameText #text \"B\"\n"
            "  FrameBlockBox anonymous\n"
            "    FrameInline span rightEdgesRemoved\n"
            "      FrameText #text \"C\"\n" },
        { "cloned decorations keep both edges", "<div id=t><span>A<div>B</div>C</span></div>",
            "span { box-decoration-break: clone }",
            "FrameBlockBox div#t\n"
            "  FrameBlockBox anonymous\n"
            "    FrameInline span\n"
            "      FrameText #text \"A\"\n"
            "  FrameBlockBox div isBlockInsideInline\n"
            "    FrameText #text \"B\"\n"
            "  FrameBlockBox anonymous\n"
            "    FrameInline span\n"
            "      FrameText #text \"C\"\n" },
        { "a stray cell gets a row, a row group and a table; a second cell joins the row",
            "<div id=t><span class=c>x</span><span class=c>y</span></div>",
            ".c { display: table-cell }",
            "FrameBlockBox div#t\n"
            "  FrameTable anonymous establishesBlockFormattingContext\n"
            "    FrameTableSection anonymous\n"
            "      FrameTableRow anonymous\n"
            "        FrameTableCell span establishesBlockFormattingContext\n"
            "          FrameText #text \"x\"\n"
            "        FrameTableCell span establishesBlockFormattingContext\n"
            "          FrameText #text \"y\"\n" },
        { "white space first in a block is dropped under normal", "<div id=t> <span>a</span></div>",
            "",
            "FrameBlockBox div#t\n"
            "  FrameInline span\n"
            "    FrameText #text \"a\"\n" },
        { "and kept under pre", "<div id=t> <span>a</span></div>", "div { white-space: pre }",
            "FrameBlockBox div#t\n"
            "  FrameText #text \" \"\n"
            "  FrameInline span\n"
            "    FrameText #text \"a\"\n" },
        { "hidden inputs and comments make no frame",
            "<div id=t><input type=hidden><!-- c -->a</div>", "",
            "FrameBlockBox div#t\n"
            "  FrameText #text \"a\"\n" },
        { "a float among block children goes into an anonymous block",
            "<div id=t><p>x</p><span>f</span></div>",
            "span { float: left }",
            "FrameBlockBox div#t\n"
            "  FrameBlockBox p\n"
            "    FrameText #text \"x\"\n"
            "  FrameBlockBox anonymous\n"
            "    FrameBlockBox span establishesBlockFormattingContext\n"
            "      FrameText #text \"f\"\n" },
        { "flex items: text, br and text share one, a span is its own",
            "<div id=t>a<br>b<span>s</span></div>", "div { display: flex }",
            "FrameFlexibleBox div#t establishesBlockFormattingContext\n"
            "  FrameBlockBox anonymous establishesBlockFormattingContext\n"
            "    FrameText #text \"a\"\n"
            "    FrameLineBreak br\n"
            "    FrameText #text \"b\"\n"
            "  FrameBlockBox span establishesBlockFormattingContext\n"
            "    FrameText #text \"s\"\n" },
        { "grid: an absolutely positioned child is an item itself",
            "<div id=t>a<span>s</span></div>",
            "div { display: grid } span { position: absolute }",
            "FrameGridBox div#t\n"
            "  FrameBlockBox anonymous establishesBlockFormattingContext\n"
            "    FrameText #text \"a\"\n"
            "  FrameBlockBox span establishesBlockFormattingContext establishesStackingContext\n"
            "    FrameText #text \"s\"\n" },
        { "white space between table rows is dropped",
            "<table><tbody id=t><tr><td>a</td></tr> <tr><td>b</td></tr></tbody></table>", "",
            "FrameTableSection tbody#t\n"
            "  FrameTableRow tr\n"
            "    FrameTableCell td establishesBlockFormattingContext\n"
            "      FrameText #text \"a\"\n"
            "  FrameTableRow tr\n"
            "    FrameTableCell td establishesBlockFormattingContext\n"
            "      FrameText #text \"b\"\n" },
        { "white space between stray cells goes; after the last one it stays outside the table",
            "<div id=t><span><span class=c>x</span> <span class=c>y</span> <b>z</b></span></div>",
            ".c { display: table-cell }",
            "FrameBlockBox div#t\n"
            "  FrameInline span\n"
            "    FrameTable anonymous establishesBlockFormattingContext\n"
            "      FrameTableSection anonymous\n"
            "        FrameTableRow anonymous\n"
            "          FrameTableCell span establishesBlockFormattingContext\n"
            "            FrameText #text \"x\"\n"
            "          FrameTableCell span establishesBlockFormattingContext\n"
            "            FrameText #text \"y\"\n"
            "    FrameText #text \" \"\n"
            "    FrameInline b\n"
            "      FrameText #text \"z\"\n" },
        { "in a row, white space beside inline content joins it in an anonymous cell",
            "<div id=t><span class=c>a</span> <span>b</span> <span class=c>d</span></div>",
            "#t { display: table-row; white-space: pre } .c { display: table-cell }",
            "FrameTableRow div#t\n"
            "  FrameTableCell span establishesBlockFormattingContext\n"
            "    FrameText #text \"a\"\n"
            "  FrameTableCell anonymous establishesBlockFormattingContext\n"
            "    FrameText #text \" \"\n"
            "    FrameInline span\n"
            "      FrameText #text \"b\"\n"
            "    FrameText #text \" \"\n"
            "  FrameTableCell span establishesBlockFormattingContext\n"
            "    FrameText #text \"d\"\n" },
        { "display none drops the whole subtree", "<div id=t><p>x<span>y</span></p>z</div>",
            "p { display: none }",
            "FrameBlockBox div#t\n"
            "  FrameText #text \"z\"\n" },
    };
    for (const StructureCase& entry : cases) {
        // The test framework has already run SetUp() before the body and runs TearDown() after it.
        // Tearing down first and then setting up keeps the two paired and gives each case a fresh
        // fixture, so no page or style rule carries over from the case before.
        TearDown();
        SetUp();
        load(entry.markup, entry.css);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure.
        EXPECT_EQ(dump(), entry.expected) << entry.what;
    }
}

// The pairs differ in one thing at a time: opacity 0.5 makes a stacking context and opacity 1
// doesn't, and overflow: hidden makes a block formatting context on a div but leaves a span
// without any printed flag.
TEST_F(FrameTreeBuilderTest, StackingContextsAndClippingFollowTheStyle)
{
    const struct {
        const char* what;
        const char* tag;
        const char* style;
        const char* expected;
    } cases[] = {
        { "relative with z-index auto", "div", "position: relative",
            "FrameBlockBox div#t establishesStackingContext\n" },
        { "opacity 0.5", "div", "opacity: 0.5", "FrameBlockBox div#t establishesStackingContext\n" },
        { "opacity 1", "div", "opacity: 1", "FrameBlockBox div#t\n" },
        { "overflow hidden on a block", "div", "overflow: hidden",
            "FrameBlockBox div#t establishesBlockFormattingContext\n" },
        { "overflow hidden on a span", "span", "overflow: hidden", "FrameInline span#t\n" },
        { "inline-block", "span", "display: inline-block",
            "FrameBlockBox span#t establishesBlockFormattingContext\n" },
    };
    for (const auto& entry : cases) {
        TearDown();
        SetUp();
        // The tag is part of the case because the same declaration acts differently on a block and
        // on an inline. The row for a span with hidden overflow loads <span id=t></span> with #t {
        // overflow: hidden }.
        load(std::string("<") + entry.tag + " id=t></" + entry.tag + ">",
            std::string("#t { ") + entry.style + " }");
        EXPECT_EQ(dump(), entry.expected) << entry.what;
        Frame* frame = byId("t")->frame();
        // ClipsOverflow doesn't show up in the print: the div with hidden overflow is expected to
        // print only its formatting context. It therefore needs a check of its own. Overflow
        // doesn't apply to inline boxes, so an inline frame must not carry the flag.
        EXPECT_FALSE(frame->isFrameInline() && frame->hasFlag(Frame::ClipsOverflow)) << entry.what;
    }
    // The opposite check. Without it the loop above would also pass if the flag were never set on
    // anything.
    load("<div id=t></div>", "#t { overflow: hidden }");
    EXPECT_TRUE(byId("t")->frame()->hasFlag(Frame::ClipsOverflow));
}

TEST_F(FrameTreeBuilderTest, AnonymousBlocksInheritFromTheirFrame)
{
    load("<div id=t>A<p>x</p></div>", "div { color: rgb(200, 0, 0) }");
    // A stands beside the block p, so the div's first child frame is the anonymous block around A
    // and not the text itself.
    Frame* anonymous = byId("t")->frame()->firstChild();
    // The rest of the test is about an anonymous frame, so it stops here if the tree has another
    // shape.
    ASSERT_TRUE(anonymous->isAnonymous());
    ComputedStyle* divStyle = byId("t")->computedStyle();
    EXPECT_EQ(anonymous->style()->color().red, 200);
    EXPECT_EQ(anonymous->style()->font(), divStyle->font());
    EXPECT_EQ(anonymous->style()->fontSize().value(), divStyle->fontSize().value());
    EXPECT_EQ(anonymous->style()->display(), ComputedStyle::Block);

    // A colour change reaches the anonymous block, which keeps its display.
    ComputedStyle* changed = ComputedStyle::createInheriting(*divStyle);
    // Display isn't an inherited property, so a style made by inheriting from the div doesn't
    // bring Block along. It has to be set before the style is handed to the anonymous frame.
    changed->setDisplay(ComputedStyle::Block);
    changed->setColor(Color(0, 0, 150, 255));
    anonymous->updateAnonymousStyle(changed, byId("t"));
    EXPECT_EQ(anonymous->style()->color().blue, 150);
    EXPECT_EQ(anonymous->style()->display(), ComputedStyle::Block);
}

// Every frame below root, in tree order.
std::vector<Frame*> framesOf(Frame* root)
{
    std::vector<Frame*> frames;
    // The walk starts at root, so root is the first entry, and passing it to traverseNext() ends
    // the walk at its subtree. A null root gives an empty list.
    for (Frame* frame = root; frame; frame = frame->traverseNext(root))
        frames.push_back(frame);
    return frames;
}

TEST_F(FrameTreeBuilderTest, ASecondBuildWithoutMarksReusesEveryFrame)
{
    // The page mixes anonymous blocks, an inline split by a block and a list item, which are the
    // places where frames don't match DOM nodes one to one and a needless rebuild would be easy to
    // miss.
    load("<div id=t>A<p>x<span>y<div>z</div></span></p><ol><li>a</ol></div>");
    std::vector<Frame*> before = framesOf(document()->frame());
    FrameTreeBuilder::buildTree(document());
    // The pointers are compared, not the printed text. A tree that was thrown away and built again
    // with the same shape would print the same, but would not hold the same frames.
    EXPECT_EQ(framesOf(document()->frame()), before);
}

TEST_F(FrameTreeBuilderTest, IncrementalBuildsMatchAFreshBuild)
{
    load("<div id=t><p>a</p>b<span>c</span></div>");
    // A fixed seed with plain remainders gives the same edits on every run, so a failing round can
    // be repeated. Each draw shifts all later ones: adding or removing a call to random() changes
    // every following round.
    std::mt19937 random(53);
    // Block and inline tags are mixed so that inserts keep splitting inlines and adding or
    // removing anonymous blocks. Going through the DOM also allows nestings the HTML parser would
    // not produce, such as a div inside a p.
    const char* tags[] = { "div", "span", "p", "b", "li", "ol" };
    for (int round = 0; round < 40; ++round) {
        // The list is collected anew each round, because the edit of the round before may have
        // removed nodes from the tree or added some.
        std::vector<Node*> nodes;
        for (Node* node = byId("t"); node; node = node->traverseNext(byId("t")))
            nodes.push_back(node);
        Node* target = nodes[random() % nodes.size()];
        switch (random() % 3) {
        case 0:
            // The element t is the root of every walk here and must stay in the document. When it
            // is drawn for removal, the round falls through and inserts a child instead, so this
            // also works once t has no children left.
            if (target != byId("t")) {
                target->parentNode()->removeChild(target);
                break;
            }
            [[fallthrough]];
        case 1:
            // Text nodes can't take children. If one is drawn, nothing is edited, but the round
            // still rebuilds and compares.
            if (target->isElement()) {
                Node* child = element(tags[random() % 6]);
                Node* before = target->firstChild();
                // Moves the insertion point past zero to two children. If they run out, before
                // becomes null and insertBefore() appends: with two children and a skip of 2 the
                // new node goes last.
                for (unsigned skip = random() % 3; before && skip; --skip)
                    before = before->nextSibling();
                target->insertBefore(child, before);
                // The text is added when the child is already in the document, so a single rebuild
                // has to cope with two edits, one inside the other.
                child->appendChild(text("n"));
            }
            break;
        default:
            // Whether a lone space gets a frame depends on its neighbours, so later edits around
            // it can change that answer for a node that was not itself touched.
            if (target->isElement())
                target->appendChild(text(" "));
            break;
        }
        rebuild();
        // The print must be taken before the next two calls, which replace the frames it
        // describes. As they leave a fully built tree behind, the next round's incremental build
        // starts from that and not from a chain of earlier incremental ones.
        std::string incremental = dumpDocument();
        FrameTreeBuilder::rebuildChildFrames(document()->frame());
        FrameTreeBuilder::buildTree(document());
        // Stops at the first round that differs. With the fixed seed, the round number is enough
        // to find the edit that caused it.
        ASSERT_EQ(incremental, dumpDocument()) << "round " << round;
    }
}

TEST_F(FrameTreeBuilderTest, WhiteSpaceTheBuilderDropsKeepsNoFrame)
{
    // White space between blocks, at the start of a block and between
    // table parts is dropped with its frame; white space on a line keeps
    // one. A dropped text that gains a letter is built through its parent,
    // and the tree then reads as a fresh build of the whole document.
    const char* pages[] = {
        "<div id=t><p>a</p>\n<p>b</p></div>",
        "<div id=t>\n<p>b</p></div>",
        "<table id=t><tbody><tr><td>a</td>\n<td>b</td></tr></tbody></table>",
    };
    for (const char* page : pages) {
        load(page);
        Node* space = nullptr;
        // Each page has exactly one text made up of white space alone, so it doesn't matter that
        // the loop runs on after finding it.
        for (Node* node = byId("t"); node; node = node->traverseNext(byId("t"))) {
            if (node->isText() && static_cast<CharacterData*>(node)->data()->isAllSpaceOrNewline())
                space = node;
        }
        // The lines below dereference the node, so a page without such a text has to end the test
        // here.
        ASSERT_NE(space, nullptr) << page;
        EXPECT_EQ(space->frame(), nullptr) << page;
        static_cast<CharacterData*>(space)->setData(str("x"));
        rebuild();
        EXPECT_NE(space->frame(), nullptr) << page;
        std::string incremental = dumpDocument();
        FrameTreeBuilder::rebuildChildFrames(document()->frame());
        FrameTreeBuilder::buildTree(document());
        EXPECT_EQ(incremental, dumpDocument()) << page;
        // Goes back the other way: the text now has a frame, and turning it into white space again
        // must take that frame away. The same node thus passes through no frame, a frame and no
        // frame.
        static_cast<CharacterData*>(space)->setData(str(" "));
        rebuild();
        EXPECT_EQ(space->frame(), nullptr) << page;
    }
    load("<p id=t>a <b>b</b> c</p>");
    for (Node* node = byId("t"); node; node = node->traverseNext(byId("t"))) {
        if (node->isText()) {
            EXPECT_NE(node->frame(), nullptr) << "text on a line keeps its frame";
        }
    }
}

TEST_F(FrameTreeBuilderTest, ShadowHostsDropTheirChildMark)
{
    load("<div id=t></div>");
    auto* host = byId("t");
    ShadowRoot* root = host->attachShadowRoot(false);
    // appendChild() returns the node it added, so the text ends up inside the span and not beside
    // it.
    root->appendChild(element("span"))->appendChild(text("s"));
    host->setNeedsLayout();
    rebuild();
    // The shadow root gets no line of its own: the span's frame hangs directly below the frame of
    // the host.
    EXPECT_EQ(dump(),
        "FrameBlockBox div#t\n"
        "  FrameInline span\n"
        "    FrameText #text \"s\"\n");
    // The host has no ordinary children, so all the building below it goes through the shadow
    // root. The mark has to be gone from both nodes after the build, not just from the one whose
    // children were built.
    EXPECT_FALSE(host->hasFlag(Node::DescendantNeedsFrameRebuild));
    EXPECT_FALSE(root->hasFlag(Node::DescendantNeedsFrameRebuild));
}

TEST_F(FrameTreeBuilderTest, RebuildRootsAndClearing)
{
    load("<div id=t><span id=s>a<b id=b>b</b></span></div>");
    // Inline frames are passed over; the block is the root.
    EXPECT_EQ(FrameTreeBuilder::findRebuildRoot(byId("b")->frame()), byId("t")->frame());
    // Anonymous frames and the document frame give no root of their own.
    load("<span id=t>x</span>");
    // The body holds nothing but inline content, so no anonymous block comes in between and the
    // span's parent frame is the body's own block. Such a block is its own rebuild root.
    Frame* bodyFrame = byId("t")->frame()->parent();
    EXPECT_EQ(FrameTreeBuilder::findRebuildRoot(bodyFrame), bodyFrame);
    // Null is a normal answer here, so a caller has to check the result before using it as a
    // frame.
    EXPECT_EQ(FrameTreeBuilder::findRebuildRoot(document()->frame()), nullptr);

    // Clearing goes down the subtree: the span and the text inside it both lose their frames,
    // while the DOM nodes stay in place and can still be asked.
    FrameTreeBuilder::clearFrames(byId("t"));
    EXPECT_EQ(byId("t")->frame(), nullptr);
    EXPECT_EQ(byId("t")->firstChild()->frame(), nullptr);
}

TEST_F(FrameTreeBuilderTest, TextTransformKeepsTheDOMText)
{
    // Capitalize starts a new word after an apostrophe, a hyphen or an opening bracket as well as
    // after a space, which is why o'neil-smith (jr.) shows four capitals.
    const struct {
        const char* transform;
        const char* text;
        const char* shown;
    } cases[] = {
        { "capitalize", "hello world", "Hello World" },
        { "capitalize", "o'neil-smith (jr.)", "O'Neil-Smith (Jr.)" },
        { "uppercase", "abc", "ABC" },
        { "lowercase", "ABC", "abc" },
    };
    for (const auto& entry : cases) {
        TearDown();
        SetUp();
        load(std::string("<div id=t>") + entry.text + "</div>",
            std::string("div { text-transform: ") + entry.transform + " }");
        // The print reads the text held by the frame, where the transform shows. The check after
        // it reads the DOM, which must still hold the text as it was written in the markup.
        EXPECT_EQ(
            dump(), std::string("FrameBlockBox div#t\n  FrameText #text \"") + entry.shown + "\"\n")
            << entry.text;
        EXPECT_EQ(byId("t")->textContent()->toUTF8String(), entry.text);
    }
    // The first word after text that ends inside a word keeps its case.
    EXPECT_EQ(capitalize(str("bar baz"), U'o')->toUTF8String(), "bar Baz");
}

TEST_F(FrameTreeBuilderTest, DocumentFrameIsTheRoot)
{
    load("<div id=t>x</div>");
    // Unlike the other prints, this one starts at the document. The markup names neither html nor
    // body, as the HTML parser supplies them, and no frame for a head is expected. The html
    // element's frame carries both context flags without any style rule from the test.
    EXPECT_EQ(dumpDocument(),
        "FrameDocument #document\n"
        "  FrameBlockBox html establishesBlockFormattingContext establishesStackingContext\n"
        "    FrameBlockBox body\n"
        "      FrameBlockBox div#t\n"
        "        FrameText #text \"x\"\n");
}

} // namespace
