/*
 * Checks the style values behind layered backgrounds and masks, then shadows, border sides and
 * stroke keywords, by building them directly with no document or resolver. The layer tests write
 * one property of one layer at a time and read back both the values and the per-property counts,
 * which move independently of the number of layers. The comparison tests build two nearly equal
 * values and state exactly which differences are reported, including against null. Equal values
 * are often separate objects, so those checks rest on contents and not on pointers.
 */
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/GradientData.h"
#include "core/style/ShadowData.h"
#include "core/style/StrokeStyle.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quendril;

namespace {

class BackgroundLayersTest : public ::testing::Test {
protected:
    // The collector has to be running before a test body starts, because the bodies allocate lists
    // and values with new and do not delete them.
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Turns the flag array filled by compareMaskLayers into a list of ids. The scan runs upwards, so
// an expected list must name its ids in ascending order or the comparison fails even when the set
// is right. The array must stay larger than the highest id the comparison can set.
std::vector<uint32_t> changedMaskProperties(const BackgroundLayerList* a, const BackgroundLayerList* b)
{
    bool changed[200] = {};
    bool any = compareMaskLayers(a, b, changed);
    std::vector<uint32_t> ids;
    for (uint32_t id = 0; id < 200; ++id) {
        if (changed[id])
            ids.push_back(id);
    }
    // The return value has to agree with the flags: true when at least one was set, false when
    // none was.
    EXPECT_EQ(any, !ids.empty());
    return ids;
}

// The payload is a packed CSSLength, readable only together with the kind, so both are set here.
CSSStyleValuePair lengthItem(float pixels)
{
    CSSStyleValuePair item;
    item.valueKind = CSSStyleValuePair::kLength;
    item.value = CSSLength(CSSLength::Px, pixels).toPayload();
    return item;
}

} // namespace

TEST_F(BackgroundLayersTest, SettersGrowTheLayers)
{
    BackgroundLayerList* list = new BackgroundLayerList();
    StyleImageValue* image = StyleImageValue::createURL(String::fromASCII("a.png"));
    // Writing index 2 of an empty list creates layers 0 to 2. The image count becomes 3 because it
    // is the highest written index plus one, gaps included, while the position count stays 0.
    list->setImage(image, 2);
    EXPECT_EQ(list->layerCount(), 3u);
    EXPECT_EQ(list->layerCapacity(), 4u);
    EXPECT_EQ(list->imageCount(), 3u);
    EXPECT_EQ(list->positionXCount(), 0u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list->image(i), nullptr);
        EXPECT_EQ(list->repeatX(i), 0);
        EXPECT_TRUE(list->positionX(i).isAuto());
        EXPECT_TRUE(list->hasSizeLengths(i));
        EXPECT_TRUE(list->sizeLengths(i).width.isAuto());
    }
    EXPECT_EQ(list->image(2), image);
    // Beyond the layers: the defaults, with the contain keyword.
    EXPECT_EQ(list->image(7), nullptr);
    EXPECT_EQ(list->sizeKeyword(7), BackgroundLayer::Contain);
    EXPECT_TRUE(list->hasSizeLengths(7));

    // A keyword and a pair of lengths exclude each other within a layer: setting Cover makes layer
    // 0 stop reporting lengths, and layer 1 is free to hold lengths beside it.
    list->setSizeKeyword(BackgroundLayer::Cover, 0);
    EXPECT_FALSE(list->hasSizeLengths(0));
    EXPECT_EQ(list->sizeKeyword(0), BackgroundLayer::Cover);
    list->setSizeLengths(LengthSize { Length(10, Length::Fixed), Length() }, 1);
    EXPECT_EQ(list->sizeLengths(1).width, Length(10, Length::Fixed));
    EXPECT_EQ(list->sizeCount(), 2u);

    list->setPositionX(Length(5, Length::Fixed), 0);
    list->setPositionX(Length(6, Length::Fixed), 1);
    // The argument is a number of layers to reset, not an index. With 1, layer 0 goes back to 0
    // percent, layer 1 keeps its 6 px and the count drops from 2 to 1. The reset value differs
    // from the auto that a layer reports when its position was not set.
    list->clearPositionX(1);
    EXPECT_EQ(list->positionX(0), Length(0, Length::Percent));
    EXPECT_EQ(list->positionX(1), Length(6, Length::Fixed));
    EXPECT_EQ(list->positionXCount(), 1u);
    // Resetting two sizes takes layer 0 from Cover back to lengths and layer 1 from 10 px back to
    // auto.
    list->clearSizes(2);
    EXPECT_TRUE(list->hasSizeLengths(0));
    EXPECT_TRUE(list->sizeLengths(1).width.isAuto());
    // A count of 0 resets no layer, so the image at index 2 can still be read although the image
    // count is now 0.
    list->clearImages(0);
    EXPECT_EQ(list->image(2), image);
    EXPECT_EQ(list->imageCount(), 0u);
}

TEST_F(BackgroundLayersTest, MaskLayerComparison)
{
    // Every call makes new image values, so two lists from the same argument are equal by URL and
    // share no objects.
    auto makeList = [](int32_t repeatOfSecond) {
        BackgroundLayerList* list = new BackgroundLayerList();
        list->setImage(StyleImageValue::createURL(String::fromASCII("m.png")), 0);
        list->setImage(StyleImageValue::createURL(String::fromASCII("n.png")), 1);
        list->setRepeatX(repeatOfSecond, 1);
        return list;
    };
    EXPECT_TRUE(changedMaskProperties(makeList(0), makeList(0)).empty());
    EXPECT_EQ(changedMaskProperties(makeList(0), makeList(1)), (std::vector<uint32_t> { BackgroundLayerList::MaskRepeatX }));

    BackgroundLayerList* other = makeList(1);
    other->setImage(StyleImageValue::createURL(String::fromASCII("x.png")), 0);
    // Layer 0's image differs: layer 1 is not compared.
    EXPECT_EQ(changedMaskProperties(makeList(0), other), (std::vector<uint32_t> { BackgroundLayerList::MaskImage }));

    // Null stands for a list without layers: it equals both null and an empty list. Against a list
    // with images the image is reported, and the repeat value of 0 adds nothing.
    EXPECT_TRUE(changedMaskProperties(nullptr, nullptr).empty());
    EXPECT_TRUE(changedMaskProperties(new BackgroundLayerList(), nullptr).empty());
    EXPECT_EQ(changedMaskProperties(nullptr, makeList(0)), (std::vector<uint32_t> { BackgroundLayerList::MaskImage }));

    // The differences sit in different layers, the position in layer 0 and the size in layer 1.
    // Both are reported, so a differing position does not end the walk the way a differing image
    // does.
    BackgroundLayerList* sized = makeList(0);
    sized->setSizeKeyword(BackgroundLayer::Cover, 1);
    sized->setPositionY(Length(1, Length::Fixed), 0);
    EXPECT_EQ(changedMaskProperties(makeList(0), sized),
        (std::vector<uint32_t> { BackgroundLayerList::MaskSize, BackgroundLayerList::MaskPositionY }));
}

TEST_F(BackgroundLayersTest, ImageValues)
{
    StyleImageValue none;
    EXPECT_TRUE(StyleImageValue::equals(&none, &none));
    StyleImageValue* url = StyleImageValue::createURL(String::fromASCII("a.png"));
    EXPECT_TRUE(StyleImageValue::equals(url, StyleImageValue::createURL(String::fromASCII("a.png"))));
    EXPECT_FALSE(StyleImageValue::equals(url, StyleImageValue::createURL(String::fromASCII("b.png"))));
    EXPECT_FALSE(StyleImageValue::equals(url, &none));
    // The wrapper keeps the gradient pointer it is given, but equality looks at the gradient's
    // data: two separate objects of 90 are equal, 90 and 91 are not.
    LinearGradientData* gradient = new LinearGradientData(90);
    StyleImageValue* image = StyleImageValue::createGradient(gradient);
    EXPECT_EQ(image->gradient(), gradient);
    EXPECT_EQ(image->url(), nullptr);
    EXPECT_TRUE(StyleImageValue::equals(image, StyleImageValue::createGradient(new LinearGradientData(90))));
    EXPECT_FALSE(StyleImageValue::equals(image, StyleImageValue::createGradient(new LinearGradientData(91))));
}

TEST_F(BackgroundLayersTest, Shadows)
{
    CSSStyleValueList* values = CSSStyleValueList::create(CSSStyleValueList::Space);
    values->append(lengthItem(2));
    values->append(lengthItem(3));
    ShadowData shadow;
    shadow.blur = Length(4, Length::Fixed);
    shadow.color = Color(1, 2, 3);
    shadow.hasColor = true;
    // Two items fill the offsets and leave the blur of 4 set above untouched; the spread stays 0.
    shadow.setLengthsFromValueList(*values);
    ResolvedShadow resolved = shadow.resolveForBox();
    EXPECT_EQ(resolved.offsetX, 2);
    EXPECT_EQ(resolved.offsetY, 3);
    EXPECT_EQ(resolved.blur, 4);
    EXPECT_EQ(resolved.spread, 0);
    EXPECT_EQ(resolved.color, Color(1, 2, 3));
    EXPECT_TRUE(resolved.hasColor);

    values->append(lengthItem(5));
    values->append(lengthItem(6));
    // With four items the third and fourth replace blur and spread, giving 5 and 6.
    shadow.setLengthsFromValueList(*values);
    // A percentage has nothing to be measured against here and resolves to 0, replacing the 2 px
    // offset.
    shadow.offsetX = Length(0.1f, Length::Percent);
    ShadowList list { shadow, ShadowData() };
    ResolvedShadowList* all = resolveShadowsForBox(list);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].offsetX, 0);
    EXPECT_EQ((*all)[0].blur, 5);
    EXPECT_EQ((*all)[0].spread, 6);
}

TEST_F(BackgroundLayersTest, BorderSidesAndStrokeKeywords)
{
    BorderSideData a;
    a.styleBits = 3;
    a.width = Length(2, Length::Fixed);
    BorderSideData b = a;
    // A differing hslForm alone is not reported as a colour change.
    b.color.hslForm = 1;
    BorderSideChanges same = compareBorderSides(&a, &b);
    EXPECT_FALSE(same.colorChanged || same.widthChanged || same.styleChanged);
    // 0x13 keeps the low bits of 3 and adds 0x10. The style is reported as unchanged, so that
    // extra bit is not part of the style being compared.
    b.styleBits = 0x13;
    b.width = Length(3, Length::Fixed);
    BorderSideChanges changes = compareBorderSides(&a, &b);
    EXPECT_TRUE(changes.colorChanged);
    EXPECT_TRUE(changes.widthChanged);
    EXPECT_FALSE(changes.styleChanged);
    // A missing side against a real one reports width and style but not colour, as this side's
    // colour was left at its default.
    BorderSideChanges missing = compareBorderSides(nullptr, &a);
    EXPECT_FALSE(missing.colorChanged);
    EXPECT_TRUE(missing.widthChanged);
    EXPECT_TRUE(missing.styleChanged);
    BorderSideChanges none = compareBorderSides(nullptr, nullptr);
    EXPECT_FALSE(none.colorChanged || none.widthChanged || none.styleChanged);

    // The -1 shows that a failed parse leaves the output alone. Matching is case-sensitive, so
    // "Round" fails where "round" succeeds.
    int32_t value = -1;
    EXPECT_FALSE(strokeLineJoinFromString(String::fromASCII("Round"), value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(strokeLineJoinFromString(String::fromASCII("round"), value));
    EXPECT_EQ(value, LineJoinRound);
    EXPECT_TRUE(strokeLineCapFromString(String::fromASCII("round"), value));
    EXPECT_EQ(value, LineCapRound);
    EXPECT_EQ(strokeLineCapToString(LineCapSquare)->toUTF8String(), "square");
    EXPECT_EQ(strokeLineJoinToString(LineJoinMiter)->toUTF8String(), "miter");
}
