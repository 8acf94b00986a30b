// The damage test and kept layouts: which formatting-context roots a pass
// lays out again, which keep their previous layout, and that a page laid
// out again after a change and its undoing looks like a fresh one.
#include "BoxFontTestSupport.h"
#include "LayoutTestSupport.h"

#include "core/layout/ContainingBlock.h"
#include "core/layout/FrameTreeDump.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/InlineLayoutBoxes.h"
#include "core/layout/LayoutDamage.h"
#include "core/style/ComputedStyle.h"
#include "core/style/Length.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

using namespace LayoutTest;

namespace {

class KeptLayoutTest : public BoxFontLayoutFixture {
protected:
    // Lays the document out again in a context of its own and returns what
    // the damage test did with the boxes it asked about.
    LayoutContext::DamageCounts layOutAgain()
    {
        context->resolveStyleIfNeeded();
        FrameTreeBuilder::buildTree(document());
        LayoutContext pass(nullptr, documentFrame());
        documentFrame()->layout(pass, ResolveWidthAndHeight);
        return pass.damageCounts();
    }
    void resize(int32_t width, int32_t height)
    {
        document()->window()->resize(width, height);
        layOutAgain();
    }
    std::string dump() { return dumpLayoutTree(documentFrame()); }
};

TEST_F(KeptLayoutTest, NarrowingTheBodyLaysOutOnlyPercentageBlocks)
{
    std::string blocks;
    for (int i = 0; i < 1000; ++i)
        blocks += "<div style='overflow: hidden; width: 200px'>a</div><div style='overflow: hidden; width: 50%'>b</div>";
    page(blocks);
    LayoutContext::DamageCounts unchanged = layOutAgain();
    // Nothing changed: the document frame, the root element's box and the
    // body are laid out, every block inside keeps its layout.
    EXPECT_EQ(unchanged.laidOut, 3u);
    EXPECT_EQ(unchanged.kept, 2000u);

    document()->window()->resize(600, 600);
    LayoutContext::DamageCounts narrowed = layOutAgain();
    EXPECT_EQ(narrowed.laidOut, 1003u);
    EXPECT_EQ(narrowed.kept, 1000u);
    std::string kept = dump();
    load("<!DOCTYPE html><style>* { margin: 0; padding: 0 } body { font: 10px 'Vexa Box' }</style>" + blocks, 600, 600);
    EXPECT_EQ(kept, dump());
}

// The sections and rows of a table are marked for layout when their frames
// are made; once the table is laid out the marks are spent, and the box
// around it keeps its layout in the next pass.
TEST_F(KeptLayoutTest, ABoxHoldingALaidOutTableKeepsItsLayout)
{
    const char* const tables[] = {
        "<table><tr><td>a</td></tr></table>",
        "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td><td>b</td></tr></tbody></table>",
    };
    for (const char* table : tables) {
        page("<div style='overflow: hidden; width: 200px'>" + std::string(table) + "</div>");
        std::string fresh = dump();
        LayoutContext::DamageCounts counts = layOutAgain();
        EXPECT_EQ(counts.kept, 1u) << table;
        EXPECT_EQ(dump(), fresh) << table;
    }
}

TEST_F(KeptLayoutTest, KeptSubtreesThatDependOnTheViewportOrOutsideBlocksAreLaidOut)
{
    const char* const pages[] = {
        // A calc with a viewport unit below a box of fixed width.
        "<div style='overflow: hidden; width: 200px'><div id=v style='width: calc(10vw + 5px)'>x</div></div>",
        // A positioned box whose containing block lies outside the box.
        "<div style='position: relative'><div style='overflow: hidden; width: 200px'>"
        "<div style='position: absolute; right: 0; width: 10px; height: 10px'></div></div></div>",
        // A float that narrowed a block beside it, and a fixed box.
        "<div style='width: 50%'><div style='float: left; width: 60px; height: 30px'></div>"
        "<div style='overflow: hidden'>x</div></div><div style='position: fixed; right: 5px'>f</div>",
    };
    for (const char* markup : pages) {
        std::string page = std::string("<!DOCTYPE html><style>body { font: 10px 'Vexa Box' }</style>") + markup;
        load(page, 600, 600);
        std::string narrow = dump();
        load(page, 800, 600);
        resize(600, 600);
        EXPECT_EQ(dump(), narrow) << markup;
    }
}

TEST_F(KeptLayoutTest, DamageTableOfOneBox)
{
    const struct {
        const char* style;
        bool containingBlockWidthChanged;
        bool viewportWidthChanged;
        LayoutWantToResolve want;
        bool layOut;
        bool flagged;
    } cases[] = {
        { "overflow: hidden; width: 50%", true, false, ResolveWidth, true, true },
        { "overflow: hidden; width: 200px", true, false, ResolveWidth, false, false },
        { "overflow: hidden; margin-left: 10%", true, false, ResolveWidth, true, true },
        { "overflow: hidden; width: 10px; margin-left: 10%", true, false, ResolveWidth, false, false },
        { "overflow: hidden; width: calc(10vw + 5px)", false, true, ResolveWidth, true, true },
        { "overflow: hidden; width: calc(10vw + 5px)", false, false, ResolveWidth, false, false },
        { "overflow: hidden; width: calc(10vmin + 5px)", false, true, ResolveWidth, true, true },
        { "overflow: hidden; width: calc(100% - 20px)", true, false, ResolveWidth, true, true },
        { "overflow: hidden; width: calc(2em + 10px)", true, true, ResolveWidth, false, false },
        { "display: table; width: 40%", false, false, ResolveWidth, true, false },
        { "position: absolute", false, false, ResolveWidth, true, true },
        { "position: absolute; left: 0; right: 0", false, false, ResolveWidth, false, false },
        { "position: absolute; left: 0; right: 0", true, false, ResolveWidth, true, true },
        { "overflow: hidden; width: 10px; padding-top: 10%", true, false, ResolveHeight, false, false },
        { "overflow: hidden; width: 10px; text-indent: 5%", true, false, ResolveHeight, true, false },
        { "overflow: hidden; width: 10px; text-indent: 5%", false, false, ResolveHeight, false, false },
        { "display: table-cell; vertical-align: middle", false, false, ResolveHeight, true, false },
        { "overflow: hidden; width: 10px; height: 50%", false, false, ResolveHeight, true, false },
    };
    for (const auto& entry : cases) {
        page(std::string("<div id=c style='position: relative; width: 300px'><div id=t style='") + entry.style
            + "'></div></div>");
        FrameBox* box = boxOf("t");
        FrameBox* block = boxOf("c");
        ASSERT_TRUE(box && block) << entry.style;
        // A table cell sits in anonymous table boxes: ask for its own frame.
        Frame* containing = box->isFrameTableCellBox() ? containingBlock(box) : block;
        box->clearFlag(Frame::NeedsLayout);
        containing->setFlag(Frame::ContentWidthChanged, entry.containingBlockWidthChanged);
        containing->clearFlag(Frame::ContentHeightChanged | Frame::HorizontalPaddingChanged | Frame::VerticalPaddingChanged);
        LayoutContext pass(nullptr, documentFrame());
        pass.setFlag(LayoutContext::ViewportWidthChanged, entry.viewportWidthChanged);
        EXPECT_EQ(box->needsLayout(pass, entry.want, containing), entry.layOut) << entry.style;
        EXPECT_EQ(box->hasFlag(Frame::NeedsLayout), entry.flagged) << entry.style;
    }
}

TEST_F(KeptLayoutTest, FramesWithoutStyleAndFlaggedFramesAreLaidOut)
{
    page("<div id=t style='overflow: hidden; width: 100px'><div style='overflow: hidden'>x</div></div>");
    FrameBox* box = boxOf("t");
    LayoutContext pass(nullptr, documentFrame());
    EXPECT_FALSE(box->needsLayout(pass, ResolveWidthAndHeight, documentFrame()));
    // A frame below that must be laid out again keeps nothing above it.
    box->firstChild()->setFlag(Frame::NeedsLayout);
    EXPECT_TRUE(box->needsLayout(pass, ResolveHeight, documentFrame()));
    FrameBlockBox anonymous(nullptr, nullptr);
    EXPECT_TRUE(anonymous.needsLayout(pass, ResolveWidth, documentFrame()));
}

TEST_F(KeptLayoutTest, CalcLengthsAreDamagedByTheirTerms)
{
    const struct {
        const char* value;
        bool percent;
        bool viewportWidth;
        bool damaged;
    } cases[] = {
        { "calc(10vw + 5px)", false, true, true },
        { "calc(10vw + 5px)", true, false, false },
        { "calc(10vh + 5px)", false, true, false },
        { "calc(50% + 1em)", true, false, true },
        { "calc(2em + 10px)", true, true, false },
        { "calc(10px + min(5vw, 100px))", false, true, true },
    };
    for (const auto& entry : cases) {
        page(std::string("<div id=t style='width: ") + entry.value + "'></div>");
        ComputedStyle* style = boxOf("t")->style();
        Length width = style->rareLength(RareDataKind::Width);
        ASSERT_TRUE(width.isCalc()) << entry.value;
        LayoutDamage damage;
        damage.percentBaseChanged = entry.percent;
        damage.viewportWidthChanged = entry.viewportWidth;
        EXPECT_EQ(isLayoutDamaged(damage, width), entry.damaged) << entry.value;
    }
    LayoutDamage none;
    EXPECT_FALSE(isLayoutDamaged(none, Length(50, Length::Vw)));
    none.viewportHeightChanged = true;
    EXPECT_TRUE(isLayoutDamaged(none, Length(50, Length::Vmax)));
    EXPECT_FALSE(isLayoutDamaged(none, Length(0.5f, Length::Percent)));
}

// Moves every in-flow item on the lines of the blocks below root (at any
// depth) far down and flattens the fragments: only aligning the lines
// again puts them back.
void scrambleLines(Frame* root)
{
    std::function<void(InlineBoxLayoutParentBox&)> scramble = [&](InlineBoxLayoutParentBox& parent) {
        for (uint64_t i = 0; i < parent.itemCount(); ++i) {
            FrameBox* item = parent.itemAt(i);
            if (item->isFloating() || item->isAbsolutelyPositioned())
                continue;
            item->setY(item->y() + LayoutUnit::fromInt(777));
            if (item->isInlineNonReplacedBox()) {
                item->setHeight(LayoutUnit());
                scramble(*static_cast<InlineNonReplacedBox*>(item));
            }
        }
    };
    for (Frame* frame = root; frame; frame = frame->traverseNext(root)) {
        if (!frame->isFrameBlockBox())
            continue;
        auto* block = static_cast<FrameBlockBox*>(frame);
        for (uint64_t i = 0; i < block->lineBoxCount(); ++i)
            scramble(*block->lineBoxAt(i));
    }
}

TEST_F(KeptLayoutTest, KeptLinesAreAlignedAgainAndTheirOffsetsAppliedOnce)
{
    const char* const pages[] = {
        // Relatively positioned fragments, atomic inline and float, a
        // middle-aligned image, an absolutely positioned box after text.
        "<div id=k style='overflow: hidden; width: 300px; position: relative; line-height: 17px'>ab "
        "<span style='position: relative; left: 5px; top: 3px; padding: 2px'>cd <img style='width: 10px; "
        "height: 20px; vertical-align: middle'> <b style='position: relative; left: 1px'>q</b></span> "
        "<span style='display: inline-block; position: relative; left: 7px; top: -2px; margin: 3px'>ef<br>gh</span>"
        "<span style='float: left; position: relative; left: 4px; top: 6px; width: 20px; height: 10px'></span>"
        "ij<span style='position: absolute; margin: 4px 6px'>kl</span> mn</div>",
        // Right to left: the static position is measured from the right.
        "<div id=k style='overflow: hidden; width: 300px; position: relative; direction: rtl'>ab "
        "<span style='position: absolute; margin: 4px 6px'>ij</span> cd "
        "<span style='position: absolute; left: 9px; margin-left: 5px'>x</span></div>",
        // Blocks inside the kept one: a relatively positioned one with a
        // relative inline, a float and a formatting-context root beside it.
        "<div id=k style='overflow: hidden; width: 300px'><div style='float: left; width: 50px; height: 20px'></div>"
        "<div style='position: relative; top: 5px; left: 2px'>x <b style='position: relative; left: 3px'>y</b> "
        "<i style='position: absolute; margin-left: 5px'>z</i></div>"
        "<div style='overflow: hidden; position: relative; left: 4px'>w</div>"
        "<p style='position: relative; top: 1px'>v <span style='display: inline-block'>u</span></p></div>",
    };
    for (const char* markup : pages) {
        page(markup);
        std::string fresh = dump();
        scrambleLines(boxOf("k"));
        LayoutContext::DamageCounts counts = layOutAgain();
        EXPECT_GE(counts.kept, 1u) << markup;
        EXPECT_EQ(dump(), fresh) << markup;
        // A second replay applies every offset once more, not twice.
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << markup;
    }
}

// A fixed box, or an absolutely positioned one laid out against the
// document, that nothing changed keeps its whole subtree as it is (one kept
// box, nothing inside replayed), with every
// relative offset, float, inline-block and positioned box inside where a
// fresh layout puts them; a change inside it, or to its containing block,
// lays it out again.
TEST_F(KeptLayoutTest, AnUnchangedPositionedBoxKeepsItsSubtreeWithoutAReplay)
{
    const std::string inside = "<div style='position: relative; top: 5px'>a <b style='position: relative; left: 3px'>b</b> "
                               "<span style='display: inline-block; width: 20px'>c</span></div>"
                               "<div style='float: left; width: 30px; height: 10px'></div><p>d <i id=i>e</i></p>"
                               "<div style='position: relative'><span style='position: absolute; right: 0'>f</span></div>"
                               "<div style='overflow: hidden'><p>g</p></div>";
    const struct {
        const char* box;
        const char* around;
    } cases[] = {
        // The sidebar of a documentation page: fixed, a percentage height.
        { "position: fixed; top: 0; left: -310px; width: 300px; height: 100%; overflow-y: auto", "" },
        { "position: absolute; left: 10px; top: 20px; width: 200px", "width: 400px; padding: 3px" },
        // Static position: the box follows its place among the text.
        { "position: absolute; width: 200px", "margin-left: 7px" },
    };
    for (const auto& test : cases) {
        std::string markup = std::string("<div id=c style='") + test.around + "'>x <div id=k style='" + test.box + "'>"
            + inside + "</div> y</div><p id=t>text</p>";
        page(markup);
        std::string fresh = dump();
        // Text outside the box changes.
        Element* text = document()->getElementById(str("t"));
        ASSERT_TRUE(text) << test.box;
        text->setAttribute(str("style"), str("padding-left: 4px"));
        LayoutContext::DamageCounts counts = layOutAgain();
        EXPECT_EQ(counts.kept, 1u) << test.box;
        text->setAttribute(str("style"), str(""));
        layOutAgain();
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << test.box;

        // A change inside the box lays it out again.
        Element* inner = document()->getElementById(str("i"));
        ASSERT_TRUE(inner) << test.box;
        inner->setAttribute(str("style"), str("display: block; width: 50px"));
        layOutAgain();
        std::string changed = dump();
        std::string changedMarkup = markup;
        changedMarkup.replace(changedMarkup.find("<i id=i>"), 8, "<i id=i style='display: block; width: 50px'>");
        page(changedMarkup);
        EXPECT_EQ(changed, dump()) << test.box;
    }
}

TEST_F(KeptLayoutTest, DeeplyNestedInlinesAreAlignedAgain)
{
    std::string open;
    std::string close;
    for (int i = 0; i < 10000; ++i) {
        open += "<span style='position: relative; left: 1px'>";
        close += "</span>";
    }
    page("<div id=k style='overflow: hidden; width: 300px'>" + open + "x" + close + "</div>");
    std::string fresh = dump();
    LayoutContext::DamageCounts counts = layOutAgain();
    EXPECT_GE(counts.kept, 1u);
    EXPECT_EQ(dump(), fresh);
}

TEST_F(KeptLayoutTest, RemovingARelativeOffsetUndoesWhatApplyingItDoes)
{
    page("<div id=c style='width: 200px; height: 100px'><div id=r style='position: relative; left: 10%; "
         "bottom: 7px'>x</div><span style='position: relative; top: 4px; left: 2px'><span id=i "
         "style='display: inline-block; position: relative; left: 3px'>y</span></span></div>");
    for (const char* id : { "r", "i" }) {
        FrameBox* box = boxOf(id);
        ASSERT_TRUE(box) << id;
        LayoutUnit x = box->x();
        LayoutUnit y = box->y();
        LayoutContext pass(nullptr, documentFrame());
        pass.removeRelativeOffset(box);
        EXPECT_NE(box->x(), x) << id;
        // Registered now: removing it again changes nothing.
        pass.registerRelativelyPositionedBox(box, true);
        LayoutUnit removedX = box->x();
        pass.removeRelativeOffset(box);
        EXPECT_EQ(box->x(), removedX) << id;
        pass.applyRelativePositions(containingBlockForPositionedLayout(box));
        EXPECT_EQ(box->x(), x) << id;
        EXPECT_EQ(box->y(), y) << id;
    }
    EXPECT_EQ(boxOf("r")->x(), LayoutUnit::fromInt(20));
}

TEST_F(KeptLayoutTest, AChangeInOneParagraphKeepsTheLinesOfTheOthers)
{
    const std::string head = "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 400px } "
                             "p { margin: 6px 0 9px }</style><div><div>";
    std::string before;
    std::string after;
    for (int i = 0; i < 200; ++i) {
        std::string words = "paragraph " + std::to_string(i) + " with words enough to break over two lines of "
            + "the box <b>and</b> a <span style='display: inline-block; width: 20px'>x</span> box";
        before += "<p id=p" + std::to_string(i) + ">" + words + "</p>";
        after += i == 100 ? "<p id=p100>" + words + " and more words that make a third line</p>"
                          : "<p id=p" + std::to_string(i) + ">" + words + "</p>";
    }
    load(head + after + "</div></div>");
    std::string fresh = dump();
    load(head + before + "</div></div>");
    Element* changed = byId("p100");
    ASSERT_TRUE(changed);
    changed->appendChild(text(" and more words that make a third line"));
    LayoutContext::DamageCounts counts = layOutAgain();
    // The changed paragraph and the blocks around it are laid out, and the
    // inline-block on every line (its baseline comes from its own lines);
    // every other paragraph keeps its lines and moves down.
    EXPECT_LE(counts.laidOut, 200u + 8u);
    EXPECT_GE(counts.linesKept, 199u);
    EXPECT_EQ(dump(), fresh);
}

TEST_F(KeptLayoutTest, BlocksBesideRebuiltChildrenMatchFreshFrames)
{
    const struct {
        const char* before;
        std::function<void(KeptLayoutTest&)> change;
        const char* after;
    } cases[] = {
        { "<div id=a>a b</div><div id=b>c</div>",
            [](KeptLayoutTest& t) { t.byId("c")->insertBefore(t.element("div"), t.byId("b")); },
            "<div id=a>a b</div><div></div><div id=b>c</div>" },
        // Text beside the kept blocks: they move into and out of
        // anonymous blocks.
        { "<div id=a>a b</div><div id=b>c</div>",
            [](KeptLayoutTest& t) { t.byId("c")->insertBefore(t.text("t u"), t.byId("b")); },
            "<div id=a>a b</div>t u<div id=b>c</div>" },
        { "<div id=a>a b</div>t u<div id=b>c</div>",
            [](KeptLayoutTest& t) { t.byId("c")->removeChild(t.byId("a")->nextSibling()); }, "<div id=a>a b</div><div id=b>c</div>" },
        // A kept block whose own style or children change too.
        { "<div id=a>a b</div><div id=b>c</div>",
            [](KeptLayoutTest& t) {
                t.byId("c")->appendChild(t.element("p"));
                t.byId("a")->setAttribute(str("style"), str("display: inline"));
            },
            "<div id=a style='display: inline'>a b</div><div id=b>c</div><p></p>" },
        { "<div id=a>a b</div><div id=b>c</div>",
            [](KeptLayoutTest& t) {
                t.byId("c")->appendChild(t.element("p"));
                t.byId("b")->appendChild(t.text(" d e"));
            },
            "<div id=a>a b</div><div id=b>c d e</div><p></p>" },
        { "<div id=a>a b</div><div id=b>c</div>",
            [](KeptLayoutTest& t) {
                t.byId("c")->appendChild(t.element("p"));
                t.byId("c")->removeChild(t.byId("b"));
                t.byId("c")->insertBefore(t.byId("b") ? t.byId("b") : t.element("div"), t.byId("a"));
            },
            "<div></div><div id=a>a b</div><p></p>" },
        // The parser resuming after a script: text inside an inline of a
        // kept block, then more children of its parent. The parser does not
        // mark what it appends; the style pass finds the new text under a
        // kept block whose frame waits to be linked in again.
        { "<div id=a>a <b id=d>b</b></div>",
            [](KeptLayoutTest& t) {
                t.byId("d")->parserAppendChild(t.text(" more"));
                t.byId("a")->parserAppendChild(t.text(" end"));
                t.byId("c")->parserAppendChild(t.text("t"));
                t.byId("c")->parserAppendChild(t.element("p"));
            },
            "<div id=a>a <b id=d>b more</b> end</div>t<p></p>" },
    };
    const std::string head = "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 100px } "
                             "div { margin: 3px 0 }</style><section id=c>";
    for (const auto& entry : cases) {
        load(head + entry.after + "</section>");
        std::string fresh = dump();
        load(head + entry.before + "</section>");
        entry.change(*this);
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << entry.before << " -> " << entry.after;
    }
}

// Blocks kept through the rebuild of their parent's children where the
// parent's generated content (its marker, its first letter, counters in
// the kept blocks) depends on them: the later layout matches fresh frames.
TEST_F(KeptLayoutTest, KeptBlocksUnderGeneratedContentMatchFreshFrames)
{
    const struct {
        const char* rules;
        const char* before;
        const char* after;
    } cases[] = {
        { "#c { display: list-item; margin-left: 30px }", "<div id=a>a b</div><div id=b>c</div>",
            "<div></div><div id=a>a b</div><div id=b>c</div>" },
        { "#c { display: list-item; list-style-position: inside }", "<div id=a>a b</div><div id=b>c</div>",
            "<div></div><div id=a>a b</div><div id=b>c</div>" },
        { "#c::first-letter { font-size: 20px }", "<div id=a>a b</div><div id=b>c</div>",
            "<div></div><div id=a>a b</div><div id=b>c</div>" },
        { "#c { counter-reset: n } div::before { counter-increment: n; content: counter(n) ' ' }",
            "<div id=a>a b</div><div id=b>c</div>", "<div></div><div id=a>a b</div><div id=b>c</div>" },
        { "#c { quotes: '<' '>' } div::before { content: open-quote } div::after { content: close-quote }",
            "<div id=a>a b</div><div id=b>c</div>", "<div></div><div id=a>a b</div><div id=b>c</div>" },
    };
    for (const auto& entry : cases) {
        const std::string head = std::string("<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 100px } ")
            + entry.rules + "</style><section id=c>";
        load(head + entry.after + "</section>");
        std::string fresh = dump();
        load(head + entry.before + "</section>");
        byId("c")->insertBefore(element("div"), byId("a"));
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << entry.rules;
    }
}

// A box appended to the root element and taken away again (as a script
// library's feature tests do) keeps the body's frames, and the lines of
// the paragraphs in it. Inside a flex item the frames stay too; the item
// is measured first, which lays its lines out again.
TEST_F(KeptLayoutTest, ABoxAppendedToTheRootElementKeepsTheBodysFramesAndLines)
{
    const struct {
        const char* open;
        const char* close;
        uint64_t linesKept;
    } wrappers[] = {
        { "<div>", "</div>", 100 },
        { "<div style='display: flex; flex-direction: column'><div>", "</div></div>", 0 },
    };
    for (const auto& wrapper : wrappers) {
        std::string paragraphs;
        for (int i = 0; i < 100; ++i)
            paragraphs += "<p id=p" + std::to_string(i) + ">paragraph " + std::to_string(i)
                + " with words enough to break over <b>two</b> lines of the box</p>";
        load("<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 300px } p { margin: 4px 0 }</style><body>"
            + std::string(wrapper.open) + paragraphs + wrapper.close);
        std::string fresh = dump();
        Frame* body = document()->body()->frame();
        Frame* paragraph = byId("p50")->frame();
        Element* probe = element("div");
        probe->setAttribute(str("style"), str("width: 5px; height: 5px"));
        document()->documentElement()->appendChild(probe);
        LayoutContext::DamageCounts added = layOutAgain();
        EXPECT_EQ(document()->body()->frame(), body) << wrapper.open;
        EXPECT_EQ(byId("p50")->frame(), paragraph) << wrapper.open;
        EXPECT_GE(added.linesKept, wrapper.linesKept) << wrapper.open;
        document()->documentElement()->removeChild(probe);
        LayoutContext::DamageCounts removed = layOutAgain();
        EXPECT_GE(removed.linesKept, wrapper.linesKept) << wrapper.open;
        EXPECT_EQ(dump(), fresh) << wrapper.open;
    }
}

// A box added beside a flex container's items, or inside one of them,
// makes the container's children again; the items that stay keep their
// frames and look as a fresh layout does.
TEST_F(KeptLayoutTest, FlexItemsKeepTheirFramesThroughTheRebuildOfTheirContainer)
{
    const char* const targets[] = { "c", "side" };
    for (const char* target : targets) {
        std::string paragraphs;
        for (int i = 0; i < 30; ++i)
            paragraphs += "<p id=p" + std::to_string(i) + ">paragraph " + std::to_string(i)
                + " with words enough to break over two lines</p>";
        auto markup = [&](bool added) {
            std::string probe = added ? "<div style='width: 5px; height: 5px'></div>" : "";
            bool inSide = std::string(target) == "side";
            return "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 300px } p { margin: 4px 0 }</style>"
                   "<div id=c style='display: flex'><div id=main style='width: 100%'>"
                + paragraphs + "</div><div id=side style='width: 40px'>s" + (inSide ? probe : "") + "</div>"
                + (inSide ? "" : probe) + "</div>";
        };
        load(markup(true));
        std::string fresh = dump();
        load(markup(false));
        Frame* item = byId("main")->frame();
        Frame* paragraph = byId("p20")->frame();
        Element* probe = element("div");
        probe->setAttribute(str("style"), str("width: 5px; height: 5px"));
        byId(target)->appendChild(probe);
        layOutAgain();
        EXPECT_EQ(byId("main")->frame(), item) << target;
        EXPECT_EQ(byId("p20")->frame(), paragraph) << target;
        EXPECT_EQ(dump(), fresh) << target;
    }
}

// A row item's min-content width (its automatic minimum) is kept from one
// pass to the next while nothing in the item changes, and follows a change
// inside it.
TEST_F(KeptLayoutTest, AFlexItemsMinContentWidthFollowsItsContent)
{
    auto markup = [](const char* wordStyle) {
        return std::string("<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 100px }</style>"
                           "<div style='display: flex'><div style='width: 50%'>a <span id=w style='")
            + wordStyle + "'>wordwordwordword</span> b</div><div style='width: 80px'>s</div></div>";
    };
    load(markup("font-size: 20px"));
    std::string wider = dump();
    load(markup(""));
    std::string fresh = dump();
    layOutAgain();
    EXPECT_EQ(dump(), fresh);
    byId("w")->setAttribute(str("style"), str("font-size: 20px"));
    layOutAgain();
    EXPECT_EQ(dump(), wider);
    EXPECT_NE(wider, fresh);
}

// When something inside a row item changes, its min-content width is
// measured again, taking what the unchanged boxes inside it measured in
// the earlier pass: each change below, deep inside the item, to a box
// around unchanged ones, to the item's own style, or adding and removing
// boxes, gives the automatic minimum and layout of fresh frames.
TEST_F(KeptLayoutTest, AFlexItemsMinContentWidthIsMeasuredAgainAroundWhatChanged)
{
    const struct {
        std::function<void(KeptLayoutTest&)> change;
        const char* after;
    } cases[] = {
        { [](KeptLayoutTest& t) { t.byId("a")->appendChild(t.text(" aaaaaaaaaaa")); },
            "<div id=a>aaa bbb aaaaaaaaaaa</div><div id=b>bb <div id=c>cccccc dd</div></div><p id=d>e</p>" },
        // The widest block narrows, inside a box that is not marked itself.
        { [](KeptLayoutTest& t) {
             t.byId("c")->removeChild(t.byId("c")->firstChild());
             t.byId("c")->appendChild(t.text("cc dd"));
         },
            "<div id=a>aaa bbb</div><div id=b>bb <div id=c>cc dd</div></div><p id=d>e</p>" },
        { [](KeptLayoutTest& t) { t.byId("b")->setAttribute(str("style"), str("padding-left: 30px")); },
            "<div id=a>aaa bbb</div><div id=b style='padding-left: 30px'>bb <div id=c>cccccc dd</div></div>"
            "<p id=d>e</p>" },
        { [](KeptLayoutTest& t) { t.byId("b")->setAttribute(str("style"), str("white-space: nowrap")); },
            "<div id=a>aaa bbb</div><div id=b style='white-space: nowrap'>bb <div id=c>cccccc dd</div></div>"
            "<p id=d>e</p>" },
        { [](KeptLayoutTest& t) { t.byId("c")->setAttribute(str("style"), str("display: none")); },
            "<div id=a>aaa bbb</div><div id=b>bb <div id=c style='display: none'>cccccc dd</div></div>"
            "<p id=d>e</p>" },
        { [](KeptLayoutTest& t) { t.byId("item")->removeChild(t.byId("b")); },
            "<div id=a>aaa bbb</div><p id=d>e</p>" },
        { [](KeptLayoutTest& t) {
             Element* added = t.element("p");
             added->appendChild(t.text("ffffffffffff"));
             t.byId("item")->insertBefore(added, t.byId("d"));
         },
            "<div id=a>aaa bbb</div><div id=b>bb <div id=c>cccccc dd</div></div><p>ffffffffffff</p><p id=d>e</p>" },
        { [](KeptLayoutTest& t) { t.byId("item")->setAttribute(str("style"), str("width: 50%; font-size: 15px")); },
            nullptr },
    };
    const std::string head = "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 100px } p { margin: 0 }</style>"
                             "<div style='display: flex'><div id=item style='width: 50%";
    const std::string before = "<div id=a>aaa bbb</div><div id=b>bb <div id=c>cccccc dd</div></div><p id=d>e</p>";
    const std::string tail = "</div><div style='width: 80px'>s</div></div>";
    load(head + "'>" + before + tail);
    const std::string unchanged = dump();
    for (const auto& entry : cases) {
        std::string after = entry.after ? head + "'>" + entry.after + tail : head + "; font-size: 15px'>" + before + tail;
        load(after);
        std::string fresh = dump();
        EXPECT_NE(fresh, unchanged) << after;
        load(head + "'>" + before + tail);
        layOutAgain();
        entry.change(*this);
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << after;
        // And once more with nothing changed.
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << after;
    }
}

// Paragraphs inside a flex item and a table cell keep their lines when
// another paragraph beside them changes. (In a row the item's width comes
// from the flex passes and only its height is laid out.)
TEST_F(KeptLayoutTest, LinesInsideBoxesSizedFromOutsideAreKept)
{
    const char* const wrappers[][2] = {
        { "<div style='display: flex; flex-direction: column'><div>", "</div></div>" },
        { "<div style='display: flex'><div style='width: 100%'>", "</div><div style='width: 40px'>s</div></div>" },
        { "<table><tr><td>", "</td></tr></table>" },
    };
    for (const auto& wrapper : wrappers) {
        std::string before;
        std::string after;
        for (int i = 0; i < 50; ++i) {
            std::string words = "paragraph " + std::to_string(i) + " with words enough to break over two lines";
            before += "<p id=p" + std::to_string(i) + ">" + words + "</p>";
            after += "<p id=p" + std::to_string(i) + ">" + words + (i == 20 ? " and more words that make a third line" : "")
                + "</p>";
        }
        const std::string head = "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 300px } "
                                 "p { margin: 4px 0 } td { width: 250px }</style>"
            + std::string(wrapper[0]);
        load(head + after + wrapper[1]);
        std::string fresh = dump();
        load(head + before + wrapper[1]);
        byId("p20")->appendChild(text(" and more words that make a third line"));
        LayoutContext::DamageCounts counts = layOutAgain();
        EXPECT_GE(counts.linesKept, 49u) << wrapper[0];
        EXPECT_EQ(dump(), fresh) << wrapper[0];
    }
}

// A list item's marker text is set after the frames are built; once laid
// out it no longer keeps the item's lines from being kept.
TEST_F(KeptLayoutTest, ListItemsKeepTheirLinesAfterTheirMarkersAreLaidOut)
{
    for (const char* list : { "ul", "ol" }) {
        std::string items;
        for (int i = 0; i < 30; ++i)
            items += "<li>item " + std::to_string(i) + " with words enough to break over two lines of the box</li>";
        load("<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 300px }</style><" + std::string(list) + ">"
            + items + "</" + list + ">");
        std::string fresh = dump();
        LayoutContext::DamageCounts counts = layOutAgain();
        EXPECT_GE(counts.linesKept, 30u) << list;
        EXPECT_EQ(dump(), fresh) << list;
    }
}

TEST_F(KeptLayoutTest, LinesThatFloatsOrTheirBlockChangeAreLaidOutAgain)
{
    const struct {
        const char* markup;
        const char* id;
        const char* attribute;
        const char* value;
    } cases[] = {
        // A float that grows reaches the paragraphs below it.
        { "<div id=f style='float: left; width: 50px; height: 10px'></div><p>a b c d e f g</p><p>h i j k</p>", "f",
            "style", "float: left; width: 50px; height: 40px" },
        // One that shrinks no longer narrows them.
        { "<div id=f style='float: left; width: 50px; height: 40px'></div><p>a b c d e f g</p><p>h i j k</p>", "f",
            "style", "float: left; width: 50px; height: 5px" },
        // A float that goes away.
        { "<div id=f style='float: right; width: 30px; height: 30px'></div><p>a b c d e f g h i</p>", "f", "style",
            "display: none" },
        // The block around the paragraphs narrows, or moves its content.
        { "<div id=w style='width: 100px'><p>a b c d e f g h i j k l</p><p>m n o</p></div>", "w", "style",
            "width: 60px" },
        { "<div id=w><p>a b c d e f g h i j k l</p></div>", "w", "style", "padding: 3px 7px" },
        // The paragraph's own text indent follows a width that changed.
        { "<div id=w style='width: 100px'><p style='width: 80px; text-indent: 10%'>a b c d e f</p></div>", "w",
            "style", "width: 200px" },
        // A first-line style reaches the next block once the first is gone.
        { "<style>#w::first-line { letter-spacing: 3px }</style><div id=w><div id=g>g</div>a b c d e f</div>", "g",
            "style", "display: none" },
    };
    for (const auto& entry : cases) {
        std::string head = "<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 120px } p { margin: 0 }</style>";
        load(head + entry.markup);
        byId(entry.id)->setAttribute(str(entry.attribute), str(entry.value));
        layOutAgain();
        std::string changed = dump();
        // Every box laid out again, none kept.
        for (Frame* frame = documentFrame(); frame; frame = frame->traverseNext(documentFrame()))
            frame->setFlag(Frame::NeedsLayout);
        LayoutContext::DamageCounts counts = layOutAgain();
        EXPECT_EQ(counts.linesKept + counts.kept, 0u) << entry.markup;
        EXPECT_EQ(changed, dump()) << entry.markup;
    }
}

// ---- The oracle: every layout page, changed and changed back ----------------------------------

std::vector<std::string> oracleLayoutPages()
{
    std::vector<std::string> names;
    DIR* folder = opendir(VEXA_LAYOUT_PAGES_DIR);
    if (!folder)
        return names;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
            names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::string readOraclePage(const std::string& name)
{
    std::ifstream file(std::string(VEXA_LAYOUT_PAGES_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A rule that moves every div once the body has the class.
const char kOracleToggleRule[] = "<style>body.oracle-toggle div { padding-left: 3px; width: 47% }</style>";

TEST_F(KeptLayoutTest, LayoutPagesChangedAndChangedBackMatchFreshViews)
{
    std::vector<std::string> pages = oracleLayoutPages();
    ASSERT_FALSE(pages.empty());
    for (const std::string& name : pages) {
        std::string markup = readOraclePage(name) + kOracleToggleRule;
        load(markup, 600, 600);
        std::string narrow = dump();
        load(markup, 800, 600);
        std::string wide = dump();

        resize(600, 600);
        EXPECT_EQ(dump(), narrow) << name << " resized to 600x600";
        resize(800, 600);
        EXPECT_EQ(dump(), wide) << name << " resized back";

        Element* body = document()->body();
        ASSERT_TRUE(body) << name;
        body->setAttribute(str("class"), str("oracle-toggle"));
        layOutAgain();
        body->setAttribute(str("class"), str(""));
        layOutAgain();
        EXPECT_EQ(dump(), wide) << name << " class toggled back";
    }
}

// A header line with right floats and a float after its text, and a flex
// container below: a float too wide for the rest of the line drops below it,
// reaches down beside the flex container and narrows it (whose items were
// measured at the full width first). A later layout, and one after a change
// in the column and its undoing, give the fresh layout's boxes.
TEST_F(KeptLayoutTest, AFloatDroppedBelowAHeaderLineNarrowsTheBlockBelowInEveryLayout)
{
    const struct {
        const char* search;
        double searchX, searchY, documentWidth;
    } cases[] = {
        // 300 px are left beside the text: a 250 px float stays on the line.
        { "<span style='display: inline-block; width: 250px; height: 10px'></span>", 130, 0, 400 },
        { "<input style='width: 250px; border: 0; padding: 0; font: inherit'>", 130, 0, 400 },
        // 320 px do not fit: the float goes below the line and the flex
        // container beside it keeps 80 px.
        { "<span style='display: inline-block; width: 320px; height: 10px'></span>", 80, 10, 80 },
        { "<form style='display: inline'><input style='width: 300px; border: 0; padding: 0; font: inherit'>"
          "<input type=submit value=G style='width: 20px; border: 0; padding: 0; font: inherit'></form>",
            80, 10, 80 },
    };
    for (const auto& entry : cases) {
        // The search box's items sit at the top of its line: the float is
        // as tall as the header line.
        page(std::string("<style>#s * { vertical-align: top }</style><div style='width: 400px'><div><ul style='list-style: none'>"
                         "<li style='float: right'>ab</li><li style='display: inline'>cdefghij</li>"
                         "<li id=s style='float: right'>")
            + entry.search
            + "</li></ul></div><div id=d style='display: flex'><div style='flex: 1'>"
              "<div id=c style='margin-left: 50px'><p id=p>x y</p></div></div></div></div>");
        Box search = box("s");
        Box flex = box("d");
        EXPECT_EQ(search.x, entry.searchX) << entry.search;
        EXPECT_EQ(search.y, entry.searchY) << entry.search;
        EXPECT_EQ(flex.x, 0) << entry.search;
        EXPECT_EQ(flex.y, 10) << entry.search;
        EXPECT_EQ(flex.width, entry.documentWidth) << entry.search;
        EXPECT_EQ(box("c").width, entry.documentWidth - 50) << entry.search;
        std::string fresh = dump();
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << entry.search << " laid out again";
        Node* added = byId("p")->appendChild(text(" z"));
        layOutAgain();
        byId("p")->removeChild(added);
        layOutAgain();
        EXPECT_EQ(dump(), fresh) << entry.search << " after a change and its undoing";
    }
}


// A formatting-context root beside a float that starts above it is
// narrowed before its layout; narrowed to the width of its last layout,
// with nothing in it changed, it keeps that layout.
TEST_F(KeptLayoutTest, ABoxNarrowedBesideAFloatToItsLastWidthKeepsItsLayout)
{
    const char* const boxes[][2] = {
        { "<div id=r style='display: flex'><div style='flex: 1'>", "</div></div>" },
        { "<div id=r style='overflow: hidden'>", "</div>" },
    };
    for (const auto& wrapper : boxes) {
        std::string paragraphs;
        for (int i = 0; i < 40; ++i)
            paragraphs += "<p>paragraph " + std::to_string(i) + " with words enough to break over two lines</p>";
        load("<!DOCTYPE html><style>body { font: 10px 'Vexa Box'; width: 400px; margin: 0 } p { margin: 4px 0 }</style>"
             "<div style='float: left; width: 100px; height: 2000px'></div>"
            + std::string(wrapper[0]) + paragraphs + wrapper[1]);
        EXPECT_EQ(box("r").x, 100) << wrapper[0];
        EXPECT_EQ(box("r").width, 300) << wrapper[0];
        std::string fresh = dump();
        LayoutContext::DamageCounts counts = layOutAgain();
        // The paragraphs are neither laid out nor asked about.
        EXPECT_LT(counts.laidOut, 10u) << wrapper[0];
        EXPECT_EQ(counts.linesKept, 0u) << wrapper[0];
        EXPECT_EQ(dump(), fresh) << wrapper[0];
    }
}

// An element that gets no frame (a hidden input, an element not displayed)
// marks the box that lays its parent out: an inline's block, never the
// inline itself, which no layout would unmark and whose mark would keep
// every box around it from keeping its layout.
TEST_F(KeptLayoutTest, AnElementWithoutAFrameInsideAnInlineLeavesNoMarkAfterLayout)
{
    const char* const inlines[] = {
        "<form style='display: inline'><input type=hidden name=a><input type=hidden name=b></form>",
        "<span>a <b style='display: none'>b</b> c</span>",
        "<span><i><input type=hidden></i></span>",
    };
    for (const char* markup : inlines) {
        page(std::string("<div id=r style='overflow: hidden; width: 200px'><p>text ") + markup + " text</p></div>");
        std::string fresh = dump();
        for (Frame* frame = documentFrame(); frame; frame = frame->traverseNext(documentFrame()))
            EXPECT_FALSE(frame->hasFlag(Frame::NeedsLayout)) << markup << ": " << frame->name();
        LayoutContext::DamageCounts counts = layOutAgain();
        // The document frame, the root element's box and the body.
        EXPECT_EQ(counts.laidOut, 3u) << markup;
        EXPECT_GE(counts.kept, 1u) << markup;
        EXPECT_EQ(dump(), fresh) << markup;
    }
}

} // namespace
