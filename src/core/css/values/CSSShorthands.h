// The shorthand table: for every shorthand (211 to 248) the family of its
// setter and getter and its longhands in storing and removing order,
// generated from the property data file (shorthandRow).
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstdint>
#include <string>

namespace Quendril {

struct ShorthandRow {
    enum Family : uint8_t {
        // A setter, getter and remover of its own (background, font,
        // transition, ...).
        Composite,
        // border: width, style and colour on all four sides.
        Border,
        // One to three words of width, style and colour (the border sides,
        // the logical border sides and outline).
        Side,
        // One to four words spread over top, right, bottom and left.
        FourSide,
        // One or two words for the start and end (gap: row and column).
        TwoValue,
        BorderRadius,
        // Not supported: setting does nothing, reading gives "".
        Mask,
    };
    uint8_t family;
    // Longhands with a physical or logical counterpart in the declaration
    // are removed before they are stored, so they move to the end.
    bool reinsert;
    // TwoValue: the length options of a one-word and of a two-word value;
    // whether one word "normal" is taken.
    uint8_t oneWordFlags;
    uint8_t twoWordFlags;
    bool acceptsNormal;
    uint8_t count;
    // KeyKind numbers; the rest of each array is 0.
    uint8_t longhands[12];
    uint8_t removeOrder[12];

    CSSStyleValuePair::KeyKind longhand(uint32_t index) const
    {
        return static_cast<CSSStyleValuePair::KeyKind>(longhands[index]);
    }
};

// The row of a shorthand; null for any other key.
const ShorthandRow* shorthandRow(CSSStyleValuePair::KeyKind);

struct CSSValueTokenList;

// Four side texts in the shortest form: one word when all are equal, two
// when top equals bottom and right equals left, three when right equals
// left, else four; moreThanOneWord (optional) says whether it is not one.
std::string foldFourSides(const std::string& top, const std::string& right, const std::string& bottom,
    const std::string& left, bool* moreThanOneWord = nullptr);
// The same folding appended to out.
void appendFoldedFourSides(std::string& out, const std::string& a, const std::string& b, const std::string& c,
    const std::string& d);
// Width, style and colour of a border side: one text when all three are
// equal (a CSS-wide keyword), else the texts that are neither empty,
// "initial", nor different on the sides, joined by blanks.
std::string serializeBorderSide(const std::string& width, bool widthSidesDiffer, const std::string& style,
    bool styleSidesDiffer, const std::string& color, bool colorSidesDiffer);
// One to three words, each taken as the width, the style or the colour
// (first fitting part not yet found); the parts not given are initial.
bool parseBorderSideTokens(const CSSValueTokenList&, CSSStyleValuePair& width, CSSStyleValuePair& style,
    CSSStyleValuePair& color);
// One side word of a four-side shorthand (border-style, border-width,
// border-color, inset, margin, padding) read by that shorthand's side
// parser. Any other key is a caller's fault and aborts.
bool updateValueUnitFourSidedShorthandProperty(CSSStyleValuePair&, CSSStyleValuePair::KeyKind shorthand,
    const std::string& word);

} // namespace Quendril
