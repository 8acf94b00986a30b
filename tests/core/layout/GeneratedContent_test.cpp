/*
 * Checks the frames and texts that come from styles rather than markup: list markers, counters,
 * quotes, ::before, ::after and ::first-letter. Most tests load a small page and compare its frame
 * dump, or counterTexts() where only numbers and quotes matter. Two go deeper: one swaps in a
 * fixed-width font between style resolution and the frame build, the other passes quote frames to
 * CounterContext along with a depth carried from step to step. The last test changes the DOM after
 * loading and renders again.
 */
#include "FrameTreeTestSupport.h"

#include "core/dom/NodeList.h"
#include "core/dom/Text.h"
#include "core/layout/CounterContext.h"
#include "core/layout/inline/FrameCounterText.h"
#include "core/layout/inline/FrameQuoteText.h"
#include "platform/canvas/font/Font.h"

using namespace FrameTreeTest;

namespace {

using GeneratedContentTest = FrameTreeFixture;

TEST_F(GeneratedContentTest, ListMarkersNumberTheirItems)
{
    // The space after the dot belongs to the marker's text, so two items read "1. |2. ". Frames
    // are read in tree order: a reversed list with two items of its own and one nested item gives
    // 2, then the nested 1, then 1.
    const struct {
        const char* what;
        const char* markup;
        const char* expected;
    } cases[] = {
        { "plain", "<ol id=t><li>a<li>b<li>c</ol>", "1. |2. |3. " },
        { "start", "<ol id=t start=5><li>a<li>b<li>c</ol>", "5. |6. |7. " },
        { "reversed", "<ol id=t reversed><li>a<li>b<li>c</ol>", "3. |2. |1. " },
        { "value", "<ol id=t><li>a<li value=10>b<li>c</ol>", "1. |10. |11. " },
        { "nested lists count apart", "<ol id=t><li>a<ol><li>b<li>c</ol><li>d</ol>",
            "1. |1. |2. |2. " },
        { "reversed with a nested list counts its own items",
            "<ol id=t reversed><li>a<ol><li>b</ol><li>c</ol>", "2. |1. |1. " },
        { "the ordinal saturates", "<ol id=t start=2147483647><li>a<li>b</ol>",
            "2147483647. |2147483647. " },
        { "start beyond 32 bits saturates", "<ol id=t start=99999999999><li>a</ol>",
            "2147483647. " },
        { "value beyond 32 bits saturates", "<ol id=t><li value=-99999999999>a<li>b</ol>",
            "-2147483648. |-2147483647. " },
        { "counting down saturates", "<ol id=t reversed start=-2147483648><li>a<li>b</ol>",
            "-2147483648. |-2147483648. " },
        { "an item outside a list is 0", "<div id=t><li>a</li></div>", "0. " },
    };
    for (const auto& entry : cases) {
        // Restarts the whole fixture, so that no case sees the document or context of the one
        // before.
        TearDown();
        SetUp();
        // The rule also gives the li inside a plain div a number; the initial disc style would
        // show none to compare.
        load(entry.markup, "li { list-style-type: decimal }");
        EXPECT_EQ(counterTexts(), entry.expected) << entry.what;
    }
}

TEST_F(GeneratedContentTest, MarkersArePlacedByPosition)
{
    // Three places for an outside marker: beside the item's own text, inside the leading p when
    // the item starts with a block, and in an anonymous block when the item is empty.
    load("<ol id=t><li>a</li><li><p>b</p></li><li></li></ol>");
    EXPECT_EQ(dump(),
        "FrameBlockBox ol#t\n"
        "  FrameBlockBox li\n"
        "    FrameBlockBox ::marker establishesBlockFormattingContext\n"
        "      FrameCounterText #text \"1. \"\n"
        "    FrameText #text \"a\"\n"
        "  FrameBlockBox li\n"
        "    FrameBlockBox p\n"
        "      FrameBlockBox ::marker establishesBlockFormattingContext\n"
        "        FrameCounterText #text \"2. \"\n"
        "      FrameText #text \"b\"\n"
        "  FrameBlockBox li\n"
        "    FrameBlockBox anonymous\n"
        "      FrameBlockBox ::marker establishesBlockFormattingContext\n"
        "        FrameCounterText #text \"3. \"\n");

    // An inside marker still comes before the ::before content of its item.
    load("<ol id=t><li>a</li></ol>",
        "li { list-style-position: inside } li::before { content: \"B\" }");
    EXPECT_EQ(dump(),
        "FrameBlockBox ol#t\n"
        "  FrameBlockBox li\n"
        "    FrameBlockBox ::marker establishesBlockFormattingContext\n"
        "      FrameCounterText #text \"1. \"\n"
        "    FrameInline ::before\n"
        "      FrameText #text \"B\"\n"
        "    FrameText #text \"a\"\n");

    load("<ol id=t><li>a</li></ol>", "li { list-style-type: none }");
    EXPECT_EQ(dump(),
        "FrameBlockBox ol#t\n"
        "  FrameBlockBox li\n"
        "    FrameText #text \"a\"\n");
}

// Every character is 8px wide.
class TestFont final : public Font {
public:
    LayoutUnit textWidth(const String& text) override
    {
        // Width depends on length alone, so expected indents can be worked out by hand: "1. " is 3
        // characters, 24px.
        return LayoutUnit::fromInt(8 * static_cast<int32_t>(text.length()));
    }
};

TEST_F(GeneratedContentTest, OutsideMarkersHangByTheirWidth)
{
    auto* font = new TestFont;
    // The list's styles take the test font before the markers are made.
    load("<ol id=t><li>a</li></ol>", "", [&] {
        // Fonts must be set here, after styles exist and before the build measures the marker
        // text; set later, they would miss the indent. Nodes without a style are skipped.
        for (Node* node = byId("t"); node; node = node->traverseNext(byId("t"))) {
            if (node->computedStyle())
                node->computedStyle()->setFont(font);
        }
    });
    // From the list's frame to the item's, then to its first child, the marker.
    Frame* marker = byId("t")->frame()->firstChild()->firstChild();
    ASSERT_TRUE(marker->node()->isPseudoElement());
    // The marker box takes no width, and its text is pulled back by its full measured width: 3
    // characters of 8px give -24.
    EXPECT_EQ(marker->style()->textIndent().value(), -24);
    EXPECT_EQ(marker->style()->rareLength(RareDataKind::Width).value(), 0);
    // A second pass with the same text keeps the style's block.
    const ComputedStyleSharedData* block = marker->style()->sharedData();
    // Marking the counters dirty makes the next build go over them again. The check after it
    // compares addresses, so a new block with equal values would fail.
    document()->markCountersDirty();
    FrameTreeBuilder::buildTree(document());
    EXPECT_EQ(marker->style()->sharedData(), block);
}

TEST_F(GeneratedContentTest, BeforeAndAfterHoldTheirContentItems)
{
    load("<div id=t>x</div>",
        "div { counter-reset: c } div::before { content: \"s\" counter(c) open-quote }"
        " div::after { content: close-quote }");
    // Each content item gets a frame of its own, in the order written. The div's reset makes c 0,
    // and the close-quote in ::after pairs with the quote opened in ::before.
    EXPECT_EQ(dump(),
        "FrameBlockBox div#t\n"
        "  FrameInline ::before\n"
        "    FrameText #text \"s\"\n"
        "    FrameCounterText #text \"0\"\n"
        "    FrameQuoteText #text \"\\u201c\"\n"
        "  FrameText #text \"x\"\n"
        "  FrameInline ::after\n"
        "    FrameQuoteText #text \"\\u201d\"\n");
    // The generated texts are outside the DOM.
    EXPECT_EQ(byId("t")->childNodes()->length(), 1u);

    load("<div id=t>x</div>", "div::before { display: block }");
    EXPECT_EQ(dump(),
        "FrameBlockBox div#t\n"
        "  FrameText #text \"x\"\n")
        << "content none makes no frame";
}

TEST_F(GeneratedContentTest, CountersFollowTheirScopes)
{
    // The second child resets c again: its child shows 1.1; the third child,
    // a following sibling inside the new scope, shows 2 and 1.2; after the
    // div the outer counter is back.
    load("<div id=t><p class=i>a</p><p id=second><span>b</span></p><p class=i>c</p></div><p "
         "id=after class=i></p>",
        "#t { counter-reset: c } .i { counter-increment: c }"
        " .i::before { content: counter(c) \" \" counters(c, \".\") }"
        " #second { counter-reset: c } span { counter-increment: c }"
        " span::before { content: counters(c, \".\") }");
    // The literal space between the two counters is a plain text frame, so counterTexts() leaves
    // it out and each .i paragraph gives two entries.
    EXPECT_EQ(counterTexts(), "1|1|1.1|2|1.2");
    EXPECT_EQ(counterTexts("after"), "2|2");

    // Worked values: 2147483647 + 1 stays at 2147483647; a reset to 4 applies before the increment
    // of 3, giving 7, and a nested scope for the second sibling would read "7.7"; without a reset
    // the siblings share one count, 5 then 10.
    const struct {
        const char* what;
        const char* css;
        const char* expected;
    } cases[] = {
        { "counter arithmetic saturates",
            "#t { counter-reset: c 2147483647 } p { counter-increment: c }"
            " p::before { content: counter(c) }",
            "2147483647|2147483647" },
        { "siblings resetting a counter share one scope",
            "p { counter-reset: c 4; counter-increment: c 3 } p::before { content: counters(c, \".\") }",
            "7|7" },
        { "an increment without a reset starts the counter",
            "p { counter-increment: c 5 } p::before { content: counter(c) }", "5|10" },
        { "a counter never set shows 0", "p::before { content: counter(d) }", "0|0" },
    };
    for (const auto& entry : cases) {
        TearDown();
        SetUp();
        load("<div id=t><p>a</p><p>b</p></div>", entry.css);
        EXPECT_EQ(counterTexts(), entry.expected) << entry.what;
    }
}

TEST_F(GeneratedContentTest, QuotesNest)
{
    load("<div id=t><q>a<q>b</q></q><q>c</q><span>d</span></div>",
        "q::before { content: open-quote } q::after { content: close-quote }"
        " span::before { content: close-quote }");
    // The final "|" is followed by an empty text: the span's close-quote comes at depth 0, with
    // nothing left to close, yet still has a frame.
    EXPECT_EQ(counterTexts(), "\u201c|\u2018|\u2019|\u201d|\u201c|\u201d|");

    uint64_t depth = 0;
    Text* node = text("");
    // No style resolution runs for this hand-made node, so it is given a style directly.
    node->setComputedStyle(new ComputedStyle);
    const struct {
        int32_t kind;
        const char* text;
        uint64_t depth;
    } steps[]
        = { { 1, "", 0 }, { 2, "", 1 }, { 0, "\u2018", 2 }, { 3, "", 1 }, { 1, "\u201d", 0 } };
    // The steps depend on their order, as each starts from the depth the last one left. Kind 1 at
    // depth 0 prints nothing and stays at 0; 2 goes up to 1 silently; 0 prints the inner opening
    // quote and reaches 2; 3 drops to 1 silently; 1 prints the outer closing quote and returns to
    // 0.
    for (const auto& step : steps) {
        auto* quote = new FrameQuoteText(node, step.kind);
        CounterContext::updateFrameQuoteText(depth, quote);
        EXPECT_EQ(quote->text()->toUTF8String(), step.text) << step.kind;
        EXPECT_EQ(depth, step.depth) << step.kind;
    }
}

TEST_F(GeneratedContentTest, FirstLetterSplitsTheFirstText)
{
    load("<p id=t>Hello</p>", "p::first-letter { color: rgb(1, 2, 3) }");
    EXPECT_EQ(dump(),
        "FrameBlockBox p#t\n"
        "  FrameInline ::first-letter\n"
        "    FrameText #text \"H\"\n"
        "  FrameText #text \"ello\"\n");
    // The split exists only in the frames; the DOM text stays whole.
    EXPECT_EQ(byId("t")->textContent()->toUTF8String(), "Hello");

    // Punctuation before the letter goes with it, and floating turns the inline frame into a block
    // box.
    load("<p id=t>\"Hi</p>", "p::first-letter { float: left }");
    EXPECT_EQ(dump(),
        "FrameBlockBox p#t\n"
        "  FrameBlockBox ::first-letter establishesBlockFormattingContext\n"
        "    FrameText #text \"\\\"H\"\n"
        "  FrameText #text \"i\"\n");
}

TEST_F(GeneratedContentTest, RebuildRootsKeepTheirGeneratedContent)
{
    // Appending to an li rebuilds its children; its marker stays.
    load("<ol><li id=t>a</li></ol>", "li::before { content: \"B\" }");
    std::string before = dump();
    byId("t")->appendChild(text("b"));
    // Unlike load(), this asks for no full style recalculation, so the result rests on what
    // appendChild marked.
    rebuild();
    EXPECT_EQ(dump(),
        "FrameBlockBox li#t\n"
        "  FrameBlockBox ::marker establishesBlockFormattingContext\n"
        "    FrameCounterText #text \"1. \"\n"
        "  FrameInline ::before\n"
        "    FrameText #text \"B\"\n"
        "  FrameText #text \"a\"\n"
        "  FrameText #text \"b\"\n");
    EXPECT_NE(before, dump());

    // Removing an item deeper inside the list renumbers the others.
    load("<ol id=t><div><li id=gone>a</li></div><li>b</li></ol>");
    EXPECT_EQ(counterTexts(), "1. |2. ");
    // The removed item sits inside the div while the remaining one is outside it, so renumbering
    // has to reach beyond the parent that changed: "2. " becomes "1. ".
    byId("gone")->parentNode()->removeChild(byId("gone"));
    rebuild();
    EXPECT_EQ(counterTexts(), "1. ");
}

} // namespace
