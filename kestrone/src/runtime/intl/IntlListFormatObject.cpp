/*
 * Implements Intl.ListFormat on top of ICU's list formatter. The constructor resolves the locale,
 * reads the options and opens one ICU formatter, which the object owns until its finalizer runs.
 * Both format and formatToParts first drain the script's iterable into a list of strings, then
 * copy these to UTF-16 arrays for a single ICU call. The static methods at the end are the
 * natives, which check the receiver or newTarget and pass the arguments on.
 */
#include "runtime/intl/IntlListFormatObject.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/IteratorObject.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLocaleResolution.h"
#include "runtime/intl/IntlObject.h"

#include <string>
#include <vector>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

// A script can call these methods on any value, so the type test has to come before the cast.
IntlListFormatObject* thisListFormat(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIntlListFormatObject())
        Intl::throwIncompatibleReceiver(state);
    return static_cast<IntlListFormatObject*>(thisValue.asPointerValue());
}

[[noreturn]] void throwFormatError(ExecutionState& state)
{
    Intl::throwError(state, ErrorCode::TypeError, "failed to format string list");
}

// The strings of a list as ICU takes them: pointers to UTF-16 copies and
// their lengths, living for one call.
struct ICUStringList {
    // The units vector is filled completely before pointers are taken: a short std::u16string
    // keeps its characters inside itself, so a later move of the string would leave its pointer
    // dangling. For the same reason units must not change afterwards.
    explicit ICUStringList(const ValueVector& list)
    {
        units.reserve(list.size());
        for (const Value& value : list)
            units.push_back(Intl::unitsOf(value.asString()));
        pointers.reserve(units.size());
        lengths.reserve(units.size());
        for (const std::u16string& text : units) {
            pointers.push_back(text.c_str());
            lengths.push_back(static_cast<int32_t>(text.size()));
        }
    }
    int32_t count() const { return static_cast<int32_t>(units.size()); }

    std::vector<std::u16string> units;
    std::vector<const UChar*> pointers;
    std::vector<int32_t> lengths;
};

// Closes the per-call ICU objects of formatToParts on every path.
struct PartsHandles {
    UFormattedList* result = nullptr;
    UConstrainedFieldPosition* position = nullptr;
    ~PartsHandles()
    {
        // The handles start as null, so a throw before either is opened closes nothing.
        if (position)
            RuntimeICUBinder::call<ICU::ucfpos_close>(position);
        if (result)
            RuntimeICUBinder::call<ICU::ulistfmt_closeResult>(result);
    }
};

} // namespace

namespace Intl {

// Runs script code through the iterator, so it can throw or have side effects at each step.
// Undefined gives an empty list, while null goes on to getIterator. Strings are taken as they are
// and other values are not converted: a number in the list is a TypeError.
ValueVector stringListFromIterable(ExecutionState& state, const Value& iterable)
{
    ValueVector list;
    if (iterable.isUndefined())
        return list;
    IteratorRecord* record = IteratorObject::getIterator(state, iterable);
    while (Object* next = IteratorObject::iteratorStep(state, record)) {
        Value value = IteratorObject::iteratorValue(state, next);
        if (!value.isString()) {
            // Created as a value and not thrown here, because the iterator has to be closed first,
            // with this error as the reason. The push below relies on iteratorClose not returning.
            ErrorObject* error = ErrorObject::createBuiltinError(
                state, ErrorCode::TypeError, String::emptyString(), false, String::emptyString(),
                "iterator value is not String", true);
            IteratorObject::iteratorClose(state, record, Value(error), true);
        }
        list.push_back(value);
    }
    return list;
}

} // namespace Intl

// The steps have effects a script can see, as options may have getters: the locales are read
// first, then localeMatcher, type and style in that order. The ICU formatter is opened last, when
// nothing that runs script code is left, so its handle cannot leak through an option that throws.
IntlListFormatObject::IntlListFormatObject(
    ExecutionState& state, Object* prototype, const Value& locales, const Value& optionsValue)
    : Object(state, prototype)
    , m_locale(String::emptyString())
    , m_type(String::emptyString())
    , m_style(String::emptyString())
{
    Intl::checkICUVersion(state, 67, "Intl.ListFormat needs 67+ version of ICU");
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, locales);
    Object* options = nullptr;
    // A null prototype keeps properties added to Object.prototype from being read as options.
    if (optionsValue.isUndefined())
        options = new Object(state, nullptr);
    else if (optionsValue.isObject())
        options = static_cast<Object*>(optionsValue.asPointerValue());
    else
        Intl::throwError(state, ErrorCode::TypeError, "options must be object");

    IntlRecord opt;
    static const char* const matchers[] = { "lookup", "best fit" };
    opt.insert("localeMatcher",
        Intl::getOption(state, options, "localeMatcher", Intl::OptionType::String, matchers, Value(Intl::asciiString("best fit"))));
    IntlRecord r = Intl::resolveLocale(
        state, state.context()->vmInstance()->listFormatAvailableLocales(), requested, opt, nullptr, 0, nullptr);
    Value locale = r.find("locale");
    String* resolved = locale.isString() ? locale.asString() : String::emptyString();
    static const char* const types[] = { "conjunction", "disjunction", "unit" };
    Value type = Intl::getOption(state, options, "type", Intl::OptionType::String, types, Value(Intl::asciiString("conjunction")));
    static const char* const styles[] = { "narrow", "short", "long" };
    Value style = Intl::getOption(state, options, "style", Intl::OptionType::String, styles, Value(Intl::asciiString("long")));

    // The numbers are ICU's enum values: and 0, or 1, units 2 for the type; wide 0, short 1,
    // narrow 2 for the width. "conjunction" and "long" take the final 0.
    UListFormatterType listType = Intl::equalsText(type, "disjunction") ? 1 : Intl::equalsText(type, "unit") ? 2 : 0;
    UListFormatterWidth width = Intl::equalsText(style, "short") ? 1 : Intl::equalsText(style, "narrow") ? 2 : 0;
    std::string localeText = Intl::utf8Of(resolved);
    UErrorCode status = U_ZERO_ERROR;
    UListFormatter* formatter = RuntimeICUBinder::call<ICU::ulistfmt_openForType>(localeText.c_str(), listType, width, &status);
    // A handle returned together with an error status is closed here, since no finalizer exists
    // for it yet.
    if (U_FAILURE(status) || !formatter) {
        if (formatter)
            RuntimeICUBinder::call<ICU::ulistfmt_close>(formatter);
        Intl::throwError(state, ErrorCode::TypeError, "failed to initialize ListFormat");
    }
    m_locale = resolved;
    m_type = type.asString();
    m_style = style.asString();
    m_formatter = formatter;
    // Registered only once m_formatter is set, so a constructor that throws earlier leaves no
    // finalizer behind.
    addFinalizer(finalize, nullptr);
}

void IntlListFormatObject::finalize(PointerValue* self, void*)
{
    auto* object = static_cast<IntlListFormatObject*>(self);
    if (object->m_formatter)
        RuntimeICUBinder::call<ICU::ulistfmt_close>(object->m_formatter);
}

// The list is read in full before ICU is called, so an iterator that throws leaves no ICU work
// half done. The copies in strings have to live until fetchICUText returns, because the callback
// passes their pointers to ICU.
String* IntlListFormatObject::format(ExecutionState& state, const Value& listValue)
{
    ValueVector list = Intl::stringListFromIterable(state, listValue);
    ICUStringList strings(list);
    UErrorCode status = U_ZERO_ERROR;
    std::u16string text = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            return RuntimeICUBinder::call<ICU::ulistfmt_format>(
                m_formatter, strings.pointers.data(), strings.lengths.data(), strings.count(), buffer, capacity, code);
        },
        status);
    if (U_FAILURE(status))
        throwFormatError(state);
    return Intl::stringFromUnits(text);
}

// ICU reports only where the elements lie; the literals are the gaps between them. In English,
// "A", "B" and "C" give "A, B, and C" with elements at 0-1, 3-4 and 10-11, so the parts are "A",
// ", ", "B", ", and " and "C", with types alternating between element and literal.
Value IntlListFormatObject::formatToParts(ExecutionState& state, const Value& listValue)
{
    ValueVector list = Intl::stringListFromIterable(state, listValue);
    ICUStringList strings(list);
    PartsHandles handles;
    UErrorCode status = U_ZERO_ERROR;
    handles.result = RuntimeICUBinder::call<ICU::ulistfmt_openResult>(&status);
    if (U_FAILURE(status) || !handles.result)
        throwFormatError(state);
    RuntimeICUBinder::call<ICU::ulistfmt_formatStringsToResult>(
        m_formatter, strings.pointers.data(), strings.lengths.data(), strings.count(), handles.result, &status);
    // Each call is made only if the one before succeeded, so a single check below covers
    // formatting, the value and its text.
    const UFormattedValue* value = U_SUCCESS(status) ? RuntimeICUBinder::call<ICU::ulistfmt_resultAsValue>(handles.result, &status) : nullptr;
    int32_t length = 0;
    const UChar* chars = U_SUCCESS(status) ? RuntimeICUBinder::call<ICU::ufmtval_getString>(value, &length, &status) : nullptr;
    if (U_FAILURE(status) || !chars)
        throwFormatError(state);
    // ICU's characters belong to handles.result; this copy lets parts be cut out by index, in the
    // same UTF-16 units ICU counts in.
    std::u16string text(chars, static_cast<size_t>(length));
    handles.position = RuntimeICUBinder::call<ICU::ucfpos_open>(&status);
    if (U_FAILURE(status))
        throwFormatError(state);
    // Limits the iteration to whole list elements; without it ICU would also report its literal
    // fields, and those would be added as elements.
    RuntimeICUBinder::call<ICU::ucfpos_constrainField>(handles.position, UFIELD_CATEGORY_LIST, ULISTFMT_ELEMENT_FIELD, &status);
    if (U_FAILURE(status))
        throwFormatError(state);

    ValueVector parts;
    auto addPart = [&](const char* type, int32_t begin, int32_t end) {
        auto* part = new Object(state);
        part->set(state, ObjectPropertyName(AtomicString(state, "type")), Value(Intl::asciiString(type)), Value(part));
        part->set(state, ObjectPropertyName(AtomicString(state, "value")),
            Value(Intl::stringFromUnits(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)))), Value(part));
        parts.push_back(Value(part));
    };
    // The end of the text already turned into parts. It only moves forward, so the parts joined
    // together give the full text.
    int32_t previousEnd = 0;
    while (true) {
        bool hasMore = RuntimeICUBinder::call<ICU::ufmtval_nextPosition>(value, handles.position, &status);
        if (U_FAILURE(status))
            throwFormatError(state);
        if (!hasMore)
            break;
        int32_t start = 0;
        int32_t limit = 0;
        RuntimeICUBinder::call<ICU::ucfpos_getIndexes>(handles.position, &start, &limit, &status);
        // Positions must be in order, not overlap and stay inside the text; otherwise the substr
        // in addPart would get a negative length or a start beyond the end.
        if (U_FAILURE(status) || start < previousEnd || limit < start || limit > length)
            throwFormatError(state);
        if (previousEnd < start)
            addPart("literal", previousEnd, start);
        addPart("element", start, limit);
        previousEnd = limit;
    }
    // Text after the last element, or the whole text if ICU reported no element.
    if (previousEnd < length)
        addPart("literal", previousEnd, length);
    return Builtins::createArrayFromList(state, parts.size(), parts.data());
}

Value IntlListFormatObject::resolvedOptions(ExecutionState& state)
{
    auto* result = new Object(state);
    Intl::defineDataProperty(state, result, "locale", Value(m_locale));
    Intl::defineDataProperty(state, result, "type", Value(m_type));
    Intl::defineDataProperty(state, result, "style", Value(m_style));
    return Value(result);
}

Value IntlListFormatObject::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        Intl::throwError(state, ErrorCode::TypeError, "Constructor requires 'new'");
    // Reads the prototype from newTarget before the constructor looks at locales or options, an
    // order scripts can observe.
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::intlListFormatPrototype);
    return Value(new IntlListFormatObject(
        state, prototype, Builtins::argument(argc, argv, 0), Builtins::argument(argc, argv, 1)));
}

// Uses the same set of available locales as the constructor, so both answer from the same data.
Value IntlListFormatObject::supportedLocalesOf(ExecutionState& state, const Value&, size_t argc, Value* argv, Object*)
{
    Intl::LocaleList requested = Intl::canonicalizeLocaleList(state, Builtins::argument(argc, argv, 0));
    return Intl::supportedLocales(state, state.context()->vmInstance()->listFormatAvailableLocales(), requested,
        Builtins::argument(argc, argv, 1));
}

Value IntlListFormatObject::formatMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    // The receiver is checked before the list is touched, so a wrong one throws without running
    // the script's iterator.
    IntlListFormatObject* format = thisListFormat(state, thisValue);
    return Value(format->format(state, Builtins::argument(argc, argv, 0)));
}

Value IntlListFormatObject::formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object*)
{
    IntlListFormatObject* format = thisListFormat(state, thisValue);
    return format->formatToParts(state, Builtins::argument(argc, argv, 0));
}

Value IntlListFormatObject::resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)
{
    return thisListFormat(state, thisValue)->resolvedOptions(state);
}

} // namespace Kestrone
