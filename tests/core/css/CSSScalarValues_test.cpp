/*
 * Checks the small value types for lengths, angles and times: reading a unit from text, converting
 * to a common measure, writing the value as CSS text, and packing it into payload words and back.
 * Unknown unit texts fall back to a default unit, whereas a unit value that a conversion cannot
 * handle aborts. The fixture starts the collector before each test because the text forms are
 * String objects.
 */
#include "core/css/values/CSSAngle.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSTime.h"
#include "core/css/values/CSSUnitConversion.h"
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendril;

namespace {

std::string text(String* string)
{
    return string->toUTF8String();
}

class CSSScalarValues : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

} // namespace

// Absolute units become pixels at 96 to the inch, so 2.54cm, 25.4mm and 72pt all give 96, and 1pc
// gives 96 / 6 = 16. Relative units keep their number and only carry their type over.
TEST_F(CSSScalarValues, LengthToLength)
{
    struct Case {
        const char* unit;
        float number;
        Length::Type type;
        float value;
    } cases[] = {
        { "in", 1, Length::Fixed, 96 }, { "cm", 2.54f, Length::Fixed, 96 }, { "mm", 25.4f, Length::Fixed, 96 },
        { "pt", 72, Length::Fixed, 96 }, { "pc", 1, Length::Fixed, 16 }, { "px", 3.5f, Length::Fixed, 3.5f },
        { "em", 2, Length::Em, 2 }, { "ex", 2, Length::Ex, 2 }, { "rem", 1.5f, Length::Rem, 1.5f },
        { "ch", 3, Length::Ch, 3 }, { "vw", 50, Length::Vw, 50 }, { "vh", 5, Length::Vh, 5 },
        { "vmin", 7, Length::Vmin, 7 }, { "vmax", 8, Length::Vmax, 8 },
        // Texts outside the table fall back to pixels: callers check units first.
        { "PX", 4, Length::Fixed, 4 }, { "Px", 4, Length::Fixed, 4 }, { "foo", 4, Length::Fixed, 4 },
    };
    for (const Case& c : cases) {
        Length length = CSSLength(std::string(c.unit), c.number).toLength();
        EXPECT_EQ(length.type(), c.type) << c.unit;
        // The comparison is exact, so even a change in the order of the arithmetic that alters the
        // last bit fails here.
        EXPECT_EQ(length.value(), c.value) << c.unit;
    }
    // "%" is recognised as a unit text, but toLength aborts on it, so percentages have to be
    // handled before that call.
    EXPECT_EQ(CSSLength::unitFromText("%", 1), CSSLength::PercentUnit);
    EXPECT_EQ(CSSLength(String::fromASCII("rem"), 1).unit(), CSSLength::Rem);
}

TEST_F(CSSScalarValues, AnglesAndTimes)
{
    EXPECT_FLOAT_EQ(CSSAngle(std::string("rad"), 3.1415927f).toDegreeValue(), 180);
    EXPECT_FLOAT_EQ(CSSAngle(std::string("turn"), 0.5f).toDegreeValue(), 180);
    EXPECT_FLOAT_EQ(CSSAngle(std::string("grad"), 100).toDegreeValue(), 90);
    // An angle without a unit counts as degrees. It stays distinct from Deg because it is written
    // back without a suffix.
    EXPECT_FLOAT_EQ(CSSAngle(CSSAngle::None, 45).toDegreeValue(), 45);
    EXPECT_EQ(CSSAngle(std::string("xyz"), 1).unit(), CSSAngle::Deg);
    EXPECT_EQ(CSSAngle(std::string(""), 1).unit(), CSSAngle::Deg);

    EXPECT_DOUBLE_EQ(CSSTime(std::string("s"), 1.5).toTimeValue(), 1500);
    EXPECT_DOUBLE_EQ(CSSTime(std::string("ms"), 250).toTimeValue(), 250);
    // Times come out in milliseconds, and a missing or unknown unit means seconds, so 2 becomes
    // 2000.
    EXPECT_DOUBLE_EQ(CSSTime(std::string(""), 2).toTimeValue(), 2000);
    EXPECT_EQ(CSSTime(std::string("min"), 2).unit(), CSSTime::S);

    EXPECT_FLOAT_EQ(degToRad(180), kPi);
    EXPECT_FLOAT_EQ(degToGrad(90), 100);
    EXPECT_FLOAT_EQ(pxToPc(16), 1);
    EXPECT_FLOAT_EQ(pxToIn(96), 1);
}

TEST_F(CSSScalarValues, TextForms)
{
    EXPECT_EQ(text(CSSLength(CSSLength::Px, 0.1f).toString()), "0.1px");
    EXPECT_EQ(text(CSSLength(CSSLength::Px, 1234567).toString()), "1234567px");
    // Seven whole digits and a half fit a float exactly, so the text must show all of them, with
    // no exponent and no rounding. In contrast, 0.1 is not exact and must still print in its short
    // form.
    EXPECT_EQ(text(CSSLength(CSSLength::Px, 1234567.5f).toString()), "1234567.5px");
    EXPECT_EQ(text(CSSLength(CSSLength::Em, 1.5f).toString()), "1.5em");
    EXPECT_EQ(text(CSSLength(CSSLength::Vmin, 10).toString()), "10vmin");
    EXPECT_EQ(text(CSSAngle(CSSAngle::None, 45).toString()), "45");
    EXPECT_EQ(text(CSSAngle(CSSAngle::Deg, 45).toString()), "45deg");
    EXPECT_EQ(text(CSSAngle(CSSAngle::Turn, 0.1f).toString()), "0.1turn");
    EXPECT_EQ(text(CSSTime(CSSTime::Ms, 300).toString()), "300ms");
    EXPECT_EQ(text(CSSTime(CSSTime::S, 2).toString()), "2s");
}

TEST_F(CSSScalarValues, PayloadsRoundTrip)
{
    CSSLength length(CSSLength::Rem, -2.25f);
    // All the numbers in this test are exact in binary, so equality shows that no bit was lost.
    EXPECT_EQ(CSSLength::fromPayload(length.toPayload()), length);
    CSSAngle angle(CSSAngle::Grad, 12.5f);
    CSSAngle angleBack = CSSAngle::fromPayload(angle.toPayload());
    EXPECT_EQ(angleBack.unit(), CSSAngle::Grad);
    EXPECT_EQ(angleBack.number(), 12.5f);
    CSSTime time(CSSTime::Ms, 0.125);
    // A time needs two payload words, unit and number, where a length or an angle packs both into
    // one.
    CSSTime timeBack = CSSTime::fromPayload(time.unitPayload(), time.numberPayload());
    EXPECT_EQ(timeBack.unit(), CSSTime::Ms);
    EXPECT_EQ(timeBack.number(), 0.125);
}

// The casts make unit values that the types do not define. Such a value must stop the program
// rather than pass as some default unit.
TEST_F(CSSScalarValues, UnitOutsideTheEnumerationAborts)
{
    EXPECT_DEATH(CSSLength(CSSLength::PercentUnit, 1).toLength(), "RELEASE_ASSERT_NOT_REACHED");
    EXPECT_DEATH(CSSAngle(static_cast<CSSAngle::Unit>(5), 1).toString(), "RELEASE_ASSERT_NOT_REACHED");
    EXPECT_DEATH(CSSTime(static_cast<CSSTime::Unit>(2), 1).toTimeValue(), "RELEASE_ASSERT_NOT_REACHED");
}
