/*
 * Checks the calendar arithmetic, text parsing and field access behind date objects, against
 * numbers worked out by hand. The first tests call static functions only and need no engine. The
 * later ones run in a fixture whose zone is UTC, so local and UTC fields agree and expected values
 * need no offset. Months count from 0 throughout, while days of the month count from 1.
 */
#include "RuntimeTestSupport.h"

#include "runtime/DateObject.h"

#include <string>

namespace {

using namespace Kestrone;

// 2020-06-15T10:20:30.040Z, a Monday.
constexpr int64_t mondayInJune2020 = 1592216430040;

// Month is zero-based and the date may lie outside its month, because the count simply adds date -
// 1 to the first of the month. 2020-01-01 is day 18262, so date 0 gives 18261 and date 32 gives
// 18293, which is February 1.
TEST(DateArithmetic, DayCountsAndYears)
{
    struct Case {
        int64_t year;
        int month;
        int64_t date;
        int64_t days;
    } cases[] = {
        { 1970, 0, 1, 0 },
        { 1969, 11, 31, -1 },
        { 2000, 1, 29, 11016 },
        { 2000, 2, 1, 11017 },
        { 1900, 2, 1, -25508 },
        { 2020, 0, 0, 18261 }, // day 0 is the last day of the previous month
        { 2020, 0, 32, 18293 },
        { 0, 0, 1, -719528 },
        { -1, 0, 1, -719893 },
        { 275760, 8, 13, 100000000 },
        { -271821, 3, 20, -100000000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateObject::daysFromYearMonthDate(c.year, c.month, c.date), c.days) << c.year << "-" << c.month;

    // The century rule must hold for negative years too, where the remainder of a division is zero
    // or negative: -100 is a multiple of 100 but not of 400, and -400 is both.
    EXPECT_TRUE(DateObject::isLeapYear(2000));
    EXPECT_FALSE(DateObject::isLeapYear(1900));
    EXPECT_TRUE(DateObject::isLeapYear(-4));
    EXPECT_FALSE(DateObject::isLeapYear(-100));
    EXPECT_TRUE(DateObject::isLeapYear(-400));

    // Far beyond the range no multiplication by msPerDay happens.
    EXPECT_EQ(DateObject::timeFromYearMonthDate(2147483646, 0, 1), DateObject::timeValueInvalid);
    EXPECT_EQ(DateObject::timeFromYearMonthDate(-2147483647, 0, 1), DateObject::timeValueInvalid);
}

// Times before 1970 must round down to a day, not toward zero: -1 is still the last millisecond of
// 1969-12-31. The two extremes are 100000000 days of 86400000 ms on either side of the epoch.
TEST(DateArithmetic, CalendarFieldsOfTimeValues)
{
    struct Case {
        int64_t t;
        int year;
        int month;
        int date;
    } cases[] = {
        { 0, 1970, 0, 1 },
        { -1, 1969, 11, 31 },
        { 951782400000, 2000, 1, 29 },          // 2000-02-29
        { 978307199999, 2000, 11, 31 },         // the last instant of 2000
        { 978307200000, 2001, 0, 1 },
        { 8640000000000000, 275760, 8, 13 },
        { -8640000000000000, -271821, 3, 20 },
        { -62198755200000, -1, 0, 1 },
        { -62167219200001, -1, 11, 31 },
    };
    for (const Case& c : cases) {
        DateObject::YearMonthDate fields = DateObject::computeYearMonthDate(c.t);
        EXPECT_EQ(fields.year, c.year) << c.t;
        EXPECT_EQ(fields.month, c.month) << c.t;
        EXPECT_EQ(fields.date, c.date) << c.t;
        // The year has an entry point of its own, which must agree with the full computation.
        EXPECT_EQ(DateObject::yearFromTime(c.t), c.year) << c.t;
    }
}

TEST(DateArithmetic, EquivalentYearsLieIn2010To2037)
{
    // Years outside the window move by multiples of 28: 2040 - 28 is 2012, and 1970 + 56 is 2026.
    EXPECT_EQ(DateObject::equivalentYear(2040), 2012);
    EXPECT_EQ(DateObject::equivalentYear(1970), 2026);
    EXPECT_EQ(DateObject::equivalentYear(2010), 2010);
    EXPECT_EQ(DateObject::equivalentYear(2037), 2037);
    // For far years and the centuries only the range of the answer is checked.
    for (int year : { -271821, -1, 0, 1600, 1900, 2100, 275760 }) {
        int equivalent = DateObject::equivalentYear(year);
        EXPECT_GE(equivalent, 2010) << year;
        EXPECT_LE(equivalent, 2037) << year;
    }
    // The 28-year cycle holds between the century years that are not leap
    // years (1900 and 2100 break it).
    for (int year : { 1901, 1969, 2009, 2038, 2099 }) {
        int equivalent = DateObject::equivalentYear(year);
        EXPECT_EQ(DateObject::isLeapYear(equivalent), DateObject::isLeapYear(year)) << year;
        // A shift by whole weeks puts January 1 on the same weekday, and with equal leap status
        // every later date follows. 2012 and 2040, for example, lie 10227 days apart, exactly 1461
        // weeks.
        int64_t shift = DateObject::daysFromYear(equivalent) - DateObject::daysFromYear(year);
        EXPECT_EQ(((shift % 7) + 7) % 7, 0) << year;
    }
}

TEST(DateText, MonthNamesAndUnparsableText)
{
    // Case does not matter and letters after the third are allowed, but fewer than three never
    // match.
    EXPECT_EQ(DateObject::monthIndexFromName("JANUARY", 7), 0);
    EXPECT_EQ(DateObject::monthIndexFromName("dec", 3), 11);
    EXPECT_EQ(DateObject::monthIndexFromName("de", 2), -1);
    EXPECT_EQ(DateObject::monthIndexFromName("anf", 3), -1) << "straddles two names";

    bool isUTC = false;
    // Without a zone in the text, the clock reading comes back as if it were UTC, and the flag
    // left false tells the caller that local time is still to be applied.
    EXPECT_EQ(DateObject::parseISODateTime("2020-01-01T10:00", 16, isUTC), 1577872800000);
    EXPECT_FALSE(isUTC);
    bool haveTZ = false;
    int offset = 0;
    // The offset is reported in minutes but not applied: the result is 10:00 UTC, although 10:00
    // EST is 15:00 UTC. The caller has to subtract the -300 minutes.
    EXPECT_EQ(DateObject::parseLegacyDate("1 Jan 2020 10:00 EST", 20, haveTZ, offset), 1577872800000);
    EXPECT_TRUE(haveTZ);
    EXPECT_EQ(offset, -300);
}

class DateObjectInUTC : public KestroneTest::RuntimeTest {
protected:
    DateObjectInUTC()
        : RuntimeTest("en-US", "UTC")
    {
    }
};

// A zone name of 128 UTF-16 units outside Latin-1 takes 384 bytes of UTF-8:
// the time text holds it whole.
TEST_F(DateObjectInUTC, LongZoneNamesStayWhole)
{
    std::string name;
    std::u16string nameUnits;
    for (int i = 0; i < 128; i++) {
        name += "\xE6\x9D\xB1"; // U+6771
        nameUnits.push_back(u'\u6771');
    }
    vm->setTimezoneNamesForTesting(name, name);
    auto* date = new DateObject(state);
    date->setTimeValue(0);
    std::u16string text = units(date->toFullString(state));
    std::u16string expectedEnd = u" GMT+0000 (" + nameUnits + u")";
    // Stops the test here if the text is too short, since the unsigned subtraction below would
    // wrap.
    ASSERT_GE(text.size(), expectedEnd.size());
    EXPECT_EQ(text.substr(text.size() - expectedEnd.size()), expectedEnd);
    EXPECT_EQ(text.substr(0, 24), u"Thu Jan 01 1970 00:00:00");
}

TEST_F(DateObjectInUTC, UTCFieldsComeFromOneScratchObject)
{
    // One scratch object serves the whole VM and has no prototype. A UTC getter loads the date's
    // time into it, so its earlier contents do not survive such a call.
    DateObject* scratch = vm->scratchDateObject(state);
    EXPECT_EQ(scratch, vm->scratchDateObject(state));
    EXPECT_EQ(scratch->getPrototypeObject(state), nullptr);

    auto* date = new DateObject(state);
    EXPECT_EQ(date->getPrototypeObject(state), context.globalObject()->datePrototype(state));
    // A new date holds no valid time until one is set.
    EXPECT_FALSE(date->isValid());
    date->setTimeValue(mondayInJune2020);
    EXPECT_EQ(date->getUTCHours(state), 10);
    EXPECT_EQ(scratch->timeValue(), mondayInJune2020) << "the zone's offset is 0";
    EXPECT_EQ(date->getUTCMilliseconds(state), 40);
    EXPECT_EQ(date->getUTCDay(state), 1);
}

TEST_F(DateObjectInUTC, ValuesAndComponents)
{
    auto* date = new DateObject(state);
    date->setTimeValue(state, Value());
    EXPECT_FALSE(date->isValid());
    date->setTimeValue(state, Value(Value::Null));
    EXPECT_FALSE(date->isValid()) << "null is not a date text";
    // Fractions are cut toward zero; rounding down would give -2.
    date->setTimeValue(state, Value(-1.5));
    EXPECT_EQ(date->timeValue(), -1);
    date->setTimeValue(state, Value(ascii("1970-01-02")));
    EXPECT_EQ(date->timeValue(), 86400000);

    // The components run from year to milliseconds. Each of the next three calls must end as an
    // invalid date and not as a wrapped number that looks valid.
    date->setTimeValue(state, 2020, 0, 1, 0, 0, INT64_MAX / 999, 0, false);
    EXPECT_FALSE(date->isValid()) << "seconds x 1000 leaves 64 bits";
    date->setTimeValue(state, 2147483647, 2147483647, 2147483647, 0, 0, 0, 0, true);
    EXPECT_FALSE(date->isValid());
    date->setTimeValue(state, 1970, 0, 1, 0, 0, 0, INT64_MIN + 1, false);
    EXPECT_FALSE(date->isValid());
    // Months carry into the year: 2020 * 12 - 13 is 24227, which is year 2018 with 11 left over,
    // so December 2018.
    date->setTimeValue(state, 2020, -13, 1, 0, 0, 0, 0, false);
    EXPECT_EQ(date->getFullYear(state), 2018);
    EXPECT_EQ(date->getMonth(state), 11);
}

} // namespace
