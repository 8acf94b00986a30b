// What every Intl class shares: the `locales` argument as a list of canonical
// tags, matching requested locales against a class's available locales,
// resolving the Unicode extension keys a class cares about,
// supportedLocalesOf, the option readers, and the Intl error texts.
//
// Locale lists never scan quadratically: duplicates are found with a hash set
// and the available lists are searched through a hash index the VM keeps.
#pragma once

#include "kestrone/ErrorCode.h"
#include "kestrone/Value.h"
#include "runtime/VMInstance.h"
#include "runtime/intl/IntlRecord.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Kestrone {

class ExecutionState;
class Object;
class String;

namespace Intl {

typedef VMInstance::LocaleList LocaleList;

// Throws the Intl error of that kind with the fixed message.
[[noreturn]] void throwError(ExecutionState& state, ErrorCode code, const char* message);
[[noreturn]] void throwIncompatibleReceiver(ExecutionState& state);

// The VM's locale as a canonical tag; when it is no tag (a POSIX "C"),
// ICU's default locale, else en-US.
String* defaultLocale(ExecutionState& state);

LocaleList canonicalizeLocaleList(ExecutionState& state, const Value& locales);

// The tag without its "-u-" extension.
std::string removeUnicodeExtension(const std::string& tag);
// The longest prefix of the tag (cut at '-', never leaving a singleton at the
// end) that the available list holds, or empty.
std::string bestAvailableLocale(VMInstance* vm, const LocaleList& available, const std::string& tag);

struct LocaleMatch {
    String* locale;
    std::string extension; // "-u-..." or empty
    long extensionIndex; // -1 without an extension
};
LocaleMatch lookupMatcher(ExecutionState& state, const LocaleList& available, const LocaleList& requested);

// The value of a key in a "-u-..." extension: true with the type (empty for a
// key without type), false when the key is absent.
bool unicodeExtensionValue(const std::string& extension, const std::string& key, std::string& value);

// The supported types of one relevant key for a locale; the first is the
// default when `hasDefault`. "true" means the key may come without a type.
struct LocaleData {
    std::vector<std::string> values;
    bool hasDefault = true;
};
typedef LocaleData (*LocaleDataFunction)(String* locale, size_t keyIndex);

// The resolution record: "locale", "dataLocale" and one String (or
// undefined) per relevant key. `options` holds "localeMatcher" and the keys
// the options set.
IntlRecord resolveLocale(ExecutionState& state, const LocaleList& available, const LocaleList& requested,
    const IntlRecord& options, const char* const* relevantKeys, size_t keyCount, LocaleDataFunction localeData);

LocaleList lookupSupportedLocales(ExecutionState& state, const LocaleList& available, const LocaleList& requested);
// supportedLocalesOf: a new array.
Value supportedLocales(ExecutionState& state, const LocaleList& available, const LocaleList& requested, const Value& options);

enum class OptionType { String, Boolean };
// GetOption: the fallback when the property is undefined; else the value
// converted to the type, which must be one of `allowed` (when any is given).
Value getOption(ExecutionState& state, Object* options, const char* property, OptionType type,
    const char* const* allowed, size_t allowedCount, const Value& fallback);
template <size_t count>
Value getOption(ExecutionState& state, Object* options, const char* property, OptionType type,
    const char* const (&allowed)[count], const Value& fallback)
{
    return getOption(state, options, property, type, allowed, count, fallback);
}
// DefaultNumberOption: undefined gives the fallback; NaN or a number outside
// [minimum, maximum] is a RangeError; else the floor.
Value defaultNumberOption(ExecutionState& state, const Value& value, double minimum, double maximum, const Value& fallback);
// GetNumberOption over a property of `options` (which may be null).
Value getNumberOption(ExecutionState& state, Object* options, const char* property, double minimum, double maximum,
    const Value& fallback);

// The locale's default numbering system, then every numbering system that is
// not algorithmic.
std::vector<std::string> numberingSystemsForLocale(String* locale);

// The locale of toLocaleLowerCase and toLocaleUpperCase: "tr", "el", "lt",
// "az" or empty.
std::string caseMappingLocale(ExecutionState& state, const Value& locales);

// Whether a String value equals the ASCII text.
bool equalsText(const Value& value, const char* text);
// A String from ASCII text.
String* asciiString(const std::string& text);

} // namespace Intl
} // namespace Kestrone
