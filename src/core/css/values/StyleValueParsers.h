// The longhand value parsers: each fills one pair from the words of a value
// and says whether they form a valid value. updateValueForAttributeBasic
// dispatches a plain longhand to its parser.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/StyleLengthParsers.h"
#include "core/css/values/StyleLonghandParsers.h"

#include <string>

namespace Quendril {

class CSSStyleValueList;
class Document;
struct CSSValueTokenList;

// Exactly one word "inherit", "initial" or "unset" (case-sensitive) as
// kInherit, kInitial, kUnset; otherwise false and the pair is unchanged.
bool parseGlobalKeyword(CSSStyleValuePair&, const CSSValueTokenList&);

// How a plain longhand's value reaches its parser; one row per property,
// generated from the property data file (longhandParserRow).
struct LonghandParserRow {
    enum Rule : uint8_t {
        // Not part of the engine yet, or never accepted (all).
        Refused,
        // Exactly one word to word, or to wordWithContext.
        One,
        OneWithContext,
        // The whole list to list, or to listWithContext.
        List,
        ListWithContext,
        // Any number of words to list (cursor).
        Any,
        // Exactly one word of the keyword table of valueKind.
        Keyword,
        // Exactly one word through updateValueLength with options.
        Length,
        // Exactly one word through updateValueNumber with options.
        Number,
    };
    uint8_t rule;
    uint8_t valueKind;
    uint8_t options;
    bool (*word)(CSSStyleValuePair&, const std::string&);
    bool (*wordWithContext)(CSSStyleValuePair&, Document*, const std::string&);
    bool (*list)(CSSStyleValuePair&, const CSSValueTokenList&);
    bool (*listWithContext)(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
    // The parser the row names, also when it has not landed.
    const char* parserName;
};
// The row of a plain longhand; the refusing row for any other key.
const LonghandParserRow& longhandParserRow(CSSStyleValuePair::KeyKind);

// The value parser of a plain longhand (1 to 195), chosen by its row. Other
// keys log "keykind is not attribute basic." and are refused.
bool updateValueForAttributeBasic(CSSStyleValuePair&, Document*, CSSStyleValuePair::KeyKind, const CSSValueTokenList&);

// "ltr" as 0 or "rtl" as 1 (exact bytes) of kind kDirection. The kind is
// set whatever the word; another word gives false.
bool updateValueDirection(CSSStyleValuePair&, const std::string& word);
// order: a signed integer as kInteger.
bool updateValueOrder(CSSStyleValuePair&, const std::string& word);
// align-self: "auto" as kAuto, else an align-items keyword.
bool updateValueAlignSelf(CSSStyleValuePair&, const std::string& word);
// clip-path: only a url().
bool updateValueClipPath(CSSStyleValuePair&, const std::string& word);
// cursor: logged as unsupported and accepted without touching the pair.
bool updateValueCursor(CSSStyleValuePair&, const CSSValueTokenList&);
// width and height take "auto", min-width and min-height too; max-width and
// max-height take "none"; all take the size keywords, lengths and
// percentages. One word only.
bool updateValueWidthHeight(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMinWidth(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMinHeight(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMaxWidth(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMaxHeight(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
// transition-property: an animatable property as kPropertyKind with its
// number; any other property, or an identifier naming none, as 0; anything
// that is not one identifier is refused.
bool updateValueTransitionPropertyName(CSSStyleValuePair&, const std::string& word);

// The argument of name(argument) filling the whole text (white space allowed
// around the name and after the ")"; nested parentheses counted). The
// argument is returned untrimmed; ok is false when the text has another form.
struct FunctionArgument {
    bool ok;
    std::string argument;
};
FunctionArgument parseFunctionArgument(const std::string& text, const char* name);
// Option bit 0: negative numbers allowed. A whole text of one number.
bool parseNumberValue(const char* bytes, size_t length, uint32_t options, float& out);
// An optional sign and decimal digits filling the whole text; negative
// numbers (but "-0") only with option bit 0. Values beyond 32 bits saturate.
bool parseInteger(const std::string& text, uint32_t options, int32_t& out);

// A keyword of the value kind's table (refused keywords give false).
bool updateValueKeyword(CSSStyleValuePair&, CSSStyleValuePair::ValueKind, const std::string& word);

// Option bit 1: negative numbers allowed.
bool updateValueNumber(CSSStyleValuePair&, const std::string& word, uint32_t options);
// "auto", or a signed decimal integer (parseInteger) as kInteger.
bool updateValueZIndex(CSSStyleValuePair&, const std::string& word);
bool updateValueLetterSpacing(CSSStyleValuePair&, const std::string& word);
bool updateValuePadding(CSSStyleValuePair&, const std::string& word);
bool updateValueMargin(CSSStyleValuePair&, const std::string& word);
bool updateValueVerticalAlign(CSSStyleValuePair&, const std::string& word);
bool updateValueGap(CSSStyleValuePair&, const std::string& word);
bool updateValueUserSelect(CSSStyleValuePair&, const std::string& word);
bool updateValueHyphens(CSSStyleValuePair&, const std::string& word);
bool updateValueLineBreak(CSSStyleValuePair&, const std::string& word);

bool updateValueCaretColor(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueBorderStyle(CSSStyleValuePair&, const std::string& word);
bool updateValueBorderWidth(CSSStyleValuePair&, const std::string& word);
bool updateValueBorderRadius(CSSStyleValuePair&, const CSSValueTokenList&);

// Backgrounds, masks and border images. The list parsers take layers
// separated by "," words when commasAllowed (the longhands; the background
// shorthand reads one layer at a time without).
bool updateValueBackgroundRepeat(CSSStyleValuePair&, const std::string& word);
// left 4, right 2, center 5 (x); top 1, bottom 3, center 5 (y); else a
// length or percentage, negative allowed.
bool updateValuePositionX(CSSStyleValuePair&, const std::string& word);
bool updateValuePositionY(CSSStyleValuePair&, const std::string& word);
bool updateValueBackgroundAttachment(CSSStyleValuePair&, const CSSValueTokenList&, bool commasAllowed);
bool updateValueBackgroundAttachment(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueBackgroundBox(CSSStyleValuePair&, const CSSValueTokenList&, bool commasAllowed);
bool updateValueBackgroundBox(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueBackgroundSize(CSSStyleValuePair&, const CSSValueTokenList&, bool commasAllowed);
bool updateValueBackgroundSize(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueBackgroundImage(CSSStyleValuePair&, const CSSValueTokenList&, bool commasAllowed);
bool updateValueBackgroundImage(CSSStyleValuePair&, const CSSValueTokenList&);
// "none", url() or a gradient.
bool updateValueImage(CSSStyleValuePair&, const std::string& word);
bool updateValueNoneOrURL(CSSStyleValuePair&, const std::string& word);
bool updateValueBorderImageSource(CSSStyleValuePair&, const std::string& word);
bool updateValueUnitBorderImageRepeat(CSSStyleValuePair&, const CSSValueTokenList&);
// One to four numbers or percentages, then optionally "fill".
bool updateValueBorderImageSlice(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueBorderImageWidth(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueBorderImageOutset(CSSStyleValuePair&, const CSSValueTokenList&);
// A linear-gradient() or radial-gradient() word as kGradient.
bool updateValueGradient(CSSStyleValuePair&, const std::string& word);
// The words of a background-position (227) or mask-position (247) value:
// per layer one word, two words (either order for two keywords) or
// keyword, offset, keyword, offset; x and y become space-separated value
// lists of one item per layer.
bool parseBackgroundPosition(const CSSValueTokenList&, CSSStyleValuePair::KeyKind shorthand, CSSStyleValuePair& x,
    CSSStyleValuePair& y, bool commasAllowed);

// Transforms. A list of transform functions (or "none"); unitlessAllowed
// takes bare numbers as px and degrees (SVG and DOM matrices); the argument
// lists get the separator kind given.
bool updateValueTransform(CSSStyleValuePair&, const CSSValueTokenList&, bool unitlessAllowed, uint32_t separator);
bool updateValueTransform(CSSStyleValuePair&, const CSSValueTokenList&);
// The kind of a lower-case function name; 0 for none.
uint32_t transformFunctionKind(const std::string& name);
bool parseTransformArguments(uint32_t kind, const std::string& text, bool unitlessAllowed, CSSStyleValueList*);
// Horizontal, vertical and depth values (a keyword, length or percentage
// each; the depth a length).
bool updateValueTransformOrigin(CSSStyleValuePair&, const CSSValueTokenList&, bool unitlessAllowed, Document*);
bool updateValueTransformOrigin(CSSStyleValuePair&, const CSSValueTokenList&);

// filter: "none" or a list of filter functions.
bool updateValueFilter(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

// Entry points of the SVG presentation attributes.
bool updateValueTransformOriginFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMaskImageFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMaskTypeFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

// Entry points of presentational attributes: exactly one word, then the
// named parser.
bool updateValueColorFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueBorderStyleFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueBorderWidthFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueMarginFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValuePaddingFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueSingleTime(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueStrokeWidthFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueDisplayFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueLengthFromWord(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueClipPathFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueFillRuleFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueLineCapFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueLineJoinFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
// The number reader with option values 1, 2 and 16.
bool updateValueNumberFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueNumberFromTokens2(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueNumberFromTokens16(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

} // namespace Quendril
