// The word parsers of the composite shorthands (background layers, the
// position and repeat lists, border-image, flex, flex-flow, font,
// list-style, overflow, one transition and one animation) and the list
// helpers the shorthand setters share. A parser that returns false has
// stored nothing anyone reads: its outputs must be dropped.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Quendril {

class Document;
struct CSSValueTokenList;

// The parts of a background layer, in the storing order of the background
// shorthand.
enum BackgroundPart : size_t {
    BackgroundColor,
    BackgroundImage,
    BackgroundRepeatX,
    BackgroundRepeatY,
    BackgroundPositionX,
    BackgroundPositionY,
    BackgroundSize,
    BackgroundAttachment,
    BackgroundOrigin,
    BackgroundClip,
};

// The parts of one animation, in the order of their longhands (203 to 210).
enum AnimationPart : size_t {
    AnimationName,
    AnimationDuration,
    AnimationTimingFunction,
    AnimationDelay,
    AnimationIterationCount,
    AnimationDirection,
    AnimationPlayState,
    AnimationFillMode,
};

// Cuts text at the commas outside parentheses and quotes; each item is
// trimmed of white space. An empty text gives no items.
void splitAtTopLevelCommas(const std::string& text, std::vector<std::string>& items);
// The items of a comma-separated list value: false when there is none or
// one is empty (a leading, trailing or doubled comma).
bool splitCSSValueList(const char* text, size_t length, std::vector<std::string>& items);
// Makes pair a comma-separated value list (its old value the first entry)
// unless it is one, then appends value (a list's first entry). Every entry
// is registered with the list.
void appendToValueList(CSSStyleValuePair& pair, const CSSStyleValuePair& value);

// The words [begin, end) of one background layer into the ten parts; the
// colour is taken only in the last layer.
bool parseBackgroundLayers(const CSSValueTokenList&, size_t begin, size_t end, CSSStyleValuePair out[10],
    bool isLastLayer);
// The text of one layer from the texts of its parts ("" and "initial" are
// left out).
std::string serializeBackgroundLayer(const std::string& image, const std::string& position,
    const std::string& size, const std::string& repeat, const std::string& attachment, const std::string& origin,
    const std::string& clip, const std::string& color);
// One or two repeat words per group (groups cut at "," when commasAllowed)
// into comma-separated x and y lists.
bool parseBackgroundRepeatList(const CSSValueTokenList&, CSSStyleValuePair& x, CSSStyleValuePair& y,
    bool commasAllowed);
// One repeat word for both axes; repeat-x and repeat-y split.
bool splitRepeatKeyword(const std::string& word, CSSStyleValuePair& x, CSSStyleValuePair& y);
bool isBorderImageRepeatKeyword(const std::string& word);
bool parseBorderImageShorthand(const CSSValueTokenList&, CSSStyleValuePair& source, CSSStyleValuePair& slice,
    CSSStyleValuePair& width, CSSStyleValuePair& outset, CSSStyleValuePair& repeat);
bool parseFlexShorthand(const CSSValueTokenList&, CSSStyleValuePair& grow, CSSStyleValuePair& shrink,
    CSSStyleValuePair& basis);
bool parseFlexFlowShorthand(const CSSValueTokenList&, CSSStyleValuePair& direction, CSSStyleValuePair& wrap);
// Words with "/" and "," as words of their own, case kept (family names).
bool parseFontShorthand(const CSSValueTokenList&, CSSStyleValuePair& style, CSSStyleValuePair& weight,
    CSSStyleValuePair& size, CSSStyleValuePair& lineHeight, CSSStyleValuePair& family);
bool parseListStyleShorthand(Document*, const CSSValueTokenList&, CSSStyleValuePair& type,
    CSSStyleValuePair& position, CSSStyleValuePair& image);
bool parseOverflowShorthand(const CSSValueTokenList&, CSSStyleValuePair& x, CSSStyleValuePair& y);
bool parseSingleTransition(const CSSValueTokenList&, CSSStyleValuePair& property, CSSStyleValuePair& duration,
    CSSStyleValuePair& timingFunction, CSSStyleValuePair& delay);
// Words with case kept; parts in AnimationPart order.
bool parseSingleAnimation(const CSSValueTokenList&, CSSStyleValuePair parts[8]);

} // namespace Quendril
