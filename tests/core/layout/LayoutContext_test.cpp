// The layout context's float queries on hand-placed floats, its stack of
// formatting contexts, the recorded baselines of open inline blocks, the
// positioned-box registries and the preferred-width cache.
#include "core/layout/LayoutTestSupport.h"

#include "core/layout/PreferredWidth.h"
#include "core/style/ComputedStyle.h"

#include <string>
#include <vector>

using namespace LayoutTest;

namespace {

// Calls the layout context directly on hand-placed boxes and compares its answers with numbers
// worked out beforehand, then loads real markup and measures preferred widths through such a
// context. In the first group SetUp makes the root, a test builds its context on that root, and
// addFloat hangs boxes under it and registers them. In the second group load has to run before the
// context is built, because the context takes the loaded document's frame. There computeWithCache
// leaves its results in the measuring object and in the context's cache, which later measurements
// and lookups on the same context share.
class LayoutContextTest : public DOMTest::DOMFixture {
protected:
    void SetUp() override
    {
        DOMFixture::SetUp();
        root = new FrameBlockBox(nullptr, new ComputedStyle);
        root->setWidth(LayoutUnit::fromInt(300));
    }
    // A float box of the side ('L' or 'R') at x, y, width, height under root.
    FrameBox* addFloat(LayoutContext& context, char side, int x, int y, int width, int height)
    {
        auto* style = new ComputedStyle;
        style->setFloating(side == 'L' ? ComputedStyle::FloatLeft : ComputedStyle::FloatRight);
        auto* box = new FrameBlockBox(nullptr, style);
        root->appendChild(box);
        box->setX(LayoutUnit::fromInt(x));
        box->setY(LayoutUnit::fromInt(y));
        box->setWidth(LayoutUnit::fromInt(width));
        box->setHeight(LayoutUnit::fromInt(height));
        // Registered last, with the geometry complete: a box moved after this call is measured
        // again through updateFloatsFrom.
        context.addFloat(box);
        return box;
    }

    // Null until SetUp has run. Floats are appended to it, and it is the frame the contexts of
    // this fixture's tests are built on.
    FrameBlockBox* root { nullptr };
};

// A float in whole pixels. The order of the specs is the order of registration, so a spec's
// position in its list is also the index that clearance reports and floatAt takes.
struct FloatSpec {
    char side;
    int x, y, width, height;
};

TEST_F(LayoutContextTest, FloatQueries)
{
    struct Case {
        const char* name;
        std::vector<FloatSpec> floats;
        // The query: 'c' clearance (arg: clear value), 'r' available range
        // over [y, y + h) of the band 0-300, 'n' next float change, 'o'
        // whether float `arg` overlaps [y, y + h).
        char query;
        int y;
        int height;
        int arg;
        // The clearance for 'c', the band's left edge for 'r', the distance from y for 'n', and 1
        // or 0 for 'o'.
        int expected;
        // For 'c' the index of the float that decided the clearance, or -1 when none did; for 'r'
        // the band's right edge. The other two queries do not read it.
        int expectedSecond;
    };
    // Clear values are 1 for left, 2 for right and 3 for both. In the second case the left floats
    // end at 50 and 70, so from y 20 the clearance is 70 - 20 = 50, decided by float 1; the right
    // float ending at 90 does not count. In the first next-change case the ends are 50 and 30, and
    // the nearer gives 30 - 10 = 20: the distance runs from y, not from the end of the span at 15.
    const Case cases[] = {
        { "no floats: no clearance", {}, 'c', 0, 0, 3, 0, -1 },
        { "clear left passes the lowest left float", { { 'L', 0, 0, 10, 50 }, { 'L', 10, 0, 10, 70 }, { 'R', 290, 0, 10, 90 } },
            'c', 20, 0, 1, 50, 1 },
        { "clear right", { { 'L', 0, 0, 10, 50 }, { 'R', 290, 0, 10, 90 } }, 'c', 0, 0, 2, 90, 1 },
        { "clear both takes the lowest", { { 'L', 0, 0, 10, 50 }, { 'R', 290, 0, 10, 90 } }, 'c', 0, 0, 3, 90, 1 },
        { "equal bottoms report the left float", { { 'R', 290, 0, 10, 40 }, { 'L', 0, 0, 10, 40 } }, 'c', 0, 0, 3, 40, 1 },
        { "a clearance below y is negative", { { 'L', 0, 0, 10, 40 } }, 'c', 60, 0, 1, -20, 0 },
        { "an unknown clear value", { { 'L', 0, 0, 10, 40 } }, 'c', 0, 0, 0, 0, -1 },
        { "a band between floats", { { 'L', 0, 0, 40, 50 }, { 'R', 250, 0, 50, 50 } }, 'r', 10, 10, 0, 40, 250 },
        { "a band below the floats", { { 'L', 0, 0, 40, 50 }, { 'R', 250, 0, 50, 50 } }, 'r', 50, 10, 0, 0, 300 },
        { "stacked left floats", { { 'L', 0, 0, 40, 50 }, { 'L', 40, 0, 30, 20 } }, 'r', 0, 10, 0, 70, 300 },
        { "next change: the nearer of the last left and right", { { 'L', 0, 0, 40, 50 }, { 'R', 250, 0, 50, 30 } }, 'n', 10, 5,
            0, 20, 0 },
        { "next change uses the last left float, not the lowest",
            { { 'L', 0, 0, 40, 80 }, { 'L', 40, 0, 30, 20 } }, 'n', 0, 10, 0, 20, 0 },
        { "next change without floats", {}, 'n', 0, 10, 0, 0, 0 },
        { "height 0 counts a float whose top is y", { { 'L', 0, 10, 40, 20 } }, 'o', 10, 0, 0, 1, 0 },
        { "but not one whose bottom is y", { { 'L', 0, 10, 40, 20 } }, 'o', 30, 0, 0, 0, 0 },
        { "a span overlaps a float below its top", { { 'L', 0, 10, 40, 20 } }, 'o', 0, 11, 0, 1, 0 },
        { "a span ending at the top does not", { { 'L', 0, 10, 40, 20 } }, 'o', 0, 10, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The root is shared by all the cases, so the float boxes of the case before are taken off
        // it; the new context below starts with an empty float list.
        while (Frame* child = root->firstChild())
            root->removeChild(child);
        LayoutContext context(nullptr, root);
        for (const FloatSpec& spec : c.floats)
            addFloat(context, spec.side, spec.x, spec.y, spec.width, spec.height);
        LayoutUnit y = LayoutUnit::fromInt(c.y);
        LayoutUnit height = LayoutUnit::fromInt(c.height);
        if (c.query == 'c') {
            // Starts at a value no case expects, so a call that left the index alone would fail
            // even where -1 is the answer.
            int64_t index = 7;
            LayoutUnit clearance = context.clearance(y, static_cast<uint32_t>(c.arg), &index);
            EXPECT_EQ(pixels(clearance), c.expected);
            EXPECT_EQ(index, c.expectedSecond);
        } else if (c.query == 'r') {
            // Both edges go in as the full band, 0 to 300, and the call narrows them: floats
            // ending at 40 and starting at 250 leave 40 to 250. Where no float reaches the span
            // they come back unchanged.
            LayoutUnit left;
            LayoutUnit right = LayoutUnit::fromInt(300);
            context.availableLineRange(y, height, left, right);
            EXPECT_EQ(pixels(left), c.expected);
            EXPECT_EQ(pixels(right), c.expectedSecond);
        } else if (c.query == 'n') {
            EXPECT_EQ(pixels(context.nextFloatChange(y, height)), c.expected);
        } else {
            EXPECT_EQ(LayoutContext::floatOverlaps(y, height, context.floatAt(static_cast<size_t>(c.arg))), c.expected == 1);
        }
    }
}

TEST_F(LayoutContextTest, FloatListsFollowTheFormattingContexts)
{
    LayoutContext context(nullptr, root);
    addFloat(context, 'L', 0, 0, 10, 10);
    // A registered float at the top gives a real 0, which is distinct from the kMin that an empty
    // list reports below.
    EXPECT_EQ(context.lastFloatTop(), LayoutUnit());

    // An in-flow root starts an empty float list and shares the caches; a
    // floating root shares nothing.
    auto* inFlow = new FrameBlockBox(nullptr, new ComputedStyle);
    auto* floatingStyle = new ComputedStyle;
    floatingStyle->setFloating(ComputedStyle::FloatLeft);
    auto* floating = new FrameBlockBox(nullptr, floatingStyle);
    // The width in a key is raw, in 1/64 px, so 64 stands for 1 px.
    PreferredWidthKey key { 64, root, false };
    {
        context.pushBlockFormattingContext(inFlow);
        EXPECT_EQ(context.floatCount(), 0u);
        EXPECT_EQ(context.lastFloatTop().raw(), LayoutUnit::kMin);
        // Stored while the in-flow context is on top. The lookup under the floating root must miss
        // it, and the lookup after both pops must find it.
        context.storePreferredWidths(key, { LayoutUnit::fromInt(5), LayoutUnit::fromInt(3), false, LayoutUnit() });
        context.pushBlockFormattingContext(floating);
        PreferredWidths widths;
        EXPECT_FALSE(context.cachedPreferredWidths(key, widths));
        context.registerContentHeight(root, LayoutUnit::fromInt(9));
        context.popBlockFormattingContext();
        // The height of 9 went with the floating context. kMaxWholePixels is the answer for a box
        // with no registered height, so callers must not take it for a measured one.
        EXPECT_EQ(context.registeredContentHeight(root).raw(), LayoutUnit::kMaxWholePixels);
        context.popBlockFormattingContext();
    }
    EXPECT_EQ(context.floatCount(), 1u);
    PreferredWidths widths;
    ASSERT_TRUE(context.cachedPreferredWidths(key, widths));
    EXPECT_EQ(pixels(widths.maxPreferredWidth), 5);

    // Undoing a trial placement truncates; moved boxes are measured again.
    FrameBox* second = addFloat(context, 'R', 200, 5, 10, 10);
    // The argument is the number of floats to keep, so the first stays. The dropped box is still a
    // child of root and can be registered again.
    context.truncateFloats(1);
    EXPECT_EQ(context.floatCount(), 1u);
    context.addFloat(second);
    second->setY(LayoutUnit::fromInt(40));
    context.updateFloatsFrom(1);
    EXPECT_EQ(pixels(context.floatAt(1).top), 40);
    EXPECT_EQ(pixels(context.lastFloatTop()), 40);
    // For a right float the recorded edge is its left side, here x 200, the side that bounds a
    // line.
    EXPECT_EQ(pixels(context.floatAt(1).edge), 200);
}

TEST_F(LayoutContextTest, RecordedBaselinesMoveOnceWhateverTheNesting)
{
    LayoutContext context(nullptr, root);
    auto* outer = new FrameBlockBox(nullptr, new ComputedStyle);
    auto* inner = new FrameBlockBox(nullptr, new ComputedStyle);
    // No box is open yet, so this shift must leave no trace: if it were carried forward, the outer
    // baseline would come out as 135 instead of 35.
    context.shiftAtomicInlineBaselines(LayoutUnit::fromInt(100));
    context.openAtomicInlineBox(outer);
    context.openAtomicInlineBox(inner);
    context.setAtomicInlineBaseline(outer, LayoutUnit::fromInt(30));
    context.setAtomicInlineBaseline(inner, LayoutUnit::fromInt(12));
    // Two open boxes: each value moves by the delta once, not twice.
    context.shiftAtomicInlineBaselines(LayoutUnit::fromInt(5));
    context.closeAtomicInlineBox(inner);
    LayoutUnit baseline;
    ASSERT_TRUE(context.takeAtomicInlineBaseline(inner, baseline));
    EXPECT_EQ(pixels(baseline), 17);
    // The outer box is still open here, so a baseline can be taken before its box is closed.
    // Taking it also removes it, which is why the second attempt fails.
    ASSERT_TRUE(context.takeAtomicInlineBaseline(outer, baseline));
    EXPECT_EQ(pixels(baseline), 35);
    EXPECT_FALSE(context.takeAtomicInlineBaseline(outer, baseline));
}

TEST_F(LayoutContextTest, RelativeRegistrationsAreKeptOnceAbsoluteOnesEachTime)
{
    auto* style = new ComputedStyle;
    style->setPosition(ComputedStyle::Relative);
    auto* relative = new FrameBlockBox(nullptr, style);
    root->appendChild(relative);
    auto* absoluteStyle = new ComputedStyle;
    absoluteStyle->setPosition(ComputedStyle::Absolute);
    auto* absolute = new FrameBlockBox(nullptr, absoluteStyle);
    root->appendChild(absolute);

    LayoutContext context(nullptr, root);
    context.registerRelativelyPositionedBox(relative, true);
    context.registerRelativelyPositionedBox(relative, true);
    context.registerAbsolutelyPositionedBox(absolute);
    context.registerAbsolutelyPositionedBox(absolute);
    FrameBox* block = containingBlockForPositionedLayout(absolute);
    EXPECT_EQ(block, root);
    // The count is kept per containing block, and the same box registered twice counts twice.
    EXPECT_EQ(context.absolutelyPositionedCount(root), 2u);
    context.applyRelativePositions(root);
    context.layoutAbsolutelyPositionedBoxes(root);
    // Laying the boxes out empties the list for that containing block, duplicates included.
    EXPECT_EQ(context.absolutelyPositionedCount(root), 0u);
}

// Fonts are set up only when a test turns measuresText on before load; the other tests take their
// widths from boxes with set sizes.
class PreferredWidthTest : public LayoutFixture { };

TEST_F(PreferredWidthTest, TheOriginAndChildAnswersAreCachedApart)
{
    load("<!DOCTYPE html><style>* { margin: 0 }</style><body>"
         "<div id=p style='float:left'><div id=c style='width:200px'>"
         "<div style='width:300px;height:1px'></div></div></div>");
    FrameBox* child = boxOf("c");
    FrameBox* parent = boxOf("p");
    ASSERT_TRUE(child && parent);
    LayoutContext context(nullptr, documentFrame());
    LayoutUnit available = LayoutUnit::fromInt(800);

    // Measured as the origin, the child answers its content's 300 px.
    ComputePreferredWidthContext asOrigin(context, child, available);
    // Run first on purpose: it leaves 300 in the cache for this box at 800 px. If the key did not
    // tell the two roles apart, the parent's measurement below would pick up 300 instead of 200.
    asOrigin.computeWithCache();
    EXPECT_EQ(pixels(asOrigin.maxPreferredWidth), 300);
    // As a child, at the same available width, its set 200 px.
    ComputePreferredWidthContext outer(context, parent, available);
    outer.computeWithCache();
    EXPECT_EQ(pixels(outer.maxPreferredWidth), 200);
    EXPECT_EQ(pixels(outer.minPreferredWidth), 200);
}

TEST_F(PreferredWidthTest, AnAnswerWithRoomToSpareHoldsAtNarrowerWidths)
{
    load("<!DOCTYPE html><style>* { margin: 0 } span { display: inline-block }</style><body>"
         "<div id=a><span style='width:50px'></span><span style='width:60px'></span></div>"
         "<div id=b style='text-indent:10%'><span style='width:50px'></span></div>");
    FrameBox* fits = boxOf("a");
    FrameBox* indented = boxOf("b");
    ASSERT_TRUE(fits && indented);
    LayoutContext context(nullptr, documentFrame());
    // Each call uses a new measuring object but the one shared context, so answers pile up in its
    // cache and the order of the calls matters.
    auto measure = [&](FrameBox* box, int width) {
        ComputePreferredWidthContext widths(context, box, LayoutUnit::fromInt(width));
        widths.computeWithCache();
        return widths;
    };
    // Only looks in the cache and measures nothing. The true in the key matches boxes measured
    // directly, as measure does.
    auto cached = [&](FrameBox* box, int width) {
        PreferredWidths widths;
        return context.cachedPreferredWidths({ LayoutUnit::fromInt(width).raw(), box, true }, widths);
    };

    ComputePreferredWidthContext wide = measure(fits, 800);
    // The maximum is both inline blocks side by side, 50 + 60 = 110; the minimum is the wider one
    // alone, since the line may break between them.
    EXPECT_EQ(pixels(wide.maxPreferredWidth), 110);
    EXPECT_EQ(pixels(wide.minPreferredWidth), 60);
    EXPECT_FALSE(wide.dependsOnAvailableWidth);
    // Kept from 110 px (what the line needed) up to the 800 measured at.
    EXPECT_TRUE(cached(fits, 110));
    EXPECT_TRUE(cached(fits, 300));
    EXPECT_FALSE(cached(fits, 109));
    EXPECT_FALSE(cached(fits, 900));
    // Narrower, the line wraps: the answer is the width offered, for that
    // width only; the wider answer still holds above it.
    ComputePreferredWidthContext narrow = measure(fits, 100);
    EXPECT_EQ(pixels(narrow.maxPreferredWidth), 100);
    EXPECT_TRUE(narrow.dependsOnAvailableWidth);
    // 105 px lies between the two answers: too narrow for the unbroken line of 110, and not the
    // 100 px the wrapped answer was measured at.
    EXPECT_FALSE(cached(fits, 105));
    EXPECT_TRUE(cached(fits, 200));

    // A percentage text-indent reads the width offered.
    ComputePreferredWidthContext percent = measure(indented, 800);
    // The indent is 10% of 800, so 80 + 50 = 130. At 400 px it would be 40 and the sum 90, so this
    // answer must not serve other widths.
    EXPECT_EQ(pixels(percent.maxPreferredWidth), 130);
    EXPECT_TRUE(percent.dependsOnAvailableWidth);
    EXPECT_FALSE(cached(indented, 400));
}

TEST_F(PreferredWidthTest, MinAndMaxWidthsConstrainTheContributions)
{
    struct Case {
        const char* style;
        double max;
        double min;
    };
    // The box is measured as the origin, so its own padding stays out of the result: 10 px of
    // padding still gives 300, not 310.
    const Case cases[] = {
        { "", 300, 300 },
        // A definite max-width lowers the minimum too: the wider content
        // overflows the box.
        { "max-width:100px", 100, 100 },
        { "min-width:400px", 400, 400 },
        { "max-width:50%", 300, 300 },
        { "padding-left:10px", 300, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        load(std::string("<!DOCTYPE html><style>* { margin: 0 }</style><body><div id=f style='float:left;") + c.style
            + "'><div style='width:300px;height:1px'></div></div>");
        LayoutContext context(nullptr, documentFrame());
        ComputePreferredWidthContext measure(context, boxOf("f"), LayoutUnit::fromInt(800));
        measure.computeWithCache();
        EXPECT_EQ(pixels(measure.maxPreferredWidth), c.max);
        EXPECT_EQ(pixels(measure.minPreferredWidth), c.min);
    }
}

// The start edges of an inline box count once, whatever its first item is
// (an image, an inline block), and a space between two images is not
// trailing (a space is 6 px here).
TEST_F(PreferredWidthTest, AnInlineBoxsEdgesCountBeforeEveryKindOfFirstItem)
{
    // Has to be set before load, which installs the font selector while it creates the document;
    // the last case needs the width of a real space.
    measuresText = true;
    const char* image = "<img style='width:16px;height:16px'>";
    // The expected widths are plain sums: 50 + 16 + 50 = 116, 50 + 16 = 66, 50 + 5 + 16 = 71, 20 +
    // 30 = 50, and 66 + 6 + 66 = 138 with the space between the spans.
    const std::string cases[][2] = {
        { std::string("<span style='padding:0 50px'>") + image + "</span>", "116" },
        { std::string("<span style='padding-left:50px'>") + image + "</span>", "66" },
        { std::string("<span style='padding-left:50px'><b style='border-left:5px solid'>") + image + "</b></span>", "71" },
        { std::string("<span style='margin-left:20px'><i style='display:inline-block;width:30px'></i></span>"), "50" },
        { std::string("<span style='padding-left:50px'>") + image + "</span> <span style='padding-left:50px'>" + image
                + "</span>",
            "138" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        load("<!DOCTYPE html><style>* { margin: 0 } body { font: 10px/1 monospace }</style><body><div id=f "
             "style='float:left'>"
            + c[0] + "</div>");
        LayoutContext context(nullptr, documentFrame());
        ComputePreferredWidthContext measure(context, boxOf("f"), LayoutUnit::fromInt(800));
        measure.computeWithCache();
        EXPECT_EQ(pixels(measure.maxPreferredWidth), std::stod(c[1]));
        // The float was already laid out by load, so its used width has to agree with the separate
        // measurement.
        EXPECT_EQ(pixels(boxOf("f")->width()), std::stod(c[1]));
    }
}

} // namespace
