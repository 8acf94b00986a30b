/*
 * Turns the already split words of a CSS value into a CSSStyleValuePair, a value kind with a
 * payload, and returns whether the words were accepted. Shared readers for keywords, numbers,
 * integers and lengths do the work, and most property parsers only choose a kind or flags for
 * them. Parsers that take a word list check its size before they read a word.
 * updateValueForAttributeBasic ties them together by looking up a property's table row and calling
 * the parser or shared reader it selects. Some parsers set the kind before they fail, so a pair is
 * meaningful only after true.
 */
#include "core/css/values/StyleValueParsers.h"

#include "core/svg/SVGLength.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/CSSKeywords.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/NamedColors.h"
#include "core/css/values/QuietUnsupportedPropertyWarnings.h"
#include "platform/canvas/Color.h"
#include "platform/logging/Logging.h"

#include <cstdint>
#include <limits>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;
using ValueKind = CSSStyleValuePair::ValueKind;

// Accepts the keyword only as the sole word, so "inherit 1px" is refused. On false the pair is
// untouched and can go on to the property's own parser.
bool parseGlobalKeyword(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.size() != 1)
        return false;
    const std::string& word = words[0];
    if (word == "inherit")
        pair.valueKind = CSSStyleValuePair::kInherit;
    else if (word == "initial")
        pair.valueKind = CSSStyleValuePair::kInitial;
    else if (word == "unset")
        pair.valueKind = CSSStyleValuePair::kUnset;
    else
        return false;
    return true;
}

// kind selects the keyword table and is also the kind stored. It is written before the lookup, so
// a failed call still changes the pair; a caller that wants to try something else next has to set
// the kind again or look the word up itself.
bool updateValueKeyword(CSSStyleValuePair& pair, ValueKind kind, const std::string& word)
{
    pair.valueKind = kind;
    const CSSKeyword* keyword = findCSSKeyword(kind, word.data(), word.size());
    if (!keyword)
        return false;
    pair.setKeywordValue(keyword->value);
    // A keyword marked refused is known to the table but not accepted: its number is stored, yet
    // the call reports failure.
    return !keyword->refused;
}

bool updateValueNumber(CSSStyleValuePair& pair, const std::string& word, uint32_t options)
{
    float number;
    // Only the lowest bit of options is used, the same bit that makes parseInteger accept
    // negatives.
    if (!parseWholeNumber(word.data(), word.size(), options & 1, number))
        return false;
    pair.valueKind = CSSStyleValuePair::kNumber;
    pair.setFloatValue(number);
    return true;
}

bool parseNumberValue(const char* bytes, size_t length, uint32_t options, float& out)
{
    return parseWholeNumber(bytes, length, options & 1, out);
}

// Reads an optional sign followed by digits and nothing else, so "1.5" and " 1" are refused. out
// is written only on success.
bool parseInteger(const std::string& text, uint32_t options, int32_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A lone sign is no number.
    if (i == text.size())
        return false;
    // Accumulated wide and saturated: a long digit run must not wrap.
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        // Growth stops once magnitude is above 2^32, so it never exceeds about 4.3e10 and can't
        // overflow 64 bits. "99999999999999" stops at 9999999999 and is clamped to 2147483647
        // below. The remaining characters are still checked to be digits.
        if (magnitude <= int64_t(1) << 32)
            magnitude = magnitude * 10 + (c - '0');
    }
    // "-0" passes even where negatives are not allowed, because its magnitude is 0.
    if (negative && magnitude && !(options & 1))
        return false;
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    out = static_cast<int32_t>(value);
    return true;
}

bool updateValueZIndex(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    return updateValueOrder(pair, word);
}

// Also serves z-index for everything but "auto". Negative integers are accepted, and huge ones
// saturate in parseInteger instead of being refused.
bool updateValueOrder(CSSStyleValuePair& pair, const std::string& word)
{
    int32_t number;
    if (!parseInteger(word, 1, number))
        return false;
    pair.valueKind = CSSStyleValuePair::kInteger;
    pair.setIntValue(number);
    return true;
}

// The two numbers are set here without a keyword table, so readers of kDirection depend on 0 for
// "ltr" and 1 for "rtl".
bool updateValueDirection(CSSStyleValuePair& pair, const std::string& word)
{
    pair.valueKind = CSSStyleValuePair::kDirection;
    if (word == "ltr")
        pair.setKeywordValue(0);
    else if (word == "rtl")
        pair.setKeywordValue(1);
    else
        return false;
    return true;
}

bool updateValueAlignSelf(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    // Shares the align-items table, so apart from "auto" the stored kind is kAlignItems and not
    // one of its own.
    return updateValueKeyword(pair, CSSStyleValuePair::kAlignItems, word);
}

bool updateValueClipPath(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueURL(word, pair);
}

// Accepts whatever words it is given and leaves the pair as it was, so true here doesn't mean that
// a value was stored.
bool updateValueCursor(CSSStyleValuePair&, const CSSValueTokenList&)
{
    if (!QuietUnsupportedPropertyWarnings::active())
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), __func__, __LINE__, "Unsupported css property: cursor");
    return true;
}

namespace {

// Bytes from 0x80 up are the parts of non-ASCII UTF-8 characters, so those count as name
// characters without decoding. The parameter is unsigned because a signed char would be negative
// there and fail the comparison.
bool isIdentifierStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// One CSS identifier token: an optional "-" (or "--"), a name-start byte
// or an escape, then name bytes and escapes.
bool isSingleIdentifier(const std::string& text)
{
    size_t i = 0;
    size_t length = text.size();
    // An escape needs a byte after the backslash that isn't a newline. A backslash at the very end
    // therefore falls through to the name-byte test and is refused.
    auto escapeAt = [&](size_t at) { return at + 1 < length && text[at] == '\\' && text[at + 1] != '\n'; };
    // "--" is enough by itself, while a single "-" needs a name start or an escape after it: "-a"
    // passes, "-1" does not. The first byte is tested apart from the loop because the loop would
    // also accept a digit there.
    if (i < length && text[i] == '-') {
        ++i;
        if (i < length && text[i] == '-')
            ++i;
        else if (!(i < length && (isIdentifierStart(static_cast<unsigned char>(text[i])) || escapeAt(i))))
            return false;
    } else if (!(i < length && (isIdentifierStart(static_cast<unsigned char>(text[i])) || escapeAt(i)))) {
        return false;
    }
    while (i < length) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (escapeAt(i)) {
            // Skips the backslash and one byte. Further digits of a hex escape, as in "\31b", pass
            // as ordinary name bytes.
            i += 2;
            continue;
        }
        if (!isIdentifierStart(c) && !(c >= '0' && c <= '9') && c != '-')
            return false;
        ++i;
    }
    return true;
}

} // namespace

// Stores the property's KeyKind number, or 0 for a name that has nothing to animate: a known
// property that isn't animatable, a custom property or an unknown identifier. Such names are
// accepted, so "foo" gives 0, and only a word that is no identifier fails. Known names skip the
// identifier test.
bool updateValueTransitionPropertyName(CSSStyleValuePair& pair, const std::string& word)
{
    KeyKind key = keyKindFromPropertyName(word.data(), static_cast<uint32_t>(word.size()));
    uint32_t number = 0;
    if (key != KeyKind::None && key != KeyKind::Custom) {
        if (isAnimatableProperty(key))
            number = static_cast<uint32_t>(key);
    } else if (!isSingleIdentifier(word)) {
        return false;
    }
    pair.valueKind = CSSStyleValuePair::kPropertyKind;
    pair.setKeywordValue(number);
    return true;
}

// Succeeds only if the whole text is one call of the named function, and returns what stands
// between its parentheses. "steps(4, end)" with the name "steps" gives "4, end", while "steps(4)
// x" is refused for the text left over. The argument is not trimmed here, so callers do that
// themselves.
FunctionArgument parseFunctionArgument(const std::string& text, const char* name)
{
    CSSValueScanner scanner(text);
    skipCSSWhiteSpace(scanner);
    if (!scanner.readIdentifier(CSSValueScanner::kIdentifierDash | CSSValueScanner::kIdentifierUnderscore)
        || scanner.word != name)
        return { false, std::string() };
    skipCSSWhiteSpace(scanner);
    if (scanner.peek() != '(')
        return { false, std::string() };
    ++scanner.cursor;
    std::string argument;
    if (!readToMatchingParenthesis(scanner, argument))
        return { false, std::string() };
    skipCSSWhiteSpace(scanner);
    if (!scanner.atEnd())
        return { false, std::string() };
    return { true, argument };
}

bool updateValueLetterSpacing(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "normal") {
        pair.valueKind = CSSStyleValuePair::kNormal;
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative);
}

bool updateValuePadding(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueLength(pair, word, kAllowPercentage);
}

bool updateValueMargin(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueLength(pair, word, kAllowNegative | kAllowPercentage | kAllowAuto);
}

bool updateValueVerticalAlign(CSSStyleValuePair& pair, const std::string& word)
{
    // Looked up directly and not through updateValueKeyword, which would set the kind even for a
    // word that turns out to be a length.
    if (const CSSKeyword* keyword = findCSSKeyword(CSSStyleValuePair::kVerticalAlign, word.data(), word.size())) {
        pair.valueKind = CSSStyleValuePair::kVerticalAlign;
        pair.setKeywordValue(keyword->value);
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative | kAllowPercentage);
}

bool updateValueGap(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "normal") {
        pair.valueKind = CSSStyleValuePair::kNormal;
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative | kAllowPercentage | kAllowAuto);
}

namespace {

// Keyword parsers whose "auto" is stored as kAuto.
bool keywordOrAuto(CSSStyleValuePair& pair, ValueKind kind, const std::string& word)
{
    // Tested before the lookup, so an "auto" entry in the keyword table would never be reached.
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    return updateValueKeyword(pair, kind, word);
}

} // namespace

bool updateValueUserSelect(CSSStyleValuePair& pair, const std::string& word)
{
    return keywordOrAuto(pair, CSSStyleValuePair::kUserSelect, word);
}

bool updateValueHyphens(CSSStyleValuePair& pair, const std::string& word)
{
    return keywordOrAuto(pair, CSSStyleValuePair::kHyphens, word);
}

bool updateValueLineBreak(CSSStyleValuePair& pair, const std::string& word)
{
    return keywordOrAuto(pair, CSSStyleValuePair::kLineBreak, word);
}

bool updateValueCaretColor(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.size() != 1)
        return false;
    const std::string& word = words[0];
    // "auto" becomes currentColor here, so readers of the caret colour get a colour and need no
    // case for kAuto.
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kNamedColor;
        pair.setKeywordValue(kNamedColorCurrentColor);
        return true;
    }
    if (word == "transparent") {
        pair.valueKind = CSSStyleValuePair::kColor;
        pair.value = Color(0, 0, 0, 0).toPayload();
        return true;
    }
    return updateValueColor(pair, word);
}

bool updateValueBorderStyle(CSSStyleValuePair& pair, const std::string& word)
{
    // An outline style of "auto" is stored as solid.
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kBorderStyle;
        // 2 has to stay the number that the kBorderStyle keywords use for solid.
        pair.setKeywordValue(2);
        return true;
    }
    return updateValueKeyword(pair, CSSStyleValuePair::kBorderStyle, word);
}

bool updateValueBorderWidth(CSSStyleValuePair& pair, const std::string& word)
{
    if (const CSSKeyword* keyword = findCSSKeyword(CSSStyleValuePair::kBorderWidth, word.data(), word.size())) {
        pair.valueKind = CSSStyleValuePair::kBorderWidth;
        pair.setKeywordValue(keyword->value);
        return true;
    }
    // Reached when the word is no width keyword. With options 0 neither a percentage nor a
    // negative length is asked for.
    return parseLengthValue(word.data(), word.size(), 0, pair);
}

// Reads one corner: one or two radii, as in "50% 10px". A single radius gives a list of one item
// and is not doubled, so a reader has to handle both sizes. The pair is set only after every word
// has been read.
bool updateValueBorderRadius(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.empty() || words.size() > 2)
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (size_t i = 0; i < words.size(); ++i) {
        CSSStyleValuePair item;
        if (words[i] == "inherit")
            item.valueKind = CSSStyleValuePair::kInherit;
        else if (words[i] == "initial")
            item.valueKind = CSSStyleValuePair::kInitial;
        else if (!updateValueLength(item, words[i], kAllowPercentage))
            return false;
        list->append(item);
    }
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

namespace {

// Tries the size keywords first and then a length or percentage. keywordFlag adds what differs
// between the callers: "auto" for width, height and the minimums, "none" for the maximums, and
// unitless numbers in quirks mode.
bool sizeWord(CSSStyleValuePair& pair, const CSSValueTokenList& words, uint32_t keywordFlag)
{
    if (words.size() != 1)
        return false;
    const std::string& word = words[0];
    if (const CSSKeyword* keyword = findCSSKeyword(CSSStyleValuePair::kSizeKeyword, word.data(), word.size())) {
        pair.valueKind = CSSStyleValuePair::kSizeKeyword;
        pair.setKeywordValue(keyword->value);
        return true;
    }
    return updateValueLength(pair, word, kAllowPercentage | keywordFlag);
}

} // namespace

bool updateValueWidthHeight(CSSStyleValuePair& pair, Document* document, const CSSValueTokenList& words)
{
    return updateValueSizeFromTokens(pair, compatibilityModeOf(document), words);
}

// Takes the mode itself, so it can be used without a Document; updateValueWidthHeight derives the
// mode and calls it. The minimum and maximum sizes don't come through here and so don't get the
// quirk.
bool updateValueSizeFromTokens(CSSStyleValuePair& pair, DocumentCompatibilityMode mode, const CSSValueTokenList& words)
{
    // Quirks-mode documents take a bare number as pixels.
    return sizeWord(pair, words, kAllowAuto | (mode == DocumentCompatibilityMode::Quirks ? uint32_t(kAllowUnitless) : 0u));
}

bool updateValueMinWidth(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return sizeWord(pair, words, kAllowAuto);
}

bool updateValueMinHeight(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return sizeWord(pair, words, kAllowAuto);
}

bool updateValueMaxWidth(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return sizeWord(pair, words, kAllowNone);
}

bool updateValueMaxHeight(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return sizeWord(pair, words, kAllowNone);
}

namespace {

// The parser is a template argument, which lets one size test serve each function of this
// signature. The test comes first because words[0] doesn't exist in an empty list.
template<bool (*Parser)(CSSStyleValuePair&, const std::string&)>
bool oneWord(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && Parser(pair, words[0]);
}

bool lengthWord(CSSStyleValuePair& pair, const CSSValueTokenList& words, uint32_t flags)
{
    return words.size() == 1 && updateValueLength(pair, words[0], flags);
}

bool keywordWord(CSSStyleValuePair& pair, ValueKind kind, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueKeyword(pair, kind, words[0]);
}

} // namespace

bool updateValueColorFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return updateValueSingleColor(pair, words);
}

bool updateValueBorderStyleFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return oneWord<updateValueBorderStyle>(pair, words);
}

bool updateValueBorderWidthFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return oneWord<updateValueBorderWidth>(pair, words);
}

bool updateValueMarginFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // The same flags as in updateValueMargin, written out again; the two have to be changed
    // together.
    return lengthWord(pair, words, kAllowNegative | kAllowPercentage | kAllowAuto);
}

bool updateValuePaddingFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return lengthWord(pair, words, kAllowPercentage);
}

bool updateValueSingleTime(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTime(pair, words[0], 0);
}

bool updateValueStrokeWidthFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // kAllowUnitless is there because SVG gives stroke widths as bare numbers in user units.
    return lengthWord(pair, words, kAllowPercentage | kAllowUnitless);
}

bool updateValueDisplayFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return keywordWord(pair, CSSStyleValuePair::kDisplay, words);
}

bool updateValueLengthFromWord(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // Unlike lengthWord, this asks for at least one word and reads the first.
    return !words.empty() && updateValueLengthFromString(pair, words[0]);
}

bool updateValueClipPathFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueURL(words[0], pair);
}

bool updateValueFillRuleFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return keywordWord(pair, CSSStyleValuePair::kFillRule, words);
}

bool updateValueLineCapFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return keywordWord(pair, CSSStyleValuePair::kStrokeLineCap, words);
}

bool updateValueLineJoinFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return keywordWord(pair, CSSStyleValuePair::kStrokeLineJoin, words);
}

bool updateValueNumberFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueNumber(pair, words[0], 1);
}

bool updateValueNumberFromTokens2(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // 2 has its lowest bit clear, and so has 16 in the next function, so updateValueNumber reads
    // both as it reads 0. Only the 1 used above turns that bit on.
    return words.size() == 1 && updateValueNumber(pair, words[0], 2);
}

bool updateValueNumberFromTokens16(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueNumber(pair, words[0], 16);
}

bool updateValueForAttributeBasic(CSSStyleValuePair& pair, Document* document, KeyKind key, const CSSValueTokenList& words)
{
    uint32_t number = static_cast<uint32_t>(key);
    // Both ends of the range are included. The check comes before the table lookup, so
    // longhandParserRow is asked only about keys in this range.
    if (number < CSSStyleValuePair::firstPlainLonghand || number > CSSStyleValuePair::lastPlainLonghand) {
        logWithLocation(LogPriorityWarn, "Style", "updateValueForAttributeBasic", __LINE__, "keykind is not attribute basic.");
        return false;
    }
    const LonghandParserRow& row = longhandParserRow(key);
    // Tested before words[0] in the cases below. The list cases leave it out, since their parsers
    // receive all the words and judge the number themselves.
    bool oneWord = words.size() == 1;
    // The rule says which fields of the row are used: one of four parser pointers, or valueKind or
    // options for the shared readers. A row whose rule and filled fields disagree would call the
    // wrong pointer.
    switch (row.rule) {
    case LonghandParserRow::One:
        return oneWord && row.word(pair, words[0]);
    case LonghandParserRow::OneWithContext:
        return oneWord && row.wordWithContext(pair, document, words[0]);
    case LonghandParserRow::List:
    case LonghandParserRow::Any:
        return row.list(pair, words);
    case LonghandParserRow::ListWithContext:
        return row.listWithContext(pair, document, words);
    case LonghandParserRow::Keyword:
        return oneWord && updateValueKeyword(pair, static_cast<ValueKind>(row.valueKind), words[0]);
    case LonghandParserRow::Length:
        // options holds length flags here, but in the Number case it goes to updateValueNumber,
        // which looks at the lowest bit only. Its meaning thus depends on the rule.
        return oneWord && updateValueLength(pair, words[0], row.options);
    case LonghandParserRow::Number:
        return oneWord && updateValueNumber(pair, words[0], row.options);
    default:
        // The parsers of the remaining properties (backgrounds, fonts,
        // transforms, grids, ...) arrive with their value kinds.
        return false;
    }
}

} // namespace Quendril
