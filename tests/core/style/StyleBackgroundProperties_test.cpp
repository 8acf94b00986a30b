// Background and mask longhands on the layered lists: one list item per
// layer, the reset of a property's earlier layers, inherit across layers,
// positions measured from the far side, and background-color.
#include "core/style/PropertyApplicationTestSupport.h"

#include "core/css/values/CalcData.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/StyleBackgroundProperties.h"
#include "support/LogCapture.h"

#include <string>

namespace {

using namespace StyleTest;

// Applies background and mask declarations to computed styles and checks the layers they produce,
// either as the text of the style's records or through the list accessors. The accessors
// background() and masks() dereference the current style's record, so a declaration that creates
// it has to be applied first. Tests replace style to start clean, or keep it to see how a later
// declaration changes earlier layers. Inheritance tests fill parentStyle first, with body as its
// element, and then apply inherit to the child.
class StyleBackgroundPropertiesTest : public PropertyApplicationFixture {
protected:
    BackgroundData& background() { return *style->backgroundData(); }
    BackgroundLayerList& masks() { return *style->maskLayers(); }
    static std::string sizeText(const BackgroundLayerList& list, size_t layer)
    {
        // A layer holds either two lengths or a keyword. Without lengths, whatever is not Cover is
        // printed as contain.
        if (!list.hasSizeLengths(layer))
            return list.sizeKeyword(layer) == BackgroundLayer::Cover ? "cover" : "contain";
        LengthSize size = list.sizeLengths(layer);
        return lengthText(size.width) + " " + lengthText(size.height);
    }
    // A position against a 200px box.
    static float pixels(const Length& length)
    {
        // Percentages and calc values resolve against this base, so 50% gives 100 and 100% less
        // 10px gives 190.
        LayoutUnit base = LayoutUnit::fromInt(200);
        return length.toPixelValue(&base, nullptr);
    }
};

TEST_F(StyleBackgroundPropertiesTest, BackgroundDeclarationsGiveTheseRecords)
{
    struct Case {
        const char* declarations;
        const char* records;
    };
    // After the layer count, the records list one x and y pair per layer. A bottom offset is
    // stored as 100% minus the offset, even for 0px, while a left offset stays a plain length. A
    // layer created by another property, such as a repeat or an origin, shows the default 0% 0%.
    const Case cases[] = {
        { "background-color: red", "rare 47 Background: #ff0000ff layers 0\n" },
        { "background-color: currentColor", "rare 47 Background: currentcolor layers 0\n" },
        { "background-color: initial", "rare 47 Background: #00000000 layers 0\n" },
        { "background-position: right top", "rare 47 Background: #00000000 layers 1; 100% 0%\n" },
        { "background-position: center", "rare 47 Background: #00000000 layers 1; 50% 50%\n" },
        { "background-position: left 10px bottom 0px, 3px 4px, 5px 6px",
            "rare 47 Background: #00000000 layers 3; 10px calc(0px * -1 + 100%); 3px 4px; 5px 6px\n" },
        { "background-position-x: initial", "rare 47 Background: #00000000 layers 1; 0% 0%\n" },
        { "background-repeat-y: no-repeat; background-origin: initial", "rare 47 Background: #00000000 layers 1; 0% 0%\n" },
        { "mask-position: 1px 2px; background-image: none", "rare 45 MaskLayers: record\n" },
        // The shorthand reaches every longhand, one layer per comma.
        { "background: url(a.png) no-repeat center / cover, red",
            "rare 47 Background: #ff0000ff layers 2; 50% 50%; 0% 0%\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        // Each case needs an empty style, since records left by the previous one would show up in
        // the compared text.
        style = new ComputedStyle;
        div->setComputedStyle(style);
        apply(c.declarations);
        EXPECT_EQ(rareLines(*style), c.records);
    }
}

TEST_F(StyleBackgroundPropertiesTest, PositionFromTheFarSideIsACalc)
{
    struct Case {
        const char* position;
        bool calc;
        float x;
        float y;
    };
    // An offset from the right or bottom is subtracted from the 200px box: bottom 20% is 200 - 40
    // = 160, and bottom calc(10px + 5%) is 200 - (10 + 10) = 180. A lone right is plain 100%, with
    // y centred at 100. The calc flag describes x only, which is why the row with a bottom offset
    // has false.
    const Case cases[] = {
        { "right 10px top 5px", true, 190, 5 },
        { "left 10px bottom 20%", false, 10, 160 },
        { "right 25% bottom calc(10px + 5%)", true, 150, 180 },
        { "right", false, 200, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        style = new ComputedStyle;
        apply(std::string("background-position: ") + c.position + "; mask-position: " + c.position);
        // Both lists go through the same checks, since the same position text was applied to each.
        // The cast gives the two pointers one type for the initializer list.
        for (BackgroundLayerList* list : { static_cast<BackgroundLayerList*>(&background()), &masks() }) {
            EXPECT_EQ(list->positionX(0).isCalc(), c.calc);
            EXPECT_FLOAT_EQ(pixels(list->positionX(0)), c.x);
            EXPECT_FLOAT_EQ(pixels(list->positionY(0)), c.y);
            EXPECT_EQ(list->positionXCount(), 1u);
        }
    }
}

TEST_F(StyleBackgroundPropertiesTest, APositionListFillsOneLayerPerValue)
{
    apply("background-position: 1px 2px, 3px 4px, 5px 6px");
    EXPECT_GE(background().layerCount(), 3u);
    EXPECT_EQ(background().positionXCount(), 3u);
    EXPECT_EQ(lengthText(background().positionX(2)), "5px");

    // A shorter list later resets the layers the longer one covered.
    apply("background-position: 7px 8px");
    EXPECT_EQ(background().positionXCount(), 1u);
    EXPECT_EQ(lengthText(background().positionX(0)), "7px");
    // The count drops to one but the layers remain readable, so old values left there would be
    // visible.
    EXPECT_EQ(lengthText(background().positionX(1)), "0%");
    EXPECT_EQ(lengthText(background().positionX(2)), "0%");

    // The callbacks grow the list and raise the count.
    ComputedStyle* direct = new ComputedStyle;
    keep(direct);
    // The last argument is a zero-based layer index: index 4 on an empty style makes five layers
    // and a y count of 5. Only y is set, so x of that layer keeps its default.
    backgroundPositionYCallback(direct, pxLength(3), 4);
    maskPositionXCallback(direct, pxLength(2), 1);
    EXPECT_EQ(direct->backgroundData()->layerCount(), 5u);
    EXPECT_EQ(direct->backgroundData()->layerCapacity(), 8u);
    EXPECT_EQ(direct->backgroundData()->positionYCount(), 5u);
    EXPECT_EQ(lengthText(direct->backgroundData()->positionX(4)), "0%");
    EXPECT_EQ(direct->maskLayers()->positionXCount(), 2u);
}

TEST_F(StyleBackgroundPropertiesTest, ImagesAndSizesCountTheirOwnLayers)
{
    apply("background-image: url(a.png), linear-gradient(red, blue); background-size: cover");
    EXPECT_EQ(background().imageCount(), 2u);
    EXPECT_EQ(background().sizeCount(), 1u);
    EXPECT_EQ(sizeText(background(), 0), "cover");
    // The single size is not repeated for the second image here; a layer without a declared size
    // reads as auto auto.
    EXPECT_EQ(sizeText(background(), 1), "auto auto");
    EXPECT_EQ(DOMTest::utf8(background().image(0)->url()), "http://example.com/css/a.png");
    EXPECT_EQ(background().image(1)->kind(), StyleImageValue::Gradient);

    apply("background-size: 10px, auto 20%, contain");
    EXPECT_EQ(background().sizeCount(), 3u);
    // A single length sets the width and leaves the height auto.
    EXPECT_EQ(sizeText(background(), 0), "10px auto");
    EXPECT_EQ(sizeText(background(), 1), "auto 20%");
    EXPECT_EQ(sizeText(background(), 2), "contain");

    // none after two images leaves no image of this style.
    apply("background-image: none");
    EXPECT_EQ(background().imageCount(), 0u);
    EXPECT_FALSE(background().image(0));
    EXPECT_FALSE(background().image(1));
}

TEST_F(StyleBackgroundPropertiesTest, InheritRepeatsTheParentsValuesOverItsImages)
{
    apply("background-image: url(a.png), url(b.png), url(c.png); background-size: cover, 10px; "
          "background-clip: content-box",
        parentStyle, nullptr, body);
    // The size is inherited before the child has images of its own, so the number of layers has to
    // come from the parent's three images. The parent's two sizes repeat over them: layer 2 takes
    // size 2 mod 2 = 0, which is cover.
    apply("background-size: inherit; background-clip: inherit; background-origin: inherit; background-image: inherit");
    EXPECT_EQ(sizeText(background(), 0), "cover");
    EXPECT_EQ(sizeText(background(), 1), "10px auto");
    EXPECT_EQ(sizeText(background(), 2), "cover");
    EXPECT_EQ(background().sizeCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(background().clip(i), 2u) << i;
        // The parent never set an origin: the default, padding-box.
        EXPECT_EQ(background().origin(i), 1u) << i;
        EXPECT_EQ(background().image(i), parentStyle->backgroundData()->image(i)) << i;
    }
    EXPECT_TRUE(parentMarked());

    // A parent without images gives nothing to inherit.
    parentStyle->setChildHasExplicitInheritance(false);
    ComputedStyle* child = new ComputedStyle;
    keep(child);
    apply("background-size: inherit", child, new ComputedStyle);
    EXPECT_FALSE(child->backgroundData());
    // The mark was cleared before this apply, so inherit has to set it again even when there is no
    // value to copy.
    EXPECT_TRUE(parentMarked());

    // A parent that has no image but was given a position hands that on.
    ComputedStyle* positioned = new ComputedStyle;
    keep(positioned);
    apply("background-position: 192px", positioned, nullptr, body);
    child = new ComputedStyle;
    keep(child);
    apply("background-image: url(a.png); background-position: inherit", child, positioned);
    ASSERT_TRUE(child->backgroundData());
    EXPECT_EQ(pixels(child->backgroundData()->positionX(0)), 192);
    // The parent gave only x, so y is centred: 50% of 200 is 100.
    EXPECT_EQ(pixels(child->backgroundData()->positionY(0)), 100);
}

TEST_F(StyleBackgroundPropertiesTest, BackgroundColorInheritKeepsTheCurrentColorState)
{
    apply("background-color: currentColor", parentStyle, nullptr, body);
    apply("background-color: inherit");
    // The child inherits the state of following the current colour, not a colour resolved on the
    // parent.
    EXPECT_TRUE(background().colorIsCurrentColor);
    EXPECT_TRUE(parentMarked());

    apply("background-color: rgb(4, 5, 6)", parentStyle, nullptr, body);
    apply("background-color: inherit");
    // Both styles still hold the current-colour state from the step before, so an explicit colour
    // has to clear it on the parent and then on the child.
    EXPECT_FALSE(background().colorIsCurrentColor);
    EXPECT_EQ(background().color, Color(4, 5, 6, 255));

    // Without a parent record: transparent.
    apply("background-color: inherit", style, new ComputedStyle);
    EXPECT_EQ(background().color, Color::transparent());
}

TEST_F(StyleBackgroundPropertiesTest, MaskLonghands)
{
    // The capture has to exist before the declaration is applied, or the logged line would be
    // missed.
    VexaTest::LogCapture log;
    apply("mask-image: none");
    EXPECT_EQ(log.linesContaining("Unsupported css property: mask-image with 6").size(), 1u);
    EXPECT_FALSE(style->maskLayers());

    apply("mask-type: initial");
    ASSERT_TRUE(style->maskLayers());
    // The mask type belongs to the whole list, so setting it creates the record without adding a
    // layer.
    EXPECT_EQ(masks().layerCount(), 0u);
    EXPECT_EQ(masks().maskType(), 0u);

    apply("mask-image: url(m.svg), url(n.svg); mask-size: contain; mask-repeat: no-repeat; mask-type: alpha",
        parentStyle, nullptr, body);
    apply("mask-image: inherit; mask-size: inherit; mask-repeat: inherit; mask-type: inherit");
    // The image is never inherited; the others come from the parent's
    // layers of the same index.
    EXPECT_EQ(masks().imageCount(), 0u);
    EXPECT_EQ(masks().maskType(), 1u);
    EXPECT_EQ(sizeText(masks(), 0), "contain");
    // The parent has two mask images but one size and one repeat. Unlike the background longhands,
    // the mask ones do not repeat over the images: layer 1 gets the defaults, auto auto and repeat
    // 0.
    EXPECT_EQ(sizeText(masks(), 1), "auto auto");
    EXPECT_EQ(masks().repeatX(0), 1);
    EXPECT_EQ(masks().repeatX(1), 0);
}

} // namespace
