/*
 * Checks language tags and rewrites them in canonical form. A tag a script gave enters through
 * canonicalizeTag, which refuses or replaces legacy forms and passes the rest to
 * canonicalizeLanguageTag. There a TagParser splits the text at '-' and walks the subtags once in
 * fixed order, filling LanguageTagParts and building the canonical text side by side; a last
 * lookup may then replace that whole text. Aliases come from sorted tables by binary search, with
 * an empty string for no entry. The remaining functions check Unicode extension types and convert
 * ICU names to them.
 */
#include "runtime/intl/IntlLanguageTag.h"

#include "runtime/String.h"
#include "runtime/intl/IntlLanguageTagTables.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace Kestrone {
namespace Intl {

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isTagDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlnum(char c)
{
    return isAlpha(c) || isTagDigit(c);
}

// Changes ASCII letters only, whatever the C locale is; bytes of multi-byte UTF-8 characters pass
// through and later fail isAlpha or isAlnum.
char toLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

char toUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = toLower(c);
    return text;
}

// True for an empty text, so callers have to check the length as well.
bool allOf(const std::string& text, bool (*test)(char))
{
    return std::all_of(text.begin(), text.end(), test);
}

bool isAlphaSubtag(const std::string& subtag, size_t minimum, size_t maximum)
{
    return subtag.size() >= minimum && subtag.size() <= maximum && allOf(subtag, isAlpha);
}

bool isAlnumSubtag(const std::string& subtag, size_t minimum, size_t maximum)
{
    return subtag.size() >= minimum && subtag.size() <= maximum && allOf(subtag, isAlnum);
}

// Byte order, the shorter first on a common prefix (std::string's order on
// unsigned bytes).
bool byteLess(const std::string& a, const std::string& b)
{
    return a.compare(b) < 0;
}

// A binary search by strcmp: the table must be sorted in byte order, or entries are missed without
// any error. The match is exact, so the key has to come in the letter case of the table. An empty
// result means no entry.
template <size_t size>
std::string findEntry(const IntlTagTables::Entry (&table)[size], const std::string& key)
{
    const IntlTagTables::Entry* end = table + size;
    const IntlTagTables::Entry* found = std::lower_bound(table, end, key,
        [](const IntlTagTables::Entry& entry, const std::string& text) { return std::strcmp(entry.key, text.c_str()) < 0; });
    if (found == end || key != found->key)
        return std::string();
    return found->value;
}

std::string joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty())
            text.push_back('-');
        text += piece;
    }
    return text;
}

// Walks the subtags with m_position, which moves only past accepted ones; each step looks at
// current() and leaves what it does not take to the next step. One parser serves one parse call,
// since m_text and m_position are not reset between calls.
class TagParser {
public:
    TagParser(const std::string& tag, const std::string& keyToDrop)
        : m_keyToDrop(keyToDrop)
    {
        // Empty pieces are kept: "en--US" gives "en", "" and "US". No step accepts an empty
        // subtag, so doubled, leading or trailing hyphens make the tag invalid. There is always at
        // least one piece, which parse relies on when it reads m_subtags[0].
        size_t start = 0;
        while (true) {
            size_t end = tag.find('-', start);
            m_subtags.push_back(tag.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    bool parse(LanguageTagParts& parts)
    {
        // Language.
        const std::string& first = m_subtags[0];
        // Two, three or five to eight letters. Four letters are refused, and so is a single one,
        // which rules out a tag made of private use alone ("x-foo").
        if (!allOf(first, isAlpha) || first.size() < 2 || first.size() > 8 || first.size() == 4)
            return false;
        std::string original = lowered(first);
        std::string alias = languageAlias(original);
        parts.language = alias.empty() ? original : alias;
        // These two need more than a new language: "sh" also implies the script Latn and "cnr" the
        // region ME. Both are only defaults, and a subtag in the tag wins: "sh" becomes "sr-Latn",
        // but "sh-Cyrl" becomes "sr-Cyrl".
        bool latnFromSh = false;
        if (original == "sh") {
            parts.language = "sr";
            latnFromSh = true;
        } else if (original == "cnr") {
            parts.language = "sr";
            parts.region = "ME";
        }
        m_text = parts.language;
        m_position = 1;

        // Extended languages.
        if (first.size() <= 3) {
            // At most three, and only after a language of two or three letters. Only the first can
            // replace the language in the text; later ones are appended. parts.language keeps the
            // prefix either way.
            while (parts.extLangs.size() < 3 && hasSubtag() && isAlphaSubtag(current(), 3, 3)) {
                std::string extlang = lowered(current());
                // The extended language replaces its prefix, and is then a
                // language like any other: "zh-cmn" is "cmn", whose alias
                // is "zh".
                if (parts.extLangs.empty() && extlangPrefix(extlang) == parts.language) {
                    std::string alias = languageAlias(extlang);
                    m_text = alias.empty() ? extlang : alias;
                } else {
                    m_text += "-" + extlang;
                }
                parts.extLangs.push_back(extlang);
                m_position++;
            }
        }

        // Script.
        if (hasSubtag() && isAlphaSubtag(current(), 4, 4)) {
            std::string script = lowered(current());
            script[0] = toUpper(script[0]);
            parts.script = script;
            m_text += "-" + script;
            m_position++;
        } else if (latnFromSh) {
            parts.script = "Latn";
            m_text += "-Latn";
        }

        // Region.
        if (hasSubtag()
            && (isAlphaSubtag(current(), 2, 2) || (current().size() == 3 && allOf(current(), isTagDigit)))) {
            std::string region = current();
            for (char& c : region)
                c = toUpper(c);
            parts.region = region;
            std::string alias = regionAlias(region);
            m_text += "-" + (alias.empty() ? region : alias);
            // Reached without a region subtag, so "ME" can only be the default set for "cnr"
            // above.
            m_position++;
        } else if (parts.region == "ME") {
            m_text += "-ME";
        }

        // Variants, without repeats.
        std::unordered_set<std::string> seen;
        while (hasSubtag()) {
            const std::string& subtag = current();
            // A four-character variant must start with a digit, as in "1996"; four letters can
            // only be a script, whose place has passed by now.
            bool isVariant = isAlnumSubtag(subtag, 5, 8)
                || (subtag.size() == 4 && isTagDigit(subtag[0]) && allOf(subtag, isAlnum));
            if (!isVariant)
                break;
            std::string variant = lowered(subtag);
            // Compared in lower case, so a repeat that differs only in case also makes the tag
            // invalid.
            if (!seen.insert(variant).second)
                return false;
            parts.variants.push_back(variant);
            m_position++;
        }
        // Sorting makes the text independent of the order written: the variants "rozaj", "biske"
        // and "1994" come out as "1994-biske-rozaj".
        std::sort(parts.variants.begin(), parts.variants.end(), byteLess);
        for (const std::string& variant : parts.variants)
            m_text += "-" + variant;

        if (!parseExtensions(parts))
            return false;
        // Digits sort before letters, and parseExtensions has refused repeated singletons, so the
        // order is unique: "en-u-nu-latn-a-foo" becomes "en-a-foo-u-nu-latn".
        std::stable_sort(parts.extensions.begin(), parts.extensions.end(),
            [](const LanguageTagParts::Extension& a, const LanguageTagParts::Extension& b) {
                return static_cast<unsigned char>(a.singleton) < static_cast<unsigned char>(b.singleton);
            });
        for (const LanguageTagParts::Extension& extension : parts.extensions) {
            m_text.push_back('-');
            m_text.push_back(extension.singleton);
            m_text += "-" + extension.value;
        }

        // Whatever the earlier steps left over ends up here and must be private use. In "en-US-GB"
        // the "GB" fits no step, so parsePrivateUse refuses it and the tag is invalid.
        if (hasSubtag()) {
            if (!parsePrivateUse(parts))
                return false;
            m_text += "-" + parts.privateUse;
        }
        return true;
    }

    const std::string& text() const { return m_text; }

private:
    bool hasSubtag() const { return m_position < m_subtags.size(); }
    const std::string& current() const { return m_subtags[m_position]; }

    // Reads singleton groups until a subtag that cannot start one, and returns true there without
    // consuming it; the caller judges the rest. 'x' also stops the loop, because private use runs
    // to the end of the tag. False means a repeated singleton or one with nothing after it.
    bool parseExtensions(LanguageTagParts& parts)
    {
        bool seen[128] = {};
        while (hasSubtag()) {
            const std::string& subtag = current();
            if (subtag.size() != 1 || !isAlnum(subtag[0]) || subtag[0] == 'x' || subtag[0] == 'X')
                return true;
            char singleton = toLower(subtag[0]);
            // The index stays below 128 because isAlnum has admitted only ASCII letters and
            // digits.
            if (seen[static_cast<unsigned char>(singleton)])
                return false;
            seen[static_cast<unsigned char>(singleton)] = true;
            m_position++;
            if (singleton == 'u') {
                if (!parseUnicodeExtension(parts))
                    return false;
                continue;
            }
            std::vector<std::string> pieces;
            while (hasSubtag() && isAlnumSubtag(current(), 2, 8)) {
                pieces.push_back(lowered(current()));
                m_position++;
            }
            if (pieces.empty())
                return false;
            parts.extensions.push_back({ singleton, joined(pieces) });
        }
        return true;
    }

    // Called with m_position just after the "u". A two-character subtag starts a keyword; longer
    // ones are attributes before the first keyword and type parts after it.
    // "u-foo-nu-latn-ca-islamic-civil" gives the attribute "foo" and, once sorted, "ca" with
    // "islamic-civil" and "nu" with "latn", so the value is "foo-ca-islamic-civil-nu-latn".
    bool parseUnicodeExtension(LanguageTagParts& parts)
    {
        struct Keyword {
            std::string key;
            std::vector<std::string> types;
        };
        std::vector<std::string> attributes;
        std::vector<Keyword> keywords;
        while (hasSubtag() && isAlnumSubtag(current(), 2, 8)) {
            std::string subtag = lowered(current());
            if (subtag.size() == 2)
                keywords.push_back({ subtag, {} });
            else if (keywords.empty())
                attributes.push_back(subtag);
            else
                keywords.back().types.push_back(subtag);
            m_position++;
        }
        // Tested before any keyword is dropped, so a bare "u" is invalid while one emptied by
        // m_keyToDrop is not.
        if (attributes.empty() && keywords.empty())
            return false;
        std::vector<Keyword> kept;
        for (Keyword& keyword : keywords) {
            // "true" as the sole type is the default meaning of a key and is left out: "kn-true"
            // becomes "kn".
            if (keyword.types.size() == 1 && keyword.types[0] == "true")
                keyword.types.clear();
            if (keyword.key != m_keyToDrop)
                kept.push_back(std::move(keyword));
        }
        std::stable_sort(attributes.begin(), attributes.end(), byteLess);
        std::stable_sort(kept.begin(), kept.end(), [](const Keyword& a, const Keyword& b) { return byteLess(a.key, b.key); });
        // Nothing is left when the dropped key was the only content: with "hc" to drop,
        // "en-u-hc-h12" becomes "en", with no dangling "-u".
        if (attributes.empty() && kept.empty())
            return true;
        std::vector<std::string> pieces = attributes;
        if (!attributes.empty())
            parts.unicodeKeywords.push_back({ std::string(), joined(attributes) });
        for (const Keyword& keyword : kept) {
            pieces.push_back(keyword.key);
            pieces.insert(pieces.end(), keyword.types.begin(), keyword.types.end());
            parts.unicodeKeywords.push_back({ keyword.key, joined(keyword.types) });
        }
        parts.extensions.push_back({ 'u', joined(pieces) });
        return true;
    }

    // Needs at least one subtag after the "x" and takes all the rest. Single characters are
    // allowed here, so the "a" in "en-x-a-foo" starts no extension.
    bool parsePrivateUse(LanguageTagParts& parts)
    {
        const std::string& subtag = current();
        if (subtag != "x" && subtag != "X")
            return false;
        m_position++;
        if (!hasSubtag())
            return false;
        std::string text = "x";
        while (hasSubtag()) {
            if (!isAlnumSubtag(current(), 1, 8))
                return false;
            text += "-" + lowered(current());
            m_position++;
        }
        parts.privateUse = text;
        return true;
    }

    std::vector<std::string> m_subtags;
    std::string m_keyToDrop;
    std::string m_text;
    size_t m_position = 0;
};

} // namespace

LanguageTagParts canonicalizeLanguageTag(const std::string& tag, const std::string& keyToDrop)
{
    LanguageTagParts parts;
    TagParser parser(tag, keyToDrop);
    // A failed parse may have filled some fields already, so a new, empty result is returned
    // instead of parts.
    if (!parser.parse(parts))
        return LanguageTagParts();
    // Looked up after parsing, so the table keys have to be in canonical case and order. The alias
    // replaces canonicalTag only; the other fields still describe the parsed tag.
    std::string alias = wholeTagAlias(parser.text());
    const std::string& text = alias.empty() ? parser.text() : alias;
    parts.canonicalTag = String::fromASCII(text.data(), text.size());
    return parts;
}

LanguageTagParts canonicalizeTag(const std::string& tag)
{
    if (isUnsupportedLegacyTag(tag))
        return LanguageTagParts();
    // Must come before parsing: a legacy form starting with "i-" would fail there on its
    // one-letter first subtag. The replacement goes through the parser like any other tag.
    std::string replacement = legacyTagReplacement(tag);
    return canonicalizeLanguageTag(replacement.empty() ? tag : replacement);
}

std::string canonicalTagText(const std::string& tag)
{
    LanguageTagParts parts = canonicalizeTag(tag);
    return parts.canonicalTag ? parts.canonicalTag->toUTF8StdString() : std::string();
}

bool isUnsupportedLegacyTag(const std::string& tag)
{
    // Tags are case-insensitive ("I-KLINGON" is "i-klingon"), and a prefix
    // only counts when it ends a subtag: "no-nyn-x" is refused, "no-nynll"
    // (a variant of "no") is not.
    for (const char* prefix : { "no-nyn", "i-klingon", "zh-hak-cn", "sgn-ils" }) {
        size_t length = std::strlen(prefix);
        if (tag.size() < length || (tag.size() > length && tag[length] != '-'))
            continue;
        if (lowered(tag.substr(0, length)) == prefix)
            return true;
    }
    return false;
}

std::string legacyTagReplacement(const std::string& tag)
{
    // No legacy tag is longer than this; longer texts need no lower-cased copy.
    if (tag.size() > 16)
        return std::string();
    return findEntry(IntlTagTables::legacyTags, lowered(tag));
}

std::string languageAlias(const std::string& language)
{
    return findEntry(IntlTagTables::languageAliases, language);
}

std::string extlangPrefix(const std::string& extlang)
{
    return findEntry(IntlTagTables::extlangPrefixes, extlang);
}

std::string regionAlias(const std::string& region)
{
    return findEntry(IntlTagTables::regionAliases, region);
}

std::string wholeTagAlias(const std::string& tag)
{
    // Longer texts are not searched, so a table key of more than 32 bytes would never be found.
    if (tag.size() > 32)
        return std::string();
    return findEntry(IntlTagTables::wholeTagAliases, tag);
}

// Names without a special case are returned unchanged, so the result is not proof of a known
// calendar.
std::string calendarToBCP47(const std::string& name)
{
    if (name == "gregorian")
        return "gregory";
    if (name == "islamic-civil")
        return "islamicc";
    if (name == "ethiopic-amete-alem")
        return "ethioaa";
    return name;
}

std::string collationToBCP47(const std::string& name)
{
    if (name == "dictionary")
        return "dict";
    if (name == "gb2312han")
        return "gb2312";
    if (name == "phonebook")
        return "phonebk";
    if (name == "traditional")
        return "trad";
    return name;
}

// With allowUnderscore, "foo-bar_baz" passes as three parts, but "foo_bar-baz" fails because the
// part before the '-' contains a '_'. Empty text, and a separator at either end, leave an empty
// part and fail too.
bool isUnicodeTypeSequence(const char* bytes, size_t length, bool allowUnderscore)
{
    auto isPart = [&](size_t start, size_t end) {
        if (end - start < 3 || end - start > 8)
            return false;
        for (size_t i = start; i < end; i++) {
            if (!isAlnum(bytes[i]))
                return false;
        }
        return true;
    };
    const void* hyphen = std::memchr(bytes, '-', length);
    size_t start = 0;
    // The '-' separated parts first; '_' separates only after the last '-'.
    while (hyphen) {
        size_t position = static_cast<const char*>(hyphen) - bytes;
        if (!isPart(start, position))
            return false;
        start = position + 1;
        hyphen = std::memchr(bytes + start, '-', length - start);
    }
    if (allowUnderscore) {
        while (const void* underscore = std::memchr(bytes + start, '_', length - start)) {
            size_t position = static_cast<const char*>(underscore) - bytes;
            if (!isPart(start, position))
                return false;
            start = position + 1;
        }
    }
    return isPart(start, length);
}

bool isValidUnicodeType(String* type)
{
    std::string text = type->toUTF8StdString();
    return isUnicodeTypeSequence(text.data(), text.size(), false);
}

bool isValidUnicodeTypeOrUnderscored(String* type)
{
    std::string text = type->toUTF8StdString();
    return isUnicodeTypeSequence(text.data(), text.size(), true);
}

String* underscoresToHyphens(String* text)
{
    std::string bytes = text->toUTF8StdString();
    // Works on UTF-8 bytes without harm to other characters, as '_' never occurs inside a
    // multi-byte sequence.
    std::replace(bytes.begin(), bytes.end(), '_', '-');
    return String::fromUTF8(bytes.data(), bytes.size());
}

} // namespace Intl
} // namespace Kestrone
