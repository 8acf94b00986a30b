/*
 * Builds Intl.DisplayNames objects and answers their lookups, which turn a code such as a region
 * or currency into its name in the resolved locale. The constructor checks the options in a fixed
 * order, opens the ICU handles and only then stores them with a finalizer that closes them. A
 * lookup first brings the code into canonical form, which also rejects malformed ones, and then
 * picks an ICU call by the stored type. Currency names come from a plain ICU function, date-time
 * field names from the pattern generator, and the others from the display names handle. When ICU
 * has no name, the result is the canonical code or undefined, depending on the fallback option.
 */
#include "runtime/intl/IntlDisplayNamesObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlLocaleResolution.h"
#include "runtime/intl/IntlObject.h"

#include <cstring>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// Checks the receiver of the prototype methods. The object test comes first because the class test
// goes through the pointer, and the cast relies on both having passed.
IntlDisplayNamesObject* thisDisplayNames(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIntlDisplayNamesObject())
        Intl::throwIncompatibleReceiver(state);
    return static_cast<IntlDisplayNamesObject*>(thisValue.asPointerValue());
}

// Raised when ICU fails for a reason other than a missing name; a missing name goes through the
// fallback option instead.
[[noreturn]] void throwQueryError(ExecutionState& state)
{
    Intl::throwError(state, ErrorCode::TypeError, "Failed to query a display name");
}

// Tests ASCII ranges only, so the bytes of a non-ASCII UTF-8 character never count as letters,
// whatever the C locale is.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isCodeDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Shifts ASCII lowercase letters only; digits pass through, so a numeric region such as "419"
// keeps its form.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The date-time field codes and ICU's field numbers.
struct DateTimeField {
    const char* code;
    UDateTimePatternField field;
};
// The numbers are passed to ICU as they stand, so they must match its UDateTimePatternField
// values. They skip 5, 7, 8 and 14, fields that no code here reaches.
const DateTimeField dateTimeFields[] = {
    { "era", 0 }, { "year", 1 }, { "quarter", 2 }, { "month", 3 }, { "weekOfYear", 4 }, { "weekday", 6 },
    { "day", 9 }, { "dayPeriod", 10 }, { "hour", 11 }, { "minute", 12 }, { "second", 13 }, { "timeZoneName", 15 },
};

// Returns a pointer into the static table, which stays valid for the life of the program, or null
// for an unknown code.
const DateTimeField* dateTimeFieldOf(String* code)
{
    for (const DateTimeField& field : dateTimeFields) {
        if (code->equalsASCII(field.code, std::strlen(field.code)))
            return &field;
    }
    return nullptr;
}

} // namespace

// Each option read can run script getters, so the order of the reads is visible to callers and
// must be kept. Both ICU handles stay in locals until everything has succeeded, because no
// finalizer exists before the last line to close them on a throw.
IntlDisplayNamesObject::IntlDisplayNamesObject(
    ExecutionState& state, Object* prototype, const Value& locales, const Value& optionsValue)
    : Object(state, prototype)
    , m_style(String::emptyString())
    , m_type(String::emptyString())
    , m_fallback(String::emptyString())
    , m_locale(String::emptyString())
    , m_languageDisplay(String::emptyString())
{
    Intl::checkICUVersion(state, 61, "Intl.DisplayNames needs 61+ version of ICU");
    // The locales are processed before the options are looked at, so a bad locale list is reported
    // ahead of a bad options value.
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    // Options are mandatory here: undefined is no object either, so leaving them out throws a
    // TypeError.
    if (!optionsValue.isObject())
        Intl::throwError(state, ErrorCode::TypeError, "options must be object");
    auto* options = static_cast<Object*>(optionsValue.asPointerValue());

    IntlRecord opt;
    static const char* const matchers[] = { "lookup", "best fit" };
    opt.insert("localeMatcher",
        Intl::getOption(state, options, "localeMatcher", Intl::OptionType::String, matchers, Value(Intl::asciiString("best fit"))));
    IntlRecord r = Intl::resolveLocale(
        state, state.context()->vmInstance()->displayNamesAvailableLocales(), requested, opt, nullptr, 0, nullptr);
    static const char* const styles[] = { "narrow", "short", "long" };
    Value style = Intl::getOption(state, options, "style", Intl::OptionType::String, styles, Value(Intl::asciiString("long")));
    static const char* const types[] = { "language", "region", "script", "currency", "calendar", "dateTimeField" };
    // The default is undefined, not one of the listed types, so that a missing type can be told
    // apart and rejected just below.
    Value type = Intl::getOption(state, options, "type", Intl::OptionType::String, types, Value());
    if (type.isUndefined())
        Intl::throwError(state, ErrorCode::TypeError, "type of options is required");
    static const char* const fallbacks[] = { "code", "none" };
    Value fallback = Intl::getOption(state, options, "fallback", Intl::OptionType::String, fallbacks, Value(Intl::asciiString("code")));
    Value locale = r.find("locale");
    String* resolved = locale.isString() ? locale.asString() : String::emptyString();
    static const char* const languageDisplays[] = { "dialect", "standard" };
    // Read and stored for every type, since resolvedOptions reports it, although it changes names
    // only when the type is "language".
    Value languageDisplay = Intl::getOption(
        state, options, "languageDisplay", Intl::OptionType::String, languageDisplays, Value(Intl::asciiString("dialect")));

    bool standardNames = Intl::equalsText(type, "language") && Intl::equalsText(languageDisplay, "standard");
    // ICU gets these settings as an array whose length, 4, is repeated in the open call, so a new
    // entry must change both. The length setting has two values only, so "short" and "narrow" open
    // the same kind of handle. UDISPCTX_NO_SUBSTITUTE makes ICU report an error for an unknown
    // code instead of handing the code back, and the lookup depends on that to apply the fallback
    // option.
    UDisplayContext contexts[] = {
        standardNames ? UDISPCTX_STANDARD_NAMES : UDISPCTX_DIALECT_NAMES,
        UDISPCTX_CAPITALIZATION_FOR_STANDALONE,
        Intl::equalsText(style, "long") ? UDISPCTX_LENGTH_FULL : UDISPCTX_LENGTH_SHORT,
        UDISPCTX_NO_SUBSTITUTE,
    };
    std::string localeText = Intl::utf8Of(resolved);
    UErrorCode status = U_ZERO_ERROR;
    ULocaleDisplayNames* displayNames = RuntimeICUBinder::call<ICU::uldn_openForContext>(localeText.c_str(), contexts, 4, &status);
    if (U_FAILURE(status) || !displayNames) {
        if (displayNames)
            RuntimeICUBinder::call<ICU::uldn_close>(displayNames);
        Intl::throwError(state, ErrorCode::TypeError, "failed to initialize DisplayNames");
    }
    // Stays null for every type but "dateTimeField", the one type whose names come from a pattern
    // generator.
    UDateTimePatternGenerator* generator = nullptr;
    if (Intl::equalsText(type, "dateTimeField")) {
        // Clears a warning that the previous open may have left, so the status tells about this
        // call alone.
        status = U_ZERO_ERROR;
        generator = RuntimeICUBinder::call<ICU::udatpg_open>(localeText.c_str(), &status);
        if (U_FAILURE(status) || !generator) {
            if (generator)
                RuntimeICUBinder::call<ICU::udatpg_close>(generator);
            // The display names handle is already open and not yet owned by the object, so it has
            // to be closed by hand before the throw.
            RuntimeICUBinder::call<ICU::uldn_close>(displayNames);
            Intl::throwError(state, ErrorCode::TypeError, "failed to initialize DisplayNames");
        }
    }

    // Nothing below reports an ICU failure, so the object takes over both handles here. The option
    // values are strings by now: each had a default or, for the type, was checked for undefined.
    m_style = style.asString();
    m_type = type.asString();
    m_fallback = fallback.asString();
    m_locale = resolved;
    m_languageDisplay = languageDisplay.asString();
    m_displayNames = displayNames;
    m_patternGenerator = generator;
    addFinalizer(finalize, nullptr);
}

// Closes the handles the object owns. The generator is null unless the type is "dateTimeField",
// hence the separate tests.
void IntlDisplayNamesObject::finalize(PointerValue* self, void*)
{
    auto* object = static_cast<IntlDisplayNamesObject*>(self);
    if (object->m_displayNames)
        RuntimeICUBinder::call<ICU::uldn_close>(object->m_displayNames);
    if (object->m_patternGenerator)
        RuntimeICUBinder::call<ICU::udatpg_close>(object->m_patternGenerator);
}

bool IntlDisplayNamesObject::isValidDateTimeField(String* code)
{
    return dateTimeFieldOf(code);
}

// Checks the code against the syntax of its type and returns the form given to ICU, or throws a
// RangeError. Only the syntax is checked, except for date-time fields, which must be in the table;
// a well-formed code without a name passes and is dealt with by the lookup. The constructor admits
// six types, so whatever is left after the five tests is a currency.
String* IntlDisplayNamesObject::canonicalCode(ExecutionState& state, String* type, String* codeString)
{
    std::string code = Intl::utf8Of(codeString);
    auto fail = [&](const char* message) { Intl::throwError(state, ErrorCode::RangeError, message); };
    if (Intl::equalsText(Value(type), "language")) {
        size_t nul = code.find('\0');
        if (nul != std::string::npos)
            code.resize(nul);
        LanguageTagParts parts = Intl::canonicalizeTag(code);
        if (!parts.canonicalTag)
            fail("Invalid language code");
        return parts.canonicalTag;
    }
    if (Intl::equalsText(Value(type), "region")) {
        // Sizes count UTF-8 bytes, so a single two-byte character has size 2 as well; the letter
        // tests then turn it down. "us" passes as letters and "419" as digits.
        bool letters = code.size() == 2 && isLetter(code[0]) && isLetter(code[1]);
        bool digits = code.size() == 3 && isCodeDigit(code[0]) && isCodeDigit(code[1]) && isCodeDigit(code[2]);
        if (!letters && !digits)
            fail("Invalid region code");
        for (char& c : code)
            c = upper(c);
        return Intl::asciiString(code);
    }
    if (Intl::equalsText(Value(type), "script")) {
        if (code.size() != 4)
            fail("Invalid script code");
        for (char c : code) {
            if (!isLetter(c) && !isCodeDigit(c))
                fail("Invalid script code");
        }
        // Title case, the usual form of script codes: "LATN" becomes "Latn".
        code[0] = upper(code[0]);
        for (size_t i = 1; i < 4; i++)
            code[i] = lower(code[i]);
        return Intl::asciiString(code);
    }
    if (Intl::equalsText(Value(type), "calendar")) {
        // The code is checked as given: ICU's names that the aliases give
        // ("gregorian") are no Unicode types themselves.
        if (!Intl::isUnicodeTypeSequence(code.data(), code.size(), true))
            fail("Invalid calendar code");
        // Three calendars go by another name in ICU's display data; the other codes change in case
        // at most.
        if (code == "gregory")
            code = "gregorian";
        else if (code == "islamicc")
            code = "islamic-civil";
        else if (code == "ethioaa")
            code = "ethiopic-amete-alem";
        for (char& c : code)
            c = lower(c);
        return Intl::asciiString(code);
    }
    if (Intl::equalsText(Value(type), "dateTimeField")) {
        if (!isValidDateTimeField(codeString))
            fail("Invalid dateTimeField code");
        // Returned unchanged, so the table lookup that follows in the caller finds the same entry
        // again and cannot give null.
        return codeString;
    }
    // Currency.
    if (code.size() != 3 || !isLetter(code[0]) || !isLetter(code[1]) || !isLetter(code[2]))
        fail("Invalid currency code");
    for (char& c : code)
        c = upper(c);
    return Intl::asciiString(code);
}

// Converts the argument to a string, which may run script code, then canonicalizes it before any
// ICU call. Throws a RangeError for a malformed code and a TypeError when the ICU query itself
// fails.
Value IntlDisplayNamesObject::of(ExecutionState& state, const Value& codeValue)
{
    String* code = codeValue.isString() ? codeValue.asString() : codeValue.toString(state);
    code = canonicalCode(state, m_type, code);
    std::string codeText = Intl::utf8Of(code);
    // The answer for a code without a name. It holds the canonical code, not the text passed in:
    // "us" as an unknown region would come back as "US".
    Value noName = Intl::equalsText(Value(m_fallback), "none") ? Value() : Value(code);

    if (Intl::equalsText(Value(m_type), "currency")) {
        UCurrNameStyle nameStyle = Intl::equalsText(Value(m_style), "long") ? UCURR_LONG_NAME
            : Intl::equalsText(Value(m_style), "short")                    ? UCURR_SYMBOL_NAME
                                                                            : UCURR_NARROW_SYMBOL_NAME;
        std::u16string units = Intl::unitsOf(code);
        std::string localeText = Intl::utf8Of(m_locale);
        UBool isChoiceFormat = 0;
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        const UChar* name = RuntimeICUBinder::call<ICU::ucurr_getName>(units.c_str(), localeText.c_str(), nameStyle, &isChoiceFormat, &length, &status);
        if (U_FAILURE(status) || !name)
            throwQueryError(state);
        std::u16string text(name, static_cast<size_t>(length));
        // For an unknown currency ICU succeeds with this warning and returns the code itself. Both
        // conditions are needed: the warning can also come with a real name, and a currency's real
        // symbol can be equal to its code.
        if (status == U_USING_DEFAULT_WARNING && text == units)
            return noName;
        return Value(Intl::stringFromUnits(text));
    }

    UErrorCode status = U_ZERO_ERROR;
    std::u16string name;
    if (Intl::equalsText(Value(m_type), "dateTimeField")) {
        // Safe to dereference because canonicalCode has already thrown for codes outside the
        // table.
        UDateTimePatternField field = dateTimeFieldOf(code)->field;
        UDateTimePGDisplayWidth width = Intl::equalsText(Value(m_style), "long") ? UDATPG_WIDE
            : Intl::equalsText(Value(m_style), "short")                         ? UDATPG_ABBREVIATED
                                                                                 : UDATPG_NARROW;
        name = Intl::fetchICUText(
            [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
                return RuntimeICUBinder::call<ICU::udatpg_getFieldDisplayName>(m_patternGenerator, field, width, buffer, capacity, error);
            },
            status);
    } else {
        name = Intl::fetchICUText(
            [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
                if (Intl::equalsText(Value(m_type), "language"))
                    return RuntimeICUBinder::call<ICU::uldn_localeDisplayName>(m_displayNames, codeText.c_str(), buffer, capacity, error);
                if (Intl::equalsText(Value(m_type), "region"))
                    return RuntimeICUBinder::call<ICU::uldn_regionDisplayName>(m_displayNames, codeText.c_str(), buffer, capacity, error);
                if (Intl::equalsText(Value(m_type), "script"))
                    return RuntimeICUBinder::call<ICU::uldn_scriptDisplayName>(m_displayNames, codeText.c_str(), buffer, capacity, error);
                // Only "calendar" gets here, as currencies returned above and date-time fields
                // took the other branch.
                return RuntimeICUBinder::call<ICU::uldn_keyValueDisplayName>(m_displayNames, "calendar", codeText.c_str(), buffer, capacity, error);
            },
            status);
    }
    // How ICU reports a missing name under the no-substitute setting, so it has to be tested
    // before the general failure check, which would throw.
    if (status == U_ILLEGAL_ARGUMENT_ERROR)
        return noName;
    if (U_FAILURE(status))
        throwQueryError(state);
    return Value(Intl::stringFromUnits(name));
}

// Builds a new object on each call from the stored strings, so a caller who changes it does not
// affect later lookups. The properties are defined in the order in which script will enumerate
// them.
Value IntlDisplayNamesObject::resolvedOptions(ExecutionState& state)
{
    auto* result = new Object(state);
    Intl::defineDataProperty(state, result, "locale", Value(m_locale));
    Intl::defineDataProperty(state, result, "style", Value(m_style));
    Intl::defineDataProperty(state, result, "type", Value(m_type));
    Intl::defineDataProperty(state, result, "fallback", Value(m_fallback));
    Intl::defineDataProperty(state, result, "languageDisplay", Value(m_languageDisplay));
    return Value(result);
}

// A null newTarget means a plain call without "new". The prototype is fetched before the locales
// and options are read, so an error there comes first.
Value IntlDisplayNamesObject::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        Intl::throwError(state, ErrorCode::TypeError, "Constructor requires 'new'");
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::intlDisplayNamesPrototype);
    return Value(new IntlDisplayNamesObject(
        state, prototype, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1)));
}

// The receiver is checked before the code is converted, so a wrong receiver throws without running
// the argument's toString.
Value IntlDisplayNamesObject::ofMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    return thisDisplayNames(state, thisValue)->of(state, Builtins::argument(argc, argv, 0));
}

Value IntlDisplayNamesObject::resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisDisplayNames(state, thisValue)->resolvedOptions(state);
}

} // namespace Kestrone
