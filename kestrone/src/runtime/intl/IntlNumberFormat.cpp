/*
 * Implements number formatting by translating options into an ICU number skeleton and keeping the
 * formatter opened from it. initialize reads and checks the options, stores the results in
 * internal slots on a holder object, builds the skeleton from those slots and attaches the ICU
 * handles last. Formatting goes through formatInto, which overwrites the object's shared ICU
 * result, and the text is then copied out of it. formatToParts also takes the field positions and
 * reshapes them into adjoining parts. The function handed out by the format getter shares the
 * holder, so it works without its original receiver.
 */
#include "runtime/intl/IntlNumberFormat.h"

#include "runtime/BigInt.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/Object.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// The slot that marks an initialized object. The prototype's methods and the bound format function
// look for it before they touch any other slot.
const char* const initializedNumberFormat = "initializedNumberFormat";

// The formatter and the one result every format call of the object reuses.
struct NumberFormatHandles {
    UNumberFormatter* formatter;
    UFormattedNumber* result;
};

// Runs as the holder's finalizer and is the one place that releases a completed pair of handles,
// so nothing else may close or delete them.
void closeFormatter(PointerValue*, void* data)
{
    auto* handles = static_cast<NumberFormatHandles*>(data);
    call<ICU::unumf_closeResult>(handles->result);
    call<ICU::unumf_close>(handles->formatter);
    delete handles;
}

// Accepts the formatter object or its bound format function, since slotHolderOf leads from either
// to the same holder. Null means the object has no holder or no handles yet.
NumberFormatHandles* handlesOf(Object* object)
{
    Object* holder = Intl::slotHolderOf(object);
    return holder ? static_cast<NumberFormatHandles*>(holder->extraData()) : nullptr;
}

struct UnitEntry {
    const char* unit;
    const char* type;
};

// The type is the category ICU puts before a unit's name in a skeleton, as in "length-meter";
// "concentr" is ICU's own spelling. A new entry needs the category ICU uses, or opening the
// formatter fails for that unit.
const UnitEntry sanctionedUnits[] = {
    { "acre", "area" }, { "bit", "digital" }, { "byte", "digital" }, { "celsius", "temperature" },
    { "centimeter", "length" }, { "day", "duration" }, { "degree", "angle" }, { "fahrenheit", "temperature" },
    { "fluid-ounce", "volume" }, { "foot", "length" }, { "gallon", "volume" }, { "gigabit", "digital" },
    { "gigabyte", "digital" }, { "gram", "mass" }, { "hectare", "area" }, { "hour", "duration" },
    { "inch", "length" }, { "kilobit", "digital" }, { "kilobyte", "digital" }, { "kilogram", "mass" },
    { "kilometer", "length" }, { "liter", "volume" }, { "megabit", "digital" }, { "megabyte", "digital" },
    { "meter", "length" }, { "mile", "length" }, { "mile-scandinavian", "length" }, { "milliliter", "volume" },
    { "millimeter", "length" }, { "millisecond", "duration" }, { "minute", "duration" }, { "month", "duration" },
    { "ounce", "mass" }, { "percent", "concentr" }, { "petabyte", "digital" }, { "pound", "mass" },
    { "second", "duration" }, { "stone", "mass" }, { "terabit", "digital" }, { "terabyte", "digital" },
    { "week", "duration" }, { "yard", "length" }, { "year", "duration" },
};

// A null `fallback` makes a missing property come out as undefined, which is how callers tell "not
// given" apart. A count of 0 accepts any string.
Value stringOption(ExecutionState& state, Object* options, const char* name, const char* const* allowed,
    size_t count, const char* fallback)
{
    return Intl::getOption(state, options, name, Intl::OptionType::String, allowed, count,
        fallback ? Value(Intl::asciiString(fallback)) : Value());
}

// Meant for slots known to be set: the callers test the style or notation first, because an
// undefined value would turn into the text "undefined".
std::string slotText(ExecutionState& state, Object* holder, const char* name)
{
    return Intl::readSlot(state, holder, name).toString(state)->toUTF8StdString();
}

int slotInteger(ExecutionState& state, Object* holder, const char* name)
{
    return static_cast<int>(Intl::readSlot(state, holder, name).toNumber(state));
}

// Writes skeleton tokens separated by spaces and leaves out those that equal ICU's defaults. USD
// with default options and latn digits gives "currency/USD .00 integer-width/+0
// numbering-system/latn rounding-mode-half-up ". `accounting` is a parameter because the
// currencySign slot exists for the currency style alone.
std::u16string buildSkeleton(ExecutionState& state, Object* holder, bool accounting)
{
    std::string skeleton;
    std::string style = slotText(state, holder, "style");
    if (style == "currency") {
        skeleton += "currency/" + slotText(state, holder, "currency") + " ";
        std::string display = slotText(state, holder, "currencyDisplay");
        // "symbol" adds nothing, as that is ICU's default width.
        if (display == "code")
            skeleton += "unit-width-iso-code ";
        else if (display == "narrowSymbol")
            skeleton += "unit-width-narrow ";
        else if (display == "name")
            skeleton += "unit-width-full-name ";
    } else if (style == "percent") {
        // ICU's percent token only adds the sign, so the scale is needed to show 0.5 as 50%.
        skeleton += "percent scale/100 ";
    } else if (style == "unit") {
        std::string unit = slotText(state, holder, "unit");
        // A compound unit is split around the five characters of "-per-", since ICU takes the two
        // sides as separate tokens. "kilometer-per-hour" becomes "measure-unit/length-kilometer
        // per-measure-unit/duration-hour".
        size_t per = unit.find("-per-");
        if (per == std::string::npos) {
            skeleton += "measure-unit/" + IntlNumberFormat::unitType(unit) + "-" + unit + " ";
        } else {
            std::string numerator = unit.substr(0, per);
            std::string denominator = unit.substr(per + 5);
            skeleton += "measure-unit/" + IntlNumberFormat::unitType(numerator) + "-" + numerator + " ";
            skeleton += "per-measure-unit/" + IntlNumberFormat::unitType(denominator) + "-" + denominator + " ";
        }
        std::string display = slotText(state, holder, "unitDisplay");
        skeleton += display == "short" ? "unit-width-short " : display == "narrow" ? "unit-width-narrow " : "unit-width-full-name ";
    }
    // initialize sets the significant pair, the fraction pair or neither, so at most one precision
    // token is written. With neither, as in plain compact notation, ICU applies its own rounding.
    if (Intl::hasSlot(state, holder, "minimumSignificantDigits")) {
        int minimum = slotInteger(state, holder, "minimumSignificantDigits");
        int maximum = slotInteger(state, holder, "maximumSignificantDigits");
        // '@' is a required digit and '#' an optional one: 2 to 4 gives "@@##". The maximum must
        // not be below the minimum, as a negative count would become a huge string length;
        // initialize makes sure of that.
        skeleton += std::string(minimum, '@') + std::string(maximum - minimum, '#') + " ";
    }
    if (Intl::hasSlot(state, holder, "minimumFractionDigits")) {
        int minimum = slotInteger(state, holder, "minimumFractionDigits");
        int maximum = slotInteger(state, holder, "maximumFractionDigits");
        // 2 to 4 fraction digits give ".00##", and 0 to 0 gives a lone ".", which ICU reads as no
        // fraction at all.
        skeleton += "." + std::string(minimum, '0') + std::string(maximum - minimum, '#') + " ";
    }
    // One '0' stands for each required integer digit, and the '+' lifts the upper limit, so a
    // minimum of 3 ("+000") shows 5 as 005 and leaves 12345 whole.
    skeleton += "integer-width/+" + std::string(slotInteger(state, holder, "minimumIntegerDigits"), '0') + " ";
    if (!Intl::readSlot(state, holder, "useGrouping").isTrue())
        skeleton += "group-off ";
    std::string notation = slotText(state, holder, "notation");
    // These two notations have the same names in a skeleton; "standard" needs no token.
    if (notation == "scientific" || notation == "engineering")
        skeleton += notation + " ";
    else if (notation == "compact")
        skeleton += slotText(state, holder, "compactDisplay") == "long" ? "compact-long " : "compact-short ";
    // Plain "auto" is ICU's default and adds nothing. "never" has no accounting form, because
    // without a sign there is nothing to put in parentheses.
    std::string sign = slotText(state, holder, "signDisplay");
    if (sign == "auto" && accounting)
        skeleton += "sign-accounting ";
    else if (sign == "never")
        skeleton += "sign-never ";
    else if (sign == "always")
        skeleton += accounting ? "sign-accounting-always " : "sign-always ";
    else if (sign == "exceptZero")
        skeleton += accounting ? "sign-accounting-except-zero " : "sign-except-zero ";
    // The numbering system reaches ICU through the skeleton as well: the
    // option may choose one the locale tag does not name.
    skeleton += "numbering-system/" + slotText(state, holder, "numberingSystem") + " ";
    // ICU would otherwise round halves to even, showing 2.5 without fraction digits as 2 instead
    // of 3.
    skeleton += "rounding-mode-half-up ";
    // Widening char by char is correct for ASCII alone, which holds for the tokens and for the
    // checked currency and unit names.
    return std::u16string(skeleton.begin(), skeleton.end());
}

[[noreturn]] void throwNumberFormatError(ExecutionState& state)
{
    Intl::throwError(state, ErrorCode::TypeError, "Failed to format a number");
}

// Copies the text out of the shared result, so it stays valid when the next format call overwrites
// that result.
std::u16string resultText(ExecutionState& state, UFormattedNumber* result)
{
    UErrorCode status = U_ZERO_ERROR;
    std::u16string text = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            return call<ICU::unumf_resultToString>(result, buffer, capacity, code);
        },
        status);
    if (U_FAILURE(status))
        throwNumberFormatError(state);
    return text;
}

// Formats into the object's result; throws when ICU fails.
NumberFormatHandles* formatInto(ExecutionState& state, Object* object, double x, const std::string* decimal)
{
    // Without handles, as when initialization did not finish, the caller gets a TypeError instead
    // of a null pointer passed to ICU.
    NumberFormatHandles* handles = handlesOf(object);
    if (!handles)
        throwNumberFormatError(state);
    UErrorCode status = U_ZERO_ERROR;
    // Decimal text keeps every digit of a BigInt, where a double would lose them beyond 2^53. When
    // `decimal` is given, `x` is not used.
    if (decimal)
        call<ICU::unumf_formatDecimal>(
            handles->formatter, decimal->data(), static_cast<int32_t>(decimal->size()), handles->result, &status);
    else
        call<ICU::unumf_formatDouble>(handles->formatter, x, handles->result, &status);
    if (U_FAILURE(status))
        throwNumberFormatError(state);
    return handles;
}

// The callee itself is passed on as the object to format with: formatGetter stored the holder in
// its internal slot. The `this` value is therefore ignored, and the function can be passed around
// as a plain callback.
Value builtinBoundNumberFormat(ExecutionState& state, const Value&, size_t, Value* argv, Object*)
{
    Object* callee = state.resolveCallee();
    Intl::brandedSlotHolder(state, Value(callee), initializedNumberFormat);
    Value value = argv[0];
    if (value.isNumber())
        return Value(IntlNumberFormat::format(state, callee, value.asNumber()));
    if (value.isUndefined())
        return Value(IntlNumberFormat::format(state, callee, NAN));
    // The conversion may run script and throw. It happens once, and the kind of its result decides
    // the path: a BigInt goes on as base 10 text, anything else as a double.
    Value::NumericResult numeric = value.toNumeric(state);
    if (numeric.isBigInt) {
        String* decimal = static_cast<BigInt*>(numeric.value.asPointerValue())->toString(state, 10);
        return Value(IntlNumberFormat::formatBigInt(state, callee, decimal));
    }
    return Value(IntlNumberFormat::format(state, callee, numeric.value.asNumber()));
}

} // namespace

// The number of fraction digits a currency uses by default: 0 for JPY, 3 for KWD, 4 for CLF, 2 for
// codes not listed. Matching is by upper case, so initialize converts the code first.
int IntlNumberFormat::currencyDigits(const std::u16string& code)
{
    if (code.size() != 3)
        return 2;
    std::string text(code.begin(), code.end());
    for (const char* zero : { "BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW", "PYG", "RWF", "UGX", "UYI",
             "VND", "VUV", "XAF", "XOF", "XPF" }) {
        if (text == zero)
            return 0;
    }
    for (const char* three : { "BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND" }) {
        if (text == three)
            return 3;
    }
    if (text == "CLF" || text == "UYW")
        return 4;
    return 2;
}

bool IntlNumberFormat::isSanctionedSimpleUnitIdentifier(const std::string& unit)
{
    return !unitType(unit).empty();
}

// An exact search of the table. The empty string means "not sanctioned", and
// isSanctionedSimpleUnitIdentifier relies on no entry having an empty type.
std::string IntlNumberFormat::unitType(const std::string& unit)
{
    for (const UnitEntry& entry : sanctionedUnits) {
        if (unit == entry.unit)
            return entry.type;
    }
    return std::string();
}

// Accepts a table unit or exactly two of them around one "-per-". "mile-per-hour" passes;
// "mile-per-hour-per-second" fails because its denominator, "hour-per-second", holds another
// "-per-". buildSkeleton counts on this when it splits the unit at the first one.
bool IntlNumberFormat::isWellFormedUnitIdentifier(const std::string& unit)
{
    if (unit.size() >= 3 && isSanctionedSimpleUnitIdentifier(unit))
        return true;
    size_t per = unit.find("-per-");
    if (per == std::string::npos)
        return false;
    std::string numerator = unit.substr(0, per);
    std::string denominator = unit.substr(per + 5);
    if (denominator.find("-per-") != std::string::npos)
        return false;
    return numerator.size() >= 3 && denominator.size() >= 3 && isSanctionedSimpleUnitIdentifier(numerator)
        && isSanctionedSimpleUnitIdentifier(denominator);
}

// The key index is ignored, since "nu" is the one relevant key. `hasDefault` keeps its initial
// true, so the locale's own numbering system, first in the list, applies unless a supported one is
// requested.
Intl::LocaleData IntlNumberFormat::localeData(String* locale, size_t)
{
    Intl::LocaleData data;
    data.values = Intl::numberingSystemsForLocale(locale);
    return data;
}

Object* IntlNumberFormat::create(ExecutionState& state, const Value& locales, const Value& options, Object* prototype)
{
    if (!prototype)
        prototype = state.context()->globalObject()->intlNumberFormatPrototype(state);
    auto* object = new Object(state, prototype);
    initialize(state, object, locales, options);
    return object;
}

// Property reads, conversions and errors can be observed by script, so the order of the option
// blocks is part of the behaviour and should not be changed. Each error leaves by throwing, with
// the ICU handles not yet attached to the holder.
void IntlNumberFormat::initialize(ExecutionState& state, Object* object, const Value& locales, const Value& optionsValue)
{
    Intl::checkICUVersion(state, 62, "Intl.NumberFormat needs 62+ version of ICU");
    Object* holder = Intl::ensureSlotHolder(state, object);
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    Object* options = optionsValue.isUndefined() ? new Object(state, nullptr) : optionsValue.toObject(state);
    IntlRecord opt;

    static const char* const matchers[] = { "lookup", "best fit" };
    opt.insert("localeMatcher", stringOption(state, options, "localeMatcher", matchers, 2, "best fit"));
    Value numberingSystem = stringOption(state, options, "numberingSystem", nullptr, 0, nullptr);
    if (!numberingSystem.isUndefined()) {
        // This checks the form alone. A well-formed name that the locale data does not list passes
        // here and is then ignored by resolveLocale.
        if (!Intl::isValidUnicodeType(numberingSystem.asString()))
            Intl::throwError(state, ErrorCode::RangeError, "The numberingSystem value you gave is not valid");
        opt.insert("nu", numberingSystem);
    }
    static const char* const relevantKeys[] = { "nu" };
    IntlRecord r = Intl::resolveLocale(
        state, state.context()->vmInstance()->numberFormatAvailableLocales(), requested, opt, relevantKeys, 1, localeData);
    // A value the record holds as undefined becomes an empty string, so the slots below are
    // strings in any case.
    auto recordString = [&](const char* key) {
        Value value = r.find(key);
        return value.isString() ? value : Value(String::emptyString());
    };
    Intl::defineSlot(state, holder, "locale", recordString("locale"));
    Intl::defineSlot(state, holder, "dataLocale", recordString("dataLocale"));
    Intl::defineSlot(state, holder, "numberingSystem", recordString("nu"));

    static const char* const styles[] = { "decimal", "percent", "currency", "unit" };
    Value styleValue = stringOption(state, options, "style", styles, 4, "decimal");
    Intl::defineSlot(state, holder, "style", styleValue);
    std::string style = styleValue.asString()->toUTF8StdString();

    Value currency = stringOption(state, options, "currency", nullptr, 0, nullptr);
    std::u16string currencyCode;
    // The code is checked even when the style is not "currency", so a malformed one throws
    // regardless. It must be three ASCII letters.
    if (!currency.isUndefined()) {
        currencyCode = Intl::unitsOf(currency.asString());
        bool wellFormed = currencyCode.size() == 3;
        // The test for 128 has to come first: isalpha is undefined for values outside the unsigned
        // char range.
        for (char16_t unit : currencyCode)
            wellFormed = wellFormed && unit < 128 && std::isalpha(static_cast<int>(unit));
        if (!wellFormed)
            Intl::throwError(state, ErrorCode::RangeError, "currency is not a well-formed currency code");
        // Lower and upper case ASCII letters are 32 apart, so "usd" becomes "USD", the form
        // currencyDigits compares with.
        for (char16_t& unit : currencyCode)
            unit = unit >= 'a' && unit <= 'z' ? static_cast<char16_t>(unit - 32) : unit;
    }
    if (style == "currency" && currency.isUndefined())
        Intl::throwError(state, ErrorCode::TypeError, "if style option is `currency`, you must specify currency");
    static const char* const currencyDisplays[] = { "code", "symbol", "narrowSymbol", "name" };
    Value currencyDisplay = stringOption(state, options, "currencyDisplay", currencyDisplays, 4, "symbol");
    static const char* const currencySigns[] = { "standard", "accounting" };
    Value currencySign = stringOption(state, options, "currencySign", currencySigns, 2, "standard");
    Value unit = stringOption(state, options, "unit", nullptr, 0, nullptr);
    // As with the currency, a malformed unit throws under any style; being absent is an error for
    // the "unit" style alone.
    if (!unit.isUndefined() && !isWellFormedUnitIdentifier(unit.asString()->toUTF8StdString()))
        Intl::throwError(state, ErrorCode::RangeError, "unit is not a well-formed unit idenitfier");
    if (style == "unit" && unit.isUndefined())
        Intl::throwError(state, ErrorCode::TypeError, "if style option is `unit`, you must specify unit");
    static const char* const unitDisplays[] = { "short", "narrow", "long" };
    Value unitDisplay = stringOption(state, options, "unitDisplay", unitDisplays, 3, "short");
    // Only the slots that belong to the style are set. resolvedOptions reports the slots it finds,
    // so a currency given with the decimal style is checked but not reported.
    if (style == "currency") {
        Intl::defineSlot(state, holder, "currency", Value(Intl::stringFromUnits(currencyCode)));
        Intl::defineSlot(state, holder, "currencyDisplay", currencyDisplay);
        Intl::defineSlot(state, holder, "currencySign", currencySign);
    } else if (style == "unit") {
        Intl::defineSlot(state, holder, "unit", unit);
        Intl::defineSlot(state, holder, "unitDisplay", unitDisplay);
    }

    // The defaults are 0 to 3 fraction digits for decimal and unit, 0 to 0 for percent, and the
    // currency's own count for both ends, such as 2 to 2 for USD.
    int minimumFractionDefault = 0;
    int maximumFractionDefault = 3;
    if (style == "currency")
        minimumFractionDefault = maximumFractionDefault = currencyDigits(currencyCode);
    else if (style == "percent")
        maximumFractionDefault = 0;

    static const char* const notations[] = { "standard", "scientific", "engineering", "compact" };
    Value notation = stringOption(state, options, "notation", notations, 4, "standard");
    Intl::defineSlot(state, holder, "notation", notation);
    Value minimumIntegerDigits = Intl::getNumberOption(state, options, "minimumIntegerDigits", 1, 21, Value(1));
    // Reads a property without converting it. The four digit options are all fetched before the
    // first of them is converted, and whether one is converted at all depends on which others are
    // present.
    auto plainGet = [&](const char* name) {
        return options->get(state, ObjectPropertyName(AtomicString(state, name))).value(state, Value(options));
    };
    Value minimumFraction = plainGet("minimumFractionDigits");
    Value maximumFraction = plainGet("maximumFractionDigits");
    Value minimumSignificant = plainGet("minimumSignificantDigits");
    Value maximumSignificant = plainGet("maximumSignificantDigits");
    Intl::defineSlot(state, holder, "minimumIntegerDigits", minimumIntegerDigits);
    // Significant digits take precedence. The fraction options have then been read but are neither
    // converted nor range checked, and no fraction slots are set.
    if (!minimumSignificant.isUndefined() || !maximumSignificant.isUndefined()) {
        Value minimum = Intl::defaultNumberOption(state, minimumSignificant, 1, 21, Value(1));
        // The chosen minimum is the lower bound for the maximum, so 3 with a maximum of 2 is a
        // RangeError. This is what keeps the digit counts in buildSkeleton from going negative.
        Value maximum = Intl::defaultNumberOption(state, maximumSignificant, minimum.asNumber(), 21, Value(21));
        Intl::defineSlot(state, holder, "minimumSignificantDigits", minimum);
        Intl::defineSlot(state, holder, "maximumSignificantDigits", maximum);
    } else if (!minimumFraction.isUndefined() || !maximumFraction.isUndefined()) {
        Value minimum = Intl::defaultNumberOption(state, minimumFraction, 0, 20, Value(minimumFractionDefault));
        // A missing maximum must not fall below the given minimum: for the decimal style a minimum
        // of 5 gives max(5, 3) = 5, and a minimum of 1 gives 3.
        double fallback = std::max(minimum.asNumber(), static_cast<double>(maximumFractionDefault));
        Value maximum = Intl::defaultNumberOption(state, maximumFraction, minimum.asNumber(), 20, Value(fallback));
        Intl::defineSlot(state, holder, "minimumFractionDigits", minimum);
        Intl::defineSlot(state, holder, "maximumFractionDigits", maximum);
    } else if (!Intl::equalsText(notation, "compact")) {
        Intl::defineSlot(state, holder, "minimumFractionDigits", Value(minimumFractionDefault));
        Intl::defineSlot(state, holder, "maximumFractionDigits", Value(maximumFractionDefault));
    }
    static const char* const compactDisplays[] = { "short", "long" };
    // Read and checked for every notation, but stored for compact alone, so resolvedOptions leaves
    // it out otherwise.
    Value compactDisplay = stringOption(state, options, "compactDisplay", compactDisplays, 2, "short");
    if (Intl::equalsText(notation, "compact"))
        Intl::defineSlot(state, holder, "compactDisplay", compactDisplay);
    Value useGrouping = Intl::getOption(state, options, "useGrouping", Intl::OptionType::Boolean, nullptr, 0, Value(true));
    Intl::defineSlot(state, holder, "useGrouping", useGrouping);
    static const char* const signDisplays[] = { "auto", "never", "always", "exceptZero" };
    Intl::defineSlot(state, holder, "signDisplay", stringOption(state, options, "signDisplay", signDisplays, 4, "auto"));

    // Set once the options have all been accepted, so an object whose options threw does not pass
    // for an initialized one. The skeleton is built afterwards because it reads the slots set
    // above.
    Intl::defineSlot(state, holder, initializedNumberFormat, Value(true), true);
    std::u16string skeleton = buildSkeleton(state, holder, Intl::equalsText(currencySign, "accounting"));
    std::string locale = slotText(state, holder, "locale");
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormatter* formatter = call<ICU::unumf_openForSkeletonAndLocale>(
        skeleton.data(), static_cast<int32_t>(skeleton.size()), locale.c_str(), &status);
    if (U_FAILURE(status) || !formatter) {
        if (formatter)
            call<ICU::unumf_close>(formatter);
        Intl::throwError(state, ErrorCode::TypeError, "Failed to init NumberFormat");
    }
    UFormattedNumber* result = call<ICU::unumf_openResult>(&status);
    // The formatter has no owner yet at this point, so it must be closed here before throwing.
    if (U_FAILURE(status) || !result) {
        call<ICU::unumf_close>(formatter);
        Intl::throwError(state, ErrorCode::TypeError, "Failed to init NumberFormat");
    }
    auto* handles = new NumberFormatHandles { formatter, result };
    // Both calls are needed: the extra data is where handlesOf finds the handles, and the
    // finalizer releases them along with the holder.
    holder->setExtraData(handles);
    holder->addFinalizer(closeFormatter, handles);
}

String* IntlNumberFormat::format(ExecutionState& state, Object* object, double x)
{
    NumberFormatHandles* handles = formatInto(state, object, x, nullptr);
    return Intl::stringFromUnits(resultText(state, handles->result));
}

// `decimal` has to be base 10 text, as ICU parses it itself. The 0 merely fills the place of the
// double.
String* IntlNumberFormat::formatBigInt(ExecutionState& state, Object* object, String* decimal)
{
    std::string text = decimal->toUTF8StdString();
    NumberFormatHandles* handles = formatInto(state, object, 0, &text);
    return Intl::stringFromUnits(resultText(state, handles->result));
}

namespace Intl {

// Turns ICU's overlapping fields into parts that follow one another and cover the text. For
// "1,234.5" ICU reports integer 0-5 with group 1-2 inside it; the integer is cut into 0-1 and 2-5,
// and the sorted result is integer, group, integer, decimal, fraction.
void normalizeFieldSpans(std::vector<IntlFieldSpan>& spans, size_t textLength)
{
    // Integers split around the separators nested in them.
    std::vector<IntlFieldSpan> setAside;
    for (size_t i = 0; i < spans.size();) {
        if (spans[i].field != 0) {
            i++;
            continue;
        }
        IntlFieldSpan integer = spans[i];
        // The integer leaves the list and its pieces collect in `setAside`, so the loop does not
        // meet them again. `i` stays put because the next span has moved into its place.
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
        int32_t begin = integer.begin;
        bool nested = false;
        // `begin` marks where the rest of the integer starts and moves past each nested span. This
        // expects the separators in text order, left to right.
        for (const IntlFieldSpan& span : spans) {
            if (span.begin < integer.begin || span.end > integer.end)
                continue;
            nested = true;
            // Skips the empty piece that would arise when a nested span starts right where the
            // rest begins.
            if (span.begin > begin)
                setAside.push_back({ begin, span.begin, 0 });
            begin = span.end;
        }
        if (!nested)
            setAside.push_back(integer);
        else if (begin < integer.end)
            setAside.push_back({ begin, integer.end, 0 });
    }
    spans.insert(spans.end(), setAside.begin(), setAside.end());

    // Literal runs, for non-finite numbers too ("NaN\u00A0\u20AC").
    std::vector<bool> covered(textLength, false);
    // Marks the text that some field accounts for; the bounds are limited so that a span outside
    // the text cannot write past `covered`.
    for (const IntlFieldSpan& span : spans) {
        for (int32_t p = std::max(span.begin, 0); p < span.end && static_cast<size_t>(p) < textLength; p++)
            covered[p] = true;
    }
    for (size_t p = 0; p < textLength;) {
        if (covered[p]) {
            p++;
            continue;
        }
        size_t q = p;
        // Takes the longest uncovered run as one literal, marked with field -1, which
        // numberPartType knows. In "5 km" the fields 0-1 and 2-4 leave the space at 1-2.
        while (q < textLength && !covered[q])
            q++;
        spans.push_back({ static_cast<int32_t>(p), static_cast<int32_t>(q), -1 });
        p = q;
    }
    // The pieces and literals were appended at the end, so the text order has to be restored. The
    // sort is stable, so spans with the same start keep their relative order.
    std::stable_sort(spans.begin(), spans.end(), [](const IntlFieldSpan& a, const IntlFieldSpan& b) { return a.begin < b.begin; });
}

// The case numbers are ICU's number format fields, plus -1 for the literals added by
// normalizeFieldSpans. A field without a case gives an empty type.
const char* numberPartType(int32_t field, double x)
{
    switch (field) {
    case 0:
        // ICU reports the text for NaN and infinity as the integer field, so the value itself has
        // to tell them apart.
        return std::isnan(x) ? "nan" : std::isinf(x) ? "infinity" : "integer";
    case 1:
        return "fraction";
    case 2:
        return "decimal";
    case 3:
        return "exponentSeparator";
    case 4:
        return "exponentMinusSign";
    case 5:
        return "exponentInteger";
    case 6:
        return "group";
    case 7:
        return "currency";
    case 8:
        return "percentSign";
    case 10:
        // ICU has one sign field for both signs. signbit is also true for -0, which a comparison
        // with 0 would miss.
        return std::signbit(x) ? "minusSign" : "plusSign";
    case 11:
        return "unit";
    case 12:
        return "compact";
    case -1:
        return "literal";
    default:
        return "";
    }
}

} // namespace Intl

Value IntlNumberFormat::formatToParts(ExecutionState& state, Object* object, double x)
{
    NumberFormatHandles* handles = formatInto(state, object, x, nullptr);
    std::u16string text = resultText(state, handles->result);
    UErrorCode status = U_ZERO_ERROR;
    UFieldPositionIterator* iterator = call<ICU::ufieldpositer_open>(&status);
    if (U_FAILURE(status) || !iterator)
        throwNumberFormatError(state);
    call<ICU::unumf_resultGetAllFieldPositions>(handles->result, iterator, &status);
    std::vector<IntlFieldSpan> spans;
    bool finite = std::isfinite(x);
    if (U_SUCCESS(status)) {
        int32_t begin = 0;
        int32_t end = 0;
        int32_t field;
        // A negative field marks the end of the iteration. For NaN and infinity the exponent
        // fields are left out, as such values have no exponent to report.
        while ((field = call<ICU::ufieldpositer_next>(iterator, &begin, &end)) >= 0) {
            if (!finite && (field == 3 || field == 5))
                continue;
            spans.push_back({ begin, end, field });
        }
    }
    // Closed before the status is looked at, so the iterator is released on the error path too.
    call<ICU::ufieldpositer_close>(iterator);
    if (U_FAILURE(status))
        throwNumberFormatError(state);
    Intl::normalizeFieldSpans(spans, text.size());
    ValueVector parts;
    for (const IntlFieldSpan& span : spans) {
        auto* part = new Object(state);
        Intl::defineDataProperty(state, part, "type", Value(Intl::asciiString(Intl::numberPartType(span.field, x))));
        // Limits both ends to the text, and the start to the end: substr throws when its start
        // lies past the string, and a start beyond the end would wrap the unsigned length.
        size_t end = std::min(static_cast<size_t>(span.end), text.size());
        size_t begin = std::min(static_cast<size_t>(span.begin), end);
        Intl::defineDataProperty(state, part, "value", Value(Intl::stringFromUnits(text.substr(begin, end - begin))));
        parts.push_back(Value(part));
    }
    return Builtins::createArrayFromList(state, parts.size(), parts.data());
}

Value IntlNumberFormat::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    // When called without `new` there is no new target and the constructor itself takes its place,
    // so both forms return a new object.
    Object* target = newTarget ? newTarget : state.resolveCallee();
    Object* prototype = Builtins::prototypeFromNewTarget(state, target, &GlobalObject::intlNumberFormatPrototype);
    auto* object = new Object(state, prototype);
    initialize(state, object, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1));
    return Value(object);
}

Value IntlNumberFormat::supportedLocalesOf(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    // The locales are converted before the options are looked at, so an invalid tag is reported
    // ahead of an invalid localeMatcher.
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, argv[0]);
    return Intl::supportedLocales(
        state, state.context()->vmInstance()->numberFormatAvailableLocales(), requested, Builtins::argument(argc, argv, 1));
}

Value IntlNumberFormat::formatGetter(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* holder = Intl::brandedSlotHolder(state, thisValue, initializedNumberFormat);
    // The function is made on the first read and kept in a slot, so repeated reads return the same
    // function object.
    if (Intl::hasSlot(state, holder, "format"))
        return Intl::readSlot(state, holder, "format");
    NativeFunctionObject* function = Builtins::createFunction(state, AtomicString(), builtinBoundNumberFormat, 1);
    // This link to the holder is what lets the function find its slots and ICU handles when it is
    // called.
    function->ensureRareData()->setInternalSlot(holder);
    holder->set(state, ObjectPropertyName(AtomicString(state, "format")), Value(function));
    return Value(function);
}

Value IntlNumberFormat::formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t, Value* argv, Object*)
{
    // Has to come before the cast below, which is valid for objects alone, and before the argument
    // conversion, which may run script.
    Intl::brandedSlotHolder(state, thisValue, initializedNumberFormat);
    double x = argv[0].toNumber(state);
    return formatToParts(state, static_cast<Object*>(thisValue.asPointerValue()), x);
}

Value IntlNumberFormat::resolvedOptions(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    Object* holder = Intl::brandedSlotHolder(state, thisValue, initializedNumberFormat);
    auto* result = new Object(state);
    // The order of the names is the order of the properties in the result. A slot that initialize
    // did not set is skipped rather than reported as undefined, so a default formatter has no
    // "currency" or "unit".
    for (const char* name : { "locale", "numberingSystem", "style", "currency", "currencyDisplay", "currencySign",
             "unit", "unitDisplay", "minimumIntegerDigits", "minimumFractionDigits", "maximumFractionDigits",
             "minimumSignificantDigits", "maximumSignificantDigits", "useGrouping", "notation", "compactDisplay",
             "signDisplay" }) {
        ObjectGetResult found = holder->get(state, ObjectPropertyName(AtomicString(state, name)));
        if (found.hasValue())
            Intl::defineDataProperty(state, result, name, found.value(state, Value(holder)));
    }
    return Value(result);
}

} // namespace Kestrone
