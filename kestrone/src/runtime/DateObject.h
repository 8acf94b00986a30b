// The object behind every JavaScript Date: one time value (milliseconds since
// 1970-01-01T00:00:00 UTC as a signed 64-bit count) and a cache of the local
// calendar fields of that instant. The cache is recomputed through the VM's
// ICU calendar once after each change of the time value; the UTC fields come
// from the VM's scratch Date object, which keeps the last UTC conversion.
//
// Zone and daylight offsets of years outside 2010..2037 are those of the
// equivalent year in that range (same leap-ness and week-day alignment).
#pragma once

#include "runtime/Object.h"

#include <cstdint>

namespace Kestrone {

class String;

class DateObject : public Object {
public:
    // The time value of an invalid date (NaN to scripts).
    static constexpr int64_t timeValueInvalid = INT64_MIN;
    // A valid time value lies within ±maximumTime (±100,000,000 days).
    static constexpr int64_t maximumTime = 8640000000000000LL;
    static constexpr int64_t msPerDay = 86400000;

    // The realm's Date.prototype as prototype (installing Date first).
    explicit DateObject(ExecutionState& state);
    // A given prototype (null for the VM's scratch object).
    DateObject(ExecutionState& state, Object* prototype);

    // Only the structure, prototype and values words are references: the
    // time value and the field cache are never scanned.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    // Paired with the allocation above (a failed constructor frees the block).
    static void operator delete(void* pointer);

    bool isDateObject() const override { return true; }
    bool defineOwnProperty(
        ExecutionState& state, const ObjectPropertyName& name, const ObjectPropertyDescriptor& descriptor) override
    {
        return defineOwnPropertyOnPossiblePrototype(state, name, descriptor);
    }

    // The real-time clock in milliseconds, or timeValueInvalid when it cannot
    // be read.
    static int64_t currentTime();

    int64_t timeValue() const { return m_timeValue; }
    bool isValid() const { return m_timeValue != timeValueInvalid; }
    // The time value as scripts see it: NaN when invalid.
    double timeValueAsDouble() const;

    // Stores t as it is (the caller keeps it in range); a valid t marks the
    // field cache stale.
    void setTimeValue(int64_t t);
    // From a script value: a number is clipped to the time range (truncated
    // toward zero), anything else is converted to text and parsed.
    void setTimeValue(ExecutionState& state, const Value& value);
    // From calendar components, as local time or as UTC. Out-of-range
    // results (including arithmetic that would leave 64 bits) store an
    // invalid time value.
    void setTimeValue(ExecutionState& state, int year, int month, int date, int hours, int minutes, int64_t seconds,
        int64_t milliseconds, bool convertFromLocalTime);
    // The time value such components give, or timeValueInvalid.
    static int64_t timeValueFromComponents(ExecutionState& state, int year, int month, int date, int hours,
        int minutes, int64_t seconds, int64_t milliseconds, bool convertFromLocalTime);
    // TimeClip of a number: truncated toward zero, invalid outside the range
    // (and for NaN and the infinities).
    static int64_t clipTime(double number);

    // A local wall-clock time written as if it were UTC, moved to UTC by the
    // offsets in force at that reading; timeValueInvalid when out of range.
    static int64_t localTimeToUTC(ExecutionState& state, int64_t localTime);

    // Calendar arithmetic (proleptic Gregorian). The day count of a year,
    // month (0..11) and day of month (any integer: 0 is the last day of the
    // previous month) since 1970-01-01.
    static int64_t daysFromYearMonthDate(int64_t year, int month, int64_t date);
    // The same in milliseconds; timeValueInvalid when the day count lies so
    // far out that no nearby time could be valid.
    static int64_t timeFromYearMonthDate(int64_t year, int month, int64_t date);
    static bool isLeapYear(int64_t year);
    static int64_t daysFromYear(int64_t year);
    static int yearFromTime(int64_t t);
    struct YearMonthDate {
        int year;
        int month;
        int date;
    };
    static YearMonthDate computeYearMonthDate(int64_t t);
    // A year in 2010..2037 with the same leap-ness and week-day alignment.
    static int equivalentYear(int year);

    // Refreshes the field cache from the time value through the VM's calendar.
    void computeLocalFields(ExecutionState& state);

    // Local fields (each refreshes the cache first when it is stale).
    int getDate(ExecutionState& state) { return freshFields(state).m_date; }
    int getDay(ExecutionState& state) { return freshFields(state).m_day; }
    int getFullYear(ExecutionState& state) { return freshFields(state).m_year; }
    int getHours(ExecutionState& state) { return freshFields(state).m_hours; }
    int getMilliseconds(ExecutionState& state) { return freshFields(state).m_milliseconds; }
    int getMinutes(ExecutionState& state) { return freshFields(state).m_minutes; }
    int getMonth(ExecutionState& state) { return freshFields(state).m_month; }
    int getSeconds(ExecutionState& state) { return freshFields(state).m_seconds; }
    // Minutes to add to local time to get UTC (positive west of Greenwich).
    int getTimezoneOffset(ExecutionState& state) { return freshFields(state).m_timezoneOffset; }
    bool isDaylightSavingTime(ExecutionState& state) { return freshFields(state).m_isDaylightSavingTime; }

    // UTC fields, through the VM's scratch Date object.
    int getUTCDate(ExecutionState& state) { return utcFields(state).m_date; }
    int getUTCDay(ExecutionState& state) { return utcFields(state).m_day; }
    int getUTCFullYear(ExecutionState& state) { return utcFields(state).m_year; }
    int getUTCHours(ExecutionState& state) { return utcFields(state).m_hours; }
    int getUTCMilliseconds(ExecutionState& state) { return utcFields(state).m_milliseconds; }
    int getUTCMinutes(ExecutionState& state) { return utcFields(state).m_minutes; }
    int getUTCMonth(ExecutionState& state) { return utcFields(state).m_month; }
    int getUTCSeconds(ExecutionState& state) { return utcFields(state).m_seconds; }

    // Parsing: the strict ISO form first, then the permissive legacy forms.
    static int64_t parseDateString(ExecutionState& state, String* text);
    // Both work on single-byte text of `length` bytes followed by a NUL.
    static int64_t parseISODateTime(const char* text, size_t length, bool& isUTC);
    static int64_t parseLegacyDate(const char* text, size_t length, bool& haveTZ, int& offsetMinutes);
    // 0..11 for a word starting with a month's first three letters (any
    // case), else -1.
    static int monthIndexFromName(const char* word, size_t length);

    // Text forms. All but toISOString answer "Invalid Date" for an invalid
    // time value; toISOString throws a RangeError.
    String* toDateString(ExecutionState& state);
    String* toTimeString(ExecutionState& state);
    String* toFullString(ExecutionState& state);
    String* toISOString(ExecutionState& state);
    String* toUTCString(ExecutionState& state);

private:
    struct LegacyParse;
    static bool parseLegacyDayMonthYear(LegacyParse& parse);
    static bool parseLegacyTime(LegacyParse& parse);
    static bool parseLegacyZoneAndYear(LegacyParse& parse);

    DateObject& freshFields(ExecutionState& state)
    {
        if (m_flags & fieldsAreStale)
            computeLocalFields(state);
        return *this;
    }
    // The scratch object whose local fields show this date's UTC fields.
    DateObject& utcFields(ExecutionState& state);

    static constexpr uint8_t fieldsAreStale = 1;

    int64_t m_timeValue = timeValueInvalid;
    int32_t m_year = 0;
    int32_t m_month = 0;
    int32_t m_date = 0;
    int32_t m_hours = 0;
    int32_t m_minutes = 0;
    int32_t m_seconds = 0;
    int32_t m_milliseconds = 0;
    int32_t m_day = 0;
    int32_t m_timezoneOffset = 0;
    int32_t m_isDaylightSavingTime = 0;
    uint8_t m_flags = 0;
};

} // namespace Kestrone
