// Date: the constructor with Date.now, Date.parse and Date.UTC, and
// Date.prototype with its getters, setters and text forms. The time value,
// the calendar arithmetic, parsing and the fixed text forms are DateObject's.
// toLocaleString, toLocaleDateString and toLocaleTimeString format through
// Intl.DateTimeFormat.
#include "runtime/Context.h"
#include "runtime/DateObject.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/PrototypeObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlHooks.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Kestrone {

namespace {

constexpr size_t componentCount = 7;
// The order is that of the arguments of the constructor and Date.UTC, and the values index the
// component arrays. The code also depends on the order itself: comparisons with Seconds separate
// the 32-bit fields from the 64-bit ones, and applyDateSetter counts back from Hours and from the
// end.
enum Component { Year, Month, Day, Hours, Minutes, Seconds, Milliseconds };

Value notANumber()
{
    return Value(std::numeric_limits<double>::quiet_NaN());
}

// Translates the internal form to the script's: the integer marker for an invalid date becomes
// NaN. Valid time values reach 8.64e15 at most, below 2^53, so the cast to double is exact.
Value timeValueResult(int64_t t)
{
    if (t == DateObject::timeValueInvalid)
        return notANumber();
    return Value(static_cast<double>(t));
}

// Gate for the methods that need a real Date. The receiver is not converted, and functionName goes
// into the error message.
DateObject* thisDateObject(ExecutionState& state, const Value& thisValue, const char* functionName)
{
    if (thisValue.isObject() && thisValue.asPointerValue()->isDateObject())
        return static_cast<DateObject*>(thisValue.asPointerValue());
    ErrorObject::throwBuiltinError(
        state, ErrorCode::TypeError, "Date", true, functionName, "%s: this value is not a Date object");
}

// Whether the components may be combined: all finite; year, month, day,
// hours and minutes within 32 bits; seconds and milliseconds within 64 bits
// (2^63 itself does not fit).
bool checkDateComponents(const double components[componentCount])
{
    for (size_t i = 0; i < componentCount; i++) {
        if (!std::isfinite(components[i]))
            return false;
        // The first five components are later cast to int, the last two to int64_t.
        double limit = i < Seconds ? 2147483647.0 : 9223372036854775808.0;
        double magnitude = std::fabs(components[i]);
        // The two comparisons differ because 2147483647 is exact as a double and still allowed,
        // whereas 2^63 - 1 has no double of its own, so the limit is 2^63 and must itself be
        // refused. The test is on the untruncated value: 2147483647.5 fails although its whole
        // part would fit.
        if (i < Seconds ? magnitude > limit : magnitude >= limit)
            return false;
    }
    return true;
}

// The components truncated toward zero and combined; timeValueInvalid when
// they fail the check or the result lies outside the time range.
int64_t timeValueFromComponents(ExecutionState& state, const double components[componentCount], bool local)
{
    // Must come before the casts below, because converting a double that does not fit the integer
    // type is undefined behavior in C++.
    if (!checkDateComponents(components))
        return DateObject::timeValueInvalid;
    // Truncation drops the fraction toward zero, so -1.7 becomes -1, not -2.
    auto int32 = [&](Component component) { return static_cast<int>(std::trunc(components[component])); };
    auto int64 = [&](Component component) { return static_cast<int64_t>(std::trunc(components[component])); };
    return DateObject::timeValueFromComponents(state, int32(Year), int32(Month), int32(Day), int32(Hours),
        int32(Minutes), int64(Seconds), int64(Milliseconds), local);
}

// Arguments from the year on, each by number conversion, over the defaults.
void readComponents(ExecutionState& state, size_t argc, Value* argv, double components[componentCount])
{
    // Arguments after the seventh are not converted, so their valueOf methods do not run. An
    // argument passed as undefined becomes NaN and replaces the default, which makes the date
    // invalid.
    for (size_t i = 0; i < argc && i < componentCount; i++)
        components[i] = argv[i].toNumber(state);
}

// Covers the call without new, which gives text, and the three construction forms: the current
// time, one value, or separate components in local time. The time value is settled before the
// prototype lookup, which may run script.
Value builtinDateConstructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget) {
        // Without new the arguments are ignored. The temporary Date needs no prototype, since it
        // serves only to produce the text and does not reach script.
        auto* now = new DateObject(state, nullptr);
        now->setTimeValue(DateObject::currentTime());
        return Value(now->toFullString(state));
    }
    int64_t t;
    if (!argc) {
        t = DateObject::currentTime();
    } else if (argc == 1) {
        Value value = argv[0];
        if (value.isObject() && value.asPointerValue()->isDateObject()) {
            // Another Date is copied by its time value, without a detour through text or
            // script-visible conversion methods.
            t = static_cast<DateObject*>(value.asPointerValue())->timeValue();
        } else {
            if (value.isObject())
                value = value.toPrimitive(state);
            // Tested after toPrimitive, so an object that converts to a string is parsed like a
            // string argument. Other primitives are taken as milliseconds and clipped to the time
            // range.
            if (value.isString())
                t = DateObject::parseDateString(state, value.asString());
            else
                t = DateObject::clipTime(value.toNumber(state));
        }
    } else {
        // The day defaults to 1 because days count from one, while months count from zero: new
        // Date(2020, 5) is 1 June 2020.
        double components[componentCount] = { 0, 0, 1, 0, 0, 0, 0 };
        readComponents(state, argc, argv, components);
        // Years 0..99 are 1900..1999 (the fraction stays: 99.5 is 1999, -0.5 is 1899).
        double wholeYear = std::trunc(components[Year]);
        if (wholeYear >= 0 && wholeYear <= 99)
            components[Year] += 1900;
        // The final argument marks the components as local time; Date.UTC goes through
        // utcTimeValue instead.
        t = timeValueFromComponents(state, components, true);
    }
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::datePrototype);
    auto* date = new DateObject(state, prototype);
    date->setTimeValue(t);
    return Value(date);
}

Value builtinDateNow(ExecutionState&, const Value&, size_t, Value*, Object*)
{
    return timeValueResult(DateObject::currentTime());
}

Value builtinDateParse(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Value text = argv[0];
    // The string hint makes a Date argument go through its text form rather than its number.
    if (text.isObject())
        text = text.toPrimitive(state, PreferredType::HintString);
    // Numbers and booleans are not dates in text form.
    if (!text.isString())
        return notANumber();
    return timeValueResult(DateObject::parseDateString(state, text.asString()));
}

// The day number of the first day of `month` (0 to 11) of `year`, counted
// from 1970-01-01 (the proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t year, int64_t month)
{
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the end of its year. For January 1970, m is 1 and y is 1969.
    int64_t m = month + 1;
    int64_t y = year - (m <= 2 ? 1 : 0);
    // Division in C++ rounds toward zero, so negative years are shifted first to round down: y =
    // -1 gives era -1 and, on the next line, year 399 of that era. This keeps yearOfEra within 0
    // to 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yearOfEra = y - era * 400;
    // Days before the month, counting from 1 March. The integer division reproduces the uneven
    // month lengths: March gives 2 / 5 = 0, April 155 / 5 = 31, May 308 / 5 = 61, January 1532 / 5
    // = 306.
    int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    // No term for the 400-year leap day is needed, as yearOfEra stays below 400. For January 1970
    // this is 369 * 365 + 92 - 3 + 306 = 135080.
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and the subtraction moves day zero from 1 March of year
    // 0 to 1 January 1970: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// Date.UTC's arithmetic in doubles, as its steps are written: the day and
// the time may be far out of range on their own and still meet in range
// (a date of 213503982336 days and a time of -2^64 ms).
double utcTimeValue(const double components[componentCount])
{
    // NaN or an infinity in one component decides the result, and the integer casts further down
    // could not take such values.
    for (size_t index = 0; index < componentCount; index++) {
        if (!std::isfinite(components[index]))
            return std::numeric_limits<double>::quiet_NaN();
    }
    double year = std::trunc(components[Year]);
    double month = std::trunc(components[Month]);
    double date = std::trunc(components[Day]);
    // Months outside 0 to 11 carry into the year, rounding down: month 14 is month 2 of the next
    // year, and month -1 is month 11 of the year before.
    double wholeYear = year + std::floor(month / 12);
    double monthInYear = month - std::floor(month / 12) * 12;
    // A year so far out that no time value lies in it.
    if (!std::isfinite(wholeYear) || std::fabs(wholeYear) > 400000)
        return std::numeric_limits<double>::quiet_NaN();
    // Both casts are exact: the values are whole, the year is bounded by the test above and the
    // month lies in 0 to 11. The 1 is subtracted because daysFromCivil already stands on the first
    // day of the month.
    double day = double(daysFromCivil(int64_t(wholeYear), int64_t(monthInYear))) + date - 1;
    double time = std::trunc(components[Hours]) * 3600000.0 + std::trunc(components[Minutes]) * 60000.0
        + std::trunc(components[Seconds]) * 1000.0 + std::trunc(components[Milliseconds]);
    // Not clipped here; the caller does that after the sum. Date.UTC(1970, 0, 213503982336, 0, 0,
    // 0, -2^64) has a day part that rounds to 2^64 + 34447360 as a double, and the sum is
    // 34447360, well in range.
    return day * 86400000.0 + time;
}

Value builtinDateUTC(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // The year has no default, so Date.UTC() gives NaN, while Date.UTC(2020) is the start of that
    // year.
    double components[componentCount] = { std::numeric_limits<double>::quiet_NaN(), 0, 1, 0, 0, 0, 0 };
    readComponents(state, argc, argv, components);
    double wholeYear = std::trunc(components[Year]);
    // Two-digit years belong to the 1900s: Date.UTC(70) means 1970 and gives 0.
    if (wholeYear >= 0 && wholeYear <= 99)
        components[Year] = wholeYear + 1900;
    return timeValueResult(DateObject::clipTime(utcTimeValue(components)));
}

Value builtinDateGetTime(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return timeValueResult(thisDateObject(state, thisValue, "getTime")->timeValue());
}

Value builtinDateValueOf(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return timeValueResult(thisDateObject(state, thisValue, "valueOf")->timeValue());
}

// The receiver is checked before the argument is converted, and the date is written after the
// conversion, so an exception from either leaves it unchanged. Without an argument the date
// becomes invalid.
Value builtinDateSetTime(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    DateObject* date = thisDateObject(state, thisValue, "setTime");
    int64_t t = argc ? DateObject::clipTime(argv[0].toNumber(state)) : DateObject::timeValueInvalid;
    date->setTimeValue(t);
    return timeValueResult(t);
}

// The text forms.
#define KESTRONE_DATE_TEXT_FORM(function, name, form)                                                   \
    Value function(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)            \
    {                                                                                                 \
        return Value(thisDateObject(state, thisValue, name)->form(state));                            \
    }
// The name is for the error message about a wrong receiver; the last parameter is the DateObject
// method that makes the text. An invalid date is not singled out here but left to that method.
KESTRONE_DATE_TEXT_FORM(builtinDateToString, "toString", toFullString)
KESTRONE_DATE_TEXT_FORM(builtinDateToDateString, "toDateString", toDateString)
KESTRONE_DATE_TEXT_FORM(builtinDateToTimeString, "toTimeString", toTimeString)
KESTRONE_DATE_TEXT_FORM(builtinDateToISOString, "toISOString", toISOString)
KESTRONE_DATE_TEXT_FORM(builtinDateToUTCString, "toUTCString", toUTCString)
#undef KESTRONE_DATE_TEXT_FORM

// The locale forms: "Invalid Date" for an invalid date, else the text of a
// DateTimeFormat.
#define KESTRONE_DATE_LOCALE_FORM(function, name, form)                                                     \
    Value function(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)        \
    {                                                                                                     \
        DateObject* date = thisDateObject(state, thisValue, name);                                        \
        if (date->timeValue() == DateObject::timeValueInvalid)                                            \
            return Value(String::fromASCII("Invalid Date", 12));                                          \
        return Value(Intl::dateToLocaleString(state, static_cast<double>(date->timeValue()),              \
            Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1), Intl::DateTextForm::form)); \
    }
KESTRONE_DATE_LOCALE_FORM(builtinDateToLocaleString, "toLocaleString", DateAndTime)
KESTRONE_DATE_LOCALE_FORM(builtinDateToLocaleDateString, "toLocaleDateString", Date)
KESTRONE_DATE_LOCALE_FORM(builtinDateToLocaleTimeString, "toLocaleTimeString", Time)
#undef KESTRONE_DATE_LOCALE_FORM

Value builtinDateToJSON(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // Nothing here requires a Date: an object of another kind works as long as it has a
    // toISOString method.
    Object* object = thisValue.toObject(state);
    Value timeValue = Value(object).toPrimitive(state, PreferredType::HintNumber);
    // An invalid date converts to NaN and so becomes null instead of reaching toISOString. A
    // primitive that is not a number passes on to the call below.
    if (timeValue.isNumber() && !std::isfinite(timeValue.asNumber()))
        return Value(Value::Null);
    StaticStrings& strings = state.context()->staticStrings();
    // Looked up as a property, so a toISOString overridden by script is the one that gets called.
    Value toISOString = object->get(state, ObjectPropertyName(strings.toISOString)).value(state, Value(object));
    return Object::call(state, toISOString, Value(object), 0, nullptr);
}

// OrdinaryToPrimitive: toString then valueOf for a string hint, the other
// way round for a number hint.
Value ordinaryToPrimitive(ExecutionState& state, Object* object, bool stringFirst)
{
    StaticStrings& strings = state.context()->staticStrings();
    // Starts in the order for the number hint and is swapped for the string hint.
    AtomicString order[2] = { strings.valueOf, strings.toString };
    if (stringFirst)
        std::swap(order[0], order[1]);
    for (const AtomicString& name : order) {
        Value method = object->get(state, ObjectPropertyName(name)).value(state, Value(object));
        // A property that is not callable, or a method that returns an object, is passed over for
        // the next name. The TypeError comes after both have failed.
        if (method.isPointerValue() && method.asPointerValue()->isCallable()) {
            Value result = Object::call(state, method, Value(object), 0, nullptr);
            if (!result.isObject())
                return result;
        }
    }
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "", false, "", "Cannot convert object to primitive value");
}

// Whether the string holds exactly the ASCII `word`.
bool stringEquals(String* string, const char* word)
{
    size_t length = strlen(word);
    // Comparing lengths first rules out prefixes and keeps charAt within the string.
    if (string->length() != length)
        return false;
    for (size_t i = 0; i < length; i++) {
        // The cast keeps a char from being widened as a negative number where char is signed.
        if (string->charAt(i) != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

// Accepts objects of other kinds than Date as receiver. Unlike ordinary objects, the "default"
// hint means string here, which is why adding a number to a Date joins text.
Value builtinDateToPrimitive(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    if (!thisValue.isObject())
        ErrorObject::throwBuiltinError(
            state, ErrorCode::TypeError, "Date", true, "toPrimitive", "%s: this value is not an object");
    Object* object = static_cast<Object*>(thisValue.asPointerValue());
    // A hint that is not a string, and a string other than the three known words, both end at the
    // TypeError below.
    if (argv[0].isString()) {
        String* hint = argv[0].asString();
        if (stringEquals(hint, "string") || stringEquals(hint, "default"))
            return ordinaryToPrimitive(state, object, true);
        if (stringEquals(hint, "number"))
            return ordinaryToPrimitive(state, object, false);
    }
    ErrorObject::throwBuiltinError(state, ErrorCode::TypeError, "Date", true, "toPrimitive", "%s: illegal first argument");
}

// The getters: NaN for an invalid date, else the local or UTC field.
#define KESTRONE_DATE_GETTER(name)                                                                     \
    Value builtinDate_##name(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)  \
    {                                                                                                 \
        DateObject* date = thisDateObject(state, thisValue, #name);                                   \
        if (!date->isValid())                                                                         \
            return notANumber();                                                                      \
        return Value(static_cast<int32_t>(date->name(state)));                                        \
    }
// Expanded here to define the functions and again in installDate to register them. A name in this
// list must exist both as a DateObject method and as a member of StaticStrings.
#define KESTRONE_FOR_EACH_DATE_GETTER(F) \
    F(getMilliseconds)                   \
    F(getUTCMilliseconds)                \
    F(getSeconds)                        \
    F(getUTCSeconds)                     \
    F(getMinutes)                        \
    F(getUTCMinutes)                     \
    F(getHours)                          \
    F(getUTCHours)                       \
    F(getDate)                           \
    F(getUTCDate)                        \
    F(getMonth)                          \
    F(getUTCMonth)                       \
    F(getFullYear)                       \
    F(getUTCFullYear)                    \
    F(getDay)                            \
    F(getUTCDay)
// getTimezoneOffset uses the same body but stays out of the list, so installDate registers it by
// hand.
KESTRONE_FOR_EACH_DATE_GETTER(KESTRONE_DATE_GETTER)
KESTRONE_DATE_GETTER(getTimezoneOffset)
#undef KESTRONE_DATE_GETTER

Value builtinDateGetYear(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    // The year is counted from 1900 without wrapping: 2024 gives 124 and 1899 gives -1.
    DateObject* date = thisDateObject(state, thisValue, "getYear");
    if (!date->isValid())
        return notANumber();
    return Value(date->getFullYear(state) - 1900);
}

// Makes an invalid date local midnight of 1970-01-01 (setFullYear and setYear
// start from there).
void startInvalidDateAtLocalEpoch(ExecutionState& state, DateObject* date)
{
    if (date->isValid())
        return;
    // Set to zero first so that the offset is asked of a valid date. The offset is UTC minus local
    // time in minutes: one hour ahead of UTC it is -60, and the time value becomes -3600000, which
    // is midnight there.
    date->setTimeValue(0);
    date->setTimeValue(static_cast<int64_t>(date->getTimezoneOffset(state)) * 60000);
}

// The current components of a valid date, local or UTC.
void currentComponents(ExecutionState& state, DateObject* date, bool utc, double components[componentCount])
{
    // The fields are split with the same choice of local or UTC that must be used to combine them
    // again; mixing the two would shift the date by the time zone offset.
    components[Year] = utc ? date->getUTCFullYear(state) : date->getFullYear(state);
    components[Month] = utc ? date->getUTCMonth(state) : date->getMonth(state);
    components[Day] = utc ? date->getUTCDate(state) : date->getDate(state);
    components[Hours] = utc ? date->getUTCHours(state) : date->getHours(state);
    components[Minutes] = utc ? date->getUTCMinutes(state) : date->getMinutes(state);
    components[Seconds] = utc ? date->getUTCSeconds(state) : date->getSeconds(state);
    components[Milliseconds] = utc ? date->getUTCMilliseconds(state) : date->getMilliseconds(state);
}

// Tells applyDateSetter which end to count back from: the end of the array for Time, the slot
// before Hours for Date.
enum class DateSetterGroup { Time, Date };

// The fourteen component setters. A time setter taking n components sets the
// last n of hours, minutes, seconds and milliseconds; a date setter the first
// n of year, month and day. Arguments replace components only as far as they
// were passed (setMinutes(5) keeps the seconds and milliseconds).
Value applyDateSetter(ExecutionState& state, DateSetterGroup group, size_t count, bool utc, const Value& thisValue,
    size_t argc, Value* argv, const char* name)
{
    DateObject* date = thisDateObject(state, thisValue, name);
    // A date group of three means setFullYear and setUTCFullYear, the setters here that can revive
    // an invalid date. This has to happen before isValid is read below.
    if (group == DateSetterGroup::Date && count == 3)
        startInvalidDateAtLocalEpoch(state, date);
    // A call without arguments makes the date invalid, whereas a missing later argument just keeps
    // its component.
    if (!argc) {
        date->setTimeValue(DateObject::timeValueInvalid);
        return notANumber();
    }
    // The components of the time value as it was before the arguments'
    // conversions, which may run script code.
    bool wasValid = date->isValid();
    double components[componentCount] = {};
    if (wasValid)
        currentComponents(state, date, utc, components);
    // The count is taken back from the end of the group. setMinutes has count 3, so 7 - 3 = 4
    // starts at Minutes; setMonth has count 2, so 3 - 2 = 1 starts at Month and goes on to Day.
    size_t first = (group == DateSetterGroup::Time ? componentCount : static_cast<size_t>(Hours)) - count;
    // Runs for an invalid date as well, so the conversions and their exceptions happen either way.
    for (size_t i = 0; i < count && i < argc; i++)
        components[first + i] = argv[i].toNumber(state);
    // Returns without writing, so a time value that the conversions gave this date stays.
    if (!wasValid)
        return notANumber();
    // One bad component, such as the NaN in setHours(NaN), invalidates the whole date.
    if (!checkDateComponents(components)) {
        date->setTimeValue(DateObject::timeValueInvalid);
        return notANumber();
    }
    // The flag asks for local time, hence the negation of utc.
    int64_t t = timeValueFromComponents(state, components, !utc);
    date->setTimeValue(t);
    return timeValueResult(t);
}

// The count is used twice: here for the number of components set, and in installDate as the
// function's length property.
#define KESTRONE_DATE_SETTER(name, group, count, utc)                                                          \
    Value builtinDate_##name(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*) \
    {                                                                                                       \
        return applyDateSetter(state, DateSetterGroup::group, count, utc, thisValue, argc, argv, #name);     \
    }
// Columns are the name, the group, the number of components and whether they are UTC. The local
// and UTC variants of a setter differ in that last flag.
#define KESTRONE_FOR_EACH_DATE_SETTER(F)  \
    F(setMilliseconds, Time, 1, false)    \
    F(setUTCMilliseconds, Time, 1, true)  \
    F(setSeconds, Time, 2, false)         \
    F(setUTCSeconds, Time, 2, true)       \
    F(setMinutes, Time, 3, false)         \
    F(setUTCMinutes, Time, 3, true)       \
    F(setHours, Time, 4, false)           \
    F(setUTCHours, Time, 4, true)         \
    F(setDate, Date, 1, false)            \
    F(setUTCDate, Date, 1, true)          \
    F(setMonth, Date, 2, false)           \
    F(setUTCMonth, Date, 2, true)         \
    F(setFullYear, Date, 3, false)        \
    F(setUTCFullYear, Date, 3, true)
KESTRONE_FOR_EACH_DATE_SETTER(KESTRONE_DATE_SETTER)
#undef KESTRONE_DATE_SETTER

Value builtinDateSetYear(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    DateObject* date = thisDateObject(state, thisValue, "setYear");
    startInvalidDateAtLocalEpoch(state, date);
    // Needs no initial values: the date is valid after the call above, so currentComponents fills
    // the array with real fields.
    double components[componentCount];
    currentComponents(state, date, false, components);
    if (!argc || argv[0].isUndefined()) {
        date->setTimeValue(DateObject::timeValueInvalid);
        return notANumber();
    }
    // Converted after the other fields were read, so a valueOf method that changes this date does
    // not affect the month, day or time that are kept.
    double year = argv[0].toNumber(state);
    if (std::isnan(year)) {
        date->setTimeValue(DateObject::timeValueInvalid);
        return notANumber();
    }
    // setYear(95) means 1995, and setYear(2005) is taken as it stands.
    double wholeYear = std::trunc(year);
    if (wholeYear >= 0 && wholeYear <= 99)
        wholeYear += 1900;
    // Saturated to 32 bits: a year that far out gives an invalid date.
    int fullYear = wholeYear >= 2147483647.0 ? 2147483647
        : wholeYear <= -2147483648.0         ? -2147483647 - 1
                                             : static_cast<int>(wholeYear);
    auto component = [&](Component which) { return static_cast<int>(components[which]); };
    // The DateObject combines the fields as local time and stores the result. It is read back
    // below, so an invalid outcome is returned as NaN.
    date->setTimeValue(state, fullYear, component(Month), component(Day), component(Hours), component(Minutes),
        component(Seconds), component(Milliseconds), true);
    return timeValueResult(date->timeValue());
}

} // namespace

void GlobalObject::installDate(ExecutionState& state)
{
    // A repeated call keeps the Date already installed, along with changes script has made to it.
    if (m_date)
        return;
    StaticStrings& strings = m_context->staticStrings();
    VMInstance* vm = m_context->vmInstance();
    NativeFunctionObject* constructor = Builtins::createConstructor(state, strings.Date, builtinDateConstructor, 7);
    m_date = constructor;

    // An ordinary object rather than a Date, so Date.prototype.getTime() throws a TypeError
    // through thisDateObject.
    auto* prototype = new PrototypeObject(state, m_objectPrototype);
    m_datePrototype = prototype;
    prototype->convertToNonTransitionStructure(state, true);

    // These three go on the constructor itself, the rest on the prototype.
    Builtins::defineMethod(state, constructor, strings.now, builtinDateNow, 0);
    Builtins::defineMethod(state, constructor, strings.parse, builtinDateParse, 1);
    Builtins::defineMethod(state, constructor, strings.UTC, builtinDateUTC, 7);

    Builtins::linkConstructorAndPrototype(state, constructor, prototype);
    // Returns the function object so that one function can be registered under a second name
    // below.
    auto method = [&](const AtomicString& name, NativeFunctionPointer function, size_t length) {
        return Builtins::defineMethod(state, prototype, name, function, length);
    };
    method(strings.getTime, builtinDateGetTime, 0);
    method(strings.setTime, builtinDateSetTime, 1);
    method(strings.valueOf, builtinDateValueOf, 0);
    method(strings.toString, builtinDateToString, 0);
    method(strings.toDateString, builtinDateToDateString, 0);
    method(strings.toTimeString, builtinDateToTimeString, 0);
    // The locale forms declare length 0 although they take locales and options, and they read both
    // through Builtins::argument.
    method(strings.toLocaleString, builtinDateToLocaleString, 0);
    method(strings.toLocaleDateString, builtinDateToLocaleDateString, 0);
    method(strings.toLocaleTimeString, builtinDateToLocaleTimeString, 0);
    method(strings.toISOString, builtinDateToISOString, 0);
    method(strings.toJSON, builtinDateToJSON, 1);
    NativeFunctionObject* toUTCString = method(strings.toUTCString, builtinDateToUTCString, 0);
    // The same function object under its older name, so the two properties compare equal and both
    // report the name toUTCString.
    Builtins::defineValue(state, prototype, ObjectPropertyName(strings.toGMTString), Value(toUTCString));
    method(strings.getYear, builtinDateGetYear, 0);
    method(strings.setYear, builtinDateSetYear, 1);
    method(strings.getTimezoneOffset, builtinDate_getTimezoneOffset, 0);
    // The property key is a symbol, so the function's visible name is given separately.
    Builtins::defineSymbolMethod(state, prototype, vm->toPrimitiveSymbol(), AtomicString(state, "[Symbol.toPrimitive]"),
        builtinDateToPrimitive, 1, Builtins::toStringTagAttributes);
// Reuses the list that defined the functions, so the definitions and the registrations stay in
// step.
#define KESTRONE_DEFINE_DATE_GETTER(name) method(strings.name, builtinDate_##name, 0);
    KESTRONE_FOR_EACH_DATE_GETTER(KESTRONE_DEFINE_DATE_GETTER)
#undef KESTRONE_DEFINE_DATE_GETTER
#define KESTRONE_DEFINE_DATE_SETTER(name, group, count, utc) \
    method(strings.name, builtinDate_##name, count);
    KESTRONE_FOR_EACH_DATE_SETTER(KESTRONE_DEFINE_DATE_SETTER)
#undef KESTRONE_DEFINE_DATE_SETTER

    Builtins::publishGlobal(state, this, strings.Date, Value(constructor));
}

} // namespace Kestrone
