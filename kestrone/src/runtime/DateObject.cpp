#include "runtime/DateObject.h"

#include "kestrone/HeapStress.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/KestroneAssert.h"
#include "runtime/VMInstance.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <cmath>
#include <ctime>
#include <gc.h>
#include <gc/gc_typed.h>
#include <limits>

namespace Kestrone {

namespace {

// The days before each month, in common and in leap years.
const int daysBeforeMonth[2][13] = {
    { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
    { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 },
};

int64_t floorDivide(int64_t numerator, int64_t denominator)
{
    int64_t quotient = numerator / denominator;
    if ((numerator % denominator) && ((numerator < 0) != (denominator < 0)))
        quotient--;
    return quotient;
}

// Day counts beyond this cannot come back into the time range through the
// hours, minutes and offsets the parsers add, and their products with
// msPerDay stay far from the 64-bit limits.
constexpr int64_t largestDayCount = 400000000;

// No zone is a day or more away from UTC.
constexpr int64_t largestLocalTime = DateObject::maximumTime + 2 * DateObject::msPerDay;

} // namespace

DateObject::DateObject(ExecutionState& state)
    : DateObject(state, state.context()->globalObject()->datePrototype(state))
{
}

DateObject::DateObject(ExecutionState& state, Object* prototype)
    : Object(state, prototype)
{
}

void* DateObject::operator new(size_t size)
{
    static GC_descr descriptor = [] {
        GC_word bitmap[1] = { 0 };
        GC_set_bit(bitmap, 1);
        GC_set_bit(bitmap, 2);
        GC_set_bit(bitmap, 3);
        return GC_make_descriptor(bitmap, 4);
    }();
    HeapStress::countAllocation();
    void* memory = GC_malloc_explicitly_typed(size, descriptor);
    KESTRONE_RELEASE_ASSERT(memory);
    return memory;
}

void DateObject::operator delete(void* pointer)
{
    GC_FREE(pointer);
}

int64_t DateObject::currentTime()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now))
        return timeValueInvalid;
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

double DateObject::timeValueAsDouble() const
{
    if (!isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(m_timeValue);
}

// Calendar arithmetic ---------------------------------------------------------

bool DateObject::isLeapYear(int64_t year)
{
    if (year % 4)
        return false;
    return year % 100 || !(year % 400);
}

int64_t DateObject::daysFromYear(int64_t year)
{
    return 365 * (year - 1970) + floorDivide(year - 1969, 4) - floorDivide(year - 1901, 100)
        + floorDivide(year - 1601, 400);
}

int64_t DateObject::daysFromYearMonthDate(int64_t year, int month, int64_t date)
{
    return daysFromYear(year) + daysBeforeMonth[isLeapYear(year)][month] + date - 1;
}

int64_t DateObject::timeFromYearMonthDate(int64_t year, int month, int64_t date)
{
    int64_t days = daysFromYearMonthDate(year, month, date);
    if (days > largestDayCount || days < -largestDayCount)
        return timeValueInvalid;
    return days * msPerDay;
}

int DateObject::yearFromTime(int64_t t)
{
    int64_t year = static_cast<int64_t>(std::floor(static_cast<double>(t / msPerDay) / 365.2425)) + 1970;
    int64_t day = floorDivide(t, msPerDay);
    int64_t start = daysFromYear(year);
    if (day < start)
        return static_cast<int>(year - 1);
    if (day >= start + (isLeapYear(year) ? 366 : 365))
        return static_cast<int>(year + 1);
    return static_cast<int>(year);
}

DateObject::YearMonthDate DateObject::computeYearMonthDate(int64_t t)
{
    int year = yearFromTime(t);
    int dayInYear = static_cast<int>(floorDivide(t, msPerDay) - daysFromYear(year));
    const int* table = daysBeforeMonth[isLeapYear(year)];
    int month = 0;
    while (month < 11 && table[month + 1] <= dayInYear)
        month++;
    return { year, month, dayInYear - table[month] + 1 };
}

int DateObject::equivalentYear(int year)
{
    if (year >= 2010 && year <= 2037)
        return year;
    if (year > 2037)
        return year + (2010 - year) / 28 * 28;
    return year + (2037 - year) / 28 * 28;
}

// The shift that moves an instant of year `year` into its equivalent year.
static int64_t equivalentYearShift(int year)
{
    return (DateObject::daysFromYear(DateObject::equivalentYear(year)) - DateObject::daysFromYear(year))
        * DateObject::msPerDay;
}

// Local time ------------------------------------------------------------------

struct ZoneOffsets {
    int32_t zone;
    int32_t daylight;
    bool succeeded;
};

static ZoneOffsets zoneOffsetsAt(RuntimeICUBinder::UCalendar* calendar, int64_t t)
{
    using namespace RuntimeICUBinder;
    UErrorCode status = U_ZERO_ERROR;
    call<ICU::ucal_setMillis>(calendar, static_cast<double>(t), &status);
    int32_t zone = call<ICU::ucal_get>(calendar, UCAL_ZONE_OFFSET, &status);
    int32_t daylight = call<ICU::ucal_get>(calendar, UCAL_DST_OFFSET, &status);
    return { zone, daylight, U_SUCCESS(status) };
}

void DateObject::computeLocalFields(ExecutionState& state)
{
    m_flags &= ~fieldsAreStale;
    if (!isValid()) {
        m_year = m_month = m_date = m_hours = m_minutes = m_seconds = m_milliseconds = m_day = 0;
        m_timezoneOffset = m_isDaylightSavingTime = 0;
        return;
    }
    int64_t t = m_timeValue;
    // The ICU status is not examined: far outside ICU's zone data the
    // offsets it reports are taken as they are.
    ZoneOffsets offsets = zoneOffsetsAt(
        state.context()->vmInstance()->ensureCalendar(), t + equivalentYearShift(yearFromTime(t)));
    m_timezoneOffset = (offsets.zone + offsets.daylight) / -60000;
    m_isDaylightSavingTime = offsets.daylight != 0;

    // The real instant, moved by the offsets found for the equivalent year.
    int64_t local = t + offsets.zone + offsets.daylight;
    YearMonthDate calendarDate = computeYearMonthDate(local);
    m_year = calendarDate.year;
    m_month = calendarDate.month;
    m_date = calendarDate.date;
    int64_t dayNumber = floorDivide(local, msPerDay);
    int64_t msInDay = local - dayNumber * msPerDay;
    m_hours = static_cast<int32_t>(msInDay / 3600000);
    m_minutes = static_cast<int32_t>(msInDay / 60000 - m_hours * 60);
    m_seconds = static_cast<int32_t>(msInDay / 1000 - (msInDay / 60000) * 60);
    m_milliseconds = static_cast<int32_t>(msInDay % 1000);
    int day = static_cast<int>((dayNumber + 4) % 7);
    m_day = day < 0 ? day + 7 : day;
}

int64_t DateObject::localTimeToUTC(ExecutionState& state, int64_t localTime)
{
    if (localTime == timeValueInvalid || localTime > largestLocalTime || localTime < -largestLocalTime)
        return timeValueInvalid;
    RuntimeICUBinder::UCalendar* calendar = state.context()->vmInstance()->ensureCalendar();
    ZoneOffsets first = zoneOffsetsAt(calendar, localTime);
    int64_t estimate = localTime - first.zone;
    if (estimate > maximumTime || estimate < -maximumTime)
        return timeValueInvalid;
    // The offsets in force at the instant whose UTC reading equals the local
    // reading (near a transition this may differ from a full inversion by
    // the transition's size).
    ZoneOffsets offsets = zoneOffsetsAt(calendar, localTime + equivalentYearShift(yearFromTime(localTime)));
    if (!offsets.succeeded)
        return timeValueInvalid;
    return localTime - (offsets.zone + offsets.daylight);
}

DateObject& DateObject::utcFields(ExecutionState& state)
{
    freshFields(state);
    DateObject* scratch = state.context()->vmInstance()->scratchDateObject(state);
    // The scratch object at this instant moved by the local offset shows the
    // UTC fields in its local fields, as long as the offset there is the
    // same. A scratch object that holds that instant already answers without
    // asking the calendar.
    int64_t shifted = m_timeValue + static_cast<int64_t>(m_timezoneOffset) * 60000;
    if (scratch->m_timeValue != shifted || !scratch->isValid()) {
        scratch->setTimeValue(shifted);
        scratch->computeLocalFields(state);
    } else {
        scratch->freshFields(state);
    }
    if (scratch->m_timezoneOffset == m_timezoneOffset)
        return *scratch;
    // The two instants lie on different sides of an offset change.
    scratch->setTimeValue(m_timeValue + static_cast<int64_t>(scratch->m_timezoneOffset) * 60000);
    scratch->computeLocalFields(state);
    return *scratch;
}

// Setters ---------------------------------------------------------------------

void DateObject::setTimeValue(int64_t t)
{
    m_timeValue = t;
    if (t != timeValueInvalid)
        m_flags |= fieldsAreStale;
}

int64_t DateObject::clipTime(double number)
{
    if (std::isnan(number) || std::fabs(number) > static_cast<double>(DateObject::maximumTime))
        return DateObject::timeValueInvalid;
    return static_cast<int64_t>(std::trunc(number));
}

void DateObject::setTimeValue(ExecutionState& state, const Value& value)
{
    Value primitive = value.isObject() ? value.toPrimitive(state, PreferredType::HintDefault) : value;
    if (primitive.isNumber()) {
        setTimeValue(clipTime(primitive.asNumber()));
        return;
    }
    setTimeValue(parseDateString(state, primitive.toString(state)));
}

void DateObject::setTimeValue(ExecutionState& state, int year, int month, int date, int hours, int minutes,
    int64_t seconds, int64_t milliseconds, bool convertFromLocalTime)
{
    m_timeValue = timeValueFromComponents(
        state, year, month, date, hours, minutes, seconds, milliseconds, convertFromLocalTime);
    // Stale also when invalid: the builtins never read fields of an invalid date.
    m_flags |= fieldsAreStale;
}

int64_t DateObject::timeValueFromComponents(ExecutionState& state, int year, int month, int date, int hours,
    int minutes, int64_t seconds, int64_t milliseconds, bool convertFromLocalTime)
{
    // The year moves by whole years of the month; the month folds into 0..11.
    int64_t fullYear = static_cast<int64_t>(year) + floorDivide(month, 12);
    int monthInYear = month % 12;
    if (monthInYear < 0)
        monthInYear += 12;
    int64_t days = daysFromYearMonthDate(fullYear, monthInYear, date);
    // Every step in 64 bits; a step that would leave them gives an invalid
    // date (the result would lie far outside the time range).
    int64_t t;
    int64_t secondsInMs;
    bool overflow = __builtin_mul_overflow(days, msPerDay, &t);
    overflow |= __builtin_add_overflow(t, static_cast<int64_t>(hours) * 3600000, &t);
    overflow |= __builtin_add_overflow(t, static_cast<int64_t>(minutes) * 60000, &t);
    overflow |= __builtin_mul_overflow(seconds, static_cast<int64_t>(1000), &secondsInMs);
    overflow |= __builtin_add_overflow(t, secondsInMs, &t);
    overflow |= __builtin_add_overflow(t, milliseconds, &t);
    if (overflow) {
        t = timeValueInvalid;
    } else if (convertFromLocalTime) {
        t = localTimeToUTC(state, t);
    }
    if (t == timeValueInvalid || t > maximumTime || t < -maximumTime)
        return timeValueInvalid;
    return t;
}

} // namespace Kestrone
