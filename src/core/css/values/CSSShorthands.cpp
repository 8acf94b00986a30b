/*
 * Turns the texts of longhands into shorthand text and reads shorthand words back into value
 * pairs. The folding and joining functions work on finished texts and compare them character by
 * character, so two spellings of one value count as different. The parsing functions pick a part
 * or a key and leave the reading of the word to the shared updateValue parsers. Nothing is kept
 * between calls.
 */
#include "core/css/values/CSSShorthands.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/logging/Logging.h"

#include <cstdlib>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

std::string foldFourSides(const std::string& top, const std::string& right, const std::string& bottom,
    const std::string& left, bool* moreThanOneWord)
{
    std::string text;
    appendFoldedFourSides(text, top, right, bottom, left);
    // The three comparisons chain all four sides together, so the flag is false exactly when the
    // folded text is the top side alone.
    if (moreThanOneWord)
        *moreThanOneWord = !(right == left && top == bottom && top == right);
    return text;
}

// Sides come in the order top, right, bottom, left: 1px 2px 3px 2px stops at the last test and
// gives "1px 2px 3px". No blank is put before the first side, and out must not be one of the four
// sides, since it grows between the comparisons.
void appendFoldedFourSides(std::string& out, const std::string& a, const std::string& b, const std::string& c,
    const std::string& d)
{
    out += a;
    if (a == b && a == c && a == d)
        return;
    out += ' ';
    out += b;
    if (a == c && b == d)
        return;
    out += ' ';
    out += c;
    if (b == d)
        return;
    out += ' ';
    out += d;
}

std::string serializeBorderSide(const std::string& width, bool widthSidesDiffer, const std::string& style,
    bool styleSidesDiffer, const std::string& color, bool colorSidesDiffer)
{
    // Must come before the filtering below: three "initial" texts return "initial" here, while add
    // would drop each one and leave an empty text.
    if (width == style && style == color)
        return width;
    std::string text;
    auto add = [&](const std::string& part, bool sidesDiffer) {
        // With 1px, solid and initial, the result is "1px solid".
        if (part.empty() || part == "initial" || sidesDiffer)
            return;
        if (!text.empty())
            text += ' ';
        text += part;
    };
    add(width, widthSidesDiffer);
    add(style, styleSidesDiffer);
    add(color, colorSidesDiffer);
    return text;
}

bool parseBorderSideTokens(const CSSValueTokenList& words, CSSStyleValuePair& width, CSSStyleValuePair& style,
    CSSStyleValuePair& color)
{
    if (words.empty() || words.size() > 3)
        return false;
    // The outputs are overwritten before any word is read, so a later failure leaves them reset or
    // partly filled.
    width = style = color = CSSStyleValuePair();
    width.valueKind = style.valueKind = color.valueKind = CSSStyleValuePair::kInitial;
    bool haveWidth = false;
    bool haveStyle = false;
    bool haveColor = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        CSSStyleValuePair part;
        // Words may come in any order. A part already found is skipped, so a second width is
        // offered only to the style and colour parsers and fails if neither takes it.
        if (!haveWidth && updateValueBorderWidth(part, word)) {
            width = part;
            haveWidth = true;
        } else if (!haveStyle && updateValueBorderStyle(part = CSSStyleValuePair(), word)) {
            style = part;
            haveStyle = true;
        } else if (!haveColor && updateValueColor(part = CSSStyleValuePair(), word)) {
            color = part;
            haveColor = true;
        } else {
            return false;
        }
    }
    return true;
}

bool updateValueUnitFourSidedShorthandProperty(CSSStyleValuePair& pair, KeyKind shorthand, const std::string& word)
{
    switch (shorthand) {
    case KeyKind::BorderStyle:
        return updateValueBorderStyle(pair, word);
    case KeyKind::BorderWidth:
        return updateValueBorderWidth(pair, word);
    case KeyKind::BorderColor:
        return updateValueColor(pair, word);
    case KeyKind::Inset:
    case KeyKind::Margin:
        // Inset and margin accept negative lengths, percentages and auto; padding takes a separate
        // parser and passes none of these options.
        return updateValueLength(pair, word, kAllowNegative | kAllowPercentage | kAllowAuto);
    case KeyKind::Padding:
        return updateValueLengthFromString(pair, word);
    default:
        logWithLocation(LogPriorityError, "Style", "updateValueUnitFourSidedShorthandProperty", __LINE__,
            "keyKind is wrong.");
        logWithLocation(LogPriorityError, "Style", "updateValueUnitFourSidedShorthandProperty", __LINE__,
            "RELEASE_ASSERT_NOT_REACHED");
        // abort does not return, so no path runs off the end without a result.
        abort();
    }
}

} // namespace Quendril
