/*
 * Builds locale objects for scripts from a language tag and optional overrides, and answers
 * questions about them through ICU. The constructor native converts its arguments; the object
 * constructor then gets the base name from applyOptionsToTag, merges the Unicode keywords with the
 * options and writes the full locale string. The simple getters hand out those stored strings,
 * while the list and info queries ask ICU on each call unless a stored field already settles the
 * answer. Maximizing and minimizing make a new object from an edited tag and leave the receiver
 * unchanged. The full string starts with the base name, and likelySubtags depends on that.
 */
#include "runtime/intl/IntlLocaleObject.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/String.h"
#include "runtime/builtins/BuiltinInstallation.h"
#include "runtime/intl/IntlDateTimeFormatObject.h"
#include "runtime/intl/IntlLocaleResolution.h"
#include "runtime/intl/IntlObject.h"

#include <algorithm>
#include <vector>

namespace Kestrone {

using namespace RuntimeICUBinder;

namespace {

const char* const incorrectLocale = "Incorrect locale information provided";

// The order of the two tests matters: the pointer is looked at once the value is known to be an
// object, and the cast is valid only after both have passed.
IntlLocaleObject* thisLocale(ExecutionState& state, const Value& thisValue)
{
    if (!thisValue.isObject() || !thisValue.asPointerValue()->isIntlLocaleObject())
        Intl::throwIncompatibleReceiver(state);
    return static_cast<IntlLocaleObject*>(thisValue.asPointerValue());
}

// Works on single UTF-8 bytes. A byte of a non-ASCII character falls outside both ranges, so text
// that contains one fails the checks built on this.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Empty text passes, so a caller that needs at least one character must test the size as well.
bool allOf(const std::string& text, bool (*test)(char))
{
    return std::all_of(text.begin(), text.end(), test);
}

// Empty pieces are kept: "a--b" gives "a", "" and "b", and empty text gives one empty piece.
// isWellFormedTypeOption relies on this to refuse doubled or trailing hyphens through the piece
// length.
std::vector<std::string> splitAtHyphens(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find('-', start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// A string option without a list of allowed values: undefined or a String.
Value stringOption(ExecutionState& state, Object* options, const char* name)
{
    return Intl::getOption(state, options, name, Intl::OptionType::String, nullptr, 0, Value());
}

// A null field means that neither the tag nor the options gave a value. That differs from an empty
// string, which is returned as a string.
Value stringOrUndefined(String* field)
{
    return field ? Value(field) : Value();
}

// Closes an ICU enumeration on every path out.
struct EnumerationCloser {
    UEnumeration* enumeration;
    ~EnumerationCloser()
    {
        if (enumeration)
            RuntimeICUBinder::call<ICU::uenum_close>(enumeration);
    }
};

[[noreturn]] void throwInvalidLocale(ExecutionState& state)
{
    Intl::throwError(state, ErrorCode::TypeError, "Invalid locale");
}

// Every name of an ICU keyword enumeration, through `convert`, without the
// names `skip` refuses.
template <typename Convert, typename Skip>
Value namesOf(ExecutionState& state, UEnumeration* enumeration, UErrorCode status, Convert convert, Skip skip)
{
    // The closer takes the enumeration before the first check, so the throw below also releases
    // one that came back together with a failed status.
    EnumerationCloser closer { enumeration };
    if (U_FAILURE(status) || !enumeration)
        throwInvalidLocale(state);
    ValueVector names;
    int32_t length = 0;
    // uenum_next returns null both at the end and on failure, so the status has to be checked
    // again after the loop. Without that check a failed enumeration would look like a short but
    // complete list.
    while (const char* name = RuntimeICUBinder::call<ICU::uenum_next>(enumeration, &length, &status)) {
        if (U_FAILURE(status))
            break;
        std::string text(name, static_cast<size_t>(length));
        // The filter sees ICU's own name, before conversion. A caller must therefore compare with
        // ICU's spelling and not with the converted one.
        if (!skip(text))
            names.push_back(Value(Intl::asciiString(convert(text))));
    }
    if (U_FAILURE(status))
        throwInvalidLocale(state);
    return Builtins::createArrayFromList(state, names.size(), names.data());
}

Value singleName(ExecutionState& state, String* name)
{
    Value value(name);
    return Builtins::createArrayFromList(state, 1, &value);
}

} // namespace

namespace Intl {

// Rewrites an ICU locale ID in place as a hyphenated tag and returns its new length, which is at
// most the given one. For example "en_Latn_US@calendar=buddhist" becomes "en-Latn-US" with length
// 10. The caller has to use the returned length, because the old text may still follow it in the
// buffer.
size_t icuLocaleIDToTag(char* buffer, size_t length)
{
    size_t end = 0;
    while (end < length) {
        unsigned char c = static_cast<unsigned char>(buffer[end]);
        // ICU keywords begin at '@' and have no place in the base name, so the rest is cut off
        // there. A zero or non-ASCII byte ends the ID in the same way.
        if (c == '@' || c >= 0x80 || c == 0)
            break;
        if (c == '_')
            buffer[end] = '-';
        end++;
    }
    // The terminator is written only if it fits inside the given length. An ID that fills the
    // whole buffer stays unterminated.
    if (end < length)
        buffer[end] = '\0';
    // An empty ICU field leaves "--": keep one '-' (in one pass).
    size_t written = 0;
    // "en__POSIX" is "en--POSIX" by now and ends as "en-POSIX". The write position never passes
    // the read position, so one buffer is enough. With nothing written yet, a leading '-' is kept.
    for (size_t read = 0; read < end; read++) {
        if (buffer[read] == '-' && written && buffer[written - 1] == '-')
            continue;
        buffer[written++] = buffer[read];
    }
    if (written < length)
        buffer[written] = '\0';
    return written;
}

} // namespace Intl

// Accepts one or two hyphen-separated pieces of 3 to 8 ASCII letters or digits: "gregory" and
// "islamic-civil" pass, while "ab" and the nine-letter "gregorian" do not. The constructor asks
// this in addition to ICU's own lookup, so an option has to satisfy both.
bool IntlLocaleObject::isWellFormedTypeOption(const std::string& text)
{
    if (text.empty())
        return false;
    std::vector<std::string> pieces = splitAtHyphens(text);
    if (pieces.size() > 2)
        return false;
    for (const std::string& piece : pieces) {
        if (piece.size() < 3 || piece.size() > 8)
            return false;
        for (char c : piece) {
            if (!isAsciiLetter(c) && !isAsciiDigit(c))
                return false;
        }
    }
    return true;
}

// Produces the parts of the base name with the language, script and region options applied. The
// tag is canonicalized once to split it, rebuilt with the options in place of its own subtags, and
// canonicalized again because the new combination may have another canonical form. With options
// null, the same path runs on the tag's own subtags.
LanguageTagParts IntlLocaleObject::applyOptionsToTag(ExecutionState& state, String* tagString, Object* options)
{
    std::string tag = Intl::utf8Of(tagString);
    // A tag that starts with a singleton ("x-", "i-") or has an extended
    // language subtag is refused before it is parsed.
    size_t firstEnd = tag.find('-');
    // A tag without a hyphen counts as one subtag of its full length, so a lone "x" is refused
    // just like "x-foo".
    size_t firstLength = firstEnd == std::string::npos ? tag.size() : firstEnd;
    if (firstLength == 1)
        Intl::throwError(state, ErrorCode::RangeError, incorrectLocale);
    if (firstEnd != std::string::npos) {
        size_t secondEnd = tag.find('-', firstEnd + 1);
        std::string second = tag.substr(firstEnd + 1, secondEnd == std::string::npos ? std::string::npos : secondEnd - firstEnd - 1);
        // Three letters in second place are an extended language, as in "zh-yue". A numeric region
        // such as the one in "es-419" has the same length but fails the letter test, so it goes on
        // to the parser.
        if (second.size() == 3 && allOf(second, isAsciiLetter))
            Intl::throwError(state, ErrorCode::RangeError, incorrectLocale);
    }
    LanguageTagParts parts = Intl::canonicalizeTag(tag);
    if (!parts.canonicalTag || !parts.extLangs.empty())
        Intl::throwError(state, ErrorCode::RangeError, incorrectLocale);

    // The option values are kept apart from the parsed parts until the rebuild. Reading an option
    // can run script, so the order language, script, region can be observed, and an invalid value
    // throws before the next one is read.
    std::string language;
    std::string script;
    std::string region;
    bool hasScript = false;
    bool hasRegion = false;
    if (options) {
        Value languageOption = stringOption(state, options, "language");
        if (!languageOption.isUndefined()) {
            // A language subtag: 2 to 3 or 5 to 8 letters.
            language = Intl::utf8Of(languageOption.asString());
            size_t size = language.size();
            // The size is counted in bytes, but the letter test leaves only ASCII text, where
            // bytes and characters agree. Four letters are refused: that is the length of a script
            // subtag.
            if (size < 2 || size == 4 || size > 8 || !allOf(language, isAsciiLetter))
                Intl::throwError(state, ErrorCode::RangeError, "lanuage tag you give into Intl.Locale is invalid");
        }
        Value scriptOption = stringOption(state, options, "script");
        if (!scriptOption.isUndefined()) {
            String* text = scriptOption.asString();
            script = Intl::utf8Of(text);
            if (text->length() != 4 || script.size() != 4 || !allOf(script, isAsciiLetter))
                Intl::throwError(state, ErrorCode::RangeError, "script you give into Intl.Locale is invalid");
            hasScript = true;
        }
        Value regionOption = stringOption(state, options, "region");
        if (!regionOption.isUndefined()) {
            String* text = regionOption.asString();
            region = Intl::utf8Of(text);
            // Equal lengths in string units and in UTF-8 bytes rule out non-ASCII text. What
            // remains must be two letters, such as "GB", or three digits, such as "419".
            bool valid = text->length() == region.size()
                && ((region.size() == 2 && allOf(region, isAsciiLetter)) || (region.size() == 3 && allOf(region, isAsciiDigit)));
            if (!valid)
                Intl::throwError(state, ErrorCode::RangeError, "region you give into Intl.Locale is invalid");
            hasRegion = true;
        }
    }

    // An empty language can only mean that the option was absent, since a given one has at least
    // two letters. For the tag "en-Latn-US-u-ca-gregory" and the region option "GB" the rebuilt
    // text is "en-Latn-GB": the script is carried over and the extension is left out here.
    std::string rebuilt = language.empty() ? parts.language : language;
    if (hasScript)
        rebuilt += "-" + script;
    else if (!parts.script.empty())
        rebuilt += "-" + parts.script;
    if (hasRegion)
        rebuilt += "-" + region;
    else if (!parts.region.empty())
        rebuilt += "-" + parts.region;
    for (const std::string& variant : parts.variants)
        rebuilt += "-" + variant;

    LanguageTagParts result = Intl::canonicalizeTag(rebuilt);
    if (!result.canonicalTag)
        Intl::throwError(state, ErrorCode::RangeError, incorrectLocale);
    if (!result.extLangs.empty())
        Intl::throwError(state, ErrorCode::RangeError, "First argument of Intl.Locale should have valid tag");
    // The rebuilt tag had no extensions or private use, so these come from the first parse.
    // Without this step the keywords of the original tag would be lost to the constructor.
    result.extensions = std::move(parts.extensions);
    result.unicodeKeywords = std::move(parts.unicodeKeywords);
    result.privateUse = std::move(parts.privateUse);
    return result;
}

// Merges three sources into the final fields: the canonical base name, the keywords of the tag,
// and the options, which win over the keywords. The optional fields are assigned at the very end,
// after every check that can throw.
IntlLocaleObject::IntlLocaleObject(ExecutionState& state, Object* prototype, String* tag, Object* options)
    : Object(state, prototype)
    , m_language(String::emptyString())
    , m_script(String::emptyString())
    , m_region(String::emptyString())
    , m_baseName(String::emptyString())
    , m_locale(String::emptyString())
{
    // This reads the language, script and region options, so they come before "calendar" and the
    // others below. An invalid tag also throws before any of those later options is looked at.
    LanguageTagParts parts = applyOptionsToTag(state, tag, options);
    auto fromText = [](const std::string& text) { return String::fromUTF8(text.data(), text.size()); };

    static const char* const liftedKeys[] = { "ca", "co", "hc", "kf", "kn", "nu" };
    // Slot i belongs to liftedKeys[i], and null means the key is absent. If a key occurs twice,
    // the first value stays, because a filled slot is skipped.
    String* fields[6] = {};
    for (const LanguageTagParts::Keyword& keyword : parts.unicodeKeywords) {
        for (size_t i = 0; i < 6; i++) {
            if (keyword.key != liftedKeys[i] || fields[i])
                continue;
            // A "kn" without a type means true.
            fields[i] = i == 4 && keyword.value.empty() ? Intl::asciiString("true") : fromText(keyword.value);
        }
    }
    // These are references into the slots, so assigning an option below replaces the value from
    // the tag. Their indices must follow the order of liftedKeys; a reordering there would mix up
    // the fields without an error.
    String*& calendar = fields[0];
    String*& collation = fields[1];
    String*& hourCycle = fields[2];
    String*& caseFirst = fields[3];
    String*& numeric = fields[4];
    String*& numberingSystem = fields[5];

    if (options) {
        Value value = stringOption(state, options, "calendar");
        if (!value.isUndefined()) {
            std::string text = Intl::utf8Of(value.asString());
            // Two tests are needed because ICU also knows its own legacy names. "gregorian" is
            // such a name, but at nine letters it fails the length rule for a tag subtag.
            if (!RuntimeICUBinder::call<ICU::uloc_toLegacyType>("calendar", text.c_str()) || !isWellFormedTypeOption(text))
                Intl::throwError(state, ErrorCode::RangeError, "`calendar` option you input is not valid");
            calendar = value.asString();
        }
        value = stringOption(state, options, "collation");
        if (!value.isUndefined()) {
            std::string text = Intl::utf8Of(value.asString());
            if (!RuntimeICUBinder::call<ICU::uloc_toLegacyType>("collation", text.c_str()) || !isWellFormedTypeOption(text))
                Intl::throwError(state, ErrorCode::RangeError, "`collation` option you input is not valid");
            collation = value.asString();
        }
        // With a fixed list of values, getOption does the checking, so no ICU lookup follows for
        // this option or for "caseFirst".
        static const char* const hourCycles[] = { "h11", "h12", "h23", "h24" };
        value = Intl::getOption(state, options, "hourCycle", Intl::OptionType::String, hourCycles, Value());
        if (!value.isUndefined())
            hourCycle = value.asString();
        static const char* const caseFirsts[] = { "upper", "lower", "false" };
        value = Intl::getOption(state, options, "caseFirst", Intl::OptionType::String, caseFirsts, Value());
        if (!value.isUndefined())
            caseFirst = value.asString();
        value = Intl::getOption(state, options, "numeric", Intl::OptionType::Boolean, nullptr, 0, Value());
        // The Boolean is stored as text, the same form a "kn" keyword of the tag takes. An
        // explicit false is kept as "false" and so differs from an absent option.
        if (!value.isUndefined())
            numeric = Intl::asciiString(value.asBoolean() ? "true" : "false");
        value = stringOption(state, options, "numberingSystem");
        if (!value.isUndefined()) {
            std::string text = Intl::utf8Of(value.asString());
            // ICU looks the type up under its own keyword name, so "nu" is translated first. A
            // null key is reported as an invalid option instead of being passed on.
            const char* key = RuntimeICUBinder::call<ICU::uloc_toLegacyKey>("nu");
            if (!key || !RuntimeICUBinder::call<ICU::uloc_toLegacyType>(key, text.c_str()) || !isWellFormedTypeOption(text))
                Intl::throwError(state, ErrorCode::RangeError, "`numberingSystem` option you input is not valid");
            numberingSystem = value.asString();
        }
    }

    // The Unicode keywords of the locale string, sorted by key.
    std::vector<LanguageTagParts::Keyword> keywords;
    // The six lifted keys are left out here and added again from their slots. That is how an
    // option replaces the value in the tag, and why each of those keys appears at most once in the
    // result.
    for (const LanguageTagParts::Keyword& keyword : parts.unicodeKeywords) {
        if (std::find(std::begin(liftedKeys), std::end(liftedKeys), keyword.key) == std::end(liftedKeys))
            keywords.push_back(keyword);
    }
    // Skips an absent field. With trueIsEmpty, the value "true" is dropped so that the key stands
    // alone: numeric "true" is written as "-kn", but "false" as "-kn-false".
    auto add = [&](const char* key, String* value, bool trueIsEmpty) {
        if (!value)
            return;
        std::string text = Intl::utf8Of(value);
        keywords.push_back({ key, trueIsEmpty && text == "true" ? std::string() : text });
    };
    add("ca", calendar, false);
    add("kf", caseFirst, true);
    add("co", collation, false);
    add("hc", hourCycle, false);
    add("nu", numberingSystem, false);
    add("kn", numeric, true);
    // The sort makes the order of the add calls above irrelevant. An entry with an empty key sorts
    // first, so its value is written directly after "-u", ahead of the keyed ones.
    std::stable_sort(keywords.begin(), keywords.end(),
        [](const LanguageTagParts::Keyword& a, const LanguageTagParts::Keyword& b) { return a.key < b.key; });

    std::string text = Intl::utf8Of(parts.canonicalTag);
    auto writeExtension = [&](const LanguageTagParts::Extension& extension) {
        text.push_back('-');
        text.push_back(extension.singleton);
        text += "-" + extension.value;
    };
    // The stored 'u' entry is not copied: the merged keywords take its place between the
    // extensions before and after it. For "de-a-foo-u-co-phonebk" with the calendar option
    // "gregory" the result is "de-a-foo-u-ca-gregory-co-phonebk". If there is no 'u' entry, the
    // loop below writes every extension and the keywords follow.
    auto unicodeEntry = std::find_if(parts.extensions.begin(), parts.extensions.end(),
        [](const LanguageTagParts::Extension& extension) { return extension.singleton == 'u'; });
    for (auto entry = parts.extensions.begin(); entry != unicodeEntry; ++entry)
        writeExtension(*entry);
    // Without keywords no "-u" is written, since a singleton with nothing after it would not be a
    // valid tag.
    if (!keywords.empty()) {
        text += "-u";
        for (const LanguageTagParts::Keyword& keyword : keywords) {
            if (!keyword.key.empty())
                text += "-" + keyword.key;
            if (!keyword.value.empty())
                text += "-" + keyword.value;
        }
    }
    // This guard is needed because stepping one past an end iterator is undefined.
    if (unicodeEntry != parts.extensions.end()) {
        for (auto entry = unicodeEntry + 1; entry != parts.extensions.end(); ++entry)
            writeExtension(*entry);
    }
    if (!parts.privateUse.empty())
        text += "-" + parts.privateUse;

    m_language = fromText(parts.language);
    m_script = fromText(parts.script);
    m_region = fromText(parts.region);
    // The full text was started from this same canonical tag, so m_locale begins with m_baseName.
    // likelySubtags cuts the tail off by this length, so the two must be changed together.
    m_baseName = parts.canonicalTag;
    m_locale = fromText(text);
    m_calendar = calendar;
    m_caseFirst = caseFirst;
    m_collation = collation;
    m_hourCycle = hourCycle;
    m_numeric = numeric;
    m_numberingSystem = numberingSystem;
}

// Uses the realm's default prototype. Script calls with 'new' go through the constructor native
// instead, which takes the prototype from newTarget.
IntlLocaleObject* IntlLocaleObject::create(ExecutionState& state, String* tag, Object* options)
{
    Object* prototype = state.context()->globalObject()->intlLocalePrototype(state);
    return new IntlLocaleObject(state, prototype, tag, options);
}

// Runs ICU's add or minimize step on the full locale string, turns the result into a tag and puts
// the receiver's own tail back. For "en-u-ca-buddhist", an ICU result of
// "en_Latn_US@calendar=buddhist" is cut to "en-Latn-US", and the tail "-u-ca-buddhist" makes it
// whole again. The new object is parsed from that text without options.
IntlLocaleObject* IntlLocaleObject::likelySubtags(ExecutionState& state, bool maximize)
{
    std::string text = Intl::utf8Of(m_locale);
    auto run = [&](char* buffer, int32_t capacity, UErrorCode* status) {
        return maximize ? RuntimeICUBinder::call<ICU::uloc_addLikelySubtags>(text.c_str(), buffer, capacity, status)
                        : RuntimeICUBinder::call<ICU::uloc_minimizeSubtags>(text.c_str(), buffer, capacity, status);
    };
    std::string buffer(128, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = run(&buffer[0], 128, &status);
    // On overflow ICU reports the full length it needs. The second run gets one more byte for the
    // terminator, and the status must be reset first because ICU functions return at once when
    // they are given a failed status.
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
        buffer.assign(static_cast<size_t>(length) + 1, '\0');
        status = U_ZERO_ERROR;
        length = run(&buffer[0], length + 1, &status);
    }
    if (U_FAILURE(status) || length < 0)
        Intl::throwError(state, ErrorCode::RangeError, "Unexpected error is occured while parsing locale");
    // The returned length does not count a terminator. Limiting it to the buffer size keeps the
    // in-place rewrite within the allocated bytes.
    size_t size = Intl::icuLocaleIDToTag(&buffer[0], std::min(static_cast<size_t>(length), buffer.size()));
    buffer.resize(size);
    // The receiver's extensions and private use follow the new base name.
    std::u16string tail = Intl::unitsOf(m_locale).substr(m_baseName->length());
    std::u16string tag(buffer.begin(), buffer.end());
    tag += tail;
    return create(state, Intl::stringFromUnits(tag), nullptr);
}

// A calendar fixed by the tag or the options is the whole answer. Otherwise the argument 1 asks
// ICU for just the values commonly used in the locale, and each is converted from ICU's name to
// its tag form.
Value IntlLocaleObject::calendars(ExecutionState& state)
{
    if (m_calendar)
        return singleName(state, m_calendar);
    std::string text = Intl::utf8Of(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* names = RuntimeICUBinder::call<ICU::ucal_getKeywordValuesForLocale>("calendar", text.c_str(), 1, &status);
    return namesOf(state, names, status, Intl::calendarToBCP47, [](const std::string&) { return false; });
}

Value IntlLocaleObject::collations(ExecutionState& state)
{
    if (m_collation)
        return singleName(state, m_collation);
    std::string text = Intl::utf8Of(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* names = RuntimeICUBinder::call<ICU::ucol_getKeywordValuesForLocale>("collation", text.c_str(), 1, &status);
    // "standard" and "search" are dropped from ICU's list before conversion. They can still be
    // returned by the early exit above if the locale itself carries such a value.
    return namesOf(state, names, status, Intl::collationToBCP47,
        [](const std::string& name) { return name == "standard" || name == "search"; });
}

// Without a stored hour cycle, asks ICU for the locale's best hour pattern and derives the cycle
// from it. The array has one entry, or none if no cycle can be read from the pattern.
Value IntlLocaleObject::hourCycles(ExecutionState& state)
{
    if (m_hourCycle)
        return singleName(state, m_hourCycle);
    std::string text = Intl::utf8Of(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = RuntimeICUBinder::call<ICU::udatpg_open>(text.c_str(), &status);
    if (U_FAILURE(status) || !generator) {
        if (generator)
            RuntimeICUBinder::call<ICU::udatpg_close>(generator);
        throwInvalidLocale(state);
    }
    // In an ICU skeleton 'j' stands for the hour format the locale prefers, so the pattern that
    // comes back shows whether 12 or 24 hours are usual there.
    const UChar skeleton[] = { u'j' };
    std::u16string pattern = Intl::fetchICUText(
        [&](UChar* buffer, int32_t capacity, UErrorCode* code) {
            return RuntimeICUBinder::call<ICU::udatpg_getBestPatternWithOptions>(
                generator, skeleton, 1, UDATPG_MATCH_HOUR_FIELD_LENGTH, buffer, capacity, code);
        },
        status);
    // Closed before the status is checked, so that the failure path releases the generator too.
    RuntimeICUBinder::call<ICU::udatpg_close>(generator);
    if (U_FAILURE(status))
        throwInvalidLocale(state);
    ValueVector cycles;
    std::string cycle = pattern.empty() ? std::string() : IntlDateTimeFormatObject::hourCycleOfPattern(pattern);
    if (!cycle.empty())
        cycles.push_back(Value(Intl::asciiString(cycle)));
    return Builtins::createArrayFromList(state, cycles.size(), cycles.data());
}

Value IntlLocaleObject::numberingSystems(ExecutionState& state)
{
    if (m_numberingSystem)
        return singleName(state, m_numberingSystem);
    std::string text = Intl::utf8Of(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    UNumberingSystem* system = RuntimeICUBinder::call<ICU::unumsys_open>(text.c_str(), &status);
    if (U_FAILURE(status) || !system) {
        if (system)
            RuntimeICUBinder::call<ICU::unumsys_close>(system);
        throwInvalidLocale(state);
    }
    const char* name = RuntimeICUBinder::call<ICU::unumsys_getName>(system);
    // The name is turned into a String while the numbering system is still open, because ICU's
    // pointer refers to data of that object. A null name becomes an empty string.
    String* nameString = Intl::asciiString(name ? name : "");
    RuntimeICUBinder::call<ICU::unumsys_close>(system);
    return singleName(state, nameString);
}

// Time zones depend on the region, so a locale such as "en" gives undefined and not an empty
// array. The null offset argument means that zones are not filtered by their distance from UTC.
Value IntlLocaleObject::timeZones(ExecutionState& state)
{
    if (m_region->isEmpty())
        return Value();
    std::string region = Intl::utf8Of(m_region);
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* zones = RuntimeICUBinder::call<ICU::ucal_openTimeZoneIDEnumeration>(UCAL_ZONE_TYPE_CANONICAL, region.c_str(), nullptr, &status);
    return namesOf(state, zones, status, [](const std::string& name) { return name; },
        [](const std::string&) { return false; });
}

Value IntlLocaleObject::textInfo(ExecutionState& state)
{
    std::string text = Intl::utf8Of(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    ULayoutType layout = RuntimeICUBinder::call<ICU::uloc_getCharacterOrientation>(text.c_str(), &status);
    if (U_FAILURE(status))
        throwInvalidLocale(state);
    // The last branch takes every layout value that is not one of the three tested ones, so the
    // result always has a direction.
    const char* direction = layout == ULOC_LAYOUT_LTR ? "ltr"
        : layout == ULOC_LAYOUT_RTL                   ? "rtl"
        : layout == ULOC_LAYOUT_TTB                   ? "ttb"
                                                      : "btt";
    auto* result = new Object(state);
    result->set(state, ObjectPropertyName(AtomicString(state, "direction")), Value(Intl::asciiString(direction)), Value(result));
    return Value(result);
}

// Reports days as 1 for Monday to 7 for Sunday, while ICU counts 1 for Sunday to 7 for Saturday.
// The weekend limits are found in ICU's numbering and converted at the end.
Value IntlLocaleObject::weekInfo(ExecutionState& state)
{
    std::string text = Intl::utf8Of(m_locale);
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = RuntimeICUBinder::call<ICU::ucal_open>(nullptr, 0, text.c_str(), UCAL_DEFAULT, &status);
    // Several later steps can throw, among them the property writes, so the calendar is closed by
    // a destructor and not by a call on each path.
    struct CalendarCloser {
        UCalendar* calendar;
        ~CalendarCloser()
        {
            if (calendar)
                RuntimeICUBinder::call<ICU::ucal_close>(calendar);
        }
    } closer { calendar };
    if (U_FAILURE(status) || !calendar)
        throwInvalidLocale(state);
    int32_t first = RuntimeICUBinder::call<ICU::ucal_getAttribute>(calendar, UCAL_FIRST_DAY_OF_WEEK);
    int32_t minimal = RuntimeICUBinder::call<ICU::ucal_getAttribute>(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
    // A day on which the weekend ends partway counts, since it begins as weekend. A day on which
    // the weekend starts partway does not.
    auto isWeekend = [](UCalendarWeekdayType type) { return type == UCAL_WEEKEND || type == UCAL_WEEKEND_CEASE; };
    // The loop starts on Sunday, so it needs to know whether the day before, Saturday, was already
    // weekend. Otherwise a Saturday and Sunday weekend would seem to start on Sunday.
    bool inWeekend = isWeekend(RuntimeICUBinder::call<ICU::ucal_getDayOfWeekType>(calendar, UCAL_SATURDAY, &status));
    if (U_FAILURE(status))
        throwInvalidLocale(state);
    int32_t start = 0;
    int32_t end = 0;
    // One pass finds both edges. With a Saturday and Sunday weekend, inWeekend is true on entry,
    // Monday (2) sets end to 1 and Saturday (7) sets start to 7, reported as 6 and 7. With Friday
    // and Saturday, Sunday (1) sets end to 7 and Friday (6) sets start to 6, reported as 5 and 6.
    for (int32_t day = UCAL_SUNDAY; day <= UCAL_SATURDAY; day++) {
        UCalendarWeekdayType type = RuntimeICUBinder::call<ICU::ucal_getDayOfWeekType>(calendar, day, &status);
        if (U_FAILURE(status))
            throwInvalidLocale(state);
        if (!isWeekend(type)) {
            if (inWeekend) {
                end = day == 1 ? 7 : day - 1;
                inWeekend = false;
            }
        } else if (!inWeekend) {
            start = day;
            inWeekend = true;
        }
    }
    auto mondayFirst = [](int32_t day) { return day == 1 ? 7 : day - 1; };
    auto* result = new Object(state);
    auto put = [&](const char* name, int32_t number) {
        result->set(state, ObjectPropertyName(AtomicString(state, name)), Value(number), Value(result));
    };
    put("firstDay", mondayFirst(first));
    put("weekendStart", mondayFirst(start));
    put("weekendEnd", mondayFirst(end));
    put("minimalDays", minimal);
    return Value(result);
}

// The order of steps can be seen by script: the tag is converted first, then the options, then the
// prototype is fetched from newTarget, and only then are the single options read.
Value IntlLocaleObject::constructor(ExecutionState& state, const Value&, size_t argc, Value* argv, Object* newTarget)
{
    if (!newTarget)
        Intl::throwError(state, ErrorCode::TypeError, "Constructor requires 'new'");
    Value tagValue = Builtins::argument(argc, argv, 0);
    String* tag = nullptr;
    // An existing locale object gives its full string directly, extensions included, so no
    // toString of the script is run for it. Other objects are converted with toString.
    if (tagValue.isObject() && tagValue.asPointerValue()->isIntlLocaleObject())
        tag = static_cast<IntlLocaleObject*>(tagValue.asPointerValue())->locale();
    else if (tagValue.isString() || tagValue.isObject())
        tag = tagValue.toString(state);
    else
        Intl::throwError(state, ErrorCode::TypeError, "First argument of Intl.Locale should be String or Object");
    Value optionsValue = Builtins::argument(argc, argv, 1);
    Object* options = optionsValue.isUndefined() ? nullptr : optionsValue.toObject(state);
    Object* prototype = Builtins::prototypeFromNewTarget(state, newTarget, &GlobalObject::intlLocalePrototype);
    return Value(new IntlLocaleObject(state, prototype, tag, options));
}

// Defines one native that checks the receiver before the expression is evaluated. The expression
// can use `locale` and `state`, and the arguments of the call are ignored.
#define KESTRONE_LOCALE_NATIVE(name, expression)                                                                  \
    Value IntlLocaleObject::name(ExecutionState& state, const Value& thisValue, size_t, Value*, Object*)           \
    {                                                                                                              \
        IntlLocaleObject* locale = thisLocale(state, thisValue);                                                   \
        (void)state;                                                                                               \
        return expression;                                                                                         \
    }

// Script and region are held as empty strings when absent and become undefined here, while the
// optional keyword fields use null for that. The numeric getter gives a Boolean in every case: a
// null field and the text "false" both yield false.
KESTRONE_LOCALE_NATIVE(baseNameGetter, Value(locale->m_baseName))
KESTRONE_LOCALE_NATIVE(calendarGetter, stringOrUndefined(locale->m_calendar))
KESTRONE_LOCALE_NATIVE(caseFirstGetter, stringOrUndefined(locale->m_caseFirst))
KESTRONE_LOCALE_NATIVE(collationGetter, stringOrUndefined(locale->m_collation))
KESTRONE_LOCALE_NATIVE(hourCycleGetter, stringOrUndefined(locale->m_hourCycle))
KESTRONE_LOCALE_NATIVE(numericGetter, Value(locale->m_numeric && Intl::equalsText(Value(locale->m_numeric), "true")))
KESTRONE_LOCALE_NATIVE(numberingSystemGetter, stringOrUndefined(locale->m_numberingSystem))
KESTRONE_LOCALE_NATIVE(languageGetter, Value(locale->m_language))
KESTRONE_LOCALE_NATIVE(scriptGetter, locale->m_script->isEmpty() ? Value() : Value(locale->m_script))
KESTRONE_LOCALE_NATIVE(regionGetter, locale->m_region->isEmpty() ? Value() : Value(locale->m_region))
KESTRONE_LOCALE_NATIVE(toStringMethod, Value(locale->m_locale))
KESTRONE_LOCALE_NATIVE(maximizeMethod, Value(locale->likelySubtags(state, true)))
KESTRONE_LOCALE_NATIVE(minimizeMethod, Value(locale->likelySubtags(state, false)))
KESTRONE_LOCALE_NATIVE(calendarsGetter, locale->calendars(state))
KESTRONE_LOCALE_NATIVE(collationsGetter, locale->collations(state))
KESTRONE_LOCALE_NATIVE(hourCyclesGetter, locale->hourCycles(state))
KESTRONE_LOCALE_NATIVE(numberingSystemsGetter, locale->numberingSystems(state))
KESTRONE_LOCALE_NATIVE(textInfoGetter, locale->textInfo(state))
KESTRONE_LOCALE_NATIVE(weekInfoGetter, locale->weekInfo(state))
KESTRONE_LOCALE_NATIVE(timeZonesGetter, locale->timeZones(state))

#undef KESTRONE_LOCALE_NATIVE

} // namespace Kestrone
