/*
 * Formats dates through an ICU formatter built from script options. Initialization resolves the
 * locale, turns the component options into an ICU skeleton and passes it on to become a concrete
 * pattern, or takes the pattern from the date and time styles. Once the hour letters are settled,
 * the components are read back from that pattern and the formatter is opened on it. format and
 * formatToParts share this formatter, so both need a completed initialization. The script-facing
 * natives check their receiver or the bound function's target before they delegate to the object.
 */
#include "runtime/intl/IntlDateTimeFormatObject.h"

#include "runtime/Context.h"
#include "runtime/DateObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlNumberFormat.h"
#include "runtime/intl/IntlObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// Largest ECMAScript time value in milliseconds, 100,000,000 days of 86,400,000 ms on either side
// of the epoch.
constexpr double maximumTime = 8.64e15;

// Widens one char to one UTF-16 unit, which is right for ASCII text such as the skeletons passed
// here, but not for UTF-8 beyond it.
std::u16string units(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Closes a pattern generator or style format on every path out.
struct GeneratorCloser {
    // May be null when the open failed; the destructor then has nothing to close.
    UDateTimePatternGenerator* generator;
    ~GeneratorCloser()
    {
        if (generator)
            RuntimeICUBinder::call<ICU::udatpg_close>(generator);
    }
};

// Guards the formatter that is opened just to read a style's pattern, not the lasting one in
// m_formatter.
struct DateFormatCloser {
    UDateFormat* format;
    ~DateFormatCloser()
    {
        if (format)
            RuntimeICUBinder::call<ICU::udat_close>(format);
    }
};

// Turns a skeleton, an unordered set of fields and widths, into the locale's pattern for them.
// Failures are left in status for the caller to check.
std::u16string bestPattern(UDateTimePatternGenerator* generator, const std::u16string& skeleton, UErrorCode& status)
{
    return Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            // Without this option ICU may keep the locale's own hour width; with it, a requested
            // "jj" stays two digits.
            return RuntimeICUBinder::call<ICU::udatpg_getBestPatternWithOptions>(generator, skeleton.data(),
                static_cast<int32_t>(skeleton.size()), UDATPG_MATCH_HOUR_FIELD_LENGTH, buffer, capacity, code);
        },
        status);
}

// Asks for the locale's usual pattern, with no widths forced. The status stays local, so a failure
// isn't reported; callers merely search the result for an hour letter.
std::u16string plainBestPattern(UDateTimePatternGenerator* generator, const char* skeleton)
{
    std::u16string text = units(skeleton);
    UErrorCode status = U_ZERO_ERROR;
    return Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            return RuntimeICUBinder::call<ICU::udatpg_getBestPattern>(
                generator, text.data(), static_cast<int32_t>(text.size()), buffer, capacity, code);
        },
        status);
}

[[noreturn]] void throwInitializeError(ExecutionState& state)
{
    Intl::throwError(state, ErrorCode::TypeError, "failed to initialize DateTimeFormat");
}

// The type test has to come before the cast, which checks nothing itself.
IntlDateTimeFormatObject* thisFormat(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIntlDateTimeFormatObject())
        Intl::throwIncompatibleReceiver(state);
    return static_cast<IntlDateTimeFormatObject*>(thisValue.asPointerValue());
}

// A missing date means now, while null converts to 0 and so means the epoch. The result may be
// NaN, which format and formatToParts reject.
double dateArgument(ExecutionState& state, const Value& value)
{
    if (value.isUndefined())
        return static_cast<double>(DateObject::currentTime());
    return value.toNumber(state);
}

// Native behind the function from formatGetter. The formatter comes from the callee's internal
// slot and the this value is ignored, so the function can be passed around on its own, for example
// to Array.prototype.map.
Value builtinBoundFormat(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* callee = state.resolveCallee();
    ObjectRareData* rare = callee->rareData();
    auto* target = rare ? static_cast<Object*>(rare->internalSlot()) : nullptr;
    if (!target || !target->isIntlDateTimeFormatObject())
        Intl::throwIncompatibleReceiver(state);
    auto* format = static_cast<IntlDateTimeFormatObject*>(target);
    return Value(format->format(state, dateArgument(state, argv[0])));
}

// One component option with its accepted values and, at the same index, the skeleton letters for
// each. A null entry ends a list shorter than five.
struct ComponentOption {
    const char* name;
    const char* values[5];
    const char* letters[5];
};

// Row order sets both the order in which the options are read, which scripts can observe through
// getters, and the order of the skeleton letters. The hour has no letters because they depend on
// hour12, and fractionalSecondDigits has no lists because it is a number.
const ComponentOption componentOptions[] = {
    { "weekday", { "narrow", "short", "long" }, { "EEEEE", "EEE", "EEEE" } },
    { "era", { "narrow", "short", "long" }, { "GGGGG", "GGG", "GGGG" } },
    { "year", { "2-digit", "numeric" }, { "yy", "y" } },
    { "month", { "2-digit", "numeric", "narrow", "short", "long" }, { "MM", "M", "MMMMM", "MMM", "MMMM" } },
    { "day", { "2-digit", "numeric" }, { "dd", "d" } },
    { "dayPeriod", { "narrow", "short", "long" }, { "BBBBB", "B", "BBBB" } },
    { "hour", { "2-digit", "numeric" }, { nullptr, nullptr } },
    { "minute", { "2-digit", "numeric" }, { "mm", "m" } },
    { "second", { "2-digit", "numeric" }, { "ss", "s" } },
    { "fractionalSecondDigits", {}, {} },
    { "timeZoneName", { "short", "long" }, { "z", "zzzz" } },
};

} // namespace

// What initialize works out for initializePattern and the object itself doesn't keep.
struct IntlDateTimeFormatObject::PatternInputs {
    std::string dataLocale;
    std::string icuLocale;
    // Undefined when the option is absent, null when hour12 overrides it, otherwise the cycle's
    // name.
    Value hourCycleOption;
    Value hour12;
    // Empty means that no hour option was given; initializePattern tests it as a flag.
    std::string hourValue;
    // True once a component option is present, which rules out dateStyle and timeStyle.
    bool hasComponentOption;
    std::u16string skeleton;
    std::u16string timeZone;
};

// The strings start out empty, so the members hold real strings before initialize fills them.
IntlDateTimeFormatObject::IntlDateTimeFormatObject(ExecutionState& state, Object* prototype)
    : Object(state, prototype)
    , m_locale(String::emptyString())
    , m_calendar(String::emptyString())
    , m_numberingSystem(String::emptyString())
    , m_timeZone(String::emptyString())
{
}

// For native callers, which choose the required and default components themselves and get the
// realm's own prototype.
IntlDateTimeFormatObject* IntlDateTimeFormatObject::create(
    ExecutionState& state, const Value& locales, const Value& options, const char* required, const char* defaults)
{
    Object* prototype = state.context()->globalObject()->intlDateTimeFormatPrototype(state);
    auto* format = new IntlDateTimeFormatObject(state, prototype);
    format->initialize(state, locales, options, required, defaults);
    return format;
}

// Answers by position in initialize's relevantKeys: 0 for calendars, 1 for numbering systems, 2
// for hour cycles.
Intl::LocaleData IntlDateTimeFormatObject::localeData(String* locale, size_t keyIndex)
{
    Intl::LocaleData data;
    if (keyIndex == 0) {
        std::string text = locale->toUTF8StdString();
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration* calendars = RuntimeICUBinder::call<ICU::ucal_getKeywordValuesForLocale>("calendar", text.c_str(), 0, &status);
        if (U_SUCCESS(status) && calendars) {
            while (const char* name = RuntimeICUBinder::call<ICU::uenum_next>(calendars, nullptr, &status)) {
                if (U_FAILURE(status))
                    break;
                data.values.push_back(Intl::calendarToBCP47(name));
            }
        }
        // Stands outside the success test, so an enumeration is closed even if the status reports
        // a failure.
        if (calendars)
            RuntimeICUBinder::call<ICU::uenum_close>(calendars);
    } else if (keyIndex == 1) {
        data.values = Intl::numberingSystemsForLocale(locale);
    } else if (keyIndex == 2) {
        data.values = { "h12", "h23", "h24", "h11" };
        // None of the listed cycles counts as the locale's default. The default is taken later
        // from the locale's own pattern, in initializePattern.
        data.hasDefault = false;
    }
    return data;
}

namespace Intl {

// Layers a new object over the caller's options as its prototype. Reads fall through to the
// caller's values, while defaults land on the new object and leave the caller's untouched.
Object* toDateTimeOptions(ExecutionState& state, const Value& options, const char* required, const char* defaults)
{
    Object* prototype = options.isUndefined() ? nullptr : options.toObject(state);
    auto* object = new Object(state, prototype);
    // Passes the new object as the receiver, so a getter on the caller's options sees the layered
    // object as its this value.
    auto get = [&](const char* name) {
        return object->get(state, ObjectPropertyName(AtomicString(state, name))).value(state, Value(object));
    };
    bool needDefaults = true;
    std::string requirement = required;
    if (requirement == "date" || requirement == "any") {
        // The loop reads every name even after the answer is known, because the reads are visible
        // to getters and ECMA-402 fixes their order.
        for (const char* name : { "weekday", "year", "month", "day" }) {
            if (!get(name).isUndefined())
                needDefaults = false;
        }
    }
    if (requirement == "time" || requirement == "any") {
        for (const char* name : { "dayPeriod", "hour", "minute", "second", "fractionalSecondDigits" }) {
            if (!get(name).isUndefined())
                needDefaults = false;
        }
    }
    Value dateStyle = get("dateStyle");
    Value timeStyle = get("timeStyle");
    // A style replaces the components, so defaults added here would clash with it in
    // initializePattern.
    if (!dateStyle.isUndefined() || !timeStyle.isUndefined())
        needDefaults = false;
    // A date-only format can't honour timeStyle, nor a time-only one dateStyle, so the call fails
    // instead of dropping the option.
    if ((requirement == "date" && !timeStyle.isUndefined()) || (requirement == "time" && !dateStyle.isUndefined()))
        throwError(state, ErrorCode::TypeError, "The given option value is invalid");
    std::string fallback = defaults;
    Value numeric(asciiString("numeric"));
    // With "any" and "date", empty options gain numeric year, month and day, while { hour:
    // "numeric" } gains nothing.
    if (needDefaults && (fallback == "date" || fallback == "all")) {
        for (const char* name : { "year", "month", "day" })
            defineDataProperty(state, object, name, numeric);
    }
    if (needDefaults && (fallback == "time" || fallback == "all")) {
        for (const char* name : { "hour", "minute", "second" })
            defineDataProperty(state, object, name, numeric);
    }
    return object;
}

// Finds a zone among those ICU knows, ignoring ASCII case, and returns its canonical name:
// "asia/tokyo" gives "Asia/Tokyo". The result is empty for an unknown zone or when ICU can't list
// them, which initialize turns into a RangeError.
std::u16string canonicalizeTimeZoneName(const std::u16string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* zones = RuntimeICUBinder::call<ICU::ucal_openTimeZones>(&status);
    if (U_FAILURE(status) || !zones)
        return std::u16string();
    std::u16string result;
    int32_t length = 0;
    while (const UChar* id = RuntimeICUBinder::call<ICU::uenum_unext>(zones, &length, &status)) {
        if (U_FAILURE(status))
            break;
        // Besides being quick, the length test keeps name[i] in bounds in the loop below.
        if (static_cast<size_t>(length) != name.size())
            continue;
        bool equal = true;
        for (int32_t i = 0; i < length && equal; i++) {
            // Adding 32 maps A-Z to a-z. Folding ASCII alone keeps the match independent of the
            // locale.
            char16_t a = id[i] >= 'A' && id[i] <= 'Z' ? static_cast<char16_t>(id[i] + 32) : id[i];
            char16_t b = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char16_t>(name[i] + 32) : name[i];
            equal = a == b;
        }
        if (!equal)
            continue;
        UErrorCode canonicalStatus = U_ZERO_ERROR;
        result = fetchICUText(
            [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
                return RuntimeICUBinder::call<ICU::ucal_getCanonicalTimeZoneID>(id, length, buffer, capacity, nullptr, code);
            },
            canonicalStatus);
        // If ICU gives no canonical name for this match, the search goes on.
        if (!result.empty())
            break;
    }
    RuntimeICUBinder::call<ICU::uenum_close>(zones);
    // ECMA-402 uses the plain name "UTC" where ICU's canonical names carry the "Etc/" prefix.
    if (result == u"Etc/UTC" || result == u"Etc/GMT")
        return u"UTC";
    return result;
}

} // namespace Intl

// Resolves the locale, time zone and components, then has initializePattern build the formatter.
// Options are read in a deliberate order, since getters make it visible to scripts. A calendar,
// numbering system or time zone that can't be used raises a RangeError.
void IntlDateTimeFormatObject::initialize(
    ExecutionState& state, const Value& locales, const Value& optionsValue, const char* required, const char* defaults)
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    Object* options = Intl::toDateTimeOptions(state, optionsValue, required, defaults);
    IntlRecord opt;
    static const char* const matchers[] = { "lookup", "best fit" };
    opt.insert("localeMatcher",
        Intl::getOption(state, options, "localeMatcher", Intl::OptionType::String, matchers,
            Value(Intl::asciiString("best fit"))));
    Value calendar = Intl::getOption(state, options, "calendar", Intl::OptionType::String, nullptr, 0, Value());
    // An absent option gets no entry in the record, which leaves the choice to the locale.
    // numberingSystem works the same way.
    if (!calendar.isUndefined()) {
        if (!Intl::isValidUnicodeType(calendar.asString()))
            Intl::throwError(state, ErrorCode::RangeError, "The calendar value you gave is not valid");
        opt.insert("ca", calendar);
    }
    Value numberingSystem = Intl::getOption(state, options, "numberingSystem", Intl::OptionType::String, nullptr, 0, Value());
    if (!numberingSystem.isUndefined()) {
        if (!Intl::isValidUnicodeType(numberingSystem.asString()))
            Intl::throwError(state, ErrorCode::RangeError, "The numberingSystem value you gave is not valid");
        opt.insert("nu", numberingSystem);
    }
    Value hour12 = Intl::getOption(state, options, "hour12", Intl::OptionType::Boolean, nullptr, 0, Value());
    static const char* const hourCycles[] = { "h11", "h12", "h23", "h24" };
    Value hourCycle = Intl::getOption(state, options, "hourCycle", Intl::OptionType::String, hourCycles, Value());
    // hour12 outranks hourCycle, which is still read and checked first. Null marks it as
    // overridden, as opposed to undefined for absent, and keeps "hc" out of the locale resolution.
    if (!hour12.isUndefined())
        hourCycle = Value(Value::Null);
    else if (!hourCycle.isUndefined())
        opt.insert("hc", hourCycle);

    // localeData tests these positions, so the order here and its index tests must change
    // together.
    static const char* const relevantKeys[] = { "ca", "nu", "hc" };
    VMInstance* vm = state.context()->vmInstance();
    IntlRecord r = Intl::resolveLocale(state, vm->dateTimeFormatAvailableLocales(), requested, opt, relevantKeys, 3, localeData);
    String* locale = r.find("locale").asString();
    // An explicit hour option may disagree with an "hc" keyword in the tag, so the tag is
    // canonicalized again with that key singled out. If that yields no tag, the resolved one
    // stays.
    if (!hour12.isUndefined() || hourCycle.isString()) {
        LanguageTagParts parts = Intl::canonicalizeLanguageTag(locale->toUTF8StdString(), "hc");
        if (parts.canonicalTag)
            locale = parts.canonicalTag;
    }
    m_locale = locale;
    Value ca = r.find("ca");
    m_calendar = ca.isString() ? ca.asString() : Intl::asciiString("gregory");
    m_hourCycle = r.find("hc").isString() ? r.find("hc") : Value();
    Value nu = r.find("nu");
    m_numberingSystem = nu.isString() ? nu.asString() : Intl::asciiString("latn");

    PatternInputs inputs;
    inputs.dataLocale = r.find("dataLocale").toString(state)->toUTF8StdString();
    // Starts from dataLocale and adds one -u- extension with the resolved choices: "ja" with the
    // Japanese calendar and Latin digits gives "ja-u-ca-japanese-nu-latn".
    inputs.icuLocale = inputs.dataLocale + "-u-ca-" + m_calendar->toUTF8StdString() + "-nu-"
        + m_numberingSystem->toUTF8StdString();

    // Read with a plain get because there is no fixed list of values to check against; the name is
    // looked up among ICU's zones instead.
    Value timeZone = options->get(state, ObjectPropertyName(AtomicString(state, "timeZone"))).value(state, Value(options));
    if (timeZone.isUndefined()) {
        // The VM's own zone is taken as it stands, without canonicalizing.
        const std::string& zone = vm->timezoneID();
        m_timeZone = String::fromUTF8(zone.data(), zone.size());
    } else {
        std::u16string canonical = Intl::canonicalizeTimeZoneName(Intl::unitsOf(timeZone.toString(state)));
        if (canonical.empty())
            Intl::throwError(state, ErrorCode::RangeError, "got invalid timezone value");
        m_timeZone = Intl::stringFromUnits(canonical);
    }
    inputs.timeZone = Intl::unitsOf(m_timeZone);

    // The components as skeleton letters; dayPeriod's letters follow the
    // hour's.
    opt.clear();
    std::string skeleton;
    // Holds dayPeriod's letters, whose row comes before the hour's, until the place for them in
    // the skeleton is reached.
    std::string dayPeriodLetters;
    for (const ComponentOption& component : componentOptions) {
        std::string name = component.name;
        if (name == "fractionalSecondDigits") {
            Value digits = Intl::getNumberOption(state, options, component.name, 1, 3, Value());
            if (!digits.isUndefined()) {
                opt.insert(name, Value(digits.toString(state)));
                // One S for each digit: 3 gives "SSS". getNumberOption is given the range 1 to 3.
                skeleton += std::string(static_cast<size_t>(digits.asNumber()), 'S');
            }
            continue;
        }
        size_t count = 0;
        // The bound of five matters for month, whose list is full and has no null to stop at.
        while (count < 5 && component.values[count])
            count++;
        Value value = Intl::getOption(state, options, component.name, Intl::OptionType::String, component.values, count, Value());
        if (value.isUndefined())
            continue;
        opt.insert(name, Value(value.toString(state)));
        size_t index = 0;
        // Needs no bound, because getOption was given this same list and the value is therefore in
        // it.
        while (!Intl::equalsText(value, component.values[index]))
            index++;
        if (name == "hour") {
            // "j" leaves the choice between a 12-hour and a 24-hour clock to the locale, while
            // hour12 forces "h" or "H". Index 0 is "2-digit", which doubles the letter: with
            // hour12 false it gives "HH".
            const char* letter = hour12.isUndefined() ? "j" : hour12.toBoolean() ? "h" : "H";
            skeleton += index == 0 ? std::string(2, letter[0]) : std::string(letter);
            // Waiting day period letters go right after the hour. A short dayPeriod, numeric hour
            // and 2-digit minute, for example, give "jBmm".
            skeleton += dayPeriodLetters;
            dayPeriodLetters.clear();
            inputs.hourValue = value.asString()->toUTF8StdString();
        } else if (name == "dayPeriod") {
            dayPeriodLetters = component.letters[index];
        } else {
            // Without an hour the day period goes before the minute. If the hour has already taken
            // the letters, the string is empty and nothing is added twice.
            if (name == "minute") {
                skeleton += dayPeriodLetters;
                dayPeriodLetters.clear();
            }
            skeleton += component.letters[index];
        }
    }
    // With neither hour nor minute, the day period ends the skeleton.
    skeleton += dayPeriodLetters;
    inputs.skeleton = units(skeleton);
    // The record was cleared before the loop and now holds component options alone, so it is empty
    // exactly when none was given.
    inputs.hasComponentOption = !opt.isEmpty();

    static const char* const formatMatchers[] = { "basic", "best fit" };
    // The value isn't used: the option is read for the check and the getter call that scripts can
    // observe, and the pattern doesn't depend on it.
    Intl::getOption(state, options, "formatMatcher", Intl::OptionType::String, formatMatchers, Value(Intl::asciiString("best fit")));
    static const char* const styles[] = { "full", "long", "medium", "short" };
    m_dateStyle = Intl::getOption(state, options, "dateStyle", Intl::OptionType::String, styles, Value());
    m_timeStyle = Intl::getOption(state, options, "timeStyle", Intl::OptionType::String, styles, Value());
    inputs.hourCycleOption = hourCycle;
    inputs.hour12 = hour12;
    initializePattern(state, inputs);
}

// Chooses a pattern, settles its hour letters, reads the components back from it and opens the
// formatter, in that order, since each step uses the result of the one before. An ICU failure
// along the way becomes a TypeError.
void IntlDateTimeFormatObject::initializePattern(ExecutionState& state, PatternInputs& inputs)
{
    // The generator opens on the full ICU locale, so that the calendar's own
    // patterns (a Japanese era, for one) are used.
    UErrorCode status = U_ZERO_ERROR;
    // Stays open for the whole method, because the hour cycle step near the end still asks it for
    // patterns.
    GeneratorCloser generator { RuntimeICUBinder::call<ICU::udatpg_open>(inputs.icuLocale.c_str(), &status) };
    if (U_FAILURE(status) || !generator.generator)
        throwInitializeError(state);

    std::u16string pattern;
    if (m_dateStyle.isUndefined() && m_timeStyle.isUndefined()) {
        pattern = bestPattern(generator.generator, inputs.skeleton, status);
        if (U_FAILURE(status))
            throwInitializeError(state);
    } else {
        // Defaults can't trigger this error, since toDateTimeOptions adds none when a style is
        // given.
        if (inputs.hasComponentOption)
            Intl::throwError(
                state, ErrorCode::TypeError, "dateStyle and timeStyle may not be used with other DateTimeFormat options");
        // Undefined maps to UDAT_NONE, which leaves that half out of the pattern. The last branch
        // can treat the rest as short because initialize admits just four names.
        auto style = [](const Value& value) {
            if (value.isUndefined())
                return UDAT_NONE;
            if (Intl::equalsText(value, "full"))
                return UDAT_FULL;
            if (Intl::equalsText(value, "long"))
                return UDAT_LONG;
            return Intl::equalsText(value, "medium") ? UDAT_MEDIUM : UDAT_SHORT;
        };
        // Opened merely to learn the locale's pattern for these styles. ICU takes the time style
        // before the date style.
        DateFormatCloser styleFormat { RuntimeICUBinder::call<ICU::udat_open>(style(m_timeStyle), style(m_dateStyle),
            inputs.icuLocale.c_str(), inputs.timeZone.data(), static_cast<int32_t>(inputs.timeZone.size()), nullptr, -1,
            &status) };
        if (U_FAILURE(status) || !styleFormat.format)
            throwInitializeError(state);
        pattern = Intl::fetchICUText(
            [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
                return RuntimeICUBinder::call<ICU::udat_toPattern>(styleFormat.format, 0, buffer, capacity, code);
            },
            status);
        if (U_FAILURE(status))
            throwInitializeError(state);
        if (!m_timeStyle.isUndefined()) {
            // Stays true only if hourCycle or hour12 was given; otherwise the style keeps the
            // locale's own clock.
            bool adjust = true;
            bool wanted12 = false;
            if (inputs.hourCycleOption.isString())
                wanted12 = Intl::equalsText(inputs.hourCycleOption, "h11") || Intl::equalsText(inputs.hourCycleOption, "h12");
            else if (inputs.hour12.isUndefined())
                adjust = false;
            else
                wanted12 = inputs.hour12.toBoolean();
            std::string patternCycle = hourCycleOfPattern(pattern);
            // Compares 12-hour against 24-hour clocks alone, so h11 and h12 count as agreeing. A
            // pattern "h:mm a" with hour12 false is h12 where a 24-hour clock is wanted, so it is
            // rebuilt.
            if (adjust && !patternCycle.empty() && (patternCycle == "h11" || patternCycle == "h12") != wanted12) {
                // Goes back to a skeleton instead of swapping letters in the pattern, because
                // changing the clock can also add, drop or move the day period and the text around
                // it.
                std::u16string skeleton = Intl::fetchICUText(
                    [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
                        return RuntimeICUBinder::call<ICU::udatpg_getSkeleton>(
                            nullptr, pattern.data(), static_cast<int32_t>(pattern.size()), buffer, capacity, code);
                    },
                    status);
                if (U_FAILURE(status))
                    throwInitializeError(state);
                for (char16_t& unit : skeleton) {
                    if (unit == 'H' || unit == 'h' || unit == 'j')
                        unit = wanted12 ? 'h' : 'H';
                }
                pattern = bestPattern(generator.generator, skeleton, status);
                if (U_FAILURE(status))
                    throwInitializeError(state);
            }
        }
    }

    // Runs for formats with an hour option. hour12 outranks the resolved hour cycle, which in turn
    // outranks the locale's default.
    if (!inputs.hourValue.empty()) {
        // "j" lets the locale pick its clock, so the letter in the answer reveals the default: h12
        // for US English, h23 for German.
        std::string hcDefault = hourCycleOfPattern(plainBestPattern(generator.generator, "jjmm"));
        std::string hc = m_hourCycle.isString() ? m_hourCycle.asString()->toUTF8StdString() : hcDefault;
        if (!inputs.hour12.isUndefined()) {
            // hour12 true keeps the locale's 12-hour clock (h11 where its
            // "h" pattern uses K, as Japanese does), false is always h23.
            if (inputs.hour12.toBoolean())
                hc = hourCycleOfPattern(plainBestPattern(generator.generator, "h")) == "h11" ? "h11" : "h12";
            else
                hc = "h23";
        }
        if (!hc.empty()) {
            m_hourCycle = Value(Intl::asciiString(hc));
            // Has to come before the components are read back, since they take hour12 from the
            // letter that ends up in the pattern.
            pattern = applyHourCycleToPattern(pattern, hc);
        } else {
            m_hourCycle = Value();
        }
    } else {
        m_hourCycle = Value();
    }
    // ICU may pick other widths than those asked for. Reading the final pattern makes
    // resolvedOptions report what is really formatted.
    resolveComponentsFromPattern(state, pattern, !inputs.hourValue.empty());

    status = U_ZERO_ERROR;
    // UDAT_PATTERN in both style positions tells ICU to use the given pattern instead of a
    // predefined style.
    m_formatter = RuntimeICUBinder::call<ICU::udat_open>(UDAT_PATTERN, UDAT_PATTERN, inputs.icuLocale.c_str(), inputs.timeZone.data(),
        static_cast<int32_t>(inputs.timeZone.size()), pattern.data(), static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status) || !m_formatter) {
        if (m_formatter)
            RuntimeICUBinder::call<ICU::udat_close>(m_formatter);
        // Cleared so that the member doesn't keep a pointer to a closed formatter.
        m_formatter = nullptr;
        throwInitializeError(state);
    }
    // Registered once the formatter is known to be good; after this the finalizer closes it, and
    // no other code may.
    addFinalizer(finalize, m_formatter);
    // Gregorian dates before 15 October 1582 stay Gregorian. The status is
    // fresh: udat_open may have left a warning.
    auto* calendar = const_cast<UCalendar*>(RuntimeICUBinder::call<ICU::udat_getCalendar>(m_formatter));
    status = U_ZERO_ERROR;
    const char* type = RuntimeICUBinder::call<ICU::ucal_getType>(calendar, &status);
    // Other calendar types have no switch from Julian to Gregorian, so they are left as they are.
    if (U_SUCCESS(status) && type && !std::strcmp(type, "gregorian")) {
        UErrorCode changeStatus = U_ZERO_ERROR;
        // Moves the switch to the earliest time value there is, so no date that format accepts
        // falls on the Julian side.
        RuntimeICUBinder::call<ICU::ucal_setGregorianChange>(calendar, -maximumTime, &changeStatus);
    }
}

void IntlDateTimeFormatObject::finalize(PointerValue*, void* formatter)
{
    RuntimeICUBinder::call<ICU::udat_close>(static_cast<UDateFormat*>(formatter));
}

// The first hour letter outside quotes decides, and a pattern without one gives an empty string.
// "H 'h' mm" gives h23, because the quoted h is literal text.
std::string IntlDateTimeFormatObject::hourCycleOfPattern(const std::u16string& pattern)
{
    bool quoted = false;
    for (char16_t unit : pattern) {
        if (unit == '\'') {
            // A doubled quote, which stands for an apostrophe, toggles twice and so leaves the
            // state unchanged.
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        switch (unit) {
        case 'K':
            return "h11";
        case 'h':
            return "h12";
        case 'H':
            return "h23";
        case 'k':
            return "h24";
        default:
            break;
        }
    }
    return std::string();
}

// Swaps each unquoted hour letter for the one of the given cycle and keeps the number of letters,
// and with it the width: "hh 'h' mm" with h23 becomes "HH 'h' mm".
std::u16string IntlDateTimeFormatObject::applyHourCycleToPattern(const std::u16string& pattern, const std::string& hourCycle)
{
    // An argument other than h11, h12 or h23 is taken as h24, so callers must not pass an empty
    // string.
    char16_t letter = hourCycle == "h11" ? 'K' : hourCycle == "h12" ? 'h' : hourCycle == "h23" ? 'H' : 'k';
    std::u16string result;
    bool quoted = false;
    for (char16_t unit : pattern) {
        if (unit == '\'')
            quoted = !quoted;
        else if (!quoted && (unit == 'H' || unit == 'K' || unit == 'h' || unit == 'k'))
            unit = letter;
        result.push_back(unit);
    }
    return result;
}

// Walks the pattern in runs of equal letters; the letter names the component and the run's length
// its width. "EEE, MMM d, y" gives a short weekday, a short month, and a numeric day and year. If
// a component occurs twice, the later run wins.
void IntlDateTimeFormatObject::resolveComponentsFromPattern(ExecutionState&, const std::u16string& pattern, bool hasHour)
{
    // Indexed by run length minus one: one to three letters are short, four long, five narrow.
    // Months differ in the first two places, where "M" and "MM" are numbers.
    static const char* const textWidths[] = { "short", "short", "short", "long", "narrow" };
    static const char* const numericWidths[] = { "numeric", "2-digit" };
    static const char* const monthWidths[] = { "numeric", "2-digit", "short", "long", "narrow" };
    bool quoted = false;
    for (size_t i = 0; i < pattern.size();) {
        char16_t unit = pattern[i];
        if (unit == '\'') {
            quoted = !quoted;
            i++;
            continue;
        }
        size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == unit)
            count++;
        // Moves past the run before any test can skip it, so the loop advances in every case.
        i += count;
        // Quoted text and non-ASCII characters are literals, not pattern letters.
        if (quoted || unit >= 128)
            continue;
        auto text = [](const char* value) { return Value(Intl::asciiString(value)); };
        switch (unit) {
        case 'B':
        case 'a':
        case 'b':
            // Keeps the index inside the table; a longer run leaves the component unset. The other
            // length tests below serve the same end.
            if (count <= 5)
                m_dayPeriod = text(textWidths[count - 1]);
            break;
        case 'E':
        case 'c':
        case 'e':
            if (count <= 5)
                m_weekday = text(textWidths[count - 1]);
            break;
        case 'G':
            if (count <= 5)
                m_era = text(textWidths[count - 1]);
            break;
        case 'H':
        case 'K':
        case 'h':
        case 'k':
            if (count <= 2)
                m_hour = text(numericWidths[count - 1]);
            // "h" and "K" are the letters of the 12-hour clocks. The value is recorded only if the
            // hour option was given.
            if (hasHour)
                m_hour12 = Value(unit == 'h' || unit == 'K');
            break;
        case 'L':
        case 'M':
            if (count <= 5)
                m_month = text(monthWidths[count - 1]);
            break;
        case 'S':
            // The run length is the number of digits, so "SSS" gives 3.
            m_fractionalSecondDigits = Value(static_cast<double>(count));
            break;
        case 'V':
        case 'v':
        case 'z':
            // One letter is the short name and four the long one; other lengths record nothing.
            if (count == 1)
                m_timeZoneName = text("short");
            else if (count == 4)
                m_timeZoneName = text("long");
            break;
        case 'd':
            if (count <= 2)
                m_day = text(numericWidths[count - 1]);
            break;
        case 'm':
            if (count <= 2)
                m_minute = text(numericWidths[count - 1]);
            break;
        case 's':
            if (count <= 2)
                m_second = text(numericWidths[count - 1]);
            break;
        case 'y':
            if (count <= 2)
                m_year = text(numericWidths[count - 1]);
            break;
        default:
            break;
        }
    }
}

String* IntlDateTimeFormatObject::format(ExecutionState& state, double x)
{
    // Rejects NaN, the infinities and values beyond the time range; the limit itself still passes.
    if (!std::isfinite(x) || std::fabs(x) > maximumTime)
        Intl::throwError(state, ErrorCode::RangeError, "date value is not valid in DateTimeFormat format()");
    // Drops fractions of a millisecond, and adding 0.0 turns a negative zero into a positive one:
    // -0.5 truncates to -0 and ends as 0.
    x = std::trunc(x) + 0.0;
    UErrorCode status = U_ZERO_ERROR;
    std::u16string text = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            return RuntimeICUBinder::call<ICU::udat_format>(m_formatter, x, buffer, capacity, nullptr, code);
        },
        status);
    if (U_FAILURE(status))
        Intl::throwError(state, ErrorCode::TypeError, "failed to format date value");
    return Intl::stringFromUnits(text);
}

// Maps the field numbers ICU reports to ECMA-402 part types. Several ICU fields share a type, such
// as the four for hours. -1 is no ICU field but formatToParts' own mark for literal text, and an
// unlisted field gives an empty string.
const char* IntlDateTimeFormatObject::partTypeOfField(int32_t field)
{
    switch (field) {
    case 0:
        return "era";
    case 1:
    case 18:
    case 20:
    case 30:
        return "year";
    case 2:
    case 26:
        return "month";
    case 3:
    case 21:
        return "day";
    case 4:
    case 5:
    case 15:
    case 16:
        return "hour";
    case 6:
        return "minute";
    case 7:
        return "second";
    case 8:
        return "fractionalSecond";
    case 9:
    case 11:
    case 19:
    case 25:
        return "weekday";
    case 14:
    case 35:
    case 36:
        return "dayPeriod";
    case 17:
        return "timeZoneName";
    case -1:
        return "literal";
    default:
        return "";
    }
}

// Formats once while ICU records where each field lies, fills the gaps between fields with literal
// spans, sorts all spans by position and turns each one into an object with a type and a value.
Value IntlDateTimeFormatObject::formatToParts(ExecutionState& state, double x)
{
    if (!std::isfinite(x) || std::fabs(x) > maximumTime)
        Intl::throwError(state, ErrorCode::RangeError, "date value is not valid in DateTimeFormat formatToParts()");
    x = std::trunc(x) + 0.0;
    UErrorCode status = U_ZERO_ERROR;
    UFieldPositionIterator* iterator = RuntimeICUBinder::call<ICU::ufieldpositer_open>(&status);
    if (U_FAILURE(status) || !iterator)
        Intl::throwError(state, ErrorCode::TypeError, "failed to format date value");
    std::u16string text = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            return RuntimeICUBinder::call<ICU::udat_formatForFields>(m_formatter, x, buffer, capacity, iterator, code);
        },
        status);
    std::vector<IntlFieldSpan> spans;
    int32_t begin = 0;
    int32_t end = 0;
    int32_t field;
    // A negative field number marks the end of the iterator.
    while (U_SUCCESS(status) && (field = RuntimeICUBinder::call<ICU::ufieldpositer_next>(iterator, &begin, &end)) >= 0)
        spans.push_back({ begin, end, field });
    // Closed before the status is tested, so the error path doesn't leak it.
    RuntimeICUBinder::call<ICU::ufieldpositer_close>(iterator);
    if (U_FAILURE(status))
        Intl::throwError(state, ErrorCode::TypeError, "failed to format date value");
    // The literal runs between the fields.
    std::vector<bool> covered(text.size(), false);
    for (const IntlFieldSpan& span : spans) {
        // The clamps keep the index inside the text whatever positions ICU reports.
        for (int32_t p = std::max(span.begin, 0); p < span.end && static_cast<size_t>(p) < text.size(); p++)
            covered[p] = true;
    }
    // Each uncovered stretch becomes one literal. In "1/2/2024" the fields cover 0-1, 2-3 and 4-8,
    // which leaves literals at 1-2 and 3-4.
    for (size_t p = 0; p < text.size();) {
        if (covered[p]) {
            p++;
            continue;
        }
        size_t q = p;
        while (q < text.size() && !covered[q])
            q++;
        spans.push_back({ static_cast<int32_t>(p), static_cast<int32_t>(q), -1 });
        p = q;
    }
    // The literals were appended after the fields, so sorting puts them in place. A stable sort
    // keeps ICU's order for spans that begin at the same position.
    std::stable_sort(spans.begin(), spans.end(), [](const IntlFieldSpan& a, const IntlFieldSpan& b) { return a.begin < b.begin; });
    ValueVector parts;
    for (const IntlFieldSpan& span : spans) {
        auto* part = new Object(state);
        Intl::defineDataProperty(state, part, "type", Value(Intl::asciiString(partTypeOfField(span.field))));
        // Limits both ends to the text, start to stop as well, so the length can't wrap below
        // zero.
        size_t stop = std::min(static_cast<size_t>(span.end), text.size());
        size_t start = std::min(static_cast<size_t>(span.begin), stop);
        Intl::defineDataProperty(state, part, "value", Value(Intl::stringFromUnits(text.substr(start, stop - start))));
        parts.push_back(Value(part));
    }
    return Builtins::createArrayFromList(state, parts.size(), parts.data());
}

// The list order is the property order scripts see. Components that the pattern doesn't contain
// are undefined and left out of the result.
Value IntlDateTimeFormatObject::resolvedOptions(ExecutionState& state)
{
    auto* result = new Object(state);
    const std::pair<const char*, Value> fields[] = {
        { "locale", Value(m_locale) },
        { "calendar", Value(m_calendar) },
        { "numberingSystem", Value(m_numberingSystem) },
        { "timeZone", Value(m_timeZone) },
        { "hourCycle", m_hourCycle },
        { "hour12", m_hour12 },
        { "weekday", m_weekday },
        { "era", m_era },
        { "year", m_year },
        { "month", m_month },
        { "day", m_day },
        { "dayPeriod", m_dayPeriod },
        { "hour", m_hour },
        { "minute", m_minute },
        { "second", m_second },
        { "fractionalSecondDigits", m_fractionalSecondDigits },
        { "timeZoneName", m_timeZoneName },
        { "dateStyle", m_dateStyle },
        { "timeStyle", m_timeStyle },
    };
    for (const auto& field : fields) {
        if (!field.second.isUndefined())
            Intl::defineDataProperty(state, result, field.first, field.second);
    }
    return Value(result);
}

// Without new, the callee stands in for newTarget, so a plain call also returns a formatter. "any"
// and "date" mean that a call without options shows year, month and day.
Value IntlDateTimeFormatObject::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    Object* target = newTarget ? newTarget : state.resolveCallee();
    Object* prototype = Builtins::prototypeFromNewTarget(state, target, &GlobalObject::intlDateTimeFormatPrototype);
    auto* format = new IntlDateTimeFormatObject(state, prototype);
    format->initialize(state, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1), "any", "date");
    return Value(format);
}

Value IntlDateTimeFormatObject::supportedLocalesOf(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, argv[0]);
    return Intl::supportedLocales(state, state.context()->vmInstance()->dateTimeFormatAvailableLocales(), requested,
        Builtins::argument(argc, argv, 1));
}

// Creates the bound function on the first read and keeps it, so later reads return the same
// function object.
Value IntlDateTimeFormatObject::formatGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    IntlDateTimeFormatObject* format = thisFormat(state, thisValue);
    if (!format->m_boundFormat) {
        NativeFunctionObject* function = Builtins::createFunction(state, AtomicString(), builtinBoundFormat, 1);
        // builtinBoundFormat reads the formatter back from this slot.
        function->ensureRareData()->setInternalSlot(format);
        format->m_boundFormat = function;
    }
    return Value(format->m_boundFormat);
}

// The receiver is checked before the argument is converted, so a wrong receiver throws before the
// argument's conversion can run script code.
Value IntlDateTimeFormatObject::formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    IntlDateTimeFormatObject* format = thisFormat(state, thisValue);
    return format->formatToParts(state, dateArgument(state, argv[0]));
}

Value IntlDateTimeFormatObject::resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisFormat(state, thisValue)->resolvedOptions(state);
}

} // namespace Kestrone
