// Language tags: the structural check of a BCP 47 tag, its canonical case
// and order, and the replacement of deprecated and legacy forms. The parsing
// works on the UTF-8 bytes and never calls ICU. Also the small conversions
// between ICU's names and Unicode extension types.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Kestrone {

class String;

struct LanguageTagParts {
    struct Extension {
        char singleton;
        std::string value;
    };
    struct Keyword {
        std::string key; // empty for the attributes
        std::string value;
    };

    // Null when the tag is invalid; every other field is then empty.
    String* canonicalTag = nullptr;
    std::string language;
    std::vector<std::string> extLangs;
    std::string script;
    std::string region;
    std::vector<std::string> variants;
    std::vector<Extension> extensions;
    std::vector<Keyword> unicodeKeywords;
    std::string privateUse;
};

namespace Intl {

// The canonical form of a tag; `keyToDrop` is a two-letter "u" keyword left
// out of it (DateTimeFormat drops "hc"), or empty.
LanguageTagParts canonicalizeLanguageTag(const std::string& tag, const std::string& keyToDrop = std::string());
// The canonical form of a tag a script gave: the legacy forms are replaced
// first, and four of them are refused.
LanguageTagParts canonicalizeTag(const std::string& tag);
// The same as a plain byte string; empty when the tag is invalid.
std::string canonicalTagText(const std::string& tag);

bool isUnsupportedLegacyTag(const std::string& tag);
// The replacement of a legacy tag (any case), or empty.
std::string legacyTagReplacement(const std::string& tag);
// Table lookups: the replacement or empty.
std::string languageAlias(const std::string& language);
std::string extlangPrefix(const std::string& extlang);
std::string regionAlias(const std::string& region);
std::string wholeTagAlias(const std::string& tag);

// ICU's calendar and collation names as Unicode extension types.
std::string calendarToBCP47(const std::string& name);
std::string collationToBCP47(const std::string& name);

// One or more parts of 3 to 8 alphanumerics joined by '-' (and by '_' after
// the last '-' when `allowUnderscore`).
bool isUnicodeTypeSequence(const char* bytes, size_t length, bool allowUnderscore);
bool isValidUnicodeType(String* type);
bool isValidUnicodeTypeOrUnderscored(String* type);

String* underscoresToHyphens(String* text);

} // namespace Intl
} // namespace Kestrone
