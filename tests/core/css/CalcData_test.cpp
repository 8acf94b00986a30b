/*
 * Checks how calc(), min(), max() and clamp() words are read into a CalcSum tree, evaluated,
 * compared and written back. Words enter through updateValueCalc(), which fills a
 * CSSStyleValuePair; parseCalc() takes the tree out of that pair, and evaluateAgainst() carries on
 * to a raw layout value. A CalcSum holds products, a product holds terms joined by operators, and
 * a term can nest another sum. The closing test covers the time and angle readers, which accept
 * plain values as well as calc().
 */
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CalcData.h"
#include "core/css/values/StyleLengthParsers.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace Quendril;

namespace {

class CalcTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Returns null both when the word is refused and when it was stored as something other than a calc
// tree, such as text with a var() reference. The default flags let negative numbers and
// percentages through.
CalcSum* parseCalc(const std::string& word, CalcParseCategory category = CalcParseCategory::Length,
    uint32_t flags = kAllowNegative | kAllowPercentage)
{
    CSSStyleValuePair pair;
    if (!updateValueCalc(pair, word, category, flags) || pair.valueKind != CSSStyleValuePair::kCalc)
        return nullptr;
    // The pair keeps the tree's address as an integer, so it is widened to pointer size before the
    // cast. The tree is used after the local pair has gone.
    return reinterpret_cast<CalcSum*>(static_cast<uintptr_t>(pair.value));
}

// Gives the result in raw layout units of 1/64 pixel, so 5px reads as 320. Percentages are taken
// of basePixels.
int32_t evaluateAgainst(const std::string& word, float basePixels)
{
    CalcSum* sum = parseCalc(word);
    // Zero is also an expected result in some cases, so a refused word has to be reported here;
    // returning 0 alone could pass unnoticed.
    EXPECT_NE(sum, nullptr) << word;
    if (!sum)
        return 0;
    LayoutUnit base = LayoutUnit::fromFloat(basePixels);
    return sum->evaluate(&base).raw();
}

} // namespace

TEST_F(CalcTest, EvaluatesToLayoutUnits)
{
    // Expected values are pixels times 64: 100% of 200 minus 10 is 190, giving 12160. Whole pixels
    // from min() and max() are cut toward zero, so -5.5px gives -5, or -320, and -0.5px gives 0. A
    // bare number counts as pixels. In the saturating sum each 30000000px still fits in 32 bits at
    // 1920000000 units, but the total does not.
    struct Case {
        const char* expression;
        float basePixels;
        int32_t expected;
    } cases[] = {
        { "calc(100% - 10px)", 200, 12160 },
        { "calc(2 * 10px)", 0, 1280 },
        { "calc(10px / 4)", 0, 160 },
        { "calc(5)", 0, 320 },
        // max, min and clamp give whole pixels.
        { "max(10.7px, 3px)", 0, 640 },
        { "min(-0.5px, 0px)", 0, 0 },
        { "clamp(0px, 50%, 100px)", 300, 6400 },
        // One argument is the result of min() and max().
        { "min(5px)", 0, 320 },
        { "max(-5.5px)", 0, -320 },
        { "calc(1px + min(5px + 2px))", 0, 512 },
        { "clamp(50px, 10%, 100px)", 300, 3200 },
        { "calc(10px - (2px + 3px))", 0, 320 },
        { "calc(1in + 0px)", 0, 96 * 64 },
        // Saturation instead of wrapping.
        { "calc(30000000px + 30000000px)", 0, INT_MAX },
        { "calc(0px - 30000000px - 30000000px)", 0, INT_MIN },
        { "calc(10px * 100000000)", 0, INT_MAX },
        // 0 / 0 during evaluation is NaN, which reads as 0.
        { "calc(0px / min(0, 1))", 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluateAgainst(c.expression, c.basePixels), c.expected) << c.expression;
}

TEST_F(CalcTest, FontAndViewportRelativeTermsUseTheContext)
{
    CalcSum* sum = parseCalc("calc(2em + 10vw)");
    ASSERT_TRUE(sum);
    LengthResolutionContext context;
    context.fontSize = 20;
    context.viewportWidth = 500;
    // 2em is 40 and 10vw of 500 is 50, together 90 pixels. The base may be null because the
    // expression has no percentage.
    EXPECT_EQ(sum->evaluate(nullptr, &context).raw(), 90 * 64);
    // Without a context they contribute nothing.
    EXPECT_EQ(sum->evaluate(nullptr).raw(), 0);
}

TEST_F(CalcTest, CategoriesDecideWhatIsAccepted)
{
    // A sum of a length and a percentage is a percentage whichever comes first, so a caller can
    // tell from the category that a base is needed.
    EXPECT_EQ(parseCalc("calc(10px + 5%)")->resultCategory(), kCalcPercentage);
    EXPECT_EQ(parseCalc("calc(5% + 10px)")->resultCategory(), kCalcPercentage);
    EXPECT_EQ(parseCalc("calc(2 * 3)")->resultCategory(), kCalcNumber);
    CalcSum* time = parseCalc("calc(1s + 500ms)", CalcParseCategory::Time);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->resultCategory(), kCalcTime);
    // Mixed time units are brought to milliseconds: 1000 + 500.
    EXPECT_EQ(time->timeValue().number(), 1500);
    EXPECT_EQ(time->timeValue().unit(), CSSTime::Ms);

    // A zero divisor is refused while parsing, also when it comes from a constant group such as (1
    // - 1). Two lengths can be neither multiplied nor divided.
    for (const char* refused : { "calc(10px / 0)", "calc(10px * 2px)", "calc(10px / 2px)", "calc(10px / (1 - 1))" })
        EXPECT_EQ(parseCalc(refused), nullptr) << refused;
    // Mixing units of different kinds: the angle is no length factor, so
    // the expression cannot be read in the length category at all.
    EXPECT_EQ(parseCalc("calc(10px + 5deg)"), nullptr);
    // Asking for an angle does not help either, since the px term is then the one of the wrong
    // kind.
    EXPECT_EQ(parseCalc("calc(10px + 5deg)", CalcParseCategory::Angle), nullptr);
}

TEST_F(CalcTest, AngleValuesInDegrees)
{
    // Each expression comes to 90 degrees: a quarter turn is 90, and so are 100 gradians. The
    // conversions are floating point, hence the tolerant comparison, and the result carries no
    // unit although it is in degrees.
    for (const char* expression : { "calc(2 * 45deg)", "calc(45deg * 2)", "calc(0.25turn)", "calc(100grad - 10deg + 10deg)" }) {
        CalcSum* sum = parseCalc(expression, CalcParseCategory::Angle);
        ASSERT_TRUE(sum) << expression;
        EXPECT_FLOAT_EQ(sum->angleValue().number(), 90) << expression;
        EXPECT_EQ(sum->angleValue().unit(), CSSAngle::None);
    }
}

TEST_F(CalcTest, ReadsTheGrammar)
{
    // A plus sign needs white space around it, yet two terms with nothing but a space between them
    // are accepted and added. min() takes one or two arguments, clamp() exactly three and calc()
    // one. Function names are case-sensitive and must touch their parenthesis, and nothing may
    // follow the closing one.
    struct Case {
        const char* word;
        bool accepted;
    } cases[] = {
        { "calc(1px + 2px)", true },
        { "calc(1px+2px)", false },
        { "calc( 1px  +  2px )", true },
        { "min(1px, 2px)", true },
        { "min(1px, 2px, 3px)", false },
        { "clamp(1px, 2px, 3px)", true },
        { "clamp(1px, 2px, 3px, 4px)", false },
        { "clamp(1px, 2px)", false },
        { "clamp(1px)", false },
        { "calc(1px + clamp(1px, 2px))", false },
        { "min(1px)", true },
        { "calc(1px, 2px)", false },
        { "calc()", false },
        { "calc(1px)x", false },
        { "calc(1px", false },
        { "calc(1px *)", false },
        { "calc(5foo)", false },
        { "cal(1px)", false },
        { "calc (1px)", false },
        { "calc(1px 2px)", true },
        { "CALC(1px)", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCalc(c.word) != nullptr, c.accepted) << c.word;
}

TEST_F(CalcTest, BuildsSumsOfProducts)
{
    CalcSum* sum = parseCalc("calc(100% - 20px)");
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->products.size(), 2u);
    EXPECT_EQ(sum->products[0]->terms[0].kind, CalcData::Percentage);
    // Percentages are stored as fractions, so 100% is 1.
    EXPECT_FLOAT_EQ(sum->products[0]->terms[0].floatValue(), 1.0f);
    // Subtraction is not an operator in the tree: the minus moves into the term as -20px, and the
    // sum just adds its products.
    EXPECT_EQ(sum->products[1]->terms[0].length(), CSSLength(CSSLength::Px, -20));

    // Multiplication and division stay within one product, here three factors joined by two
    // operators in source order.
    sum = parseCalc("calc(2 * 10px / 4)");
    ASSERT_EQ(sum->products.size(), 1u);
    ASSERT_EQ(sum->products[0]->operators.size(), 2u);
    EXPECT_EQ(sum->products[0]->operators[0], CalcProduct::Multiply);
    EXPECT_EQ(sum->products[0]->operators[1], CalcProduct::Divide);

    sum = parseCalc("min(10px, 5%)");
    EXPECT_EQ(sum->function, CalcSum::Min);
    ASSERT_EQ(sum->argumentStarts.size(), 2u);
    // Arguments share one flat list of products, and argumentStarts gives the index where each
    // begins. Here the second argument starts at product 1.
    EXPECT_EQ(sum->argumentStarts[1], 1u);

    sum = parseCalc("calc((1px + 2px) * 3)");
    EXPECT_EQ(sum->products[0]->terms[0].kind, CalcData::Nested);
    EXPECT_EQ(sum->products[0]->terms[0].nested()->function, CalcSum::Sum);

    // A sign inside the number word is the number's; a separate minus
    // negates the first factor of the next product.
    sum = parseCalc("calc(-1 * 5px)");
    EXPECT_FLOAT_EQ(sum->products[0]->terms[0].floatValue(), -1);
    sum = parseCalc("calc(1px - 5px)");
    EXPECT_EQ(sum->products[1]->terms[0].length(), CSSLength(CSSLength::Px, -5));
    // A bare 0 is a number, so 0 - 5px mixes a number and a length.
    EXPECT_FALSE(parseCalc("calc(0 - 5px)"));
    sum = parseCalc("calc(1px - (2px + 3px))");
    // A group has no single number to negate, so the minus is recorded in its positive flag.
    EXPECT_EQ(sum->products[1]->terms[0].nested()->positive, 0);
}

TEST_F(CalcTest, NestingDepthIsLimited)
{
    // Builds calc() around the given number of extra groups, so a depth of 2 gives
    // "calc(((1px)))". The limit therefore counts groups beyond calc()'s own parentheses.
    auto nested = [](unsigned depth) {
        std::string text = "calc(";
        for (unsigned i = 0; i < depth; ++i)
            text += "(";
        text += "1px";
        for (unsigned i = 0; i < depth; ++i)
            text += ")";
        return text + ")";
    };
    EXPECT_TRUE(parseCalc(nested(kMaxCalcNestingDepth)));
    EXPECT_FALSE(parseCalc(nested(kMaxCalcNestingDepth + 1)));
    // Far deeper input is refused without exhausting the stack.
    EXPECT_FALSE(parseCalc(nested(100000)));
}

TEST_F(CalcTest, WritesTextThatReadsBackTheSame)
{
    // The written form normalizes spacing, exponents and signs: "1px - -2px" becomes "1px + 2px"
    // because the two minuses are folded into the term. Subtracted groups and functions keep their
    // minus, which is restored from their sign flag.
    struct Case {
        const char* input;
        const char* text;
    } cases[] = {
        { "calc(100% - 10px)", "calc(100% - 10px)" },
        { "calc(2*10px)", "calc(2 * 10px)" },
        { "calc( 10px + ( 2px + 3px ) )", "calc(10px + (2px + 3px))" },
        { "calc(1px - (2px + 3px))", "calc(1px - (2px + 3px))" },
        { "calc(1px - max(2px, 3px))", "calc(1px - max(2px, 3px))" },
        { "min(10px,5%)", "min(10px, 5%)" },
        { "clamp(1px, 50%, 3em)", "clamp(1px, 50%, 3em)" },
        { "calc(1px - -2px)", "calc(1px + 2px)" },
        { "calc(1px 2px)", "calc(1px + 2px)" },
        { "calc(0.5 * 1e2px)", "calc(0.5 * 100px)" },
    };
    for (const Case& c : cases) {
        CalcSum* sum = parseCalc(c.input);
        ASSERT_TRUE(sum) << c.input;
        std::string text = sum->toString()->toUTF8String();
        EXPECT_EQ(text, c.text) << c.input;
        // The written text must parse to an equal tree and then write itself unchanged, so
        // serializing twice changes nothing.
        CalcSum* again = parseCalc(text);
        ASSERT_TRUE(again) << text;
        EXPECT_TRUE(again->equals(*sum)) << text;
        EXPECT_EQ(again->toString()->toUTF8String(), text);
    }
}

TEST_F(CalcTest, EqualityComparesTermsAndOperators)
{
    // Equality is about structure, not value. White space is ignored, but "2px * 1" and "2px / 1"
    // differ although both come to 2px, and so do 1px and 1px + 0px.
    EXPECT_TRUE(parseCalc("calc(1px + 2%)")->equals(*parseCalc("calc( 1px + 2% )")));
    EXPECT_FALSE(parseCalc("calc(1px + 2%)")->equals(*parseCalc("calc(1px + 2px)")));
    EXPECT_FALSE(parseCalc("calc(2px * 1)")->equals(*parseCalc("calc(2px / 1)")));
    EXPECT_FALSE(parseCalc("calc(1px)")->equals(*parseCalc("calc(1px + 0px)")));
    // The function, the sign of a group and the split into arguments count.
    EXPECT_TRUE(parseCalc("min(1px, 2px)")->equals(*parseCalc("min( 1px , 2px )")));
    EXPECT_FALSE(parseCalc("max(1px, 2px)")->equals(*parseCalc("min(1px, 2px)")));
    EXPECT_FALSE(parseCalc("calc(1px)")->equals(*parseCalc("max(1px)")));
    EXPECT_FALSE(parseCalc("calc(100% - (10px))")->equals(*parseCalc("calc(100% + (10px))")));
    // Both sides hold the products 1px, 2px and 3px in the same order. They differ only in where
    // the second argument starts, at product 2 against product 1.
    EXPECT_FALSE(parseCalc("min(1px + 2px, 3px)")->equals(*parseCalc("min(1px, 2px + 3px)")));
}

TEST_F(CalcTest, VarReferencesAreKeptAsText)
{
    for (const char* word : { "calc(var(--w) + 1px)", "min(var(--a), 1px)" }) {
        CSSStyleValuePair pair;
        ASSERT_TRUE(updateValueCalc(pair, word, CalcParseCategory::Length, 0)) << word;
        // The tree cannot be built before the variable has a value, so the word is kept as
        // written. The secondary kind remembers that it has to be read as calc() later.
        EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kVariableReference);
        EXPECT_EQ(pair.secondaryValueKind, CSSStyleValuePair::kCalc);
        EXPECT_EQ(CSSStyleValuePair::toString(pair)->toUTF8String(), word);
    }
    CSSStyleValuePair pair;
    // Only var() postpones the parsing; an unknown function is refused at once.
    EXPECT_FALSE(updateValueCalc(pair, "calc(foo(--w) + 1px)", CalcParseCategory::Length, 0));
}

TEST_F(CalcTest, TimeAndAngleReaders)
{
    struct Case {
        const char* word;
        uint32_t flags;
        bool accepted;
        const char* text;
    } times[] = {
        { "250ms", 0, true, "250ms" },
        { "1.5s", 0, true, "1.5s" },
        { "2", 0, false, "" },
        { "2", kAllowUnitless, true, "2ms" },
        { "0", 0, true, "0s" },
        { "-1s", 0, false, "" },
        { "-1s", kAllowNegative, true, "-1s" },
        { "1sx", 0, false, "" },
        { "calc(1s + 100ms)", 0, true, "calc(1s + 100ms)" },
    };
    for (const auto& c : times) {
        CSSStyleValuePair pair;
        ASSERT_EQ(updateValueTime(pair, c.word, c.flags), c.accepted) << c.word;
        // A refused word has no value to write, so the text is compared for accepted ones alone.
        if (c.accepted) {
            EXPECT_EQ(CSSStyleValuePair::toString(pair)->toUTF8String(), c.text) << c.word;
        }
    }
    // Angles follow the same flags, but an accepted plain number stays without a unit: "90" is
    // written back as "90", while "0" becomes "0deg".
    struct Case angles[] = {
        { "0.5turn", 0, true, "0.5turn" },
        { "90", kAllowUnitless, true, "90" },
        { "90", 0, false, "" },
        { "0", 0, true, "0deg" },
        { "-45deg", 0, false, "" },
        { "-45deg", kAllowNegative, true, "-45deg" },
        { "1rad", 0, true, "1rad" },
        { "calc(90deg / 2)", 0, true, "calc(90deg / 2)" },
    };
    for (const auto& c : angles) {
        CSSStyleValuePair pair;
        ASSERT_EQ(updateValueAngle(pair, c.word, c.flags), c.accepted) << c.word;
        if (c.accepted) {
            EXPECT_EQ(CSSStyleValuePair::toString(pair)->toUTF8String(), c.text) << c.word;
        }
    }
    CSSStyleValuePair pair;
    ASSERT_TRUE(updateValueTime(pair, "250ms", 0));
    EXPECT_EQ(pair.valueKind, CSSStyleValuePair::kTime);
    // The number and its unit are packed into the pair's two value fields, so both are needed to
    // read the time back.
    EXPECT_EQ(CSSTime::fromPayload(pair.value, pair.value2).number(), 250);
}
