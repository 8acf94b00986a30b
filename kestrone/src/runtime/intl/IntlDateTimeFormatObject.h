// Intl.DateTimeFormat objects: the resolved locale, calendar, numbering
// system, time zone and components, and one ICU date format opened from a
// pattern that ICU's pattern generator (or a date/time style) gives. The
// components that resolvedOptions reports are read back from that pattern.
// The Date methods toLocaleString, toLocaleDateString and toLocaleTimeString
// format through one as well.
#pragma once

#include "runtime/Object.h"
#include "runtime/intl/IntlLocaleResolution.h"

#include <string>

namespace RuntimeICUBinder {
struct UDateFormat;
}

namespace Kestrone {

class IntlDateTimeFormatObject : public Object {
public:
    IntlDateTimeFormatObject(ExecutionState& state, Object* prototype);
    // A format with the realm's Intl.DateTimeFormat.prototype, for the Date
    // methods (`required` and `defaults` as Intl::toDateTimeOptions takes
    // them).
    static IntlDateTimeFormatObject* create(
        ExecutionState& state, const Value& locales, const Value& options, const char* required, const char* defaults);

    bool isIntlDateTimeFormatObject() const override { return true; }

    // Reads the locales, then the options through Intl::toDateTimeOptions,
    // and opens the ICU format.
    void initialize(
        ExecutionState& state, const Value& locales, const Value& options, const char* required, const char* defaults);

    // The text of a time value; RangeError for NaN, infinities and times
    // beyond 8.64e15 in magnitude.
    String* format(ExecutionState& state, double x);
    Value formatToParts(ExecutionState& state, double x);
    Value resolvedOptions(ExecutionState& state);

    static Intl::LocaleData localeData(String* locale, size_t keyIndex);
    // The hour cycle of the first unquoted hour letter of a pattern ("h11",
    // "h12", "h23", "h24"), or empty.
    static std::string hourCycleOfPattern(const std::u16string& pattern);
    // Every unquoted hour letter replaced by the cycle's letter.
    static std::u16string applyHourCycleToPattern(const std::u16string& pattern, const std::string& hourCycle);
    static const char* partTypeOfField(int32_t field);

    // The natives of Intl.DateTimeFormat and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value supportedLocalesOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatGetter(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

private:
    struct PatternInputs;
    void initializePattern(ExecutionState& state, PatternInputs& inputs);
    void resolveComponentsFromPattern(ExecutionState& state, const std::u16string& pattern, bool hasHour);
    static void finalize(PointerValue* self, void* formatter);

    String* m_locale;
    String* m_calendar;
    String* m_numberingSystem;
    String* m_timeZone;
    Value m_hour12;
    Value m_era;
    Value m_year;
    Value m_month;
    Value m_weekday;
    Value m_day;
    Value m_dayPeriod;
    Value m_hour;
    Value m_hourCycle;
    Value m_minute;
    Value m_second;
    Value m_timeZoneName;
    Value m_fractionalSecondDigits;
    Value m_dateStyle;
    Value m_timeStyle;
    RuntimeICUBinder::UDateFormat* m_formatter = nullptr;
    Object* m_boundFormat = nullptr;
};

namespace Intl {
// ToDateTimeOptions: a new object inheriting from the options, with the
// default components when none was asked for. `required` is "date", "time"
// or "any"; `defaults` "date", "time" or "all".
Object* toDateTimeOptions(ExecutionState& state, const Value& options, const char* required, const char* defaults);
// The canonical ID of a time zone (any ASCII case), "UTC" for Etc/UTC and
// Etc/GMT, or empty when ICU has no such zone.
std::u16string canonicalizeTimeZoneName(const std::u16string& name);
} // namespace Intl

} // namespace Kestrone
