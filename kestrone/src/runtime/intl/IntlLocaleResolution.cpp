/*
 * Turns a `locales` argument into canonical tags, matches them against an available list and
 * settles which extension keywords and options take effect. A class first calls
 * canonicalizeLocaleList, whose output the matchers expect: they compare text exactly and do no
 * canonicalizing of their own. resolveLocale then takes one match from lookupMatcher, merges its
 * "-u-" extension with the caller's options key by key, and writes the surviving keywords back
 * into the tag. The option readers run script through property reads and conversions, so the order
 * in which callers use them can be observed. The one state kept here is the numbering system list,
 * built once per process.
 */
#include "runtime/intl/IntlLocaleResolution.h"

#include "runtime/ArrayLikeOperations.h"
#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlLanguageTag.h"
#include "runtime/intl/IntlLocaleObject.h"
#include "runtime_icu_binder/ICUSignatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace Kestrone {
namespace Intl {

void throwError(ExecutionState& state, ErrorCode code, const char* message)
{
    ErrorObject::throwBuiltinError(state, code, "", false, "", message);
}

void throwIncompatibleReceiver(ExecutionState& state)
{
    throwError(state, ErrorCode::TypeError, "Method called on incompatible receiver");
}

bool equalsText(const Value& value, const char* text)
{
    return value.isString() && value.asString()->equalsASCII(text, std::strlen(text));
}

String* asciiString(const std::string& text)
{
    return String::fromASCII(text.data(), text.size());
}

String* defaultLocale(ExecutionState& state)
{
    // Gives an empty string when the name cannot be read as a tag; the fallbacks below test for
    // that. ICU-style names use '_', so "en_US" has to become "en-US" before it is parsed.
    auto tagOf = [](std::string name) {
        name = VMInstance::normalizeLocale(name);
        std::replace(name.begin(), name.end(), '_', '-');
        return canonicalTagText(name);
    };
    // A VM locale that is no language tag (the "C" of a POSIX system) gives
    // way to ICU's default locale, so that the default is always a locale.
    std::string tag = tagOf(state.context()->vmInstance()->locale());
    if (tag.empty())
        tag = tagOf(RuntimeICUBinder::call<RuntimeICUBinder::ICU::uloc_getDefault>());
    if (tag.empty())
        tag = "en-US";
    return asciiString(tag);
}

LocaleList canonicalizeLocaleList(ExecutionState& state, const Value& locales)
{
    LocaleList list;
    if (locales.isUndefined())
        return list;
    // Remembers tags by their canonical text, so two spellings of one locale count as duplicates.
    // The first occurrence keeps its place, which matters because the matchers prefer earlier
    // entries.
    std::unordered_set<std::string> seen;
    // Numbers, booleans, null and the like are refused before any conversion, so 5 is a TypeError
    // and not the tag "5". A string that is no valid tag is a RangeError.
    auto add = [&](const Value& element) {
        if (!element.isString() && !element.isObject())
            throwError(state, ErrorCode::TypeError, "Type of element of locales must be String or Object");
        // A Locale gives its locale string without a visible ToString.
        String* text = element.isObject() && element.asPointerValue()->isIntlLocaleObject()
            ? static_cast<IntlLocaleObject*>(element.asPointerValue())->locale()
            : element.toString(state);
        std::string tag = text->toUTF8StdString();
        LanguageTagParts parts = canonicalizeTag(tag);
        if (!parts.canonicalTag)
            throwError(state, ErrorCode::RangeError, "got Invalid locale");
        if (seen.insert(parts.canonicalTag->toUTF8StdString()).second)
            list.push_back(parts.canonicalTag);
    };
    // A lone string has to be caught here: toObject below would make it an array-like of single
    // characters. A Locale object likewise stands for one locale and not for a list.
    if (locales.isString() || (locales.isObject() && locales.asPointerValue()->isIntlLocaleObject())) {
        add(locales);
        return list;
    }
    Object* object = locales.toObject(state);
    uint64_t length = ArrayLike::length(state, object);
    ArrayLike::ElementWalk walk(object);
    for (uint64_t index = 0; index < length;) {
        Value element;
        // An index that reads as absent is skipped, not treated as undefined, which `add` would
        // reject with a TypeError. nextForward chooses where to go on, so a sparse object with a
        // huge length need not be tried index by index.
        if (!walk.read(state, index, element)) {
            index = walk.nextForward(state, index, length);
            continue;
        }
        add(element);
        index++;
    }
    return list;
}

// Walks the subtags and drops those from a lone "u" up to the next single-character subtag:
// "de-u-co-phonebk-t-en" gives "de-t-en". The first subtag is copied unseen, as it is the language
// and cannot start an extension.
std::string removeUnicodeExtension(const std::string& tag)
{
    std::string result;
    size_t start = 0;
    bool first = true;
    bool skipping = false;
    // `<=` lets the walk handle the last subtag and an empty tag as well; it ends because `start`
    // becomes size + 1 after the final piece.
    while (start <= tag.size()) {
        size_t end = tag.find('-', start);
        if (end == std::string::npos)
            end = tag.size();
        size_t size = end - start;
        if (first) {
            result.assign(tag, start, size);
            first = false;
        } else {
            // A one-character subtag starts a new extension and so ends the skipped one. This test
            // has to come before the one for 'u', which can then start skipping again or let the
            // subtag through.
            if (skipping && size < 2)
                skipping = false;
            if (!skipping && size == 1 && tag[start] == 'u')
                skipping = true;
            else if (!skipping)
                result.append("-").append(tag, start, size);
        }
        start = end + 1;
    }
    return result;
}

// Drops subtags from the right until the set holds the rest: "zh-Hant-TW", then "zh-Hant", then
// "zh". The tag should come without its "-u-" part, which the callers here remove first.
std::string bestAvailableLocale(VMInstance* vm, const LocaleList& available, const std::string& tag)
{
    const std::unordered_set<std::string>& index = vm->localeSet(available);
    std::string candidate = tag;
    while (!candidate.empty()) {
        if (index.count(candidate))
            return candidate;
        size_t position = candidate.rfind('-');
        if (position == std::string::npos)
            return std::string();
        // When the subtag before the cut is a single character, it goes too, since it means
        // nothing without what followed. "en-a-bb" has its last '-' at 4 and another at 2, so the
        // next candidate is "en" and not "en-a".
        if (position >= 2 && candidate[position - 2] == '-')
            position -= 2;
        candidate.resize(position);
    }
    return std::string();
}

// The first requested locale with any available prefix wins, even if a later one would match more
// exactly. When none matches, the default locale is returned as it is, without a check against
// `available`.
LocaleMatch lookupMatcher(ExecutionState& state, const LocaleList& available, const LocaleList& requested)
{
    VMInstance* vm = state.context()->vmInstance();
    for (String* locale : requested) {
        std::string tag = locale->toUTF8StdString();
        std::string noExtension = removeUnicodeExtension(tag);
        std::string found = bestAvailableLocale(vm, available, noExtension);
        if (found.empty())
            continue;
        // Until an extension is found, the match says "none" with an empty text and index -1. Tags
        // with a private use part leave with that too, so their keywords have no influence on the
        // resolution.
        LocaleMatch match { asciiString(found), std::string(), -1 };
        if (tag == noExtension || tag.find("-x-") != std::string::npos)
            return match;
        size_t start = tag.find("-u-");
        if (start == std::string::npos)
            return match;
        size_t end = tag.size();
        // The extension ends at the next '-', single character, '-' sequence. In
        // "en-u-nu-latn-t-fr" it starts at 2 and the scan stops at 12, giving "-u-nu-latn";
        // without such a sequence it runs to the end of the tag.
        for (size_t i = start + 3; i + 2 < tag.size(); i++) {
            if (tag[i] == '-' && tag[i + 2] == '-') {
                end = i;
                break;
            }
        }
        match.extension = tag.substr(start, end - start);
        // This is a position in the requested tag, not in the found locale, which may be shorter.
        // resolveLocale limits it before inserting there.
        match.extensionIndex = static_cast<long>(start);
        return match;
    }
    return LocaleMatch { defaultLocale(state), std::string(), -1 };
}

// Keys are two characters long, and the fixed offsets 4 ("-nu-") and 3 ("-nu") depend on it.
// `value` stays untouched when the answer is false.
bool unicodeExtensionValue(const std::string& extension, const std::string& key, std::string& value)
{
    std::string search = "-" + key + "-";
    size_t position = extension.find(search);
    if (position != std::string::npos) {
        size_t start = position + 4;
        size_t end = extension.size();
        for (size_t i = start; i < extension.size(); i++) {
            if (extension[i] != '-')
                continue;
            size_t next = extension.find('-', i + 1);
            if (next == std::string::npos)
                next = extension.size();
            // Types may have several subtags of three or more characters, so the value runs until
            // a two-character subtag, which is the next key. For "ca" in
            // "-u-ca-islamic-civil-nu-arab" it is "islamic-civil".
            if (next - i - 1 == 2) {
                end = i;
                break;
            }
        }
        value = extension.substr(start, end - start);
        return true;
    }
    position = extension.find("-" + key);
    // The key as the very last subtag has no type: in "-u-kn" it is found at 2, and 2 + 3 is the
    // whole length.
    if (position != std::string::npos && position + 3 == extension.size()) {
        value.clear();
        return true;
    }
    return false;
}

IntlRecord resolveLocale(ExecutionState& state, const LocaleList& available, const LocaleList& requested,
    const IntlRecord& options, const char* const* relevantKeys, size_t keyCount, LocaleDataFunction localeData)
{
    // "best fit" and "lookup" match alike.
    LocaleMatch match = lookupMatcher(state, available, requested);
    String* foundLocale = match.locale;
    IntlRecord result;
    // The data locale is the bare match; keywords are added to "locale" alone, at the end.
    result.insert("dataLocale", Value(foundLocale));
    std::string supportedExtension = "-u";
    for (size_t keyIndex = 0; keyIndex < keyCount; keyIndex++) {
        std::string key = relevantKeys[keyIndex];
        LocaleData data = localeData(foundLocale, keyIndex);
        auto contains = [&](const std::string& text) {
            for (const std::string& entry : data.values) {
                if (entry == text)
                    return true;
            }
            return false;
        };
        // The start value is the first supported type. With `hasDefault` false the key stays
        // undefined unless the extension or an option supplies a supported type.
        bool hasValue = data.hasDefault && !data.values.empty();
        std::string value = hasValue ? data.values[0] : std::string();
        std::string addition;
        std::string requestedValue;
        if (!match.extension.empty() && unicodeExtensionValue(match.extension, key, requestedValue)) {
            // A key without type means "true" and is written back in its short form, "-kn" rather
            // than "-kn-true".
            if (requestedValue.empty()) {
                if (contains("true")) {
                    value = "true";
                    hasValue = true;
                    addition = "-" + key;
                }
            } else if (contains(requestedValue)) {
                value = requestedValue;
                hasValue = true;
                addition = "-" + key + "-" + requestedValue;
            }
        }
        Value optionValue = options.find(key);
        if (optionValue.isString()) {
            std::string text = optionValue.asString()->toUTF8StdString();
            // An option beats the extension, and an unsupported one is ignored without an error.
            // Clearing `addition` keeps the tag honest: with "-u-nu-arab" requested and option
            // "latn", the result uses latn and must not say arab. If both agree, the keyword stays
            // in the tag.
            if (contains(text) && (!hasValue || text != value)) {
                value = text;
                hasValue = true;
                addition.clear();
            }
        }
        result.insert(key, hasValue ? Value(asciiString(value)) : Value());
        supportedExtension += addition;
    }
    // The text starts as "-u", so more than two characters means that at least one keyword
    // survived. A bare "-u" would not be a valid tag.
    if (supportedExtension.size() > 2) {
        std::string locale = foundLocale->toUTF8StdString();
        if (locale.find("-x-") == std::string::npos) {
            // The index is limited to the matched locale's length: "de-DE-u-co-phonebk" has it at
            // 5, but if "de" matched, the insertion goes to 2 and gives "de-u-co-phonebk".
            size_t at = match.extensionIndex < 0 ? locale.size()
                                                 : std::min(static_cast<size_t>(match.extensionIndex), locale.size());
            locale.insert(at, supportedExtension);
        } else {
            locale += supportedExtension;
        }
        LanguageTagParts parts = canonicalizeTag(locale);
        // If the combined text is not accepted as a tag, the bare match stays the locale.
        if (parts.canonicalTag)
            foundLocale = parts.canonicalTag;
    }
    result.insert("locale", Value(foundLocale));
    return result;
}

// Returns the requested tags themselves, with their extensions and in their order, not the shorter
// available locales they matched.
LocaleList lookupSupportedLocales(ExecutionState& state, const LocaleList& available, const LocaleList& requested)
{
    VMInstance* vm = state.context()->vmInstance();
    LocaleList result;
    for (String* locale : requested) {
        if (!bestAvailableLocale(vm, available, removeUnicodeExtension(locale->toUTF8StdString())).empty())
            result.push_back(locale);
    }
    return result;
}

Value supportedLocales(ExecutionState& state, const LocaleList& available, const LocaleList& requested, const Value& options)
{
    if (!options.isUndefined()) {
        Object* object = options.toObject(state);
        // The matcher is read and checked for its errors only; the lookup below is the same for
        // both values.
        Value matcher = object->get(state, ObjectPropertyName(AtomicString(state, "localeMatcher"))).value(state, Value(object));
        if (!matcher.isUndefined()) {
            String* text = matcher.toString(state);
            if (!text->equalsASCII("lookup", 6) && !text->equalsASCII("best fit", 8))
                throwError(state, ErrorCode::RangeError, "got invalid value on options.localeMatcher");
        }
    }
    LocaleList supported = lookupSupportedLocales(state, available, requested);
    ValueVector values(supported.begin(), supported.end());
    return Builtins::createArrayFromList(state, values.size(), values.data());
}

// `options` must not be null here, unlike in getNumberOption. A Boolean option has to come with an
// empty allowed list, since a Boolean matches no entry and would end in the RangeError.
Value getOption(ExecutionState& state, Object* options, const char* property, OptionType type,
    const char* const* allowed, size_t allowedCount, const Value& fallback)
{
    Value value = options->get(state, ObjectPropertyName(AtomicString(state, property))).value(state, Value(options));
    if (value.isUndefined())
        return fallback;
    if (type == OptionType::Boolean)
        value = Value(value.toBoolean());
    else
        value = Value(value.toString(state));
    if (allowedCount) {
        for (size_t i = 0; i < allowedCount; i++) {
            if (type == OptionType::String ? equalsText(value, allowed[i]) : false)
                return value;
        }
        throwError(state, ErrorCode::RangeError, "got invalid value");
    }
    return value;
}

Value defaultNumberOption(ExecutionState& state, const Value& value, double minimum, double maximum, const Value& fallback)
{
    if (value.isUndefined())
        return fallback;
    double number = value.toNumber(state);
    // The range is tested before rounding down: with a maximum of 21, 21.5 is an error and not 21,
    // while 2.9 gives 2.
    if (std::isnan(number) || number < minimum || number > maximum)
        throwError(state, ErrorCode::RangeError, "Got invalid number option value");
    return Value(std::floor(number));
}

Value getNumberOption(ExecutionState& state, Object* options, const char* property, double minimum, double maximum,
    const Value& fallback)
{
    if (!options)
        return fallback;
    Value value = options->get(state, ObjectPropertyName(AtomicString(state, property))).value(state, Value(options));
    return defaultNumberOption(state, value, minimum, maximum, fallback);
}

std::vector<std::string> numberingSystemsForLocale(String* locale)
{
    using namespace RuntimeICUBinder;
    // The list is the same for all locales and costs an ICU open per system, so it is built once,
    // under call_once for threads. It is not freed, and if ICU cannot list the names it stays
    // empty.
    static std::once_flag once;
    static std::vector<std::string>* nonAlgorithmic;
    std::call_once(once, [] {
        nonAlgorithmic = new std::vector<std::string>();
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration* names = call<ICU::unumsys_openAvailableNames>(&status);
        if (U_FAILURE(status) || !names)
            return;
        while (const char* name = call<ICU::uenum_next>(names, nullptr, &status)) {
            if (U_FAILURE(status))
                break;
            // A separate status keeps one system that fails to open from ending the enumeration,
            // as ICU calls do nothing once their status holds an error.
            UErrorCode openStatus = U_ZERO_ERROR;
            UNumberingSystem* system = call<ICU::unumsys_openByName>(name, &openStatus);
            if (U_SUCCESS(openStatus) && system && !call<ICU::unumsys_isAlgorithmic>(system))
                nonAlgorithmic->push_back(name);
            if (system)
                call<ICU::unumsys_close>(system);
        }
        call<ICU::uenum_close>(names);
    });
    std::vector<std::string> result;
    UErrorCode status = U_ZERO_ERROR;
    std::string text = locale->toUTF8StdString();
    UNumberingSystem* system = call<ICU::unumsys_open>(text.c_str(), &status);
    // Without the locale's own system the list starts with "latn".
    std::string defaultName = "latn";
    if (U_SUCCESS(status) && system) {
        if (const char* name = call<ICU::unumsys_getName>(system))
            defaultName = name;
    }
    if (system)
        call<ICU::unumsys_close>(system);
    // The default has to be first because resolveLocale takes element 0 as the start value. It can
    // occur again further on, which does not disturb a search for a match.
    result.push_back(defaultName);
    result.insert(result.end(), nonAlgorithmic->begin(), nonAlgorithmic->end());
    return result;
}

// Just the first requested locale counts; later ones are validated but not tried when it has no
// match.
std::string caseMappingLocale(ExecutionState& state, const Value& locales)
{
    LocaleList requested = canonicalizeLocaleList(state, locales);
    String* candidate = requested.empty() ? defaultLocale(state) : requested[0];
    VMInstance* vm = state.context()->vmInstance();
    return bestAvailableLocale(vm, vm->caseMappingAvailableLocales(), removeUnicodeExtension(candidate->toUTF8StdString()));
}

} // namespace Intl
} // namespace Kestrone
