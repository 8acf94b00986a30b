/*
 * Feeds CSS text for backgrounds, border images, gradients, filters, transforms and positions to
 * the value parsers, then checks whether it is refused, how it is stored and what text it writes.
 * The round trip sets a value on a fresh declaration, takes the stored pair, writes it as text and
 * sets that text again to compare the two. Other tests cast the pair's value to the object behind
 * it and look at item kinds, gradient data and lengths. Parsers that take a word list are called
 * directly, with lists from a small shared ring whose slots are reused.
 */
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSFilterFunction.h"
#include "core/css/values/CSSGradientValue.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/style/FilterFunction.h"
#include "core/style/GradientData.h"
#include "core/style/Length.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quendril;

namespace {

using KeyKind = CSSStyleValuePair::KeyKind;
using Pair = CSSStyleValuePair;

// googletest builds a new fixture and runs SetUp() before each test, so the initializer has to
// accept repeated calls in one process. In return, a test picked out by a filter still finds the
// collector ready before it creates a declaration.
class StyleImageTransformValuesTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// A null string becomes the text "<null>", so a value that writes nothing shows up as a readable
// mismatch instead of a crash in the test run.
std::string utf8(String* string)
{
    return string ? string->toUTF8String() : std::string("<null>");
}

// The pair a declaration stores for "property: value"; false when refused.
bool declared(KeyKind key, const std::string& value, Pair& out)
{
    // A new declaration for each call keeps an earlier value of the same property from being
    // mistaken for the result of this one.
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    // The setter must report success and the property must really be present; if either fails, the
    // value counts as refused. In that case out is left as the caller passed it, so callers have
    // to test the result before they use the pair.
    if (!declaration->setPropertyInternal(key, value.data(), value.size(), false) || !declaration->hasProperty(key))
        return false;
    out = declaration->getCSSValuePair(key);
    return true;
}

template<typename T>
T* object(const Pair& pair)
{
    // The pair carries its object as a pointer stored in an integer field, and nothing here checks
    // that T matches. The caller must know from the property or from valueKind what the pair
    // holds.
    return reinterpret_cast<T*>(static_cast<uintptr_t>(pair.value));
}

const CSSStyleValueList& list(const Pair& pair)
{
    // Valid just for pairs whose value is a list. A single keyword such as transform: none has no
    // list behind it, so check valueKind first where the shape is in doubt.
    return *object<CSSStyleValueList>(pair);
}

// The words as a token list (kept in a small ring so that a call's result
// lives through the expression using it).
const CSSValueTokenList& words(std::initializer_list<const char*> texts)
{
    // Four static slots are handed out in turn: calls one to four get slots 0 to 3, and the fifth
    // call clears slot 0 and fills it again. A returned reference therefore holds its words until
    // the fourth call after it, which is enough for the uses here.
    static CSSValueTokenList ring[4];
    static size_t next = 0;
    CSSValueTokenList& out = ring[next++ % 4];
    // The slot may still hold the words of an earlier call, and append() adds to what is there.
    out.clear();
    for (const char* text : texts)
        out.append(text, std::strlen(text));
    return out;
}

} // namespace

// Every accepted value writes the text given, and that text reads back as an
// equal value (or, where a direction is written as the default, as the same
// text).
TEST_F(StyleImageTransformValuesTest, ValuesWriteTheirTextAndReadBack)
{
    // Accepted and refused spellings of a property sit side by side, so that a parser made looser
    // or stricter shows up in a neighbouring row. The text column is the normalized form: blur()
    // writes its default as blur(0px), url(a.png) gains quotes, and transform-origin: left is
    // filled up to "left center 0px".
    struct Case {
        KeyKind key;
        const char* value;
        const char* text; // null: refused
        // Set where the text loses something the value keeps. A gradient of 180deg writes no
        // direction because that is the default, so the reread value has no angle and compares
        // unequal, though it writes the same text.
        bool sameTextOnly;
    } cases[] = {
        { KeyKind::BackgroundSize, "10px auto", "10px auto", false },
        { KeyKind::BackgroundSize, "cover, contain", "cover, contain", false },
        { KeyKind::BackgroundSize, "cover 10px", nullptr, false },
        { KeyKind::BackgroundSize, "10px 20px 30px", nullptr, false },
        { KeyKind::BackgroundAttachment, "fixed, scroll", "fixed, scroll", false },
        { KeyKind::BackgroundAttachment, "fixed scroll", nullptr, false },
        { KeyKind::BackgroundAttachment, ", fixed", nullptr, false },
        { KeyKind::BackgroundAttachment, "fixed,, local", nullptr, false },
        { KeyKind::BackgroundClip, "content-box, padding-box", "content-box, padding-box", false },
        { KeyKind::BackgroundImage, "url(a.png), none", "url(\"a.png\"), none", false },
        { KeyKind::BackgroundImage, "url(a.png) url(b.png)", nullptr, false },
        { KeyKind::BackgroundImage, "none,", nullptr, false },
        { KeyKind::MaskImage, "linear-gradient(red, blue), none", "linear-gradient(red, blue), none", false },
        { KeyKind::BackgroundPositionX, "left", "left", false },
        { KeyKind::BackgroundPositionX, "top", nullptr, false },
        { KeyKind::BackgroundPositionX, "-10%", "-10%", false },
        { KeyKind::BackgroundPositionY, "bottom", "bottom", false },
        { KeyKind::BackgroundRepeatX, "repeat-x", nullptr, false },
        { KeyKind::BorderImageSlice, "10 20% fill", "10 20% fill", false },
        { KeyKind::BorderImageSlice, "fill", nullptr, false },
        { KeyKind::BorderImageSlice, "10px", nullptr, false },
        { KeyKind::BorderImageSlice, "fill 10", nullptr, false },
        { KeyKind::BorderImageSlice, "1 2 3 4 fill", "1 2 3 4 fill", false },
        { KeyKind::BorderImageSlice, "1 2 3 4 5", nullptr, false },
        { KeyKind::BorderImageWidth, "1 auto 10% 2px", "1 auto 10% 2px", false },
        { KeyKind::BorderImageWidth, "1 1 1 1 1", nullptr, false },
        { KeyKind::BorderImageOutset, "1.5", "1.5", false },
        { KeyKind::BorderImageOutset, "-1", nullptr, false },
        { KeyKind::BorderImageRepeat, "round space", "round space", false },
        { KeyKind::BorderImageRepeat, "stretch stretch stretch", nullptr, false },
        { KeyKind::BorderImageSource, "radial-gradient(red, blue)", "radial-gradient(red, blue)", false },
        // Gradients.
        { KeyKind::BackgroundImage, "linear-gradient(45deg red, blue)", "linear-gradient(45deg, red, blue)", false },
        { KeyKind::BackgroundImage, "linear-gradient(to left right, red, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(to top top, red, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(to middle, red, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(to left top, red, blue)", "linear-gradient(to left top, red, blue)",
            false },
        { KeyKind::BackgroundImage, "linear-gradient(to bottom, red, blue)", "linear-gradient(to bottom, red, blue)",
            false },
        { KeyKind::BackgroundImage, "linear-gradient(teal, red)", "linear-gradient(teal, red)", false },
        { KeyKind::BackgroundImage, "linear-gradient(transparent, red)", "linear-gradient(rgba(0, 0, 0, 0), red)", false },
        { KeyKind::BackgroundImage, "linear-gradient(0.5turn, red, blue)", "linear-gradient(red, blue)", true },
        { KeyKind::BackgroundImage, "linear-gradient(180deg, red, blue)", "linear-gradient(red, blue)", true },
        { KeyKind::BackgroundImage, "linear-gradient(red)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(red, , blue)", "linear-gradient(red, blue)", false },
        { KeyKind::BackgroundImage, "linear-gradient(red blue)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(red 10% blue)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(red 10% 20%, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "linear-gradient(red calc(10% + 5px), blue -20px)",
            "linear-gradient(red calc(10% + 5px), blue -20px)", false },
        { KeyKind::BackgroundImage, "linear-gradient(rgba(0,0,0,0.5) 50%, red)",
            "linear-gradient(rgba(0, 0, 0, 0.5) 50%, red)", false },
        { KeyKind::BackgroundImage, "radial-gradient(circle at center, red, blue)",
            "radial-gradient(circle at center center, red, blue)", false },
        { KeyKind::BackgroundImage, "radial-gradient(circle 10px 20px, red, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "radial-gradient(ellipse 10px, red, blue)", "radial-gradient(ellipse 10px, red, blue)",
            false },
        { KeyKind::BackgroundImage, "radial-gradient(farthest-corner 10px, red, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "radial-gradient(circle red, blue)", nullptr, false },
        { KeyKind::BackgroundImage, "radial-gradient(closest-side, red, blue)",
            "radial-gradient(closest-side, red, blue)", false },
        { KeyKind::BackgroundImage, "radial-gradient(circle, red, blue)", "radial-gradient(circle, red, blue)", false },
        { KeyKind::BackgroundImage, "radial-gradient(coral, aqua)", "radial-gradient(coral, aqua)", false },
        { KeyKind::BackgroundImage, "radial-gradient(at right 10px bottom 20%, red, blue)",
            "radial-gradient(at right 10px bottom 20%, red, blue)", false },
        { KeyKind::BackgroundImage, "radial-gradient(at right 10px right 20%, red, blue)", nullptr, false },
        // Filters.
        { KeyKind::Filter, "none", "none", false },
        { KeyKind::Filter, "blur(2px) grayscale(50%)", "blur(2px) grayscale(50%)", false },
        { KeyKind::Filter, "blur()", "blur(0px)", false },
        { KeyKind::Filter, "BLUR(5PX)", "blur(5px)", false },
        { KeyKind::Filter, "blur(-1px)", nullptr, false },
        { KeyKind::Filter, "blur(5)", nullptr, false },
        { KeyKind::Filter, "blur(2px) foo(1)", nullptr, false },
        { KeyKind::Filter, "none blur(2px)", nullptr, false },
        { KeyKind::Filter, "hue-rotate(0.25turn)", "hue-rotate(0.25turn)", false },
        { KeyKind::Filter, "hue-rotate()", "hue-rotate(0)", false },
        { KeyKind::Filter, "hue-rotate(0) hue-rotate(-90deg)", "hue-rotate(0) hue-rotate(-90deg)", false },
        { KeyKind::Filter, "hue-rotate(90)", nullptr, false },
        { KeyKind::Filter, "opacity(50%) brightness() saturate(2)", "opacity(50%) brightness(1) saturate(2)", false },
        { KeyKind::Filter, "opacity(-0.5)", nullptr, false },
        { KeyKind::Filter, "drop-shadow(black 2px 2px 4px 1px)", "drop-shadow(black 2px 2px 4px 1px)", false },
        { KeyKind::Filter, "drop-shadow(2px black)", nullptr, false },
        { KeyKind::Filter, "drop-shadow(2px 2px red blue)", nullptr, false },
        { KeyKind::Filter, "drop-shadow(1px 1px 1px 1px 1px)", nullptr, false },
        { KeyKind::Filter, "url('#f1')", "url(\"#f1\")", false },
        { KeyKind::Filter, "blur(5px)x", nullptr, false },
        // Transforms.
        { KeyKind::Transform, "none", "none", false },
        { KeyKind::Transform, "translate(10px, 20%) rotate(45deg)", "translate(10px, 20%) rotate(45deg)", false },
        { KeyKind::Transform, "translate(10px 20px)", "translate(10px, 20px)", false },
        { KeyKind::Transform, "translate(1px, 2px, 3px)", "translate(1px, 2px)", false },
        { KeyKind::Transform, "translate(, 10px)", nullptr, false },
        { KeyKind::Transform, "translate(10px,)", nullptr, false },
        { KeyKind::Transform, "translateX(5px) scaleY(2)", "translateX(5px) scaleY(2)", false },
        { KeyKind::Transform, "TRANSLATE(5px)", nullptr, false },
        { KeyKind::Transform, "rotate3D(1, 0, 0, 45deg)", nullptr, false },
        { KeyKind::Transform, "rotate3d(1, 0, 0, 45deg)", "rotate3d(1, 0, 0, 45deg)", false },
        { KeyKind::Transform, "matrix(1, 0, 0, 1, 0)", nullptr, false },
        { KeyKind::Transform, "matrix(1, 0, 0, 1, 0, -2.5)", "matrix(1, 0, 0, 1, 0, -2.5)", false },
        { KeyKind::Transform, "rotate()", nullptr, false },
        { KeyKind::Transform, "perspective(500)", "perspective(500)", false },
        { KeyKind::Transform, "perspective(500px)", nullptr, false },
        { KeyKind::Transform, "rotate(45)", nullptr, false },
        { KeyKind::Transform, "translate(10)", nullptr, false },
        { KeyKind::TransformOrigin, "left", "left center 0px", false },
        { KeyKind::TransformOrigin, "top", "center top 0px", false },
        { KeyKind::TransformOrigin, "left 10px", "left 10px 0px", false },
        { KeyKind::TransformOrigin, "10px top", "10px top 0px", false },
        { KeyKind::TransformOrigin, "center 10px", "center 10px 0px", false },
        { KeyKind::TransformOrigin, "10px center", "10px center 0px", false },
        { KeyKind::TransformOrigin, "left top 5px", "left top 5px", false },
        { KeyKind::TransformOrigin, "left top 10%", nullptr, false },
        { KeyKind::TransformOrigin, "left right", nullptr, false },
        { KeyKind::TransformOrigin, "left left", nullptr, false },
        { KeyKind::TransformOrigin, "bottom bottom", nullptr, false },
        { KeyKind::TransformOrigin, "bottom top 1px", nullptr, false },
        { KeyKind::TransformOrigin, "10px left", nullptr, false },
        { KeyKind::TransformOrigin, "top 10px", nullptr, false },
        { KeyKind::TransformOrigin, "1px 2px 3px 4px", nullptr, false },
    };
    for (const Case& c : cases) {
        // Names the property and the input in each failure message, since the assertions below are
        // shared by the whole table.
        std::string where = std::string(Pair::keyKindName(c.key)) + ": " + c.value;
        Pair pair;
        bool accepted = declared(c.key, c.value, pair);
        // Must stop the test rather than just record a failure: if a row with a null text were
        // accepted, the comparison below would build a string from a null pointer.
        ASSERT_EQ(accepted, c.text != nullptr) << where;
        if (!accepted)
            continue;
        std::string text = utf8(Pair::toString(pair));
        EXPECT_EQ(text, c.text) << where;
        Pair again;
        // Rereads the text that was actually written, not the expected one, so a wrong text is
        // also tried as input. The message shows both the input and what it wrote.
        ASSERT_TRUE(declared(c.key, text, again)) << where << " -> " << text;
        // Value equality is the stronger check and the normal one. Rows marked sameTextOnly fall
        // back to comparing the two texts: 0.5turn writes "linear-gradient(red, blue)", and
        // reading that must write it once more.
        if (c.sameTextOnly)
            EXPECT_EQ(utf8(Pair::toString(again)), text) << where;
        else
            EXPECT_TRUE(Pair::valueEquals(pair, again)) << where << " -> " << text;
    }
}

TEST_F(StyleImageTransformValuesTest, StoredShapes)
{
    // One pair is reused throughout, and each successful declared() replaces its contents.
    // Pointers and references taken from the old value have to be fetched again after that, as is
    // done for functions below.
    Pair pair;
    // background-size 10px auto: one layer holding width and height.
    ASSERT_TRUE(declared(KeyKind::BackgroundSize, "10px auto", pair));
    // Has to hold before at(0) is used. The outer list is the list of layers, so one
    // background-size without commas gives one item even though it has two words.
    ASSERT_EQ(list(pair).size(), 1u);
    const Pair& layer = list(pair).at(0);
    ASSERT_EQ(layer.valueKind, Pair::kValueList);
    // The inner list keeps width before height: 10px is a length, while auto has a kind of its own
    // and is not turned into a length.
    EXPECT_EQ(list(layer).at(0).valueKind, Pair::kLength);
    EXPECT_EQ(list(layer).at(1).valueKind, Pair::kAuto);

    ASSERT_TRUE(declared(KeyKind::BorderImageSlice, "10 20% fill", pair));
    // Items keep the order in which they were written. A bare 10 stays a number, 20% stays a
    // percentage, and fill is stored as a plain string at the end.
    EXPECT_EQ(list(pair).at(0).valueKind, Pair::kNumber);
    EXPECT_EQ(list(pair).at(1).valueKind, Pair::kPercentage);
    EXPECT_EQ(list(pair).at(2).valueKind, Pair::kPlainString);

    ASSERT_TRUE(declared(KeyKind::Transform, "translateX(5px) translatex(1px) translate(1px, 2px, 3px)", pair));
    // This cast fits a transform that has functions; "none" is stored without such a list. Both
    // spellings, translateX and translatex, must give the same kind number, and the third argument
    // of translate(1px, 2px, 3px) is dropped, leaving two.
    auto* functions = object<CSSTransformFunctionList>(pair);
    EXPECT_EQ(functions->at(0).kind, 5u);
    EXPECT_EQ(functions->at(1).kind, 5u);
    EXPECT_EQ(functions->at(2).arguments->size(), 2u);

    ASSERT_TRUE(declared(KeyKind::Transform, "translate(var(--x)) rotate(calc(var(--a) * 2))", pair));
    functions = object<CSSTransformFunctionList>(pair);
    // A var() argument is kept as a reference to be resolved later. When var() sits inside calc(),
    // the secondary kind records that the argument is a calculation.
    EXPECT_EQ(functions->at(0).arguments->at(0).valueKind, Pair::kVariableReference);
    EXPECT_EQ(functions->at(1).arguments->at(0).secondaryValueKind, Pair::kCalc);

    // SVG and DOM matrices take bare numbers.
    EXPECT_TRUE(updateValueTransform(pair, words({ "rotate(45)", "translate(10)" }), true, CSSStyleValueList::Space));
    EXPECT_EQ(utf8(Pair::toString(pair)), "rotate(45) translate(10px)");
    EXPECT_TRUE(updateValueTransformOrigin(pair, words({ "10", "20" }), true, nullptr));

    ASSERT_TRUE(declared(KeyKind::Filter, "blur(2px) url(#f1)", pair));
    // Each item of a filter list is a pair pointing at its own function object, so two steps are
    // needed: the list first, then the function. The url() filter uses the same object type with a
    // different kind.
    auto* blur = object<CSSFilterFunctionValue>(list(pair).at(0));
    EXPECT_EQ(blur->kind, FilterBlur);
    EXPECT_EQ(object<CSSFilterFunctionValue>(list(pair).at(1))->kind, FilterUrl);
    EXPECT_STREQ(CSSFilterFunction::nameOf(9), "sepia");
    // An index past the last name gives an empty string, not null, so callers can use the result
    // as text without a check.
    EXPECT_STREQ(CSSFilterFunction::nameOf(10), "");

    // The SVG entry points.
    EXPECT_TRUE(updateValueMaskTypeFromTokens(pair, nullptr, words({ "alpha" })));
    // The value is a single keyword: a second word is refused even when it repeats an accepted
    // one.
    EXPECT_FALSE(updateValueMaskTypeFromTokens(pair, nullptr, words({ "alpha", "alpha" })));
    EXPECT_TRUE(updateValueMaskImageFromTokens(pair, nullptr, words({ "url(m.svg)" })));
    EXPECT_TRUE(updateValueTransformOriginFromTokens(pair, nullptr, words({ "left" })));

    // The capture has to exist before the refused declaration is made, or the line would be logged
    // before anything listens. Exactly one line is expected, naming the property and the value as
    // written.
    VexaTest::LogCapture log;
    EXPECT_FALSE(declared(KeyKind::BorderImageRepeat, "foo", pair));
    EXPECT_EQ(log.linesContaining("Unsupported css property: border-image-repeat with foo").size(), 1u);
}

TEST_F(StyleImageTransformValuesTest, GradientEqualityAndData)
{
    // Gives the gradient of the first layer. It uses EXPECT_TRUE because googletest's ASSERT
    // macros return without a value and so cannot be used in a function that returns one.
    auto gradient = [](const char* text) {
        Pair pair;
        EXPECT_TRUE(declared(KeyKind::BackgroundImage, text, pair)) << text;
        return object<CSSGradientValue>(list(pair).at(0));
    };
    // The first row pins down that a missing direction and 180deg are different values. The order
    // of position words does not matter, so "top left" equals "left top", while the colour stop
    // positions and the radial shape do count.
    struct Same {
        const char* a;
        const char* b;
        bool equal;
    } sames[] = {
        { "linear-gradient(red, blue)", "linear-gradient(180deg, red, blue)", false },
        { "linear-gradient(red, blue)", "linear-gradient(red, blue)", true },
        { "linear-gradient(red 10%, blue)", "linear-gradient(red 20%, blue)", false },
        { "linear-gradient(red, blue)", "radial-gradient(red, blue)", false },
        { "radial-gradient(at top left, red, blue)", "radial-gradient(at left top, red, blue)", true },
        { "radial-gradient(circle, red, blue)", "radial-gradient(ellipse, red, blue)", false },
    };
    for (const Same& s : sames) {
        CSSGradientValue* a = gradient(s.a);
        CSSGradientValue* b = gradient(s.b);
        // The kinds are compared first and && stops there when they differ, so equals() is called
        // with two gradients of the same kind.
        EXPECT_EQ(a->kind() == b->kind() && a->equals(*b), s.equal) << s.a << " / " << s.b;
    }
    // These two compare unequal in the table above, yet their texts match, which is why such a
    // value cannot be told apart once it is written.
    EXPECT_EQ(utf8(gradient("linear-gradient(red, blue)")->toString()),
        utf8(gradient("linear-gradient(180deg, red, blue)")->toString()));

    // Plain colours, pixels and percentages mean the same for any element. currentcolor takes the
    // element's text colour and em its font size, so a gradient using them cannot be shared
    // between elements without resolving it first.
    EXPECT_TRUE(gradient("linear-gradient(rgb(1, 2, 3) 10px, red 50%)")->isIndependent());
    EXPECT_FALSE(gradient("linear-gradient(currentcolor, red)")->isIndependent());
    EXPECT_FALSE(gradient("linear-gradient(red 1em, blue)")->isIndependent());

    // The cast is unchecked and right because the text is a linear gradient; the radial cases
    // below go through asRadial() instead.
    auto* linear = static_cast<LinearGradientData*>(gradient("linear-gradient(90deg, red, blue 40%)")->toGradientData());
    EXPECT_EQ(linear->angle, 90);
    ASSERT_EQ(linear->stops.size(), 2u);
    // A stop written without a position is kept as Auto, not as 0%, so its place is still open at
    // this stage. The second stop keeps its 40% as a percentage.
    EXPECT_EQ(linear->stops[0]->position.type(), Length::Auto);
    EXPECT_EQ(linear->stops[1]->position.type(), Length::Percent);
    EXPECT_TRUE(linear->cacheable);
    linear = static_cast<LinearGradientData*>(gradient("linear-gradient(to right, red, blue)")->toGradientData());
    EXPECT_EQ(linear->keywordX, GradientKeywordRight);

    // One size after the shape lands in sizeX as a fixed length. In the centre, left is kept as a
    // keyword for the horizontal axis and 20% becomes the vertical centre.
    auto* radial = gradient("radial-gradient(circle 5px at left 20%, red, blue)")->toGradientData()->asRadial();
    EXPECT_EQ(radial->shape, RadialGradientData::Circle);
    EXPECT_EQ(radial->keywordX, GradientKeywordLeft);
    EXPECT_EQ(radial->centreY.type(), Length::Percent);
    EXPECT_EQ(radial->sizeX.type(), Length::Fixed);

    // A centre of four words is an offset from its edge: right 10px is
    // 100% less 10px, bottom 20% is 80%.
    radial = gradient("radial-gradient(at right 10px bottom 20%, red, blue)")->toGradientData()->asRadial();
    // A percentage less a pixel length cannot be written in one unit, so the horizontal centre
    // must be a calc() length.
    ASSERT_EQ(radial->centreX.type(), Length::Calc);
    EXPECT_EQ(utf8(radial->centreX.toString()), "calc(100% - 10px)");
    EXPECT_EQ(radial->centreY.type(), Length::Percent);
    // Percent lengths hold a fraction: 100% less 20% is 0.8, not 80. The subtraction is done in
    // floating point, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(radial->centreY.value(), 0.8f);
    // The edge has been worked into the length, so no keyword may remain beside it, or the right
    // edge would be counted twice.
    EXPECT_EQ(radial->keywordX, GradientKeywordNone);
    Pair x;
    Pair y;
    // The brackets round the inner sum matter: 100% - (1px + 2%) is 98% - 1px, while without them
    // it would come to 102% - 1px.
    ASSERT_TRUE(parseBackgroundPosition(words({ "right", "calc(1px + 2%)", "top", "0" }), KeyKind::BackgroundPosition,
        x, y, false));
    Length offset;
    ASSERT_TRUE(positionValueToLength(list(x).at(0), offset));
    EXPECT_EQ(utf8(offset.toString()), "calc(100% - (1px + 2%))");
}

TEST_F(StyleImageTransformValuesTest, BackgroundPositions)
{
    struct Case {
        std::initializer_list<const char*> words;
        // Says whether several comma-separated layers are allowed. The same words "left , top"
        // pass with true and are refused with false.
        bool commas;
        const char* x; // null: refused
        const char* y;
    } cases[] = {
        { { "left" }, false, "left", "center" },
        { { "top" }, false, "center", "top" },
        { { "10%" }, false, "10%", "center" },
        { { "top", "left" }, false, "left", "top" },
        { { "left", "10px" }, false, "left", "10px" },
        { { "10px", "left" }, false, nullptr, nullptr },
        { { "right", "10px", "bottom", "20px" }, false, "right 10px", "bottom 20px" },
        { { "bottom", "20px", "right", "10px" }, false, "right 10px", "bottom 20px" },
        { { "right", "10px", "right", "20px" }, false, nullptr, nullptr },
        { { "center", "10px", "top", "20px" }, false, nullptr, nullptr },
        { { "left", "top", "10px" }, false, nullptr, nullptr },
        { { "left", ",", "top" }, true, "left, center", "center, top" },
        { { "left", ",", "top" }, false, nullptr, nullptr },
        { { "left", "," }, true, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        // Takes one ring slot per row, and nothing else in the loop calls words(), so the
        // reference stays good for the whole pass.
        const CSSValueTokenList& list = words(c.words);
        Pair x;
        Pair y;
        // One position is split into two values, one for each axis. A layer that names one axis
        // gets center on the other, so "left , top" gives x "left, center" and y "center, top",
        // keeping both lists the same length.
        bool accepted = parseBackgroundPosition(list, KeyKind::BackgroundPosition, x, y, c.commas);
        // Reads the first word without a check, so a row with an empty word list must not be
        // added.
        std::string where = *c.words.begin() + std::string(" ...");
        ASSERT_EQ(accepted, c.x != nullptr) << where;
        if (!accepted)
            continue;
        EXPECT_EQ(utf8(Pair::toString(x)), c.x) << where;
        EXPECT_EQ(utf8(Pair::toString(y)), c.y) << where;
    }
}
