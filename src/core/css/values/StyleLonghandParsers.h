// The value parsers of sizes and positions, fonts, generated content, lists
// and counters, grids, text decoration and shadows, flexible boxes, SVG paint
// and @font-face sources, and timing functions with the transition and
// animation items. The longhand dispatch calls the ones taking a pair and
// the words of a plain longhand; the shorthands and the list setters of the
// sticky group call the word parsers directly.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

class Document;
class String;
struct CSSValueScanner;
struct CSSValueTokenList;

// Interns a name (counter, counter style, will-change, list style) in the
// engine instance's atomic-string table so later stages compare by identity.
String* internStyleName(Document*, const char* bytes, size_t length);

// Sizes, positions and clip.
enum class DocumentCompatibilityMode : uint8_t {
    Quirks = 0,
    LimitedQuirks = 1,
    NoQuirks = 2,
};
// The mode the tree builder recorded on the owning document; no document
// counts as no-quirks.
DocumentCompatibilityMode compatibilityModeOf(Document*);
// width and height in a document of the given mode (a bare number is px
// only in quirks mode); presentational attributes call it directly.
bool updateValueSizeFromTokens(CSSStyleValuePair&, DocumentCompatibilityMode, const CSSValueTokenList&);
bool updateValueObjectPosition(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
// One to four words: the horizontal and the vertical value (a position
// keyword, a length or percentage, or an edge keyword with its offset).
bool parseObjectPosition(const CSSValueTokenList&, CSSStyleValuePair& horizontal, CSSStyleValuePair& vertical);
// "auto" or rect(top, right, bottom, left); edges are whole numbers from 0
// to the largest layout size.
bool updateValueClip(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

// Fonts and spacing.
bool updateValueFontSize(CSSStyleValuePair&, const std::string& word);
bool updateValueFontStyle(CSSStyleValuePair&, const std::string& word);
bool updateValueFontWeight(CSSStyleValuePair&, const std::string& word);
bool updateValueLineHeight(CSSStyleValuePair&, const std::string& word);
bool updateValueWordSpacing(CSSStyleValuePair&, const std::string& word);
// The comma-separated family items, trimmed, case and quotes as written.
bool updateValueFontFamily(CSSStyleValuePair&, const CSSValueTokenList& items);
// Whether one item is a quoted string or white-space-separated identifiers.
bool isFontFamilyItem(const std::string& item);
// The words of an @font-face src value cut at "," with case kept; the pair
// gets the src key and the source list.
bool updateValueFontFaceSrc(CSSStyleValuePair&, const CSSValueTokenList&);

// Generated content (words with case and inner white space kept).
bool updateValueContent(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool parseCounterFunction(Document*, const std::string& word, CSSStyleValuePair&);
bool parseCountersFunction(Document*, const std::string& word, CSSStyleValuePair&);

// Lists, counters and will-change.
bool updateValueListStyleType(CSSStyleValuePair&, Document*, const std::string& word);
bool updateValueListStylePosition(CSSStyleValuePair&, const std::string& word);
bool updateValueListStyleImage(CSSStyleValuePair&, const std::string& word);
// Names with optional integers; a name without one gets defaultValue.
// Integers beyond 32 bits saturate.
bool updateValueCounter(Document*, const CSSValueTokenList&, int32_t defaultValue, CSSStyleValuePair&);
bool updateValueCounterReset(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueCounterIncrement(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueWillChange(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

// Grids. Line and placement texts are stored as plain strings.
bool updateValueGridTemplateColumns(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridTemplateRows(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridLine(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridRow(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridColumn(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridArea(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridGap(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGridTemplateAreas(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool isValidGridLine(const CSSValueTokenList&);
// Fixed repeat counts above this are cut to it: layout expands repeats.
constexpr int32_t kMaxGridRepeatCount = 10000;

// Text decoration, overflow and wrapping.
bool updateValueTextDecorationLine(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueTextDecorationColor(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueTextDecorationStyleFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueTextOverflow(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueWordWrap(CSSStyleValuePair&, const std::string& word);
bool updateValueOverflowX(CSSStyleValuePair&, const std::string& word);
bool updateValueOverflowY(CSSStyleValuePair&, const std::string& word);

// Shadows: the words cut at ",", one shadow after another.
bool updateValueShadow(CSSStyleValuePair&, const CSSValueTokenList&, bool isBoxShadow);
bool updateValueTextShadow(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueBoxShadow(CSSStyleValuePair&, const CSSValueTokenList&);

// SVG paint: none, a url() (a fallback colour after it is ignored) or a
// colour.
bool updateValueFill(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueStroke(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

// At the scanner: a finite number and an optional length unit (no unit:
// px), as kLength; the bytes after the unit are left unread.
bool readNumberAndLengthUnit(CSSValueScanner&, CSSStyleValuePair& length, bool& hasUnit);

// Flexible boxes and table spacing.
bool updateValueFlexDirection(CSSStyleValuePair&, const std::string& word);
bool updateValueFlexWrap(CSSStyleValuePair&, const std::string& word);
bool updateValueAlignItems(CSSStyleValuePair&, const std::string& word);
bool updateValueFlexBasis(CSSStyleValuePair&, const std::string& word);
// A non-negative number filling the whole text, as kNumber.
bool updateValueFlexGrow(CSSStyleValuePair&, const std::string& text);
bool updateValueFlexShrink(CSSStyleValuePair&, const std::string& text);
bool updateValueBorderSpacing(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueGapFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);
bool updateValueBorderCollapseFromTokens(CSSStyleValuePair&, Document*, const CSSValueTokenList&);

// Timing functions, transitions and animations.
bool updateValueTimingFunction(CSSStyleValuePair&, const std::string& word);
bool updateValueAnimationTimingFunction(CSSStyleValuePair&, const std::string& word);
// ease-in-out, step-start, step-end, cubic-bezier() and steps().
bool updateValueTimingFunctionOther(CSSStyleValuePair&, const std::string& word);
bool parseCubicBezierFunction(const std::string& word, CSSStyleValuePair&);
bool parseStepsFunction(const std::string& word, CSSStyleValuePair&);
// An identifier (case kept), or a quoted name as written back.
bool updateValueAnimationName(CSSStyleValuePair&, const std::string& word);
bool updateValueAnimationIterationCount(CSSStyleValuePair&, const std::string& word);
bool updateValueAnimationDirection(CSSStyleValuePair&, const std::string& word);
bool updateValueAnimationPlayState(CSSStyleValuePair&, const std::string& word);
bool updateValueAnimationFillMode(CSSStyleValuePair&, const std::string& word);
// Exactly one word, forwarded to the item parser.
bool updateValueTransitionPropertyFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueTransitionDurationFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueTransitionDelayFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueTransitionTimingFunctionFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationNameFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationDurationFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueSingleTimingFunction(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationDelayFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationIterationCountFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationDirectionFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationPlayStateFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);
bool updateValueAnimationFillModeFromTokens(CSSStyleValuePair&, const CSSValueTokenList&);

} // namespace Quendril
