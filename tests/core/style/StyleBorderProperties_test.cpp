// Borders, border images, radii, outlines, box-decoration-break and
// box-shadow applied to a computed style: the stored records, the logical
// side markers, inherit and its mark on the parent node's style.
#include "core/style/PropertyApplicationTestSupport.h"

#include "core/css/values/CSSStyleValuePair.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

namespace {

using namespace StyleTest;

class StyleBorderPropertiesTest : public PropertyApplicationFixture {
protected:
    // Blocks separated by "|" are applied one after the other, as later
    // rules of the cascade.
    void applyBlocks(const std::string& blocks)
    {
        size_t begin = 0;
        while (begin <= blocks.size()) {
            size_t end = blocks.find('|', begin);
            if (end == std::string::npos)
                end = blocks.size();
            apply(blocks.substr(begin, end - begin));
            begin = end + 1;
        }
    }
    const BorderData& border() { return *style->rareRecord<BorderData>(RareDataKind::Border); }
    const OutlineData* outline() { return style->rareRecord<OutlineData>(RareDataKind::Outline); }
    const BorderImageData& image() { return *border().image; }
    static std::string imageLengthText(const BorderImageLength& side)
    {
        return side.isNumber ? std::to_string(side.number).substr(0, 3) : lengthText(side.length);
    }
};

TEST_F(StyleBorderPropertiesTest, BorderDeclarationsGiveTheseRecords)
{
    struct Case {
        const char* blocks;
        const char* records;
    };
    const Case cases[] = {
        { "border-top-width: thick; border-top-style: dashed",
            "rare 5 Border: top style 3 5px currentcolor; right style 0 3px currentcolor; "
            "bottom style 0 3px currentcolor; left style 0 3px currentcolor\n"
            "rare 6 BorderBlockStart: style 0 auto currentcolor markers 011000\n"
            "rare 7 BorderBlockEnd: style 0 auto currentcolor markers 011000\n" },
        // A later physical colour marks both records of its pair, so it
        // stays at the fix-up; a later logical colour clears its own
        // record's markers only.
        { "border-block-start-color: blue | border-top-color: red",
            "rare 6 BorderBlockStart: style 0 auto #0000ffff markers 100000\n"
            "rare 5 Border: top style 0 3px #ff0000ff; right style 0 3px currentcolor; "
            "bottom style 0 3px currentcolor; left style 0 3px currentcolor\n"
            "rare 7 BorderBlockEnd: style 0 auto currentcolor markers 100000\n" },
        { "border-top-color: red | border-block-start-color: blue",
            "rare 5 Border: top style 0 3px #ff0000ff; right style 0 3px currentcolor; "
            "bottom style 0 3px currentcolor; left style 0 3px currentcolor\n"
            "rare 6 BorderBlockStart: style 0 auto #0000ffff markers 000000\n"
            "rare 7 BorderBlockEnd: style 0 auto currentcolor markers 100000\n" },
        // initial of a physical colour sets no marker: the logical blue
        // still reaches the top side.
        { "border-block-start-color: blue | border-top-color: initial",
            "rare 6 BorderBlockStart: style 0 auto #0000ffff markers 000000\n"
            "rare 5 Border: top style 0 3px currentcolor; right style 0 3px currentcolor; "
            "bottom style 0 3px currentcolor; left style 0 3px currentcolor\n" },
        // Inherited from a parent without a border: the current colour, and
        // still a later physical value than the logical one.
        { "border-block-start-color: blue | border-top-color: inherit",
            "rare 6 BorderBlockStart: style 0 auto #0000ffff markers 100000\n"
            "rare 5 Border: top style 0 3px currentcolor; right style 0 3px currentcolor; "
            "bottom style 0 3px currentcolor; left style 0 3px currentcolor\n"
            "rare 7 BorderBlockEnd: style 0 auto currentcolor markers 100000\n" },
        // A logical colour turned back to the current colour is no value.
        { "border-block-start-color: blue | border-block-start-color: currentColor",
            "rare 6 BorderBlockStart: style 0 auto currentcolor markers 000000\n" },
        { "border-inline-end-style: groove; border-inline-end-width: 2px",
            "rare 9 BorderInlineEnd: style 8 2px currentcolor markers 000000\n" },
        { "border-top-right-radius: 10px 20% | border-bottom-left-radius: 4px",
            "rare 44 BorderRadii: 0px 0px 10px 20% 0px 0px 4px 4px\n" },
        { "border-radius: 5px 10px / 2px", "rare 44 BorderRadii: 5px 2px 10px 2px 5px 2px 10px 2px\n" },
        { "border-top-left-radius: initial", "rare 44 BorderRadii: 0px 0px 0px 0px 0px 0px 0px 0px\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        style = new ComputedStyle;
        div->setComputedStyle(style);
        applyBlocks(c.blocks);
        EXPECT_EQ(rareLines(*style), c.records);
    }
}

TEST_F(StyleBorderPropertiesTest, CurrentColorKeepsTheStoredWord)
{
    applyBlocks("border-left-color: red | border-left-color: currentColor");
    const BorderSide& left = border().sides[BorderData::Left];
    EXPECT_FALSE(left.hasColor());
    EXPECT_EQ(left.color, Color(255, 0, 0, 255));

    // A logical side in the current colour maps no stored word at the
    // fix-up.
    applyBlocks("border-block-start-color: blue | border-block-start-color: currentColor");
    LogicalBorderSide start = style->logicalBorderSide(RareDataKind::BorderBlockStart);
    EXPECT_EQ(start.colorIsValue, 0);
    EXPECT_EQ(start.colorSpecified, 1);
}

TEST_F(StyleBorderPropertiesTest, InheritCopiesTheParentsSideAndMarksTheParent)
{
    apply("border-right-color: rgb(1, 2, 3); border-right-style: ridge; border-right-width: 7px", parentStyle, nullptr,
        body);
    apply("border-right-color: inherit; border-right-style: inherit; border-right-width: inherit");
    const BorderSide& right = border().sides[BorderData::Right];
    EXPECT_TRUE(right.hasColor());
    EXPECT_EQ(right.color, Color(1, 2, 3, 255));
    EXPECT_EQ(right.style(), 9);
    EXPECT_EQ(lengthText(right.width), "7px");
    EXPECT_TRUE(parentMarked());

    // Without a border record the parent reads as style none, width 0.
    style = new ComputedStyle;
    apply("border-top-width: inherit; border-top-style: inherit; border-inline-start-width: inherit",
        style, new ComputedStyle);
    EXPECT_EQ(lengthText(border().sides[BorderData::Top].width), "0px");
    EXPECT_EQ(border().sides[BorderData::Top].style(), 0);
    EXPECT_EQ(lengthText(style->logicalBorderSide(RareDataKind::BorderInlineStart).side.width), "auto");
}

TEST_F(StyleBorderPropertiesTest, InheritedWidthOfASideWithoutStyleIsZero)
{
    // The parent's computed width is 0 where its side is none or hidden,
    // whatever width was given there.
    apply("border-width: 50px; border-style: hidden solid none dotted", parentStyle, nullptr, body);
    apply("border-style: solid; border-width: inherit");
    const struct {
        int side;
        const char* width;
    } cases[] = {
        { BorderData::Top, "0px" },
        { BorderData::Right, "50px" },
        { BorderData::Bottom, "0px" },
        { BorderData::Left, "50px" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lengthText(border().sides[c.side].width), c.width) << c.side;
}

TEST_F(StyleBorderPropertiesTest, InheritOfACurrentColorSideStaysCurrentColor)
{
    // The parent's sides follow its current colour; the child's follow the
    // child's, whatever word the parent's record holds.
    apply("border-bottom-color: blue", parentStyle, nullptr, body);
    apply("border-bottom-color: currentColor", parentStyle, nullptr, body);
    apply("border-top-color: red; border-bottom-color: red; border-block-end-color: red; outline-color: red");
    apply("border-top-color: inherit; border-bottom-color: inherit; border-block-end-color: inherit; "
          "outline-color: inherit");
    EXPECT_FALSE(border().sides[BorderData::Top].hasColor());
    EXPECT_FALSE(border().sides[BorderData::Bottom].hasColor());
    EXPECT_FALSE(style->logicalBorderSide(RareDataKind::BorderBlockEnd).side.hasColor());
    EXPECT_FALSE(style->logicalBorderSide(RareDataKind::BorderBlockEnd).colorIsValue);
    EXPECT_TRUE(style->logicalBorderSide(RareDataKind::BorderBlockEnd).colorSpecified);
    EXPECT_FALSE(outline()->hasColor);
    EXPECT_TRUE(parentMarked());

    // An explicit parent colour is inherited as an explicit colour.
    apply("outline-color: lime; border-block-end-color: lime", parentStyle, nullptr, body);
    apply("outline-color: inherit; border-block-end-color: inherit");
    EXPECT_TRUE(outline()->hasColor);
    EXPECT_EQ(outline()->color, Color(0, 255, 0, 255));
    EXPECT_EQ(style->logicalBorderSide(RareDataKind::BorderBlockEnd).side.color, Color(0, 255, 0, 255));
}

TEST_F(StyleBorderPropertiesTest, ATablesPseudoElementsTakeNoBorderStyle)
{
    Element* table = element("table");
    body->appendChild(table);
    ComputedStyle* before = new ComputedStyle;
    before->setPseudoKind(ComputedStyle::Before);
    keep(before);
    apply("border-top-style: solid; border-block-start-style: solid; border-top-width: 2px", before, nullptr, table);
    EXPECT_EQ(before->rareRecord<BorderData>(RareDataKind::Border)->sides[BorderData::Top].style(), 0);
    EXPECT_EQ(before->logicalBorderSide(RareDataKind::BorderBlockStart).styleSpecified, 0);
    EXPECT_EQ(lengthText(before->rareRecord<BorderData>(RareDataKind::Border)->sides[BorderData::Top].width), "2px");

    ComputedStyle* own = new ComputedStyle;
    keep(own);
    apply("border-top-style: solid", own, nullptr, table);
    EXPECT_EQ(own->rareRecord<BorderData>(RareDataKind::Border)->sides[BorderData::Top].style(), 2);
    // Another element's pseudo element does take it.
    ComputedStyle* divBefore = new ComputedStyle;
    divBefore->setPseudoKind(ComputedStyle::Before);
    keep(divBefore);
    apply("border-top-style: solid", divBefore);
    EXPECT_EQ(divBefore->rareRecord<BorderData>(RareDataKind::Border)->sides[BorderData::Top].style(), 2);
}

TEST_F(StyleBorderPropertiesTest, OutlineValues)
{
    struct Case {
        const char* declarations;
        const char* width;
        int style;
        const char* offset;
    };
    const Case cases[] = {
        { "outline-width: initial", "2px", 0, "0px" },
        { "outline-width: medium", "3px", 0, "0px" },
        { "outline-width: thin; outline-style: dotted; outline-offset: 4px", "1px", 4, "4px" },
        { "outline-width: 2em; outline-style: auto", "2em", 2, "0px" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        style = new ComputedStyle;
        div->setComputedStyle(style);
        apply(c.declarations);
        ASSERT_TRUE(outline());
        EXPECT_EQ(lengthText(outline()->width), c.width);
        EXPECT_EQ(outline()->style, c.style);
        EXPECT_EQ(lengthText(outline()->offset), c.offset);
    }

    // A colour to follow the current colour creates no record.
    style = new ComputedStyle;
    apply("outline-color: currentColor");
    EXPECT_FALSE(outline());
    apply("outline-color: initial");
    EXPECT_FALSE(outline());

    // Inherit from a parent without an outline: width 2px, no style.
    apply("outline-width: inherit; outline-style: inherit; outline-offset: inherit");
    EXPECT_EQ(lengthText(outline()->width), "2px");
    EXPECT_EQ(outline()->style, 0);
    EXPECT_TRUE(parentMarked());
}

TEST_F(StyleBorderPropertiesTest, BorderImageLonghands)
{
    apply("border-image-source: url(edge.png); border-image-slice: 10% fill; border-image-width: 2 auto; "
          "border-image-outset: 1 2px 3; border-image-repeat: round space");
    EXPECT_EQ(DOMTest::utf8(image().source), "http://example.com/css/edge.png");
    EXPECT_EQ(image().fill, 1);
    EXPECT_EQ(image().repeatX, 2);
    EXPECT_EQ(image().repeatY, 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lengthText(image().slice[i].length), "10%") << i;
    // Left, right, top, bottom.
    const char* widths[] = { "auto", "auto", "2.0", "2.0" };
    const char* outsets[] = { "2px", "2px", "1.0", "3.0" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(imageLengthText(image().widths[i]), widths[i]) << i;
        EXPECT_EQ(imageLengthText(image().outset[i]), outsets[i]) << i;
    }

    // A later slice without fill keeps it; initial clears it. Three
    // repeat keywords do not parse, so the repeat stays.
    apply("border-image-slice: 20%; border-image-repeat: repeat repeat repeat");
    EXPECT_EQ(image().fill, 1);
    EXPECT_EQ(lengthText(image().slice[0].length), "20%");
    EXPECT_EQ(image().repeatX, 2);
    apply("border-image-slice: initial");
    EXPECT_EQ(image().fill, 0);
    EXPECT_EQ(lengthText(image().slice[2].length), "100%");

    // A gradient source is not supported: logged, the source stays.
    VexaTest::LogCapture log;
    apply("border-image-source: linear-gradient(red, blue)");
    EXPECT_EQ(log.linesContaining("Unsupported css property: border-image-source with gradient").size(), 1u);
    EXPECT_EQ(DOMTest::utf8(image().source), "http://example.com/css/edge.png");
    apply("border-image-source: none");
    EXPECT_EQ(DOMTest::utf8(image().source), "");

    // Inherit copies the parent's image values, defaults without one.
    apply("border-image-width: inherit; border-image-source: inherit");
    EXPECT_EQ(imageLengthText(image().widths[0]), "1.0");
    EXPECT_EQ(DOMTest::utf8(image().source), "");
    EXPECT_TRUE(parentMarked());
}

TEST_F(StyleBorderPropertiesTest, BoxShadowList)
{
    apply("box-shadow: 1px 2px red, inset 0px 0px 3px 4px");
    auto* shadows = style->rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    ASSERT_TRUE(shadows);
    ASSERT_EQ(shadows->shadows.size(), 2u);
    const ShadowData& first = shadows->shadows[0];
    EXPECT_EQ(lengthText(first.offsetX), "1px");
    EXPECT_EQ(lengthText(first.offsetY), "2px");
    EXPECT_EQ(lengthText(first.blur), "0px");
    EXPECT_EQ(lengthText(first.spread), "0px");
    EXPECT_TRUE(first.hasColor);
    EXPECT_EQ(first.color, Color(255, 0, 0, 255));
    EXPECT_FALSE(first.inset);
    const ShadowData& second = shadows->shadows[1];
    EXPECT_TRUE(second.inset);
    EXPECT_EQ(lengthText(second.blur), "3px");
    EXPECT_EQ(lengthText(second.spread), "4px");
    EXPECT_FALSE(second.hasColor);

    // currentColor is drawn in the element's colour: no colour of its own.
    apply("box-shadow: 1px 1px currentColor");
    ASSERT_EQ(shadows->shadows.size(), 1u);
    EXPECT_FALSE(shadows->shadows[0].hasColor);

    // Inherit copies the parent's list; none and initial empty it.
    apply("box-shadow: 5px 5px blue", parentStyle, nullptr, body);
    apply("box-shadow: inherit");
    shadows = style->rareRecord<ShadowVector>(RareDataKind::BoxShadow);
    ASSERT_EQ(shadows->shadows.size(), 1u);
    EXPECT_EQ(shadows->shadows[0].color, Color(0, 0, 255, 255));
    EXPECT_TRUE(parentMarked());
    for (const char* empty : { "box-shadow: none", "box-shadow: initial" }) {
        apply("box-shadow: 1px 1px");
        apply(empty);
        EXPECT_EQ(style->rareRecord<ShadowVector>(RareDataKind::BoxShadow)->shadows.size(), 0u) << empty;
    }
}

TEST_F(StyleBorderPropertiesTest, BoxDecorationBreakCopiesTheParentOnUnsetAndMarks)
{
    auto value = [this] { return style->findRareData(RareDataKind::BoxDecorationBreak)->payload.payloadWord(); };
    apply("box-decoration-break: clone");
    EXPECT_EQ(value(), 1u);
    apply("box-decoration-break: initial");
    EXPECT_EQ(value(), 0u);
    EXPECT_FALSE(parentMarked());

    apply("box-decoration-break: clone", parentStyle, nullptr, body);
    for (const char* copy : { "box-decoration-break: unset", "box-decoration-break: inherit" }) {
        parentStyle->setChildHasExplicitInheritance(false);
        apply("box-decoration-break: initial");
        apply(copy);
        EXPECT_EQ(value(), 1u) << copy;
        EXPECT_TRUE(parentMarked()) << copy;
    }
}

} // namespace
