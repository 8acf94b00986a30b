// font-size, font-style, font-weight, line-height, word-spacing, the
// font-family items and the @font-face src descriptor.
#include "core/css/values/StyleValueParsers.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/FontFaceSrcData.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"

namespace Quendril {

bool updateValueFontSize(CSSStyleValuePair& pair, const std::string& word)
{
    if (updateValueKeyword(pair, CSSStyleValuePair::kFontSize, word))
        return true;
    return updateValueLength(pair, word, kAllowPercentage);
}

bool updateValueFontStyle(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kFontStyle, word);
}

bool updateValueFontWeight(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kFontWeight, word);
}

bool updateValueLineHeight(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "normal") {
        pair.valueKind = CSSStyleValuePair::kNormal;
        return true;
    }
    // A plain number is a multiplier of the font size, not a length.
    if (updateValueNumber(pair, word, 0))
        return true;
    if (updateValueLength(pair, word, kAllowPercentage))
        return true;
    // Reached only when the word is neither a plain number nor a length or percentage the call
    // above accepts. kAllowUnitless is what lets a calc() without a unit count as a factor here.
    return updateValueCalc(pair, word, CalcParseCategory::LineHeight, kAllowPercentage | kAllowUnitless);
}

bool updateValueWordSpacing(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "normal") {
        pair.valueKind = CSSStyleValuePair::kNormal;
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative);
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Takes an unsigned char so that the bytes of a multi-byte UTF-8 character compare as 0x80 and
// above; as a signed char they would be negative and fail the last test.
bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

} // namespace

// One family item as CSS reads it: a quoted string, or one or more
// identifiers separated by white space. Anything else ("&quot", a word
// starting with a digit) makes the declaration invalid, so that it does not
// hide an earlier valid one.
bool isFontFamilyItem(const std::string& item)
{
    size_t size = item.size();
    if (size >= 2 && (item[0] == '\'' || item[0] == '"') && item[size - 1] == item[0])
        return true;
    size_t i = 0;
    while (i < size) {
        // One identifier: an optional leading hyphen (two for a custom name),
        // a name-start character or an escape, then name characters.
        if (item[i] == '-')
            ++i;
        // After one hyphen a second is accepted without a name-start character, so --x passes,
        // while -5 and a lone - are refused. A backslash is only tested here; the loop below
        // consumes it.
        if (i < size && item[i] == '-')
            ++i;
        else if (i >= size || !(isNameStart(item[i]) || item[i] == '\\'))
            return false;
        while (i < size && !isSpace(item[i])) {
            unsigned char c = item[i];
            // Steps over the backslash so that the shared ++i below also passes the escaped byte,
            // whatever it is. A backslash at the very end has nothing to escape and falls into the
            // refusal.
            if (c == '\\' && i + 1 < size)
                ++i;
            else if (!isNameStart(c) && !(c >= '0' && c <= '9') && c != '-')
                return false;
            ++i;
        }
        while (i < size && isSpace(item[i]))
            ++i;
    }
    return true;
}

namespace {

String* familyName(const std::string& item)
{
    size_t size = item.size();
    // With at least one byte between them, the quotes are cut off: 'Ab' is 4 bytes long and yields
    // the 2 bytes from index 1.
    if (size >= 3 && (item[0] == '\'' || item[0] == '"') && item[size - 1] == item[0])
        return String::fromUTF8(item.data() + 1, size - 2);
    return String::fromUTF8(item);
}

CSSStyleValuePair stringPair(CSSStyleValuePair::ValueKind kind, String* text)
{
    // The pointer is stored as an integer, so valueKind is the pair's only record of what it
    // points to and must match it.
    CSSStyleValuePair pair;
    pair.valueKind = kind;
    pair.value = reinterpret_cast<uintptr_t>(text);
    return pair;
}

} // namespace

bool updateValueFontFamily(CSSStyleValuePair& pair, const CSSValueTokenList& items)
{
    if (items.empty())
        return false;
    // All items are checked before anything is built, so one bad family refuses the whole
    // declaration with pair unchanged.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!isFontFamilyItem(items[i]))
            return false;
    }
    // One family is stored as a bare string, two or more as a list, so readers of the pair must
    // handle both kinds.
    if (items.size() == 1) {
        pair = stringPair(CSSStyleValuePair::kPlainString, familyName(items[0]));
        return true;
    }
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpaceQuoted);
    for (size_t i = 0; i < items.size(); ++i)
        list->append(stringPair(CSSStyleValuePair::kPlainString, familyName(items[i])));
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

namespace {

// The stored format numbers: 0 a hint naming no known format, 1 no hint.
constexpr int32_t kUnknownFormatHint = 0;
constexpr int32_t kNoFormatHint = 1;

int32_t formatFromHint(const std::string& word)
{
    std::string lowered = word;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    static const struct {
        const char* name;
        int32_t format;
    } hints[] = {
        { "truetype", FontFaceSrcData::TrueType }, { "woff2", FontFaceSrcData::WOFF2 },
        { "woff", FontFaceSrcData::WOFF }, { "embedded-opentype", FontFaceSrcData::EmbeddedOpenType },
        { "opentype", FontFaceSrcData::OpenType }, { "svg", FontFaceSrcData::SVG },
    };
    // A substring search, so the table order decides: woff2 must precede woff, and
    // embedded-opentype must precede opentype, or the longer name would be taken for the shorter.
    // It also means the quotes and the format( around the name need no stripping.
    for (const auto& hint : hints) {
        if (lowered.find(hint.name) != std::string::npos)
            return hint.format;
    }
    return kUnknownFormatHint;
}

} // namespace

bool updateValueFontFaceSrc(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    // A source is appended only once it is known whether a format hint follows: at the comma, or
    // at once when the word is the last. For url(a.woff) format(woff) , local(B) the comma stores
    // the first with WOFF, and local(B), being last, is stored with no hint.
    enum { kExpectSource, kAfterSource, kAfterHint } state = kExpectSource;
    FontFaceSrcData* sources = FontFaceSrcData::create();
    int32_t type = 0;
    int32_t format = kNoFormatHint;
    String* text = nullptr;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        bool last = i + 1 == words.size();
        switch (state) {
        case kExpectSource: {
            size_t start;
            if (startsWithASCII(word, "url(")) {
                type = FontFaceSrcData::URL;
                start = 4;
            } else if (startsWithASCII(word, "local(")) {
                type = FontFaceSrcData::Local;
                start = 6;
            } else {
                return false;
            }
            // Leaves out the last byte, taken to be the closing parenthesis: url(a.woff) has 11
            // bytes, so end is 10 and the body is the 6 bytes from index 4. For url( alone end is
            // 3, below start, and the word is refused.
            size_t end = word.size() - 1;
            if (end < start)
                return false;
            std::string body = word.substr(start, end - start);
            if (body.size() > 2 && (body[0] == '"' || body[0] == '\''))
                body = body.substr(1, body.size() - 2);
            text = String::fromUTF8(body);
            // Reset for each source, so that the hint of the previous one does not carry over.
            format = kNoFormatHint;
            if (last)
                sources->append(format, type, text);
            state = kAfterSource;
            break;
        }
        case kAfterSource:
            if (word == ",") {
                sources->append(kNoFormatHint, type, text);
                state = kExpectSource;
            } else if (startsWithASCII(word, "format(")) {
                format = formatFromHint(word);
                if (last)
                    sources->append(format, type, text);
                state = kAfterHint;
            } else {
                return false;
            }
            break;
        case kAfterHint:
            if (word != ",")
                return false;
            sources->append(format, type, text);
            state = kExpectSource;
            break;
        }
    }
    // An empty word list never enters the loop and is refused here.
    if (!sources->size())
        return false;
    // Key and value are written only after the whole list has been read, so a refusal leaves pair
    // as it was.
    pair.setKey(CSSStyleValuePair::KeyKind::Src);
    pair.valueKind = CSSStyleValuePair::kFontFaceSources;
    pair.value = reinterpret_cast<uintptr_t>(sources);
    return true;
}

} // namespace Quendril
