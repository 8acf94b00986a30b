/*
 * Formats a signed amount of a time unit as a phrase, either as one string or as an array of typed
 * parts. The constructor resolves the locale together with its numbering system and opens one ICU
 * formatter, which later calls share. Both formatting members pass through checkedUnit, which
 * validates the amount and maps the unit name to ICU's number, and both let the "numeric" option
 * choose between two ICU entry points. The parts variant also needs a result object and a field
 * iterator for each call, held in a small struct that releases them. The natives at the end check
 * the receiver and convert the arguments first.
 */
#include "runtime/intl/IntlRelativeTimeFormatObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlNumberFormat.h"
#include "runtime/intl/IntlObject.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// Inclusive limit on both sides: 8.64e15 and -8.64e15 themselves are accepted.
constexpr double maximumValue = 8.64e15;

// The cast is valid because the virtual type test has passed; for other values
// throwIncompatibleReceiver must not return.
IntlRelativeTimeFormatObject* thisRelativeTimeFormat(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIntlRelativeTimeFormatObject())
        Intl::throwIncompatibleReceiver(state);
    return static_cast<IntlRelativeTimeFormatObject*>(thisValue.asPointerValue());
}

[[noreturn]] void throwRelativeTimeFormatError(ExecutionState& state)
{
    Intl::throwError(state, ErrorCode::TypeError, "failed to format time");
}

// The value and unit checks shared by format and formatToParts.
int checkedUnit(ExecutionState& state, String* unit, double x, bool toParts, const char*& name)
{
    // NaN needs its own test because its comparisons with both limits are false, so it would slip
    // through the range check. The amount is tested before the unit, so when both are bad the
    // error is about the value.
    if (std::isnan(x) || std::isinf(x) || x > maximumValue || x < -maximumValue) {
        Intl::throwError(state, ErrorCode::RangeError,
            toParts ? "value is not valid in RelativeTimeFormat formatToParts()"
                    : "value is not valid in RelativeTimeFormat format()");
    }
    // On success this also sets name to the singular form, which formatToParts puts into its
    // parts.
    int icuUnit = Intl::relativeTimeUnit(unit, name);
    if (icuUnit < 0) {
        Intl::throwError(state, ErrorCode::RangeError,
            toParts ? "unit is invalid in RelativeTimeFormat formatToParts()" : "unit is invalid in RelativeTimeFormat format()");
    }
    return icuUnit;
}

// Closes the per-call ICU objects of formatToParts on every path.
struct RelativeTimePartsHandles {
    // Both start as null, so the destructor can tell which of them were opened when a throw cuts
    // the call short.
    UFormattedRelativeDateTime* result = nullptr;
    UConstrainedFieldPosition* position = nullptr;
    ~RelativeTimePartsHandles()
    {
        if (position)
            RuntimeICUBinder::call<ICU::ucfpos_close>(position);
        if (result)
            RuntimeICUBinder::call<ICU::ureldatefmt_closeResult>(result);
    }
};

} // namespace

namespace Intl {

int relativeTimeUnit(String* unit, const char*& name)
{
    // The position in this list is the returned number, and it has to agree with ICU's
    // URelativeDateTimeUnit values, which start with year at 0. Reordering the names would format
    // the wrong unit, and the loop bound of 8 must match the length.
    static const char* const names[] = { "year", "quarter", "month", "week", "day", "hour", "minute", "second" };
    std::string text = utf8Of(unit);
    for (int i = 0; i < 8; i++) {
        size_t length = std::strlen(names[i]);
        // Accepts the exact name or the name plus a single "s". "days" has length 3 + 1, starts
        // with "day" and ends in "s", so it returns 4 with name set to "day"; "dayss" is too long
        // and "Day" differs in case.
        if (text == names[i] || (text.size() == length + 1 && !text.compare(0, length, names[i]) && text.back() == 's')) {
            name = names[i];
            return i;
        }
    }
    // The caller's name is left untouched here.
    return -1;
}

} // namespace Intl

// Callback that the constructor hands to resolveLocale. keyIndex counts into relevantKeys, where
// "nu" at index 0 is the sole entry; another index gets empty data. A key added to that list needs
// a branch here.
Intl::LocaleData IntlRelativeTimeFormatObject::localeData(String* locale, size_t keyIndex)
{
    Intl::LocaleData data;
    if (keyIndex == 0)
        data.values = Intl::numberingSystemsForLocale(locale);
    return data;
}

// The order of the option reads is visible to scripts through getters: localeMatcher and
// numberingSystem come before locale resolution, style and numeric after it. All of them are read
// before the formatter is opened, so a throw from one leaves no handle behind.
IntlRelativeTimeFormatObject::IntlRelativeTimeFormatObject(
    ExecutionState& state, Object* prototype, const Value& locales, const Value& optionsValue)
    : Object(state, prototype)
    , m_locale(String::emptyString())
    , m_dataLocale(String::emptyString())
    , m_numberingSystem(String::emptyString())
    , m_style(String::emptyString())
    , m_numeric(String::emptyString())
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    Object* options = Intl::optionsObject(state, optionsValue);

    IntlRecord opt;
    static const char* const matchers[] = { "lookup", "best fit" };
    opt.insert("localeMatcher",
        Intl::getOption(state, options, "localeMatcher", Intl::OptionType::String, matchers, Value(Intl::asciiString("best fit"))));
    // There is no fixed list of allowed values, so a null list is passed and the syntax is checked
    // separately below. The default is undefined, which keeps "not given" apart from any string.
    Value numberingSystem = Intl::getOption(state, options, "numberingSystem", Intl::OptionType::String, nullptr, 0, Value());
    if (!numberingSystem.isUndefined()) {
        if (!Intl::isValidUnicodeType(numberingSystem.asString()))
            Intl::throwError(state, ErrorCode::RangeError, "The numberingSystem value you gave is not valid");
        // The key must be spelled as in relevantKeys, so that the resolver can match the option
        // with the extension key. Without the option no entry is made.
        opt.insert("nu", numberingSystem);
    }
    static const char* const relevantKeys[] = { "nu" };
    IntlRecord r = Intl::resolveLocale(
        state, state.context()->vmInstance()->relativeTimeFormatAvailableLocales(), requested, opt, relevantKeys, 1, localeData);
    // Reads a resolved field as a string. An absent key gives the empty value, which is not a
    // string and becomes the empty string, so the pointers below can be used without null checks.
    auto entry = [&](const char* key) {
        Value value = r.find(key);
        return value.isString() ? value.asString() : String::emptyString();
    };
    // The two locales serve different ends: locale is what resolvedOptions reports, while
    // dataLocale is what the formatter is opened with.
    String* locale = entry("locale");
    String* dataLocale = entry("dataLocale");
    String* nu = entry("nu");

    static const char* const styles[] = { "long", "short", "narrow" };
    Value style = Intl::getOption(state, options, "style", Intl::OptionType::String, styles, Value(Intl::asciiString("long")));
    static const char* const numerics[] = { "always", "auto" };
    Value numeric = Intl::getOption(state, options, "numeric", Intl::OptionType::String, numerics, Value(Intl::asciiString("always")));

    // The numbering system reaches ICU as a keyword of the data locale.
    std::string icuLocale = Intl::utf8Of(dataLocale);
    // A data locale "ar" with the system "latn" gives "ar-u-nu-latn". With an empty nu nothing is
    // appended, and ICU uses the locale's default digits.
    if (!nu->isEmpty())
        icuLocale += "-u-nu-" + Intl::utf8Of(nu);
    // Whatever is neither "short" nor "narrow" is treated as long, which is also the option's
    // default.
    UDateRelativeDateTimeFormatterStyle width = Intl::equalsText(style, "short") ? UDAT_STYLE_SHORT
        : Intl::equalsText(style, "narrow")                                      ? UDAT_STYLE_NARROW
                                                                                 : UDAT_STYLE_LONG;
    UErrorCode status = U_ZERO_ERROR;
    // The null argument stands for a number format; ICU then creates a default one for the locale,
    // and that is how the numbering system keyword takes effect.
    URelativeDateTimeFormatter* formatter
        = RuntimeICUBinder::call<ICU::ureldatefmt_open>(icuLocale.c_str(), nullptr, width, UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status) || !formatter) {
        // No finalizer exists at this point, so the handle has to be released here before the
        // throw.
        if (formatter)
            RuntimeICUBinder::call<ICU::ureldatefmt_close>(formatter);
        Intl::throwError(state, ErrorCode::TypeError, "failed to initialize RelativeTimeFormat");
    }
    m_locale = locale;
    m_dataLocale = dataLocale;
    m_numberingSystem = nu;
    m_style = style.asString();
    m_numeric = numeric.asString();
    m_formatter = formatter;
    // Comes after m_formatter is set and after the last throw, so from here on the finalizer alone
    // closes the formatter.
    addFinalizer(finalize, nullptr);
}

void IntlRelativeTimeFormatObject::finalize(PointerValue* self, void*)
{
    auto* object = static_cast<IntlRelativeTimeFormatObject*>(self);
    if (object->m_formatter)
        RuntimeICUBinder::call<ICU::ureldatefmt_close>(object->m_formatter);
}

// Checks the input, then lets ICU write the phrase into a buffer supplied by fetchICUText. Nothing
// is stored on the object, so calls do not affect one another.
String* IntlRelativeTimeFormatObject::format(ExecutionState& state, String* unit, double x)
{
    const char* name = nullptr;
    URelativeDateTimeUnit icuUnit = checkedUnit(state, unit, x, false, name);
    bool always = Intl::equalsText(Value(m_numeric), "always");
    UErrorCode status = U_ZERO_ERROR;
    std::u16string text = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            // The numeric call keeps the number in the phrase, while the other may use a word. For
            // -1 day in English, "always" gives "1 day ago" and "auto" gives "yesterday".
            return always ? RuntimeICUBinder::call<ICU::ureldatefmt_formatNumeric>(m_formatter, x, icuUnit, buffer, capacity, code)
                          : RuntimeICUBinder::call<ICU::ureldatefmt_format>(m_formatter, x, icuUnit, buffer, capacity, code);
        },
        status);
    if (U_FAILURE(status))
        throwRelativeTimeFormatError(state);
    return Intl::stringFromUnits(text);
}

// Formats into an ICU result object instead of a plain buffer, because the result also records
// where the number fields lie. Those positions become spans, and each span becomes one part object
// with a type, a value and, for number fields, a unit.
Value IntlRelativeTimeFormatObject::formatToParts(ExecutionState& state, String* unit, double x)
{
    const char* name = nullptr;
    URelativeDateTimeUnit icuUnit = checkedUnit(state, unit, x, true, name);
    RelativeTimePartsHandles handles;
    UErrorCode status = U_ZERO_ERROR;
    handles.result = RuntimeICUBinder::call<ICU::ureldatefmt_openResult>(&status);
    if (U_FAILURE(status) || !handles.result)
        throwRelativeTimeFormatError(state);
    if (Intl::equalsText(Value(m_numeric), "always"))
        RuntimeICUBinder::call<ICU::ureldatefmt_formatNumericToResult>(m_formatter, x, icuUnit, handles.result, &status);
    else
        RuntimeICUBinder::call<ICU::ureldatefmt_formatToResult>(m_formatter, x, icuUnit, handles.result, &status);
    // No status check is needed between these calls: ICU functions return early on a failure
    // status, so the test below catches a failure from any of them.
    const UFormattedValue* value = RuntimeICUBinder::call<ICU::ureldatefmt_resultAsValue>(handles.result, &status);
    int32_t length = 0;
    const UChar* chars = U_SUCCESS(status) ? RuntimeICUBinder::call<ICU::ufmtval_getString>(value, &length, &status) : nullptr;
    if (U_FAILURE(status) || !chars)
        throwRelativeTimeFormatError(state);
    // The characters belong to the ICU result, so they are copied into a string that can be cut up
    // by index.
    std::u16string text(chars, static_cast<size_t>(length));
    handles.position = RuntimeICUBinder::call<ICU::ucfpos_open>(&status);
    if (U_FAILURE(status))
        throwRelativeTimeFormatError(state);
    // Limits the iteration to number fields. The words around the number are therefore not
    // reported by the loop below.
    RuntimeICUBinder::call<ICU::ucfpos_constrainCategory>(handles.position, UFIELD_CATEGORY_NUMBER, &status);
    std::vector<IntlFieldSpan> spans;
    // nextPosition returns false both at the end and on failure, so the status is tested again
    // after the loop to tell the two apart.
    while (U_SUCCESS(status) && RuntimeICUBinder::call<ICU::ufmtval_nextPosition>(value, handles.position, &status) && U_SUCCESS(status)) {
        int32_t field = RuntimeICUBinder::call<ICU::ucfpos_getField>(handles.position, &status);
        int32_t begin = 0;
        int32_t end = 0;
        RuntimeICUBinder::call<ICU::ucfpos_getIndexes>(handles.position, &begin, &end, &status);
        // Begin and end are UTF-16 offsets with the end exclusive. In "in 3 days" the number is
        // the span 3 to 4.
        spans.push_back({ begin, end, field });
    }
    if (U_FAILURE(status))
        throwRelativeTimeFormatError(state);
    // Works on the raw spans and the full text length, and must run before the parts are built,
    // since the loop below takes one part from each span.
    Intl::normalizeFieldSpans(spans, text.size());

    ValueVector parts;
    for (const IntlFieldSpan& span : spans) {
        auto* part = new Object(state);
        Intl::defineDataProperty(state, part, "type", Value(Intl::asciiString(Intl::numberPartType(span.field, x))));
        // The end is clamped to the text first and the start to that end, so the subtraction
        // cannot wrap and substr cannot throw. In a text of 5 units, a span 4 to 9 gives stop 5,
        // start 4 and a value of one unit.
        size_t stop = std::min(static_cast<size_t>(span.end), text.size());
        size_t start = std::min(static_cast<size_t>(span.begin), stop);
        Intl::defineDataProperty(state, part, "value", Value(Intl::stringFromUnits(text.substr(start, stop - start))));
        // Field -1 marks a span that is not a number field, and such a part gets no unit. The
        // others carry the singular name, so a request for "days" shows "day".
        if (span.field != -1)
            Intl::defineDataProperty(state, part, "unit", Value(Intl::asciiString(name)));
        parts.push_back(Value(part));
    }
    return Builtins::createArrayFromList(state, parts.size(), parts.data());
}

// Builds a fresh object on each call, so a script that changes it does not alter the formatter.
// The data locale is kept internal and not listed.
Value IntlRelativeTimeFormatObject::resolvedOptions(ExecutionState& state)
{
    auto* result = new Object(state);
    Intl::defineDataProperty(state, result, "locale", Value(m_locale));
    Intl::defineDataProperty(state, result, "style", Value(m_style));
    Intl::defineDataProperty(state, result, "numeric", Value(m_numeric));
    Intl::defineDataProperty(state, result, "numberingSystem", Value(m_numberingSystem));
    return Value(result);
}

Value IntlRelativeTimeFormatObject::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        Intl::throwError(state, ErrorCode::TypeError, "Constructor requires 'new'");
    // Comes before the prototype lookup and the option reads, so an ICU that is too old fails
    // without running script getters.
    Intl::checkICUVersion(state, 64, "Intl.RelativeTimeFormat needs 64+ version of ICU");
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::intlRelativeTimeFormatPrototype);
    return Value(new IntlRelativeTimeFormatObject(
        state, prototype, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1)));
}

// Uses the same locale list as the constructor, so the answer agrees with what construction can
// resolve to.
Value IntlRelativeTimeFormatObject::supportedLocalesOf(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, Builtins::argument(argc, argv, 0));
    return Intl::supportedLocales(state, state.context()->vmInstance()->relativeTimeFormatAvailableLocales(), requested,
        Builtins::argument(argc, argv, 1));
}

Value IntlRelativeTimeFormatObject::formatMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    IntlRelativeTimeFormatObject* format = thisRelativeTimeFormat(state, thisValue);
    // The amount is converted before the unit, and both conversions can run script code. They
    // finish before checkedUnit runs, so a unit that cannot become a string throws its own error
    // even if the amount is out of range.
    double x = Builtins::argument(argc, argv, 0).toNumber(state);
    String* unit = Builtins::argument(argc, argv, 1).toString(state);
    return Value(format->format(state, unit, x));
}

Value IntlRelativeTimeFormatObject::formatToPartsMethod(
    ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // Same sequence as formatMethod: receiver, amount, unit. Keeping them alike makes both methods
    // fail in the same order for the same bad arguments.
    IntlRelativeTimeFormatObject* format = thisRelativeTimeFormat(state, thisValue);
    double x = Builtins::argument(argc, argv, 0).toNumber(state);
    String* unit = Builtins::argument(argc, argv, 1).toString(state);
    return format->formatToParts(state, unit, x);
}

Value IntlRelativeTimeFormatObject::resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisRelativeTimeFormat(state, thisValue)->resolvedOptions(state);
}

} // namespace Kestrone
