/*
 * Turns a locale list and an options object into a pair of ICU handles, then answers plural
 * category queries from them. The constructor reads the options, resolves the locale and opens the
 * handles; nothing here changes the fields afterwards. Script calls enter through the static
 * natives, which check the receiver and convert the argument before a member does the work. The
 * handles act as a pair: digit settings on the number format influence which category the plural
 * rules return. A finished object may lack plural rules, so the members that use them test for
 * null.
 */
#include "runtime/intl/IntlPluralRulesObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlLocaleResolution.h"
#include "runtime/intl/IntlObject.h"

#include <cmath>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// Gives the natives a typed receiver. The static_cast checks nothing itself, so it relies on the
// type test before it and on throwIncompatibleReceiver not returning.
IntlPluralRulesObject* thisPluralRules(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIntlPluralRulesObject())
        Intl::throwIncompatibleReceiver(state);
    return static_cast<IntlPluralRulesObject*>(thisValue.asPointerValue());
}

Value digitValue(double number)
{
    return Value(number);
}

} // namespace

// Options are read and the locale resolved before an ICU handle is opened, so a throwing getter or
// an out-of-range digit count leaves no handle to close. Both strings start out empty because the
// class gives them no default and their real values are stored last.
IntlPluralRulesObject::IntlPluralRulesObject(
    ExecutionState& state, Object* prototype, const Value& locales, const Value& optionsValue)
    : Object(state, prototype)
    , m_locale(String::emptyString())
    , m_type(String::emptyString())
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    bool hasOptions = !optionsValue.isUndefined();
    Object* options = Intl::optionsObject(state, optionsValue);

    IntlRecord opt;
    static const char* const matchers[] = { "lookup", "best fit" };
    // The matcher is the one option that takes part in choosing the locale, so type and digit
    // settings stay out of this record.
    opt.insert("localeMatcher",
        Intl::getOption(state, options, "localeMatcher", Intl::OptionType::String, matchers, Value(Intl::asciiString("best fit"))));
    static const char* const types[] = { "cardinal", "ordinal" };
    Value type = Intl::getOption(state, options, "type", Intl::OptionType::String, types, Value(Intl::asciiString("cardinal")));

    double minimumIntegerDigits = Intl::getNumberOption(state, options, "minimumIntegerDigits", 1, 21, Value(1)).asNumber();
    double minimumFractionDigits = Intl::getNumberOption(state, options, "minimumFractionDigits", 0, 20, Value(0)).asNumber();
    // The minimum is the lower bound for the maximum, so it has to be read first. The default
    // follows it too: with a minimum of 5 and no maximum, the default is max(5, 3) = 5, where a
    // plain 3 would lie outside the range 5 to 20.
    double maximumFractionDigits = Intl::getNumberOption(state, options, "maximumFractionDigits", minimumFractionDigits, 20,
        Value(std::max(minimumFractionDigits, 3.0))).asNumber();
    if (hasOptions) {
        // These raw reads decide just whether significant digits were asked for; the range checks
        // and defaults come from getNumberOption below.
        Value minimumSignificant = options->get(state, ObjectPropertyName(AtomicString(state, "minimumSignificantDigits"))).value(state, Value(options));
        Value maximumSignificant = options->get(state, ObjectPropertyName(AtomicString(state, "maximumSignificantDigits"))).value(state, Value(options));
        if (!minimumSignificant.isUndefined() || !maximumSignificant.isUndefined()) {
            m_minimumSignificantDigits = Intl::getNumberOption(state, options, "minimumSignificantDigits", 1, 21, Value(1)).asNumber();
            // One bound is enough to switch the mode on, and the other takes its default: a lone
            // minimum of 3 gives 3 to 21, a lone maximum of 2 gives 1 to 2.
            m_maximumSignificantDigits = Intl::getNumberOption(
                state, options, "maximumSignificantDigits", m_minimumSignificantDigits, 21, Value(21)).asNumber();
            m_hasSignificantDigits = true;
        }
    }
    // Stored even when significant digits are in use; resolvedOptions then leaves the fraction
    // pair out.
    m_minimumIntegerDigits = minimumIntegerDigits;
    m_minimumFractionDigits = minimumFractionDigits;
    m_maximumFractionDigits = maximumFractionDigits;

    // No extension keys are passed, hence the null key list, the zero count and the null locale
    // data callback.
    IntlRecord r = Intl::resolveLocale(
        state, state.context()->vmInstance()->pluralRulesAvailableLocales(), requested, opt, nullptr, 0, nullptr);
    Value locale = r.find("locale");
    // A missing "locale" entry comes back as the empty value, which is not a string, so it is
    // replaced before the text is converted.
    String* resolved = locale.isString() ? locale.asString() : String::emptyString();
    std::string localeText = Intl::utf8Of(resolved);

    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* numberFormat = RuntimeICUBinder::call<ICU::unum_open>(UNUM_DECIMAL, nullptr, 0, localeText.c_str(), nullptr, &status);
    if (U_FAILURE(status) || !numberFormat) {
        // The finalizer is not registered yet, so a handle that came with a failure status must be
        // closed by hand before the throw.
        if (numberFormat)
            RuntimeICUBinder::call<ICU::unum_close>(numberFormat);
        Intl::throwError(state, ErrorCode::TypeError, "Failed to init PluralRule");
    }
    // The two digit modes exclude each other: with significant digits on, the integer and fraction
    // settings are not sent to ICU.
    if (m_hasSignificantDigits) {
        RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_SIGNIFICANT_DIGITS_USED, 1);
        RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_MIN_SIGNIFICANT_DIGITS, static_cast<int32_t>(m_minimumSignificantDigits));
        RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_MAX_SIGNIFICANT_DIGITS, static_cast<int32_t>(m_maximumSignificantDigits));
    } else {
        RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_MIN_INTEGER_DIGITS, static_cast<int32_t>(minimumIntegerDigits));
        // Visible fraction digits can change the category. In English, 1 is "one", but with a
        // minimum of 1 fraction digit it is formatted as "1.0", which is "other".
        RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_MIN_FRACTION_DIGITS, static_cast<int32_t>(minimumFractionDigits));
        RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_MAX_FRACTION_DIGITS, static_cast<int32_t>(maximumFractionDigits));
    }
    // ICU rounds half to even by default. With no fraction digits allowed, 0.5 would become 0 that
    // way, but half-up makes it 1, which can select another category.
    RuntimeICUBinder::call<ICU::unum_setAttribute>(numberFormat, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);

    UPluralType pluralType = Intl::equalsText(type, "ordinal") ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL;
    status = U_ZERO_ERROR;
    UPluralRules* pluralRules = RuntimeICUBinder::call<ICU::uplrules_openForType>(localeText.c_str(), pluralType, &status);
    if (!pluralRules) {
        // The rules of the language alone.
        LanguageTagParts parts = Intl::canonicalizeTag(localeText);
        // ICU functions do nothing when handed a failure status, so the code left by the first
        // attempt must be cleared or this retry would fail at once. For "pt-BR" the retry asks for
        // "pt".
        status = U_ZERO_ERROR;
        pluralRules = RuntimeICUBinder::call<ICU::uplrules_openForType>(parts.language.c_str(), pluralType, &status);
    }

    m_locale = resolved;
    m_type = type.asString();
    m_numberFormat = numberFormat;
    // May still be null if the retry failed too. Construction succeeds all the same, and the
    // object then reports no categories.
    m_pluralRules = pluralRules;
    // Registered after the handles are stored, since finalize finds them through the object's
    // fields.
    addFinalizer(finalize, nullptr);
}

void IntlPluralRulesObject::finalize(PointerValue* self, void*)
{
    auto* object = static_cast<IntlPluralRulesObject*>(self);
    if (object->m_pluralRules)
        RuntimeICUBinder::call<ICU::uplrules_close>(object->m_pluralRules);
    if (object->m_numberFormat)
        RuntimeICUBinder::call<ICU::unum_close>(object->m_numberFormat);
}

String* IntlPluralRulesObject::resolvePlural(double n)
{
    // Tested ahead of the null check, so an infinity gives "other" even when no rules were opened.
    // NaN is not an infinity and goes on to ICU.
    if (std::isinf(n))
        return Intl::asciiString("other");
    if (!m_pluralRules)
        return String::emptyString();
    UErrorCode status = U_ZERO_ERROR;
    std::u16string keyword = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            // Passing the number format along makes ICU choose the category for the number as
            // formatted and rounded, not for the raw double.
            return RuntimeICUBinder::call<ICU::uplrules_selectWithFormat>(m_pluralRules, n, m_numberFormat, buffer, capacity, code);
        },
        status);
    return Intl::stringFromUnits(keyword);
}

Value IntlPluralRulesObject::resolvedOptions(ExecutionState& state)
{
    auto* result = new Object(state);
    Intl::defineDataProperty(state, result, "locale", Value(m_locale));
    Intl::defineDataProperty(state, result, "type", Value(m_type));
    Intl::defineDataProperty(state, result, "minimumIntegerDigits", digitValue(m_minimumIntegerDigits));
    // Reports the digit mode that was given to ICU: a script sees either the significant pair or
    // the fraction pair, not both.
    if (m_hasSignificantDigits) {
        Intl::defineDataProperty(state, result, "minimumSignificantDigits", digitValue(m_minimumSignificantDigits));
        Intl::defineDataProperty(state, result, "maximumSignificantDigits", digitValue(m_maximumSignificantDigits));
    } else {
        Intl::defineDataProperty(state, result, "minimumFractionDigits", digitValue(m_minimumFractionDigits));
        Intl::defineDataProperty(state, result, "maximumFractionDigits", digitValue(m_maximumFractionDigits));
    }
    ValueVector categories;
    if (m_pluralRules) {
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration* keywords = RuntimeICUBinder::call<ICU::uplrules_getKeywords>(m_pluralRules, &status);
        if (U_SUCCESS(status) && keywords) {
            int32_t length = 0;
            // A null keyword marks the end of the enumeration as well as a failure, and either one
            // ends the loop with the keywords gathered so far.
            while (const char* keyword = RuntimeICUBinder::call<ICU::uenum_next>(keywords, &length, &status)) {
                if (U_FAILURE(status))
                    break;
                categories.push_back(Value(String::fromASCII(keyword, static_cast<size_t>(length))));
            }
        }
        if (keywords)
            RuntimeICUBinder::call<ICU::uenum_close>(keywords);
    }
    // Defined even without rules; the array is then empty.
    Intl::defineDataProperty(
        state, result, "pluralCategories", Builtins::createArrayFromList(state, categories.size(), categories.data()));
    return Value(result);
}

Value IntlPluralRulesObject::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        Intl::throwError(state, ErrorCode::TypeError, "Constructor requires 'new'");
    // Checked before the arguments are touched, so on an older ICU no option getter runs.
    Intl::checkICUVersion(state, 60, "Intl.PluralRules needs 60+ version of ICU");
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::intlPluralRulesPrototype);
    return Value(new IntlPluralRulesObject(
        state, prototype, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1)));
}

Value IntlPluralRulesObject::supportedLocalesOf(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, Builtins::argument(argc, argv, 0));
    return Intl::supportedLocales(state, state.context()->vmInstance()->pluralRulesAvailableLocales(), requested,
        Builtins::argument(argc, argv, 1));
}

Value IntlPluralRulesObject::select(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // The receiver is checked before toNumber, which can run script code through valueOf; a wrong
    // receiver therefore throws without side effects from the argument.
    IntlPluralRulesObject* rules = thisPluralRules(state, thisValue);
    double n = Builtins::argument(argc, argv, 0).toNumber(state);
    return Value(rules->resolvePlural(n));
}

Value IntlPluralRulesObject::resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisPluralRules(state, thisValue)->resolvedOptions(state);
}

} // namespace Kestrone
