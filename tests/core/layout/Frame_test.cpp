#include "FrameTreeTestSupport.h"

#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FirstLineStyle.h"
#include "core/layout/inline/FrameInline.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/replaced/FrameReplacedImage.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/layout/table/FrameTableBox.h"
#include "core/layout/table/FrameTableColBox.h"
#include "platform/memory/GCVector.h"

#include <gc.h>

#include <algorithm>
#include <vector>

using namespace FrameTreeTest;

namespace {

using FrameTest = FrameTreeFixture;

TEST_F(FrameTest, ClassesAnswerTheirNamesAndQueries)
{
    auto* table = new FrameTableBox(nullptr, nullptr);
    auto* tableObject = new FrameTableCellBox(nullptr, nullptr);
    auto* column = new FrameTableColBox(nullptr, nullptr);
    auto* image = new FrameReplacedImage(nullptr, nullptr);
    auto* svg = new FrameSVGSVGBox(nullptr, nullptr);
    auto* inlineFrame = new FrameInline(nullptr, nullptr);
    const struct {
        Frame* frame;
        const char* name;
        bool block;
        bool cell;
        bool replaced;
        bool tableObject;
    } cases[] = {
        { table, "FrameTable", true, false, false, true },
        { tableObject, "FrameTableCell", true, true, false, true },
        { column, "FrameTableColBox", true, false, false, true },
        { image, "FrameReplacedImage", false, false, true, false },
        { svg, "FrameSVGSVGBox", false, false, true, false },
        { inlineFrame, "FrameInline", false, false, false, false },
    };
    for (const auto& entry : cases) {
        EXPECT_STREQ(entry.frame->name(), entry.name);
        EXPECT_EQ(entry.frame->isFrameBlockBox(), entry.block) << entry.name;
        EXPECT_EQ(entry.frame->isFrameTableCellBox(), entry.cell) << entry.name;
        EXPECT_EQ(entry.frame->isFrameReplaced(), entry.replaced) << entry.name;
        EXPECT_EQ(entry.frame->isFrameTableObjectBox(), entry.tableObject) << entry.name;
    }
    EXPECT_TRUE(svg->isSVGGraphicsFrame());
    EXPECT_TRUE(inlineFrame->isAnonymous());
    EXPECT_EQ(inlineFrame->style(), nullptr);
    EXPECT_FALSE(inlineFrame->isFloating()) << "style tests answer false without a style";
}

TEST_F(FrameTest, BoxModelDataIsMadeOnTheFirstNonZeroSide)
{
    auto* parent = new FrameBlockBox(nullptr, nullptr);
    auto* box = new FrameBlockBox(nullptr, nullptr);
    parent->appendChild(box);
    box->setWidth(LayoutUnit::fromInt(100));
    box->setHeight(LayoutUnit::fromInt(50));
    box->setPadding({});
    EXPECT_EQ(box->boxModelData(), nullptr);
    EXPECT_EQ(box->contentWidth(), LayoutUnit::fromInt(100));
    EXPECT_EQ(box->marginBorderPaddingLeft(), LayoutUnit());

    box->setPadding({ LayoutUnit::fromInt(1), LayoutUnit::fromInt(2), LayoutUnit::fromInt(3),
        LayoutUnit::fromInt(4) });
    box->setBorder({ LayoutUnit::fromInt(5), LayoutUnit::fromInt(6), LayoutUnit::fromInt(7),
        LayoutUnit::fromInt(8) });
    box->setMargin(
        { LayoutUnit(), LayoutUnit::fromInt(10), LayoutUnit(), LayoutUnit::fromInt(-20) });
    ASSERT_NE(box->boxModelData(), nullptr);
    EXPECT_EQ(box->boxModelData()->kind, 3u);
    EXPECT_EQ(box->parent(), parent) << "the record carries the parent";
    EXPECT_EQ(box->contentWidth(), LayoutUnit::fromInt(100 - 6 - 14));
    EXPECT_EQ(box->contentHeight(), LayoutUnit::fromInt(50 - 4 - 12));
    EXPECT_EQ(box->paddingBoxWidth(), LayoutUnit::fromInt(86));
    EXPECT_EQ(box->marginBorderPaddingLeft(), LayoutUnit::fromInt(-20 + 8 + 4));
    EXPECT_EQ(box->marginBorderPaddingRight(), LayoutUnit::fromInt(10 + 6 + 2));

    // Moving the box moves the record's parent.
    auto* other = new FrameBlockBox(nullptr, nullptr);
    parent->removeChild(box);
    EXPECT_EQ(box->parent(), nullptr);
    other->appendChild(box);
    EXPECT_EQ(box->parent(), other);
    EXPECT_EQ(other->firstChild(), box);

    // Huge sides saturate instead of wrapping.
    box->setWidth(LayoutUnit::fromRaw(LayoutUnit::kMin + 5));
    EXPECT_EQ(box->contentWidth(), LayoutUnit::fromRaw(LayoutUnit::kMin));
}

TEST_F(FrameTest, ChildBoxesAreVisitedBelowTheStart)
{
    auto* root = new FrameBlockBox(nullptr, nullptr);
    auto* a = new FrameBlockBox(nullptr, nullptr);
    auto* b = new FrameBlockBox(nullptr, nullptr);
    auto* inner = new FrameBlockBox(nullptr, nullptr);
    root->appendChild(a);
    root->appendChild(b);
    a->appendChild(inner);
    std::vector<FrameBox*> seen;
    root->iterateChildBoxes([&](FrameBox* box) {
        seen.push_back(box);
        return box != a;
    });
    EXPECT_EQ(seen, (std::vector<FrameBox*> { root, a, inner, b }))
        << "a false answer below the start prunes nothing";
    seen.clear();
    root->iterateChildBoxes([&](FrameBox* box) {
        seen.push_back(box);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<FrameBox*> { root }));

    ChildFrameBoxIterator children = root->childFrameBoxIterator();
    EXPECT_FALSE(children.hasNext())
        << "anonymous children without a style are not block-level: no lines yet";
}

TEST_F(FrameTest, TreeLinksJoinEveryKindOfFrameOfTheTree)
{
    // Each class keeps its links where the class table says: the children
    // of a block of every kind link up both ways, and a removal from the
    // middle relinks its neighbours.
    auto* root = new FrameBlockBox(nullptr, nullptr);
    auto* inlineFrame = new FrameInline(nullptr, nullptr);
    std::vector<Frame*> children { new FrameBlockBox(nullptr, nullptr), inlineFrame, new FrameText(nullptr, nullptr),
        new FrameLineBreak(nullptr, nullptr), new FrameReplacedImage(nullptr, nullptr),
        new FrameSVGSVGBox(nullptr, nullptr), new FrameTableBox(nullptr, nullptr) };
    for (Frame* child : children)
        root->appendChild(child);
    auto* inner = new FrameText(nullptr, nullptr);
    inlineFrame->appendChild(inner);
    EXPECT_EQ(root->firstChild(), children.front());
    EXPECT_EQ(root->lastChild(), children.back());
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->parent(), root) << i;
        EXPECT_EQ(children[i]->previousSibling(), i ? children[i - 1] : nullptr) << i;
        EXPECT_EQ(children[i]->nextSibling(), i + 1 < children.size() ? children[i + 1] : nullptr) << i;
    }
    std::vector<Frame*> order;
    for (Frame* frame = root->traverseNext(root); frame; frame = frame->traverseNext(root))
        order.push_back(frame);
    std::vector<Frame*> expected { children[0], children[1], inner };
    expected.insert(expected.end(), children.begin() + 2, children.end());
    EXPECT_EQ(order, expected);

    root->removeChild(children[2]);
    EXPECT_EQ(children[1]->nextSibling(), children[3]);
    EXPECT_EQ(children[3]->previousSibling(), children[1]);
    EXPECT_EQ(children[2]->parent(), nullptr);
    EXPECT_EQ(children[2]->previousSibling(), nullptr);
    EXPECT_EQ(children[2]->nextSibling(), nullptr);
    root->insertChildBefore(children[2], children.front());
    EXPECT_EQ(root->firstChild(), children[2]);
    EXPECT_EQ(children[2]->nextSibling(), children.front());
    EXPECT_EQ(children.front()->previousSibling(), children[2]);
    EXPECT_EQ(inner->firstChild(), nullptr) << "text holds no children";

    // The boxes of inline layout stand outside the tree: no links.
    load("<p id=t>x</p>");
    Frame* block = byId("t")->frame();
    auto* line = new LineBox(*block);
    Frame* text = block->firstChild();
    auto* box = new InlineTextBox(*text, static_cast<FrameText*>(text)->text(), 0, 1, false);
    line->appendChild(box);
    for (Frame* layoutBox : { static_cast<Frame*>(line), static_cast<Frame*>(box) }) {
        EXPECT_EQ(layoutBox->firstChild(), nullptr);
        EXPECT_EQ(layoutBox->nextSibling(), nullptr);
        EXPECT_EQ(layoutBox->previousSibling(), nullptr);
    }
    EXPECT_EQ(box->treeParent(), block);
}

// The children of a frame form a ring backwards (the first child's back
// link is the last child): after each insertion or removal, at the front,
// in the middle, at the end or of the only child, every link reads as the
// list says, and a frame taken out keeps none.
TEST_F(FrameTest, ChildLinksFollowEveryInsertionAndRemoval)
{
    auto* root = new FrameBlockBox(nullptr, nullptr);
    std::vector<Frame*> pool;
    for (int i = 0; i < 4; ++i)
        pool.push_back(new FrameText(nullptr, nullptr));
    // An insertion names the frame and the one it goes before (-1: the
    // end); a removal has before -2.
    struct Step {
        int frame;
        int before;
    } steps[] = {
        { 0, -1 }, // into an empty parent
        { 0, -2 }, // the only child
        { 0, -1 }, { 1, -1 }, { 2, -1 }, // appends
        { 3, 0 }, // before the first
        { 3, -2 }, // the first
        { 2, -2 }, // the last
        { 2, 1 }, // before the last
        { 2, -2 }, // from the middle
        { 3, -1 }, { 2, 0 }, // an append after the middle
        { 1, -2 }, { 0, -2 }, { 2, -2 }, { 3, -2 }, // down to none
    };
    std::vector<Frame*> expected;
    for (const Step& step : steps) {
        Frame* frame = pool[step.frame];
        if (step.before == -2) {
            root->removeChild(frame);
            expected.erase(std::find(expected.begin(), expected.end(), frame));
        } else {
            Frame* next = step.before < 0 ? nullptr : pool[step.before];
            root->insertChildBefore(frame, next);
            expected.insert(next ? std::find(expected.begin(), expected.end(), next) : expected.end(), frame);
        }
        SCOPED_TRACE(testing::Message() << "after frame " << step.frame << ", " << step.before);
        EXPECT_EQ(root->firstChild(), expected.empty() ? nullptr : expected.front());
        EXPECT_EQ(root->lastChild(), expected.empty() ? nullptr : expected.back());
        for (Frame* each : pool) {
            auto at = std::find(expected.begin(), expected.end(), each);
            bool linked = at != expected.end();
            EXPECT_EQ(each->parent(), linked ? root : nullptr);
            EXPECT_EQ(each->previousSibling(), linked && at != expected.begin() ? *(at - 1) : nullptr);
            EXPECT_EQ(each->nextSibling(), linked && at + 1 != expected.end() ? *(at + 1) : nullptr);
        }
    }
}

// A block keeps one line in place and more in an array: the lines read back
// in order through growth, collections and removals from the end.
TEST_F(FrameTest, BlockLinesSurviveGrowthCollectionsAndRemoval)
{
    load("<p id=t>x</p>");
    auto* block = static_cast<FrameBlockBox*>(byId("t")->frame());
    block->discardLineBoxes();
    std::vector<LineBox*> lines;
    for (int i = 0; i < 9; ++i) {
        lines.push_back(new LineBox(*block));
        block->appendLineBox(lines.back());
        GC_gcollect();
        ASSERT_EQ(block->lineBoxCount(), lines.size());
        for (size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(block->lineBoxAt(k), lines[k]) << k;
    }
    while (!lines.empty()) {
        block->removeLastLineBox();
        lines.pop_back();
        ASSERT_EQ(block->lineBoxCount(), lines.size());
        for (size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(block->lineBoxAt(k), lines[k]) << k;
    }
    block->appendLineBox(new LineBox(*block));
    EXPECT_EQ(block->lineBoxCount(), 1u);
}

// A text box packs a short range of its node's data in its own bits and
// moves any other run into a record: every form reads back its text, range,
// node and style, after a collection and after the box changes form.
TEST_F(FrameTest, TextBoxRunsReadBackInEveryForm)
{
    load("<p id=t>" + std::string(5000, 'a') + "</p>");
    Frame* text = byId("t")->frame()->firstChild();
    String* data = static_cast<FrameText*>(text)->text();
    ASSERT_EQ(data->length(), 5000u);
    String* other = String::fromUTF32StdString(std::u32string(70010, U'b'));
    const struct {
        const char* what;
        String* text;
        uint64_t start;
        uint64_t end;
    } cases[] = {
        { "a short range of the data", data, 0, 1 },
        { "the furthest packed range", data, 4095, 4095 + 511 },
        { "a start past the packed bits", data, 4096, 4100 },
        { "a range longer than the packed bits", data, 10, 10 + 512 },
        { "an empty range", data, 7, 7 },
        { "another string", other, 10, 20 },
        { "the collapsed space", String::spaceString, 0, 1 },
        { "another string's far end", other, 10, 0xfffe },
        { "a view of a far range", other, 70000, 70008 },
    };
    auto check = [&](InlineTextBox& box, size_t index) {
        const auto& expected = cases[index];
        SCOPED_TRACE(expected.what);
        bool view = expected.end > 0xfffe;
        EXPECT_EQ(box.text() == expected.text, !view);
        EXPECT_EQ(box.start(), view ? 1u : expected.start);
        EXPECT_EQ(box.end(), view ? 0u : expected.end);
        EXPECT_EQ(box.textLength(), expected.end - expected.start);
        EXPECT_EQ(box.isCollapsedSpace(), expected.text == String::spaceString);
        EXPECT_EQ(box.node(), text->node());
        EXPECT_EQ(box.style(), text->style());
        EXPECT_EQ(box.truncation(), nullptr);
    };
    std::vector<InlineTextBox*> boxes;
    for (const auto& each : cases)
        boxes.push_back(new InlineTextBox(*text, each.text, each.start, each.end, false));
    GC_gcollect();
    for (size_t i = 0; i < boxes.size(); ++i)
        check(*boxes[i], i);
    // Every form to every other.
    for (size_t from = 0; from < boxes.size(); ++from) {
        for (size_t to = 0; to < boxes.size(); ++to) {
            InlineTextBox box(*text, cases[from].text, cases[from].start, cases[from].end, false);
            box.setText(cases[to].text, cases[to].start, cases[to].end);
            SCOPED_TRACE(cases[from].what);
            check(box, to);
        }
    }

    // An anonymous box keeps its style through a record.
    ComputedStyle* style = text->style();
    auto* anonymous = new FrameText(nullptr, style);
    InlineTextBox box(*anonymous, other, 3, 9, false);
    EXPECT_EQ(box.node(), nullptr);
    EXPECT_EQ(box.style(), style);
    EXPECT_EQ(box.textLength(), 6u);
    ComputedStyle* replaced = Frame::createAnonymousStyle(style, nullptr, ComputedStyle::Inline);
    box.setAnonymousStyle(replaced);
    box.setText(other, 100, 5000);
    EXPECT_EQ(box.style(), replaced);
    EXPECT_EQ(box.start(), 100u);
    box.setText(String::spaceString, 0, 1);
    EXPECT_TRUE(box.isCollapsedSpace());
    EXPECT_EQ(box.style(), replaced);
    box.setText(other, 3, 9);
    EXPECT_FALSE(box.isCollapsedSpace());
    EXPECT_EQ(box.style(), replaced);
    EXPECT_EQ(box.textLength(), 6u);
}

// Most lines hold a collapsed space or two: boxes of collapsed spaces take
// no more of the heap than boxes reading their node's data.
TEST_F(FrameTest, CollapsedSpaceBoxesTakeNoRecords)
{
    load("<p id=t>some text</p>");
    Frame* text = byId("t")->frame()->firstChild();
    String* data = static_cast<FrameText*>(text)->text();
    constexpr size_t count = 20000;
    // Bytes allocated while making the boxes (a count collections do not
    // change, unlike the heap in use).
    auto bytesAllocatedFor = [&](String* run, uint64_t start, uint64_t end) {
        GCVector<InlineTextBox*> boxes;
        boxes.reserve(count);
        size_t before = GC_get_total_bytes();
        for (size_t i = 0; i < count; ++i)
            boxes.append(new InlineTextBox(*text, run, start, end, false));
        size_t bytes = GC_get_total_bytes() - before;
        for (InlineTextBox* box : boxes)
            EXPECT_EQ(box->text(), run);
        return bytes;
    };
    size_t dataBytes = bytesAllocatedFor(data, 0, 4);
    size_t spaceBytes = bytesAllocatedFor(String::spaceString, 0, 1);
    // The collector counts a thread's allocation when it refills the
    // thread's free list, a heap block (4 KiB) of blocks at a time: where
    // the refills fall depends on what was allocated before, so the counts
    // of like boxes agree to within one refill. A record per box (16 bytes
    // or more, 20000 times) is far beyond that.
    constexpr size_t refillBytes = 4096;
    EXPECT_LE(spaceBytes, dataBytes + refillBytes);
}

TEST_F(FrameTest, LayoutBoxesKeepTheirRuns)
{
    load("<p id=t>x</p>");
    Frame* text = byId("t")->frame()->firstChild();
    String* big = String::fromUTF32StdString(std::u32string(70010, U'a'));
    InlineTextBox compact(*text, big, 10, 0xfffe, true);
    EXPECT_EQ(compact.start(), 10u);
    EXPECT_EQ(compact.end(), 0xfffeu);
    EXPECT_TRUE(compact.hasFlag(Frame::UsesFirstLineStyle));
    InlineTextBox view(*text, big, 70000, 70008, false);
    EXPECT_EQ(view.start(), 1u);
    EXPECT_EQ(view.end(), 0u);
    EXPECT_EQ(view.text()->length(), 8u);

    auto* line = new LineBox(*byId("t")->frame());
    EXPECT_EQ(line->parent(), byId("t")->frame());
    for (int i = 0; i < 5; ++i)
        line->appendChild(new InlineTextBox(*text, big, 0, 1, false));
    EXPECT_EQ(line->itemCount(), 5u);
    EXPECT_EQ(line->itemAt(4)->parent(), line);
    EXPECT_STREQ(line->name(), "LineBox");
}

} // namespace

namespace {

TEST_F(FrameTest, FirstLineRulesReachTheFirstLineOnly)
{
    // 1: the block's first-line style; 5: the one of an inline element on
    // the first line; 0: none.
    const struct {
        const char* what;
        const char* markup;
        const char* css;
        uint32_t kind;
    } cases[] = {
        { "the first block inside", "<div id=b><p id=t>x</p></div>", "", 1 },
        { "past an anonymous block of white space", "<div id=b>\n <p id=t>x</p></div>",
            "#b { white-space: pre }", 1 },
        { "an inline element", "<p id=b><span id=t>x</span></p>", "", 5 },
        { "not the second block", "<div id=b><p>a</p><p id=t>x</p></div>", "", 0 },
        { "not a float", "<div id=b><p id=t>x</p></div>", "p { float: left }", 0 },
        { "not past a table",
            "<div id=b><table><tbody><tr><td id=t>x</td></tr></tbody></table></div>", "", 0 },
        { "not an inline-block", "<div id=b><span id=t>x</span></div>",
            "span { display: inline-block }", 0 },
    };
    for (const auto& entry : cases) {
        load(entry.markup, std::string(entry.css) + " #b::first-line { color: rgb(9, 8, 7) }");
        Frame* frame = byId("t")->frame();
        ComputedStyle* style = firstLineStyleForBlock(frame, byId("t"));
        if (!entry.kind) {
            EXPECT_EQ(style, nullptr) << entry.what;
            continue;
        }
        ASSERT_NE(style, nullptr) << entry.what;
        EXPECT_EQ(style->pseudoKind(), entry.kind) << entry.what;
        if (entry.kind == 1) {
            EXPECT_EQ(style->color().red, 9) << entry.what;
        }
    }
    // Without ::first-line rules in the style sheets the frame's own style
    // answers at once.
    load("<div id=b><p id=t>x</p></div>");
    Frame* frame = byId("t")->frame();
    EXPECT_EQ(firstLineStyleFor(frame, frame, byId("t")), frame->style());
}

TEST_F(FrameTest, FirstLineColourReachesWhatOnlyInheritsIt)
{
    // The line wraps the first line's content: what only inherits its
    // colour takes the line's, what sets its own keeps it.
    const struct {
        const char* what;
        const char* markup;
        const char* css;
        uint8_t red, green, blue;
    } cases[] = {
        { "an inline element in a nested block", "<div id=b><p><strong id=t>x</strong></p></div>",
            "#b::first-line { color: rgb(0, 128, 0) }", 0, 128, 0 },
        { "an inline element with its own colour", "<p id=b><span id=t>x</span></p>",
            "#b::first-line { color: rgb(0, 128, 0) } span { color: rgb(0, 0, 255) }", 0, 0, 255 },
        { "a second inline element of another colour", "<p id=b><span id=s>x</span> <em id=t>y</em></p>",
            "#b::first-line { color: rgb(0, 128, 0) } em { color: rgb(0, 0, 255) }", 0, 0, 255 },
        { "a nested block's own colour under rules without one", "<div id=b><p id=t>x</p></div>",
            "#b::first-line { font-weight: bold } p { color: rgb(0, 0, 255) }", 0, 0, 255 },
        { "a nested block's colour under the line's", "<div id=b><p id=t>x</p></div>",
            "#b::first-line { color: rgb(0, 128, 0) } p { color: rgb(0, 0, 255) }", 0, 128, 0 },
    };
    for (const auto& entry : cases) {
        load(entry.markup, std::string("#b { color: rgb(200, 0, 0) } ") + entry.css);
        // A sibling's line style made first must not answer for the target.
        if (Element* sibling = byId("s"))
            firstLineStyleForBlock(sibling->frame(), nullptr);
        Frame* frame = byId("t")->frame();
        ComputedStyle* style = firstLineStyleForBlock(frame, frame->isFrameBlockBox() ? byId("t") : nullptr);
        ASSERT_NE(style, nullptr) << entry.what;
        EXPECT_EQ(style->color().red, entry.red) << entry.what;
        EXPECT_EQ(style->color().green, entry.green) << entry.what;
        EXPECT_EQ(style->color().blue, entry.blue) << entry.what;
    }
}

TEST_F(FrameTest, FirstLineRulesWithoutFontsMoveNoBox)
{
    // Text inside an inline element on the first line is measured in the
    // font it is painted in: a line rule that sets only a colour leaves
    // every box where it is without the rule, also when the element's own
    // font differs from its block's.
    const char* cases[] = {
        "<p id=t>plain <strong>bold words</strong> after</p>",
        "<p id=t>plain <em>slanted <b>and bold</b></em> after</p>",
        "<p id=t>plain <span style='font-size: 24px'>large</span> after</p>",
    };
    for (const char* markup : cases) {
        load(markup, "p { width: 400px }");
        std::string without = dump();
        load(markup, "p { width: 400px } #t::first-line { color: rgb(0, 128, 0) }");
        EXPECT_EQ(dump(), without) << markup;
    }
}

} // namespace
