/*
 * Sets up styles through setters as a cascade would leave them, runs arrangeStyleValues() against
 * a parent style and checks what that fix-up changes: font-relative lengths, current colours,
 * coupled overflow axes and logical sides. The fix-up comes after the setters because its results
 * depend on the final font size, colour and direction of the style. The last tests skip it and ask
 * Length directly for pixels, with a node or a frame as the source of the font; there the styles
 * put on the document tree with styleWithFontSize() supply the sizes.
 */
#include "StyleTestSupport.h"

#include "core/css/values/CSSLength.h"
#include "core/css/values/CalcData.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/style/BackgroundLayerList.h"

#include <gc.h>

using namespace StyleTest;

namespace {

class StyleFixupTest : public StyleFixture {
public:
    // A style of the div under a body style of the given font size.
    ComputedStyle* childStyle(float parentFontSize, float fontSize)
    {
        // Body is styled first because tests pass its computed style to the fix-up as the parent.
        // Two different font sizes show which one a length used.
        styleWithFontSize(body, parentFontSize);
        return styleWithFontSize(div, fontSize);
    }
};

// A visible axis cannot stay visible beside one that is not: hidden/visible becomes hidden/auto,
// and visible/scroll becomes auto/scroll. Two visible axes stay as they are, and so do hidden and
// scroll together.
TEST_F(StyleFixupTest, OverflowAxesAreCoupled)
{
    struct Case {
        uint32_t x, y, expectedX, expectedY;
    } cases[] = {
        { ComputedStyle::OverflowHidden, ComputedStyle::OverflowVisible, ComputedStyle::OverflowHidden, ComputedStyle::OverflowAuto },
        { ComputedStyle::OverflowVisible, ComputedStyle::OverflowScroll, ComputedStyle::OverflowAuto, ComputedStyle::OverflowScroll },
        { ComputedStyle::OverflowVisible, ComputedStyle::OverflowVisible, ComputedStyle::OverflowVisible, ComputedStyle::OverflowVisible },
        { ComputedStyle::OverflowHidden, ComputedStyle::OverflowScroll, ComputedStyle::OverflowHidden, ComputedStyle::OverflowScroll },
    };
    for (const Case& c : cases) {
        ComputedStyle* style = new ComputedStyle;
        style->setOverflowX(c.x);
        style->setOverflowY(c.y);
        style->arrangeStyleValues(new ComputedStyle, div);
        EXPECT_EQ(style->overflowX(), c.expectedX) << c.x << "/" << c.y;
        EXPECT_EQ(style->overflowY(), c.expectedY) << c.x << "/" << c.y;
    }
}

TEST_F(StyleFixupTest, FontRelativeLengthsBecomePixelsOthersStay)
{
    ComputedStyle* style = childStyle(16, 20);
    *style->ensureLength(RareDataKind::Width) = emLength(2);
    *style->ensureLength(RareDataKind::Height) = Length(10, Length::Vw);
    *style->ensureLength(RareDataKind::MinWidth) = percentLength(0.5f);
    style->setMarginTop(Length(1, Length::Rem));
    style->setPaddingLeft(Length(2, Length::Ch));
    style->setLineHeight(Length(1.5f, Length::Number));
    style->arrangeStyleValues(body->computedStyle(), div);
    // 2em of the style's own 20px gives 40px; the parent's 16px would give 32px.
    EXPECT_EQ(lengthText(style->rareLength(RareDataKind::Width)), "40px");
    // Viewport units and percentages pass through unchanged; the toPixelValue functions tested
    // below resolve them against a window or a base.
    EXPECT_EQ(lengthText(style->rareLength(RareDataKind::Height)), "10vw");
    EXPECT_EQ(lengthText(style->rareLength(RareDataKind::MinWidth)), "50%");
    EXPECT_EQ(lengthText(style->marginSide(BoxLengths::Top)), "16px") << "the root size of a document without html style";
    EXPECT_EQ(lengthText(style->paddingSide(BoxLengths::Left)), "20px") << "no font: a zero is half the font size wide";
    EXPECT_EQ(lengthText(style->lineHeight()), "1.5(num)");
    // The 10vw height went in through ensureLength(), and neither that nor the fix-up raises this
    // flag.
    EXPECT_FALSE(style->usesViewportUnits());
}

TEST_F(StyleFixupTest, LetterSpacingIsConvertedAndTheFontChosenAgain)
{
    ComputedStyle* parent = styleWithFontSize(body, 20);
    parent->setLetterSpacing(pxLength(2));
    parent->setFont(new TestFont);
    ComputedStyle* style = styleWithFontSize(div, 20);
    // At a font size of 20px, 0.1em is the parent's 2px, but the two compare equal only after the
    // conversion.
    style->setLetterSpacing(emLength(0.1f));
    // Loading before the fix-up sees unconverted spacing and leaves the font null. The fix-up
    // converts the spacing, then chooses again and can take the parent's font object.
    style->loadResources(div, nullptr);
    EXPECT_EQ(style->font(), nullptr) << "0.1em is not the parent's 2px";
    style->arrangeStyleValues(parent, div);
    EXPECT_EQ(lengthText(style->letterSpacing()), "2px");
    EXPECT_EQ(style->font(), parent->font());
}

TEST_F(StyleFixupTest, CurrentColorPaintsResolveWhereTheyAreComputed)
{
    ComputedStyle* parent = new ComputedStyle;
    auto* current = new SVGPaint;
    current->kind = SVGPaint::CurrentColor;
    parent->setFillPaint(current);
    // The child starts on its parent's block, current-colour paint included. Resolving that paint
    // to red in place would recolour the parent too, so the fix-up has to give the child another
    // paint.
    ComputedStyle* style = ComputedStyle::createInheriting(*parent);
    style->setColor(Color(255, 0, 0));
    style->arrangeStyleValues(parent, div);
    EXPECT_EQ(style->fill()->kind, SVGPaint::ColorPaint);
    EXPECT_EQ(style->fill()->color, Color(255, 0, 0));
    EXPECT_EQ(parent->fill(), current);
    EXPECT_EQ(current->kind, SVGPaint::CurrentColor);
}

TEST_F(StyleFixupTest, PlainPaintsLeaveTheSharedBlockShared)
{
    // Only a paint that changes is written: siblings keep sharing their
    // parent's block through the fix-up.
    ComputedStyle* parent = new ComputedStyle;
    // Gives the parent a block to share. A bare style has none, as the last check shows, and
    // without this line two null pointers would compare equal.
    parent->setTextIndent(pxLength(3));
    ComputedStyle* first = ComputedStyle::createInheriting(*parent);
    ComputedStyle* second = ComputedStyle::createInheriting(*parent);
    first->arrangeStyleValues(parent, div);
    second->arrangeStyleValues(parent, div);
    EXPECT_EQ(first->sharedData(), parent->sharedData());
    EXPECT_EQ(second->sharedData(), parent->sharedData());
    ComputedStyle* bare = new ComputedStyle;
    bare->arrangeStyleValues(parent, div);
    EXPECT_EQ(bare->sharedData(), nullptr);
}

TEST_F(StyleFixupTest, BackgroundCurrentColorAlignSelfAndWebkitCenter)
{
    ComputedStyle* parent = new ComputedStyle;
    parent->setAlignItems(3);
    ComputedStyle* style = new ComputedStyle;
    style->setColor(Color(0, 128, 0));
    // The background keeps current colour as a flag. The fix-up writes the style's own colour and
    // clears the flag, so the value is a plain colour from then on.
    style->ensureBackgroundData()->colorIsCurrentColor = true;
    style->setTextAlign(5);
    style->setDisplay(ComputedStyle::TableCell);
    style->arrangeStyleValues(parent, nullptr);
    EXPECT_EQ(style->backgroundData()->color, Color(0, 128, 0));
    EXPECT_FALSE(style->backgroundData()->colorIsCurrentColor);
    EXPECT_EQ(style->alignSelf(), 3u) << "auto follows the parent's align-items";
    // Text-align 5 falls back to 0 on a table cell; the block below keeps its 5.
    EXPECT_EQ(style->textAlign(), 0u);

    ComputedStyle* explicitSelf = new ComputedStyle;
    explicitSelf->setAlignSelf(1);
    explicitSelf->setTextAlign(5);
    explicitSelf->setDisplay(ComputedStyle::Block);
    explicitSelf->arrangeStyleValues(parent, nullptr);
    EXPECT_EQ(explicitSelf->alignSelf(), 1u);
    EXPECT_EQ(explicitSelf->textAlign(), 5u);
}

// A logical and a physical length for the same side compete by order of writing: 10px logical then
// 20px physical gives 20px, the reverse gives 10px. The setters must therefore be called in
// declaration order, although the mapping itself happens in the fix-up.
TEST_F(StyleFixupTest, LogicalMarginsAndPaddingsFollowCascadeOrderAndDirection)
{
    struct Case {
        const char* name;
        bool logicalFirst;
        const char* expectedTop;
    } orders[] = {
        { "margin-block-start then margin-top", true, "20px" },
        { "margin-top then margin-block-start", false, "10px" },
    };
    for (const Case& c : orders) {
        ComputedStyle* style = new ComputedStyle;
        if (c.logicalFirst) {
            style->setLogicalLength(RareDataKind::MarginBlockStart, pxLength(10));
            style->setMarginTop(pxLength(20));
        } else {
            style->setMarginTop(pxLength(20));
            style->setLogicalLength(RareDataKind::MarginBlockStart, pxLength(10));
        }
        style->arrangeStyleValues(new ComputedStyle, nullptr);
        EXPECT_EQ(lengthText(style->marginSide(BoxLengths::Top)), c.expectedTop) << c.name;
    }
    // margin-bottom marks the block pair as margin-top does.
    ComputedStyle* bottom = new ComputedStyle;
    bottom->setLogicalLength(RareDataKind::MarginBlockEnd, pxLength(10));
    bottom->setMarginBottom(pxLength(30));
    bottom->arrangeStyleValues(new ComputedStyle, nullptr);
    EXPECT_EQ(lengthText(bottom->marginSide(BoxLengths::Bottom)), "30px");

    ComputedStyle* rtl = new ComputedStyle;
    // Direction 1 runs right to left, so inline start is the right side and inline end the left.
    // The 5px padding lands on the right and the 6px margin on the left.
    rtl->setDirection(1);
    rtl->setLogicalLength(RareDataKind::PaddingInlineStart, pxLength(5));
    rtl->setLogicalLength(RareDataKind::MarginInlineEnd, pxLength(6));
    rtl->arrangeStyleValues(new ComputedStyle, nullptr);
    EXPECT_EQ(lengthText(rtl->paddingSide(BoxLengths::Right)), "5px");
    EXPECT_EQ(lengthText(rtl->paddingSide(BoxLengths::Left)), "0px");
    EXPECT_EQ(lengthText(rtl->marginSide(BoxLengths::Left)), "6px");

    // A second fix-up does not map again over a later physical write.
    rtl->setPaddingRight(pxLength(9));
    // Mapping the inline start padding once more would put 5px back over the 9px.
    rtl->arrangeStyleValues(new ComputedStyle, nullptr);
    EXPECT_EQ(lengthText(rtl->paddingSide(BoxLengths::Right)), "9px");
}

TEST_F(StyleFixupTest, LogicalBorderSides)
{
    ComputedStyle* style = new ComputedStyle;
    style->setColor(Color(0, 0, 255));
    // With the default direction, inline start is the left side.
    style->setBorderInlineStartColor(Color(255, 0, 0));
    style->setLogicalBorderStyle(RareDataKind::BorderInlineStart, 2);
    style->setBorderInlineStartWidth(pxLength(4));
    style->setLogicalBorderCurrentColor(RareDataKind::BorderBlockEnd);
    style->setBorderBlockEndWidth(pxLength(7));
    style->arrangeStyleValues(new ComputedStyle, nullptr);
    auto* border = style->rareRecord<BorderData>(RareDataKind::Border);
    ASSERT_NE(border, nullptr);
    const BorderSide& left = border->sides[BorderData::Left];
    EXPECT_EQ(left.color, Color(255, 0, 0));
    EXPECT_TRUE(left.hasColor());
    EXPECT_EQ(left.style(), 2);
    EXPECT_EQ(lengthText(left.width), "4px");
    auto* start = style->rareRecord<LogicalBorderSide>(RareDataKind::BorderInlineStart);
    auto* end = style->rareRecord<LogicalBorderSide>(RareDataKind::BorderInlineEnd);
    ASSERT_TRUE(start && end);
    // Both inline sides carry the marker although only the start was given a colour.
    EXPECT_EQ(start->markers[LogicalBorderSide::FirstColor], 1);
    EXPECT_EQ(end->markers[LogicalBorderSide::FirstColor], 1);
    // currentcolor on the block end: the style's colour; the width waits
    // for a style other than none.
    const BorderSide& bottomSide = border->sides[BorderData::Bottom];
    EXPECT_EQ(bottomSide.color, Color(0, 0, 255));
    EXPECT_EQ(lengthText(bottomSide.width), "3px");
    // A side without a given colour keeps painting in the current colour.
    EXPECT_FALSE(border->sides[BorderData::Right].hasColor());

    // A later physical colour survives a second fix-up.
    style->setBorderLeftColor(Color(0, 255, 0));
    style->arrangeStyleValues(new ComputedStyle, nullptr);
    // The border pointer was read before the second fix-up, so this check also relies on the
    // record staying in place.
    EXPECT_EQ(border->sides[BorderData::Left].color, Color(0, 255, 0));
}

TEST_F(StyleFixupTest, CalcLengthsSurviveACollectionBetweenCascadeAndFixup)
{
    // Expressions referenced only from style fields, in every kind of
    // place: the record's own lengths, the shared block, inline rare
    // lengths and rare records.
    auto calc = [](float ems, float percentage) {
        // Builds a sum of two products with one term each, so calc(3, 0.3f) is 3em + 30%.
        CalcSum* sum = CalcSum::create();
        CalcProduct* lengthTerm = CalcProduct::create();
        lengthTerm->terms.push_back(CalcData::fromLength(CSSLength(CSSLength::Em, ems)));
        CalcProduct* percentTerm = CalcProduct::create();
        percentTerm->terms.push_back(CalcData::fromPercentage(percentage));
        sum->products.push_back(lengthTerm);
        sum->products.push_back(percentTerm);
        return Length(sum);
    };
    ComputedStyle* style = childStyle(16, 10);
    style->setLineHeight(calc(1, 0.1f));
    style->setTextIndent(calc(2, 0.2f));
    *style->ensureLength(RareDataKind::Width) = calc(3, 0.3f);
    style->setPaddingTop(calc(4, 0.4f));
    style->ensureBackgroundData()->setPositionX(calc(5, 0.5f), 0);
    style->ensureRecord<TransformOriginCell>(RareDataKind::TransformOrigin)->setLengths(calc(6, 0.6f), pxLength(0), pxLength(0));
    // The collection frees whatever it cannot reach, and the filled blocks are then likely to
    // overwrite freed memory of that size. An expression the collector missed would turn up as
    // garbage in the checks below.
    GC_gcollect();
    for (int i = 0; i < 2000; ++i)
        std::memset(GC_MALLOC(48), 0xcd, 48);
    style->arrangeStyleValues(body->computedStyle(), div);
    // The style's own 10px font size converts the em terms, from 1em as 10px to 6em as 60px, and
    // not the parent's 16px. Percentages stay in the expression.
    EXPECT_EQ(lengthText(style->lineHeight()), "calc(10px + 10%)");
    EXPECT_EQ(lengthText(style->textIndent()), "calc(20px + 20%)");
    EXPECT_EQ(lengthText(style->rareLength(RareDataKind::Width)), "calc(30px + 30%)");
    EXPECT_EQ(lengthText(style->paddingSide(BoxLengths::Top)), "calc(40px + 40%)");
    EXPECT_EQ(lengthText(style->backgroundData()->positionX(0)), "calc(5em + 50%)") << "a layer without image is left";
    EXPECT_EQ(lengthText(style->rareRecord<TransformOriginCell>(RareDataKind::TransformOrigin)->data->x), "calc(60px + 60%)");
}

// ---- Length resolution for nodes and frames -------------------------------------------------

class LengthResolutionTest : public StyleFixture { };

TEST_F(LengthResolutionTest, NodeLengthsUseTheNodesFontAndWindow)
{
    // Html is 10px and body 20px so that rem and em cannot be mistaken for each other: 2em is 40,
    // 2rem is 20.
    styleWithFontSize(html, 10);
    styleWithFontSize(body, 20);
    LayoutUnit base = LayoutUnit::fromInt(200);
    EXPECT_EQ(emLength(2).toPixelValueForNode(base, body), 40);
    EXPECT_EQ(Length(2, Length::Rem).toPixelValueForNode(base, body), 20);
    // 50vw as 400.5 means a window 801 wide, and the half pixel is not rounded away; 50vmin as 300
    // means a smaller side of 600.
    EXPECT_EQ(Length(50, Length::Vw).toPixelValueForNode(base, body), 400.5f);
    EXPECT_EQ(Length(50, Length::Vmin).toPixelValueForNode(base, body), 300);
    // Percentages and pixels need no node, so null is accepted: 25% of 200 is 50.
    EXPECT_EQ(percentLength(0.25f).toPixelValueForNode(base, nullptr), 50);
    EXPECT_EQ(pxLength(7).toPixelValueForNode(base, nullptr), 7);
    EXPECT_EQ(Length().toPixelValueForNode(base, body), 0);
    // A text node resolves with its parent element.
    Node* words = body->appendChild(text("words"));
    EXPECT_EQ(emLength(1).toPixelValueForNode(base, words), 20);
}

TEST_F(LengthResolutionTest, FontSizesResolveAgainstTheParent)
{
    // Em and percent take the parent's font size, here body's 20px, and not that of div: 1.5 x 20
    // is 30.
    styleWithFontSize(body, 20);
    EXPECT_EQ(percentLength(1.5f).toPixelValueForFontSize(div), 30);
    EXPECT_EQ(emLength(0.5f).toPixelValueForFontSize(div), 10);
    EXPECT_EQ(Length(10, Length::Vh).toPixelValueForFontSize(div), 60);
    // The root takes the document's style.
    styleWithFontSize(document(), 12);
    EXPECT_EQ(percentLength(1.5f).toPixelValueForFontSize(html), 18);
    EXPECT_EQ(Length(1, Length::Number).toPixelValueForFontSize(html), 0);
}

TEST_F(LengthResolutionTest, FramesResolveThroughTheNearestNode)
{
    styleWithFontSize(div, 20);
    auto* owner = new FrameBlockBox(div, nullptr);
    // Neither this frame nor inner has a node, so the lookup climbs from inner through anonymous
    // to owner, whose div has 20px: 2em is 40.
    auto* anonymous = new FrameBlockBox(nullptr, nullptr);
    auto* inner = new FrameBlockBox(nullptr, nullptr);
    owner->appendChild(anonymous);
    anonymous->appendChild(inner);
    EXPECT_EQ(emLength(2).toPixelValueForFrame(LayoutUnit(), inner), 40);
    EXPECT_EQ(pxLength(3).toPixelValueForFrame(LayoutUnit(), nullptr), 3);
    // With no node anywhere above the frame, a percentage still resolves, since it needs only the
    // base.
    EXPECT_EQ(percentLength(0.5f).toPixelValueForFrame(LayoutUnit::fromInt(100), new FrameBlockBox(nullptr, nullptr)), 50);
}

} // namespace
