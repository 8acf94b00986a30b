/*
 * Parses the words of a declaration into a CSSStyleValuePair, setting its value kind and payload.
 * The parsers for a single word are the base; thin wrappers check the word count and give the
 * FromTokens functions a common signature with a Document. updateValueForAttributeBasic sits on
 * top and picks the parser by property key, first through a table of plain keyword properties and
 * then through a second switch. The result is a bool, and the pair may be used only when it is
 * true, since some parsers write to it before they fail.
 */
#include "core/style/StyleValueParsers.h"

#include "core/style/CSSColorParser.h"
#include "core/style/CSSKeywords.h"
#include "core/style/CSSStyleValueList.h"
#include "core/style/CSSValueScanner.h"
#include "core/style/CSSValueTokenizer.h"
#include "core/style/Color.h"
#include "core/style/NamedColors.h"
#include "core/util/Logging.h"

#include <cstdint>
#include <limits>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;
using ValueKind = CSSStyleValuePair::ValueKind;

// Recognises a keyword only when it is the whole value, so a list such as "inherit 1px" is
// refused. The comparison is exact, which means the word has to arrive in lower case. On false the
// pair is unchanged, and the caller can go on to the property's own parser.
// updateValueForAttributeBasic does not run this step itself.
bool parseCSSWideKeyword(CSSStyleValuePair& pair, const CSSValueTokenList& words)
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

// Looks the word up among the keywords of one value kind, so the same word may carry different
// values for different kinds.
bool updateValueKeyword(CSSStyleValuePair& pair, ValueKind kind, const std::string& word)
{
    // The kind is written before the lookup, so a failed call still leaves it changed in the pair.
    pair.valueKind = kind;
    const CSSKeyword* keyword = findCSSKeyword(kind, word.data(), word.size());
    if (!keyword)
        return false;
    pair.setKeywordValue(keyword->value);
    // A refused keyword is known to the table but does not count as a valid value. Its number has
    // been stored by now, which is another reason not to read the pair after false.
    return !keyword->refused;
}

bool updateValueNumber(CSSStyleValuePair& pair, const std::string& word, uint32_t options)
{
    float number;
    // Only the lowest bit of options is used, so callers that pass 2 or 16 get the same parse as
    // with 0. The pair is written only after the word has parsed.
    if (!parseWholeNumber(word.data(), word.size(), options & 1, number))
        return false;
    pair.valueKind = CSSStyleValuePair::kNumber;
    pair.setFloatValue(number);
    return true;
}

// Accepts "auto" or an integer with an optional sign, and clamps the integer to the 32-bit range.
// "-3" gives -3, while "1.5" is refused at the point.
bool updateValueZIndex(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    // Refuses an empty word and a lone sign, both of which have no digit.
    if (i == word.size())
        return false;
    // Accumulated wide and saturated: a long digit run must not overflow.
    int64_t magnitude = 0;
    for (; i < word.size(); ++i) {
        char c = word[i];
        if (c < '0' || c > '9')
            return false;
        // Once the magnitude has passed 2^32 it is no longer extended, but the remaining
        // characters are still checked. With eleven nines it stops at 9999999999 after the tenth
        // digit, far inside 64 bits, and is then clamped to 2147483647. An "x" at the end would
        // still refuse the word.
        if (magnitude <= int64_t(1) << 32)
            magnitude = magnitude * 10 + (c - '0');
    }
    // Negated while still 64 bits wide, so that -2147483648 is reached without overflow.
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    pair.valueKind = CSSStyleValuePair::kInteger;
    pair.setIntValue(static_cast<int32_t>(value));
    return true;
}

// A spacing may be negative, but kAllowPercentage is not passed. "normal" keeps a kind of its own
// and is not turned into a length of 0.
bool updateValueLetterSpacing(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "normal") {
        pair.valueKind = CSSStyleValuePair::kNormal;
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative);
}

// Percentages are allowed, but neither kAllowNegative nor kAllowAuto is passed, which is the
// difference from a margin.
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
    // The keyword table is tried first, and the pair is written only on a match, so the length
    // parser starts from an untouched pair. Unlike updateValueKeyword, this lookup does not
    // consult the refused mark.
    if (const CSSKeyword* keyword = findCSSKeyword(CSSStyleValuePair::kVerticalAlign, word.data(), word.size())) {
        pair.valueKind = CSSStyleValuePair::kVerticalAlign;
        pair.setKeywordValue(keyword->value);
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative | kAllowPercentage);
}

// "normal" is stored as a kind of its own, so later code can tell it from a length that was
// written out.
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
    // Tested before the table, so "auto" has the same kind for each property that comes through
    // here and not a keyword number that depends on the property.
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
    if (word == "auto") {
        // Stored as the current colour by name and not as a resolved colour, because no element
        // style is at hand during parsing. Afterwards "auto" can no longer be told from a written
        // currentcolor.
        pair.valueKind = CSSStyleValuePair::kNamedColor;
        pair.setKeywordValue(kNamedColorCurrentColor);
        return true;
    }
    if (word == "transparent") {
        pair.valueKind = CSSStyleValuePair::kColor;
        // The payload is a complete colour with zero alpha, in contrast to the named colour above,
        // whose payload is a keyword number.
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
        pair.setKeywordValue(2);
        return true;
    }
    return updateValueKeyword(pair, CSSStyleValuePair::kBorderStyle, word);
}

// A keyword from the border width table wins; all other words go to the length parser with no
// extra permission, so neither kAllowNegative nor kAllowPercentage is set.
bool updateValueBorderWidth(CSSStyleValuePair& pair, const std::string& word)
{
    if (const CSSKeyword* keyword = findCSSKeyword(CSSStyleValuePair::kBorderWidth, word.data(), word.size())) {
        pair.valueKind = CSSStyleValuePair::kBorderWidth;
        pair.setKeywordValue(keyword->value);
        return true;
    }
    return updateValueLengthOrKeyword(pair, word, 0);
}

// Takes one or two radii and always stores a list, even for a single word: "10px" gives a list of
// one item, "10px 50%" a list of two, and three words are refused.
bool updateValueBorderRadius(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.empty() || words.size() > 2)
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (size_t i = 0; i < words.size(); ++i) {
        CSSStyleValuePair item;
        // These two keywords are accepted for each item on its own, as the item's kind without a
        // payload.
        if (words[i] == "inherit")
            item.valueKind = CSSStyleValuePair::kInherit;
        else if (words[i] == "initial")
            item.valueKind = CSSStyleValuePair::kInitial;
        else if (!updateValueLength(item, words[i], kAllowPercentage))
            return false;
        list->append(item);
    }
    // The pair is written only after all words have parsed, so a bad second radius leaves it as it
    // was. The payload is the address of the list, and readers must check for kValueList before
    // casting it back.
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

bool updateValueWidthHeight(CSSStyleValuePair& pair, KeyKind key, const std::string& word)
{
    if (const CSSKeyword* keyword = findCSSKeyword(CSSStyleValuePair::kSizeKeyword, word.data(), word.size())) {
        pair.valueKind = CSSStyleValuePair::kSizeKeyword;
        pair.setKeywordValue(keyword->value);
        return true;
    }
    // The size keywords are shared by all six properties, but the fallback differs: the two
    // maximum sizes may be "none", while the other four may be "auto". Percentages are allowed for
    // all of them.
    bool isMaximum = key == KeyKind::MaxWidth || key == KeyKind::MaxHeight;
    return updateValueLength(pair, word, kAllowPercentage | (isMaximum ? kAllowNone : kAllowAuto));
}

namespace {

// Adapts a parser of one word to a token list. The parser is a template argument, so each use
// becomes its own function. The size test comes first and guards the access to words[0], and a
// value of two words is refused rather than cut short.
template<bool (*Parser)(CSSStyleValuePair&, const std::string&)>
bool oneWord(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && Parser(pair, words[0]);
}

// The flags reach the length parser unchanged; they are what sets apart the properties that share
// this helper.
bool lengthWord(CSSStyleValuePair& pair, const CSSValueTokenList& words, uint32_t flags)
{
    return words.size() == 1 && updateValueLength(pair, words[0], flags);
}

// Used by the colour properties in updateValueForAttributeBasic, which allow exactly one word.
bool colorWord(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueColor(pair, words[0]);
}

// Also the common end of the keyword table in updateValueForAttributeBasic; the kind selects which
// keywords are valid.
bool keywordWord(CSSStyleValuePair& pair, ValueKind kind, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueKeyword(pair, kind, words[0]);
}

} // namespace

// Passes on the whole token list, unlike colorWord, so the check of the word count is left to
// updateValueSingleColor.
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

// Uses the same three permissions as updateValueMargin; the two have to be changed together, or
// the same margin would parse differently by route.
bool updateValueMarginFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return lengthWord(pair, words, kAllowNegative | kAllowPercentage | kAllowAuto);
}

// Has to keep the same permission as updateValuePadding for the same reason.
bool updateValuePaddingFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return lengthWord(pair, words, kAllowPercentage);
}

bool updateValueSingleTime(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueTime(pair, words[0], 0);
}

// The unit may be left out here, so a bare number such as "2" is allowed as a width. The
// StrokeWidth case further down passes the same flags.
bool updateValueStrokeWidthFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return lengthWord(pair, words, kAllowPercentage | kAllowUnitless);
}

bool updateValueDisplayFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return keywordWord(pair, CSSStyleValuePair::kDisplay, words);
}

// Requires at least one word, not exactly one, and reads the first.
bool updateValueLengthFromWord(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return !words.empty() && updateValueLengthFromString(pair, words[0]);
}

// updateValueURL takes the word first and the pair second, the reverse of the other parsers here.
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

// Passes option 1, the one value among the three number wrappers that sets the bit
// updateValueNumber looks at.
bool updateValueNumberFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueNumber(pair, words[0], 1);
}

bool updateValueNumberFromTokens2(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueNumber(pair, words[0], 2);
}

bool updateValueNumberFromTokens16(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueNumber(pair, words[0], 16);
}

// Parses the value of one longhand property chosen by key. A key outside the plain range is logged
// and refused; a key inside it without a case ends in the default and gives false. Each path that
// parses checks the word count, either here or in the parser it calls, so an empty list is
// refused.
bool updateValueForAttributeBasic(CSSStyleValuePair& pair, Document* document, KeyKind key, const CSSValueTokenList& words)
{
    uint32_t number = static_cast<uint32_t>(key);
    // Both bounds are included. The test relies on the numeric order of the keys, so a new plain
    // longhand must be numbered between the two constants to get past it.
    if (number < CSSStyleValuePair::firstPlainLonghand || number > CSSStyleValuePair::lastPlainLonghand) {
        logWithLocation(LogPriorityWarn, "Style", "updateValueForAttributeBasic", __LINE__, "keykind is not attribute basic.");
        return false;
    }

    // Properties that take one keyword of their value kind's table.
    ValueKind keywordKind = CSSStyleValuePair::kNone;
    // This switch only chooses a kind. To add a property that takes one plain keyword, a line here
    // is enough, provided its value kind has keywords to find.
    switch (key) {
    case KeyKind::WhiteSpace: keywordKind = CSSStyleValuePair::kWhiteSpace; break;
    case KeyKind::ObjectFit: keywordKind = CSSStyleValuePair::kObjectFit; break;
    case KeyKind::Display: keywordKind = CSSStyleValuePair::kDisplay; break;
    case KeyKind::PointerEvents: keywordKind = CSSStyleValuePair::kPointerEvents; break;
    case KeyKind::Float: keywordKind = CSSStyleValuePair::kFloat; break;
    case KeyKind::Clear: keywordKind = CSSStyleValuePair::kClear; break;
    case KeyKind::FontKerning: keywordKind = CSSStyleValuePair::kFontKerning; break;
    case KeyKind::Position: keywordKind = CSSStyleValuePair::kPosition; break;
    case KeyKind::TextDecorationStyle: keywordKind = CSSStyleValuePair::kTextDecorationStyle; break;
    case KeyKind::TextUnderlinePosition: keywordKind = CSSStyleValuePair::kTextUnderlinePosition; break;
    case KeyKind::Resize: keywordKind = CSSStyleValuePair::kResize; break;
    case KeyKind::TextAlign: keywordKind = CSSStyleValuePair::kTextAlign; break;
    case KeyKind::TextTransform: keywordKind = CSSStyleValuePair::kTextTransform; break;
    case KeyKind::UnicodeBidi: keywordKind = CSSStyleValuePair::kUnicodeBidi; break;
    case KeyKind::Visibility: keywordKind = CSSStyleValuePair::kVisibility; break;
    case KeyKind::ImageRendering: keywordKind = CSSStyleValuePair::kImageRendering; break;
    case KeyKind::BorderCollapse: keywordKind = CSSStyleValuePair::kBorderCollapse; break;
    case KeyKind::CaptionSide: keywordKind = CSSStyleValuePair::kCaptionSide; break;
    case KeyKind::EmptyCells: keywordKind = CSSStyleValuePair::kEmptyCells; break;
    case KeyKind::TableLayout: keywordKind = CSSStyleValuePair::kTableLayout; break;
    case KeyKind::BoxSizing: keywordKind = CSSStyleValuePair::kBoxSizing; break;
    case KeyKind::BoxOrient: keywordKind = CSSStyleValuePair::kBoxOrient; break;
    case KeyKind::JustifyContent: keywordKind = CSSStyleValuePair::kJustifyContent; break;
    case KeyKind::AlignContent: keywordKind = CSSStyleValuePair::kAlignContent; break;
    case KeyKind::FillRule: keywordKind = CSSStyleValuePair::kFillRule; break;
    case KeyKind::StrokeLinecap: keywordKind = CSSStyleValuePair::kStrokeLineCap; break;
    case KeyKind::StrokeLinejoin: keywordKind = CSSStyleValuePair::kStrokeLineJoin; break;
    case KeyKind::MaskType: keywordKind = CSSStyleValuePair::kMaskType; break;
    case KeyKind::WordBreak: keywordKind = CSSStyleValuePair::kWordBreak; break;
    case KeyKind::Appearance: keywordKind = CSSStyleValuePair::kAppearance; break;
    case KeyKind::BoxDecorationBreak: keywordKind = CSSStyleValuePair::kBoxDecorationBreak; break;
    default: break;
    }
    // kNone means that the first switch did not match. A keyword property returns here in either
    // case, so a word missing from its table never reaches the second switch.
    if (keywordKind != CSSStyleValuePair::kNone)
        return keywordWord(pair, keywordKind, words);

    switch (key) {
    case KeyKind::Opacity:
    case KeyKind::StrokeOpacity:
    case KeyKind::FillOpacity:
        // Differs from the group below only in the option bit handed on to parseWholeNumber.
        return words.size() == 1 && updateValueNumber(pair, words[0], 1);
    case KeyKind::StopOpacity:
    case KeyKind::StrokeMiterlimit:
    case KeyKind::FlexGrow:
    case KeyKind::FlexShrink:
    case KeyKind::LineClamp:
        return words.size() == 1 && updateValueNumber(pair, words[0], 0);
    case KeyKind::ZIndex:
        return oneWord<updateValueZIndex>(pair, words);
    case KeyKind::Order:
        // Order shares the integer parser of z-index, including its clamping. That parser would
        // accept "auto", so the word is turned away beforehand.
        if (words.size() != 1 || words[0] == "auto")
            return false;
        return updateValueZIndex(pair, words[0]);
    case KeyKind::LetterSpacing:
        return oneWord<updateValueLetterSpacing>(pair, words);
    case KeyKind::PaddingTop:
    case KeyKind::PaddingRight:
    case KeyKind::PaddingBottom:
    case KeyKind::PaddingLeft:
    case KeyKind::PaddingBlockEnd:
    case KeyKind::PaddingBlockStart:
    case KeyKind::PaddingInlineEnd:
    case KeyKind::PaddingInlineStart:
    case KeyKind::X:
    case KeyKind::Y:
    case KeyKind::X1:
    case KeyKind::Y1:
    case KeyKind::X2:
    case KeyKind::Y2:
    case KeyKind::R:
    case KeyKind::Rx:
    case KeyKind::Ry:
    case KeyKind::Cx:
    case KeyKind::Cy:
    case KeyKind::Fx:
    case KeyKind::Fy:
    case KeyKind::Fr:
        return oneWord<updateValuePadding>(pair, words);
    case KeyKind::MarginTop:
    case KeyKind::MarginRight:
    case KeyKind::MarginBottom:
    case KeyKind::MarginLeft:
    case KeyKind::MarginBlockStart:
    case KeyKind::MarginBlockEnd:
    case KeyKind::MarginInlineEnd:
    case KeyKind::MarginInlineStart:
    case KeyKind::Top:
    case KeyKind::Bottom:
    case KeyKind::Left:
    case KeyKind::Right:
        // The four offsets share the margin rules: negative lengths, percentages and "auto" are
        // all permitted.
        return oneWord<updateValueMargin>(pair, words);
    case KeyKind::VerticalAlign:
        return oneWord<updateValueVerticalAlign>(pair, words);
    case KeyKind::ColumnGap:
    case KeyKind::RowGap:
        return oneWord<updateValueGap>(pair, words);
    case KeyKind::UserSelect:
        return oneWord<updateValueUserSelect>(pair, words);
    case KeyKind::Hyphens:
        return oneWord<updateValueHyphens>(pair, words);
    case KeyKind::LineBreak:
        return oneWord<updateValueLineBreak>(pair, words);
    case KeyKind::CaretColor:
        // Gets the whole list because it checks the count itself, as the radius parser below does
        // too.
        return updateValueCaretColor(pair, document, words);
    case KeyKind::Color:
    case KeyKind::BackgroundColor:
    case KeyKind::BorderTopColor:
    case KeyKind::BorderRightColor:
    case KeyKind::BorderBottomColor:
    case KeyKind::BorderLeftColor:
    case KeyKind::BorderBlockStartColor:
    case KeyKind::BorderBlockEndColor:
    case KeyKind::BorderInlineStartColor:
    case KeyKind::BorderInlineEndColor:
    case KeyKind::StopColor:
    case KeyKind::OutlineColor:
        return colorWord(pair, words);
    case KeyKind::BorderTopStyle:
    case KeyKind::BorderRightStyle:
    case KeyKind::BorderBottomStyle:
    case KeyKind::BorderLeftStyle:
    case KeyKind::BorderBlockStartStyle:
    case KeyKind::BorderBlockEndStyle:
    case KeyKind::BorderInlineStartStyle:
    case KeyKind::BorderInlineEndStyle:
    case KeyKind::OutlineStyle:
        return oneWord<updateValueBorderStyle>(pair, words);
    case KeyKind::BorderTopWidth:
    case KeyKind::BorderRightWidth:
    case KeyKind::BorderBottomWidth:
    case KeyKind::BorderLeftWidth:
    case KeyKind::BorderBlockStartWidth:
    case KeyKind::BorderBlockEndWidth:
    case KeyKind::BorderInlineStartWidth:
    case KeyKind::BorderInlineEndWidth:
    case KeyKind::OutlineWidth:
        return oneWord<updateValueBorderWidth>(pair, words);
    case KeyKind::BorderTopLeftRadius:
    case KeyKind::BorderTopRightRadius:
    case KeyKind::BorderBottomRightRadius:
    case KeyKind::BorderBottomLeftRadius:
        return updateValueBorderRadius(pair, words);
    case KeyKind::TextIndent:
        // Like a margin but without "auto"; the outline offset below gives up percentages as well.
        return lengthWord(pair, words, kAllowNegative | kAllowPercentage);
    case KeyKind::OutlineOffset:
        return lengthWord(pair, words, kAllowNegative);
    case KeyKind::StrokeWidth:
        return lengthWord(pair, words, kAllowPercentage | kAllowUnitless);
    case KeyKind::Width:
    case KeyKind::Height:
    case KeyKind::MinWidth:
    case KeyKind::MinHeight:
    case KeyKind::MaxWidth:
    case KeyKind::MaxHeight:
        // The key is passed along because the parser needs it to choose between "none" and "auto".
        return words.size() == 1 && updateValueWidthHeight(pair, key, words[0]);
    case KeyKind::All:
        return false;
    case KeyKind::Cursor:
        logWithLocation(LogPriorityWarn, "Style", "updateValueCursor", __LINE__, "Unsupported css property: cursor");
        return true;
    default:
        // The value parsers of the remaining properties (backgrounds, fonts,
        // transforms, grids, ...) are not part of the engine yet.
        return false;
    }
}

} // namespace Quendril
