/*
 * Checks filter functions from parsing to painting. CSS values are wrapped into a list, turned
 * into FilterFunction objects, converted from font-relative to fixed lengths, written back as CSS
 * text and finally applied to pixels. Only blur does real work here; the other kinds are kept as
 * unsupported functions, which hold their place in a list and log a message when applied.
 */
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/style/FilterFunction.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

class FilterFunctionTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Builds one list item by hand. Payloads are plain integers holding a pointer or an encoded
// length, so each valueKind has to match what is stored beside it; readers depend on that tag to
// know how to read the value.
CSSStyleValuePair filterItem(int32_t kind, const CSSLength& argument)
{
    CSSFilterFunctionValue* value = new CSSFilterFunctionValue();
    value->kind = kind;
    value->argument.valueKind = CSSStyleValuePair::kLength;
    value->argument.value = argument.toPayload();
    CSSStyleValuePair item;
    item.valueKind = CSSStyleValuePair::kFilterFunction;
    item.value = reinterpret_cast<uintptr_t>(value);
    return item;
}

// An empty vector gives a value list with no items, which is not the same input as a pair of kind
// none.
CSSStyleValuePair filterList(const std::vector<CSSStyleValuePair>& items)
{
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (const CSSStyleValuePair& item : items)
        list->append(item);
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return pair;
}

} // namespace

TEST_F(FilterFunctionTest, NamesTextsAndEquality)
{
    // The array index is the kind number. The last two kinds have no name and give an empty
    // string, not null, so EXPECT_STREQ can compare them.
    const char* names[] = { "blur", "drop-shadow", "hue-rotate", "brightness", "contrast", "grayscale", "invert",
        "opacity", "saturate", "sepia", "", "" };
    for (int32_t kind = 0; kind < 12; ++kind)
        EXPECT_STREQ(filterFunctionName(kind), names[kind]) << kind;
    // The length is passed beside the text. An unknown name, even one close to a real one, gives
    // -1.
    EXPECT_EQ(filterFunctionKindFromName("sepia", 5), FilterSepia);
    EXPECT_EQ(filterFunctionKindFromName("sephia", 6), -1);

    BlurFilterFunction five(Length(5, Length::Fixed));
    // toString() ends with a space, whereas the text of the CSS value below does not. A kind
    // without a name prints only the part in brackets.
    EXPECT_EQ(five.toString()->toUTF8String(), "blur(5px) ");
    EXPECT_EQ(UnsupportedFilterFunction(FilterGrayscale).toString()->toUTF8String(), "grayscale(not supported) ");
    EXPECT_EQ(UnsupportedFilterFunction(FilterUrl).toString()->toUTF8String(), "(not supported) ");
    EXPECT_EQ(five.toCSSValue()->toString()->toUTF8String(), "blur(5px)");

    EXPECT_TRUE(BlurFilterFunction(Length(1, Length::Fixed)).isTrivial());
    EXPECT_FALSE(BlurFilterFunction(Length(0, Length::Fixed)).isTrivial());
    EXPECT_FALSE(BlurFilterFunction(Length(1, Length::Em)).isTrivial());
    EXPECT_TRUE(UnsupportedFilterFunction(FilterSepia).isTrivial());

    // Equality needs the same kind and the same radius including its unit, so 5px and 5em differ.
    // Null is accepted and is equal to nothing.
    EXPECT_TRUE(five.equals(new BlurFilterFunction(Length(5, Length::Fixed))));
    EXPECT_FALSE(five.equals(new BlurFilterFunction(Length(5, Length::Em))));
    EXPECT_FALSE(five.equals(nullptr));
    EXPECT_FALSE(five.equals(new UnsupportedFilterFunction(FilterInvert)));
    EXPECT_TRUE(UnsupportedFilterFunction(FilterInvert).equals(new UnsupportedFilterFunction(FilterInvert)));
    EXPECT_FALSE(UnsupportedFilterFunction(FilterInvert).equals(new UnsupportedFilterFunction(FilterOpacity)));
}

TEST_F(FilterFunctionTest, ListsFromStyleValues)
{
    CSSStyleValuePair none;
    none.valueKind = CSSStyleValuePair::kNone;
    // A none value and an empty list both give a null pointer, so callers have one case to test
    // for. In the other direction an empty list is written out as none.
    EXPECT_EQ(FilterFunctions::createList(none), nullptr);
    EXPECT_EQ(FilterFunctions::createList(filterList({})), nullptr);
    CSSStyleValuePair out;
    FilterFunctions::toCSSValueList(FilterFunctionList(), out);
    EXPECT_EQ(out.valueKind, CSSStyleValuePair::kNone);

    // The blur is placed second, so finding its radius shows that the list is searched and not
    // just its first entry read.
    FilterFunctionList* list = FilterFunctions::createList(
        filterList({ filterItem(FilterGrayscale, CSSLength(CSSLength::Px, 0)), filterItem(FilterBlur, CSSLength(CSSLength::Em, 2)) }));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    Length radius;
    ASSERT_TRUE(FilterFunctions::blurRadius(*list, radius));
    EXPECT_EQ(radius.type(), Length::Em);

    FontRelativeConversion conversion;
    // With a font size of 10px the radius of 2em becomes 20px. The functions are changed in place,
    // so the list itself holds the new value afterwards.
    conversion.fontSize = Length(10, Length::Fixed);
    for (FilterFunction* function : *list)
        function->convertFontRelativeToFixed(conversion);
    // The radius is fetched again because the earlier call filled a local Length, which still says
    // 2em.
    ASSERT_TRUE(FilterFunctions::blurRadius(*list, radius));
    EXPECT_EQ(radius, Length(20, Length::Fixed));
    EXPECT_EQ((*list)[1]->toString()->toUTF8String(), "blur(20px) ");

    FilterFunctions::toCSSValueList(*list, out);
    ASSERT_EQ(out.valueKind, CSSStyleValuePair::kValueList);
    EXPECT_EQ(CSSStyleValuePair::toString(out)->toUTF8String(), "grayscale(unsupported) blur(20px)");
    // A list without a blur makes the call return false, so the result has to be checked before
    // the radius is used.
    EXPECT_FALSE(FilterFunctions::blurRadius(FilterFunctionList(1, new UnsupportedFilterFunction(FilterSepia)), radius));
}

TEST_F(FilterFunctionTest, ApplyingBlursAndLogsTheRest)
{
    const int size = 9;
    std::vector<uint8_t> pixels(size * size * 4, 0);
    // Row 4, column 4 is the middle of the 9 by 9 image, at byte (4 * 9 + 4) * 4 = 160. Only its
    // first and fourth bytes are set, so whatever appears elsewhere was spread from here.
    uint8_t* centre = &pixels[(4 * size + 4) * 4];
    centre[0] = centre[3] = 255;

    // The capture has to exist before apply() runs, or the message would be missed.
    VexaTest::LogCapture log;
    // The stride is given in bytes, 9 * 4 = 36 for each row. An unsupported function logs one line
    // and leaves the centre at 255.
    UnsupportedFilterFunction(FilterGrayscale).apply(pixels.data(), size * 4, size, size);
    auto lines = log.linesContaining("grayscale is unsupported");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 4);
    EXPECT_NE(lines[0].message.find("apply("), std::string::npos);
    EXPECT_EQ(centre[0], 255);

    BlurFilterFunction(Length(2, Length::Fixed)).apply(pixels.data(), size * 4, size, size);
    EXPECT_LT(centre[0], 255);
    EXPECT_GT(pixels[(4 * size + 5) * 4], 0);
    // The blur must spread evenly. The right and left neighbours, at bytes 164 and 156, are
    // compared in the first channel, and the pixels below and above, at bytes 199 and 127, in the
    // fourth.
    EXPECT_EQ(pixels[(4 * size + 5) * 4], pixels[(4 * size + 3) * 4]);
    EXPECT_EQ(pixels[(5 * size + 4) * 4 + 3], pixels[(3 * size + 4) * 4 + 3]);
}
