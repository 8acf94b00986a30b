// The longhand value parsers: each fills one pair from the words of a value
// and says whether they form a valid value. updateValueForAttributeBasic
// dispatches a plain longhand to its parser.
#pragma once

#include "core/style/CSSStyleValuePair.h"
#include "core/style/StyleLengthParsers.h"

#include <string>

namespace Quendril {

class Document;
struct CSSValueTokenList;

// One word "inherit", "initial" or "unset" as kInherit, kInitial, kUnset.
bool parseCSSWideKeyword(CSSStyleValuePair&, const CSSValueTokenList&);

// The value parser of a plain longhand (1 to 195). One-word parsers are only
// called for exactly one word. Properties whose parsers are not part of this
// engine yet are refused.
bool updateValueForAttributeBasic(CSSStyleValuePair&, Document*, CSSStyleValuePair::KeyKind, const CSSValueTokenList&);

// A keyword of the value kind's table (refused keywords give false).
bool updateValueKeyword(CSSStyleValuePair&, CSSStyleValuePair::ValueKind, const std::string& word);

// Option bit 1: negative numbers allowed.
bool updateValueNumber(CSSStyleValuePair&, const std::string& word, uint32_t options);
// "auto", or a signed decimal integer (saturated to 32 bits) as kInteger.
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
// width, height and their minimum and maximum: the size keywords, "auto"
// (or "none" for the maximums), lengths and percentages.
bool updateValueWidthHeight(CSSStyleValuePair&, CSSStyleValuePair::KeyKind, const std::string& word);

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
