// Containing blocks and the bases of percentages: the padding box for
// positioned boxes, the content box in flow, definite and indefinite
// percentage heights; and the box model resolved from real CSS: the
// record made only for non-zero sides, borders without a style, auto
// margins, and the fitting of border radii.
#include "core/layout/LayoutTestSupport.h"

#include "core/style/ComputedStyle.h"

#include <cmath>

using namespace LayoutTest;

namespace {

// Each fixture test loads a small document, finds the box with id t and compares its geometry with
// literal pixel values. Some expectations read the state that load leaves behind, while others
// call the resolving functions directly with a chosen width, so the base of a percentage or the
// free space is known exactly. The setter tests then change a box or its style in place and check
// what survives. The radii test at the end needs no document and works on plain arrays.
class ContainingBlockTest : public LayoutFixture { };

// Worked bases: the first case gives 80 + 10 + 10 = 100 because an absolute box measures against
// padding too. The border-box case gives 50% of 200 = 100, less 2 * 10 padding = 80. With both
// insets the height is 300 - 10 - 20 = 270, less 2 * 5 padding = 260.
TEST_F(ContainingBlockTest, PercentageBases)
{
    struct Case {
        const char* name;
        const char* body;
        // 'w' containingBlockWidth, 'd' isContainingBlockHeightDefinite,
        // 'h' containingBlockHeight, 'c' the containing block's id.
        char query;
        // Read as a pixel length for 'w' and 'h'. For 'd', 1 means definite and any other value
        // means not; for 'c' it is ignored.
        double expected;
        // Only the 'c' query reads this, so the other cases leave it null.
        const char* expectedId;
    };
    const Case cases[] = {
        { "absolute: the padding box",
            "<div id=k style='width:80px;padding:0 10px;position:relative'><div id=t style='position:absolute'></div></div>",
            'w', 100, nullptr },
        { "in flow: the content box", "<div id=k style='width:80px;padding:0 10px'><div id=t></div></div>", 'w', 80,
            nullptr },
        { "absolute in a static block: the positioned ancestor",
            "<div id=k style='position:relative'><div><div id=t style='position:absolute'></div></div></div>", 'c', 0,
            "k" },
        { "in flow: the nearest block", "<div><div id=k><span><b id=t style='display:block'></b></span></div></div>", 'c',
            0, "k" },
        { "50% inside 200px is definite",
            "<div style='height:200px'><div style='height:50%'><div id=t></div></div></div>", 'd', 1, nullptr },
        { "and resolves to 100",
            "<div style='height:200px'><div style='height:50%'><div id=t></div></div></div>", 'h', 100, nullptr },
        { "a border-box middle loses its padding",
            "<div style='height:200px'><div style='height:50%;box-sizing:border-box;padding:10px'><div id=t></div>"
            "</div></div>",
            'h', 80, nullptr },
        { "50% inside an auto height is not definite",
            "<div><div style='height:50%'><div id=t></div></div></div>", 'd', 0, nullptr },
        { "a positioned box always has a base",
            "<div><div id=t style='position:absolute'></div></div>", 'd', 1, nullptr },
        { "inside an absolute box with both insets",
            "<div style='position:relative;height:300px'><div style='position:absolute;top:10px;bottom:20px;"
            "padding:5px'><div id=t></div></div></div>",
            'h', 260, nullptr },
        { "an absolute box's base is its padding box",
            "<div style='position:relative;height:100px;padding:10px'><div id=t style='position:absolute'></div></div>",
            'h', 120, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(std::string("<!DOCTYPE html><style>* { margin: 0 }</style><body>") + c.body);
        FrameBox* box = boxOf("t");
        ASSERT_TRUE(box);
        switch (c.query) {
        case 'w':
            // The static_cast below is unchecked, so the frame's kind has to be established first.
            // A failed ASSERT leaves the whole test, skipping the remaining cases.
            ASSERT_TRUE(box->isFrameBlockBox());
            EXPECT_EQ(pixels(static_cast<FrameBlockBox*>(box)->containingBlockWidth()), c.expected);
            break;
        case 'd':
            EXPECT_EQ(box->isContainingBlockHeightDefinite(), c.expected == 1);
            break;
        case 'h':
            EXPECT_EQ(pixels(box->containingBlockHeight()), c.expected);
            break;
        default:
            // Both lookups must agree here, for the in-flow box as well as for the absolute one.
            EXPECT_EQ(containingBlock(box), boxOf(c.expectedId));
            EXPECT_EQ(containingBlockForPositionedLayout(box), boxOf(c.expectedId));
            break;
        }
    }
}

TEST_F(ContainingBlockTest, TheBoxModelFromTheStyle)
{
    struct Case {
        const char* style;
        bool hasRecord;
        // Left, top, right, bottom of padding, border and margin.
        double sides[12];
    };
    // Vertical percentages use the width as well: 10% of 200 gives 20 on top and bottom. Auto
    // margins are expected as 0 at this stage, since sharing out free space is a separate call,
    // exercised in AutoMargins.
    const Case cases[] = {
        { "", false, {} },
        { "padding:0;margin:0;border-width:0", false, {} },
        { "padding:10px", true, { 10, 10, 10, 10 } },
        { "padding:10%", true, { 20, 20, 20, 20 } },
        { "border:3px none", false, {} },
        // Only a side with a style other than none or hidden has a width.
        { "border-top:3px solid;border-left-width:3px;border-right-width:3px;border-bottom-width:3px", true,
            { 0, 0, 0, 0, 0, 3, 0, 0 } },
        { "border:4px hidden", false, {} },
        { "border:4px hidden;border-left-style:double", true, { 0, 0, 0, 0, 4, 0, 0, 0 } },
        { "margin:5px auto", true, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 5 } },
        { "margin:7px 3px", true, { 0, 0, 0, 0, 0, 0, 0, 0, 3, 7, 3, 7 } },
        { "margin:10% 2px", true, { 0, 0, 0, 0, 0, 0, 0, 0, 2, 20, 2, 20 } },
        { "margin:7px 3px;padding:1px", true, { 1, 1, 1, 1, 0, 0, 0, 0, 3, 7, 3, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        load(std::string("<!DOCTYPE html><style>* { margin: 0 }</style><body><div style='width:200px'>"
                         "<div id=t style='width:100px;")
            + c.style + "'></div></div>");
        FrameBox* box = boxOf("t");
        ASSERT_TRUE(box);
        LayoutContext context(nullptr, documentFrame());
        // The width passed matches the 200px parent, so resolving again agrees with the loaded
        // layout.
        box->resolveBoxModel(context, LayoutUnit::fromInt(200));
        EXPECT_EQ(box->hasBoxModelRecord(), c.hasRecord);
        // The order padding, border, margin must match the groups in sides; the number printed on
        // failure is this index.
        LayoutBoxExtent groups[3] = { box->padding(), box->border(), box->margin() };
        for (int group = 0; group < 3; ++group) {
            const LayoutBoxExtent& e = groups[group];
            EXPECT_EQ(pixels(e.left), c.sides[group * 4 + 0]) << group;
            EXPECT_EQ(pixels(e.top), c.sides[group * 4 + 1]) << group;
            EXPECT_EQ(pixels(e.right), c.sides[group * 4 + 2]) << group;
            EXPECT_EQ(pixels(e.bottom), c.sides[group * 4 + 3]) << group;
        }
    }
}

// A plain block's margins that are its style's fixed lengths are read from
// the style; sides set otherwise (resolved auto margins, a collapse) and a
// later full record keep what was set.
TEST_F(ContainingBlockTest, MarginsReadFromTheStyleGiveWayToOtherSides)
{
    load("<!DOCTYPE html><body><p id=t style='margin:6px 4px'></p>");
    FrameBox* box = boxOf("t");
    ASSERT_TRUE(box && box->isFrameBlockBox());
    // The vertical sides are the first and third values, so 'margin:6px 4px' becomes 6, 4, 6, 4.
    // The other extent differs only horizontally.
    const LayoutBoxExtent fromStyle { LayoutUnit::fromInt(6), LayoutUnit::fromInt(4), LayoutUnit::fromInt(6), LayoutUnit::fromInt(4) };
    const LayoutBoxExtent other { LayoutUnit::fromInt(6), LayoutUnit::fromInt(10), LayoutUnit::fromInt(6), LayoutUnit::fromInt(10) };
    EXPECT_EQ(box->margin(), fromStyle);
    // These two queries are not interchangeable: a margin served from the style counts as a record
    // although no full data exists yet.
    EXPECT_TRUE(box->hasBoxModelRecord());
    EXPECT_FALSE(box->boxModelData());
    EXPECT_EQ(box->marginBorderPaddingLeft(), LayoutUnit::fromInt(4));
    box->setMargin(other);
    EXPECT_EQ(box->margin(), other);
    box->setMargin(fromStyle);
    EXPECT_EQ(box->margin(), fromStyle);
    // Padding cannot be served by the margin shortcut, so this call brings the full data into
    // being.
    box->setPadding({ LayoutUnit::fromInt(1), LayoutUnit::fromInt(1), LayoutUnit::fromInt(1), LayoutUnit::fromInt(1) });
    ASSERT_TRUE(box->boxModelData());
    EXPECT_EQ(box->margin(), fromStyle) << "the full record takes the margins over";
    // Margin 4 + border 0 + padding 1 = 5.
    EXPECT_EQ(box->marginBorderPaddingRight(), LayoutUnit::fromInt(5));
    // An explicit zero must win over the style's 6 and 4, so zero cannot stand for "not set".
    box->setMargin({});
    EXPECT_EQ(box->margin(), LayoutBoxExtent());
}

TEST_F(ContainingBlockTest, ARecordStaysOnceMade)
{
    load("<!DOCTYPE html><body><div id=t style='padding:4px'></div>");
    FrameBox* box = boxOf("t");
    ASSERT_TRUE(box && box->boxModelData());
    // Edits the style in place without a reload, so the next resolve finds no padding while the
    // box still holds its data from the first layout.
    box->style()->removeRareData(RareDataKind::Padding);
    LayoutContext context(nullptr, documentFrame());
    box->resolveBoxModel(context, LayoutUnit::fromInt(100));
    // Data that is now all zero is kept, not dropped, and the change of left padding from 4 to 0
    // is flagged.
    ASSERT_TRUE(box->boxModelData());
    EXPECT_EQ(box->padding().left, LayoutUnit());
    EXPECT_TRUE(box->hasFlag(Frame::HorizontalPaddingChanged));
}

TEST_F(ContainingBlockTest, AutoMargins)
{
    struct Case {
        const char* style;
        int available;
        bool rightToLeft;
        double left;
        double right;
    };
    // With 300 available and a width of 100, 200 is left and two auto sides take 100 each; a fixed
    // left margin of 20 leaves 180 for the right. With 50 available the remainder is -50: in flow
    // both sides stay 0, while an absolute box puts it on the right, or on the left when right to
    // left.
    const Case cases[] = {
        { "margin:0 auto", 300, false, 100, 100 },
        { "margin:0 auto", 50, false, 0, 0 },
        { "margin-left:auto", 300, false, 200, 0 },
        { "margin-right:auto;margin-left:20px", 300, false, 20, 180 },
        { "position:absolute;margin:0 auto", 50, false, 0, -50 },
        { "position:absolute;margin:0 auto", 50, true, -50, 0 },
        { "text-align:-webkit-center;margin-left:20px", 300, false, 110, 110 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        load(std::string("<!DOCTYPE html><body><div id=t style='width:100px;") + c.style + "'></div>");
        FrameBox* box = boxOf("t");
        ASSERT_TRUE(box);
        LayoutContext context(nullptr, documentFrame());
        // Order matters: this sets the fixed margins, then the width is set, and only then can the
        // auto sides be worked out from what remains, since the last call is given no width of its
        // own.
        box->resolveBoxModel(context, LayoutUnit::fromInt(c.available));
        box->setWidth(LayoutUnit::fromInt(100));
        box->resolveHorizontalAutoMargins(LayoutUnit::fromInt(c.available), c.rightToLeft);
        EXPECT_EQ(pixels(box->margin().left), c.left);
        EXPECT_EQ(pixels(box->margin().right), c.right);
    }
}

// Radii come as horizontal, vertical pairs per corner. In the first case the top edge needs 60 +
// 60 = 120 of 100, so k scales everything. The second fits exactly, 50 + 50 = 100 and 10 + 10 =
// 20, and stays unchanged. In the third the height needs 160 of 80, so the horizontal radii halve
// too, from 10 to 5, though they would fit.
TEST(BorderRadiiTest, RadiiShrinkByOneCommonFactor)
{
    struct Case {
        float radii[8];
        int width;
        int height;
        float expected[8];
    };
    const float k = 100.0f / 120.0f;
    const Case cases[] = {
        { { 60, 60, 60, 60, 0, 0, 0, 0 }, 100, 200, { 60 * k, 60 * k, 60 * k, 60 * k, 0, 0, 0, 0 } },
        { { 50, 10, 50, 10, 50, 10, 50, 10 }, 100, 20, { 50, 10, 50, 10, 50, 10, 50, 10 } },
        { { 10, 80, 10, 80, 10, 80, 10, 80 }, 100, 80, { 5, 40, 5, 40, 5, 40, 5, 40 } },
    };
    for (const Case& c : cases) {
        float radii[8];
        // fitBorderRadii writes its result into the array it is given, so the constant case is
        // copied first.
        std::copy(c.radii, c.radii + 8, radii);
        fitBorderRadii({ LayoutUnit(), LayoutUnit(), LayoutUnit::fromInt(c.width), LayoutUnit::fromInt(c.height) }, radii);
        // Compared with a tolerance because factors such as 100/120 have no exact float value.
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(radii[i], c.expected[i], 1e-4) << i;
    }
}

} // namespace
