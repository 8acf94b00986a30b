// Reads a linear-gradient() or radial-gradient() word of an image value into
// a CSSLinearGradientValue or CSSRadialGradientValue.
#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/CSSGradientValue.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/text/StringUtilities.h"

#include <string>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

namespace {

// Lets readIdentifier take 12.5% or farthest-corner as one word instead of stopping at the dot,
// percent sign or hyphen.
constexpr uint32_t kWordFlags = CSSValueScanner::kIdentifierDash | CSSValueScanner::kIdentifierPercent
    | CSSValueScanner::kIdentifierDot;

// The numbers run clockwise from the top, as readLinear passes them: 1 top, 2 right, 3 bottom, 4
// left.
CSSStyleValuePair positionKeyword(uint32_t value)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kPositionKeyword;
    pair.setKeywordValue(value);
    return pair;
}

// The stops up to the closing ")": colour, optional position, and a ","
// or the ")" after each.
bool readStops(CSSValueScanner& scanner, CSSGradientValue& gradient)
{
    for (;;) {
        skipCSSWhiteSpace(scanner);
        if (scanner.atEnd())
            return false;
        if (scanner.peek() == ')')
            return gradient.stopCount() >= 2;
        // Passes over the comma after a stop, and also the one that a direction or a radial prefix
        // may leave unread.
        if (scanner.peek() == ',') {
            ++scanner.cursor;
            continue;
        }
        // A fresh stop each round, so that one without a position does not inherit the position of
        // the stop before.
        CSSGradientValue::Stop stop;
        if (!scanner.readIdentifier(CSSValueScanner::kIdentifierHash))
            return false;
        std::string color = scanner.word;
        // readIdentifier stops at the parenthesis, so for rgb(255,0,0) the word is rgb and the
        // arguments are added here, up to the first closing parenthesis. Without this the commas
        // inside would be read as stop separators.
        if (scanner.peek() == '(') {
            const char* close = scanner.cursor;
            while (close < scanner.end && *close != ')')
                ++close;
            if (close < scanner.end) {
                color.append(scanner.cursor, close + 1);
                scanner.cursor = close + 1;
            }
        }
        if (!updateValueColor(stop.color, color))
            return false;
        skipCSSWhiteSpace(scanner);
        if (scanner.peek() != ',' && scanner.peek() != ')') {
            scanner.readIdentifier(kWordFlags);
            std::string word = scanner.word;
            if (word == "calc" && scanner.peek() == '(') {
                // The contents may hold nested parentheses, so they are read up to the matching
                // one and wrapped in calc() again for the length parser.
                ++scanner.cursor;
                std::string inner;
                if (!readToMatchingParenthesis(scanner, inner)
                    || !updateValueLength(stop.position, "calc(" + inner + ")", kAllowNegative | kAllowPercentage))
                    return false;
            } else if (!updateValueLengthOrKeyword(stop.position, word, kAllowNegative | kAllowPercentage)) {
                return false;
            }
            skipCSSWhiteSpace(scanner);
            // A stop ends at "," or ")": "red 10% blue" is no pair of stops.
            if (scanner.peek() != ',' && scanner.peek() != ')')
                return false;
        }
        gradient.appendStop(stop);
    }
}

bool readLinear(CSSValueScanner& scanner, CSSLinearGradientValue& gradient)
{
    skipCSSWhiteSpace(scanner);
    char next = scanner.peek();
    if (next == 't' || next == '-' || isASCIIDigit(next)) {
        // Remembered because t also begins colours: if the word proves not to be a direction, the
        // cursor returns here and readStops reads it again.
        const char* wordStart = scanner.cursor;
        // The hyphen flag is needed for -45deg, the dot for 0.25turn.
        if (!scanner.readIdentifier(CSSValueScanner::kIdentifierDash | CSSValueScanner::kIdentifierDot))
            return false;
        bool direction = true;
        CSSStyleValuePair angle;
        if (scanner.word == "to") {
            int keywords = 0;
            for (;;) {
                skipCSSWhiteSpace(scanner);
                if (scanner.peek() == ',')
                    break;
                if (!scanner.readIdentifier(0) || ++keywords > 2)
                    return false;
                const std::string& side = scanner.word;
                // Each side fills one of two axes, in either order: "to top left" and "to left
                // top" both give verticalSide 1 and horizontalSide 4.
                CSSStyleValuePair* axis = nullptr;
                uint32_t value = 0;
                if (side == "top" || side == "bottom") {
                    axis = &gradient.verticalSide;
                    value = side == "top" ? 1 : 3;
                } else if (side == "left" || side == "right") {
                    axis = &gradient.horizontalSide;
                    value = side == "left" ? 4 : 2;
                } else {
                    return false;
                }
                // kNone means the axis is still free; "to top bottom" fails here, as both words
                // want verticalSide.
                if (axis->valueKind != CSSStyleValuePair::kNone)
                    return false;
                *axis = positionKeyword(value);
            }
        } else if (parseAngle(scanner.word, kAllowNegative, angle)) {
            gradient.angle = CSSAngle::fromPayload(angle.value);
        } else {
            // Not a direction: the word is the first colour (teal).
            scanner.cursor = wordStart;
            direction = false;
        }
        if (direction && scanner.peek() == ',')
            ++scanner.cursor;
    }
    return readStops(scanner, gradient);
}

// Collects the prefix in locals and writes gradient only after the loop has read all of it. The
// ending comma is left for readStops. True does not mean a prefix was found: a colour as the first
// word also gives true, with the cursor back at the start and gradient untouched.
bool readRadialPrefix(CSSValueScanner& scanner, CSSRadialGradientValue& gradient)
{
    const char* prefixStart = scanner.cursor;
    int shape = CSSRadialGradientValue::ShapeNotGiven;
    bool shapeGiven = false;
    CSSStyleValuePair sizes[2];
    int sizeCount = 0;
    int extent = 0;
    bool atSeen = false;
    CSSValueTokenList positionWords;
    bool first = true;
    for (;;) {
        skipCSSWhiteSpace(scanner);
        if (scanner.peek() == ',')
            break;
        if (!scanner.readIdentifier(kWordFlags))
            return false;
        const std::string& word = scanner.word;
        if (atSeen) {
            // word refers to scanner.word, which the next readIdentifier overwrites, so the
            // position words needed after the loop are copied.
            positionWords.append(std::string(word));
        } else if (word == "at") {
            atSeen = true;
        } else if (word == "circle" || word == "ellipse") {
            if (shapeGiven)
                return false;
            shapeGiven = true;
            shape = word == "circle" ? CSSRadialGradientValue::Circle : CSSRadialGradientValue::Ellipse;
        } else if (word == "closest-side" || word == "farthest-side" || word == "closest-corner"
            || word == "farthest-corner") {
            // A size keyword and explicit sizes exclude each other; this covers sizes first, and
            // the test in the length branch covers the other order.
            if (sizeCount || extent)
                return false;
            extent = word == "closest-side" ? 1 : word == "farthest-side" ? 2 : word == "closest-corner" ? 3 : 4;
        } else if (updateValueLengthOrKeyword(sizes[sizeCount < 2 ? sizeCount : 1], word, kAllowPercentage)) {
            // For a third length the index above stays at 1, within the array; sizeCount is
            // already 2, so the prefix is refused.
            if (extent || sizeCount == 2)
                return false;
            ++sizeCount;
        } else if (first) {
            // A colour that begins like a prefix word (coral, aqua): there
            // is no prefix, the stops begin here.
            scanner.cursor = prefixStart;
            return true;
        } else {
            return false;
        }
        first = false;
    }
    // Tested after the loop because the shape may follow the sizes, as in 10px 20px circle. A
    // circle has one radius.
    if (shape == CSSRadialGradientValue::Circle && sizeCount == 2)
        return false;
    if (positionWords.size() > 4)
        return false;
    gradient.shape = shape;
    if (sizeCount || extent) {
        if (sizeCount > 0)
            gradient.sizeX = sizes[0];
        if (sizeCount > 1)
            gradient.sizeY = sizes[1];
        // Explicit sizes store extent 0 here; with neither sizes nor a size keyword, what gradient
        // already held remains.
        gradient.extent = extent;
    }
    if (!positionWords.empty()
        && !parseBackgroundPosition(positionWords, KeyKind::BackgroundPosition, gradient.positionX, gradient.positionY,
            false))
        return false;
    // An "at" without position words leaves the centre as it was.
    return true;
}

bool readRadial(CSSValueScanner& scanner, CSSRadialGradientValue& gradient)
{
    skipCSSWhiteSpace(scanner);
    // These letters and digits can begin a prefix word: at, circle, closest-side, ellipse,
    // farthest-side, or a size. A value starting with red or #fff goes straight to the stops.
    char next = scanner.peek();
    if ((next == 'a' || next == 'c' || next == 'e' || next == 'f' || isASCIIDigit(next))
        && !readRadialPrefix(scanner, gradient))
        return false;
    return readStops(scanner, gradient);
}

} // namespace

bool updateValueGradient(CSSStyleValuePair& pair, const std::string& text)
{
    std::string word = stripWhitespace(text);
    CSSValueScanner scanner(word);
    if (!scanner.readIdentifier(CSSValueScanner::kIdentifierDash) || scanner.peek() != '(')
        return false;
    bool linear = scanner.word == "linear-gradient";
    if (!linear && scanner.word != "radial-gradient")
        return false;
    ++scanner.cursor;
    CSSGradientValue* gradient;
    bool read;
    if (linear) {
        auto* value = new CSSLinearGradientValue();
        read = readLinear(scanner, *value);
        gradient = value;
    } else {
        auto* value = new CSSRadialGradientValue();
        read = readRadial(scanner, *value);
        gradient = value;
    }
    // The gradient may be half filled after a refusal; it is deleted here and pair is not touched.
    // On success the pointer passes into pair as an integer.
    if (!read) {
        delete gradient;
        return false;
    }
    pair.valueKind = CSSStyleValuePair::kGradient;
    pair.value = reinterpret_cast<uintptr_t>(gradient);
    return true;
}

} // namespace Quendril
