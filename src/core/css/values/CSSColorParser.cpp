/*
 * Reads a colour word into a style value pair, trying the functional and hexadecimal forms before
 * the named colours. A function's arguments are cut into ranges that point into the caller's text,
 * and each range must be consumed to its end or the whole colour fails. RGB channels and alpha
 * become bytes directly, while hue, saturation and lightness are first converted on the colour
 * circle. The pair is written only on success, which lets the name lookup follow a failed parse
 * with the same pair.
 */
#include "core/css/values/CSSColorParser.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSAngle.h"
#include "core/css/values/NamedColors.h"
#include "platform/canvas/Color.h"
#include "platform/text/CLocale.h"
#include "platform/text/StringUtilities.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Quendril {

namespace {

struct TextRange {
    const char* begin;
    const char* end;
};

inline bool isColorWhitespace(char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

TextRange trim(TextRange range)
{
    while (range.begin < range.end && isColorWhitespace(*range.begin))
        ++range.begin;
    while (range.end > range.begin && isColorWhitespace(range.end[-1]))
        --range.end;
    return range;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The shared number grammar of the value scanners: an optional sign, digits,
// an optional fraction and an optional exponent. A sign followed by anything
// else reads as 0 and consumes only the sign. False (cursor unchanged) when
// no number starts at the cursor.
bool readNumber(const char*& cursor, const char* end, float& number, bool& hasFraction)
{
    const char* p = cursor;
    hasFraction = false;
    bool hasSign = p < end && (*p == '+' || *p == '-');
    if (hasSign)
        ++p;
    const char* digitsStart = p;
    while (p < end && isASCIIDigit(*p))
        ++p;
    bool hasDigits = p > digitsStart;
    // A dot counts only with a digit behind it: "5." stops before the dot, while ".5" is a number
    // without leading digits.
    if (p < end && *p == '.' && p + 1 < end && isASCIIDigit(p[1])) {
        hasFraction = true;
        ++p;
        while (p < end && isASCIIDigit(*p))
            ++p;
        hasDigits = true;
    }
    if (!hasDigits) {
        if (!hasSign)
            return false;
        number = 0;
        cursor = cursor + 1;
        return true;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        // The e is taken only when an exponent digit follows, so "1e3" is read whole but "2em"
        // stops after the 2 and leaves the letters to the caller.
        if (q < end && isASCIIDigit(*q)) {
            while (q < end && isASCIIDigit(*q))
                ++q;
            p = q;
        }
    }
    // strtod needs a terminating null, which the range does not have, and takes its decimal point
    // from the locale: under one with a decimal comma "0.5" would read as 0.
    std::string text(cursor, p);
    {
        ScopedCLocale cLocaleScope;
        number = static_cast<float>(std::strtod(text.c_str(), nullptr));
    }
    cursor = p;
    return true;
}

// One channel or alpha component; the result is the byte.
bool parseComponent(TextRange range, bool isAlpha, bool& isPercentage, uint8_t& byte)
{
    range = trim(range);
    const char* p = range.begin;
    float number;
    bool hasFraction;
    if (!readNumber(p, range.end, number, hasFraction))
        return false;
    isPercentage = p < range.end && *p == '%';
    if (isPercentage)
        ++p;
    // Plain channels must be written without a fraction, so 1.5 fails, while 1.5% and an alpha of
    // 0.5 pass.
    if (!isAlpha && !isPercentage && hasFraction)
        return false;
    while (p < range.end && isColorWhitespace(*p))
        ++p;
    if (p != range.end)
        return false;
    // Clamped before the cast, because converting a float outside the byte range is undefined. The
    // cast drops the fraction: 50% gives 127.5 and stores 127, as does an alpha of 0.5.
    if (number < 0)
        byte = 0;
    else if (isPercentage)
        byte = number > 100 ? 255 : static_cast<uint8_t>(number * 255.0f / 100.0f);
    else if (isAlpha)
        byte = number > 1 ? 255 : static_cast<uint8_t>(number * 255.0f);
    else
        byte = number > 255 ? 255 : static_cast<uint8_t>(number);
    return true;
}

// Only lower-case letters and digits may follow the number. "0.5turn" splits into 0.5 and "turn"
// and gives 180; a bare 120 counts as degrees.
bool parseHue(TextRange range, float& degrees)
{
    const char* p = range.begin;
    float number;
    bool hasFraction;
    if (!readNumber(p, range.end, number, hasFraction))
        return false;
    const char* unitStart = p;
    while (p < range.end && ((*p >= 'a' && *p <= 'z') || isASCIIDigit(*p)))
        ++p;
    if (p != range.end)
        return false;
    std::string unit(unitStart, p);
    CSSAngle angle;
    if (unit.empty())
        angle = CSSAngle(CSSAngle::None, number);
    else if (unit == "deg" || unit == "rad" || unit == "grad" || unit == "turn")
        angle = CSSAngle(unit, number);
    else
        return false;
    degrees = angle.toDegreeValue();
    return true;
}

// The % is mandatory here, unlike in parseComponent. The value is clamped to 0 to 100 but not
// rounded; hslToColor does that.
bool parsePercentage(TextRange range, double& value)
{
    range = trim(range);
    const char* p = range.begin;
    float number;
    bool hasFraction;
    if (!readNumber(p, range.end, number, hasFraction))
        return false;
    if (p == range.end || *p != '%')
        return false;
    ++p;
    while (p < range.end && isColorWhitespace(*p))
        ++p;
    if (p != range.end)
        return false;
    value = number < 0 ? 0 : number > 100 ? 100 : number;
    return true;
}

// Empty pieces are kept, so n separators give n + 1 ranges: "1,,2" yields an empty middle one,
// which then fails as a number.
void split(TextRange range, char separator, std::vector<TextRange>& out)
{
    const char* start = range.begin;
    for (const char* p = range.begin; p < range.end; ++p) {
        if (*p == separator) {
            out.push_back({ start, p });
            start = p + 1;
        }
    }
    out.push_back({ start, range.end });
}

const char* findFrom(TextRange range, size_t offset, char c)
{
    for (const char* p = range.begin + offset; p < range.end; ++p) {
        if (*p == c)
            return p;
    }
    return nullptr;
}

bool splitArguments(const char* text, size_t length, std::vector<TextRange>& components)
{
    const char* open = static_cast<const char*>(std::memchr(text, '(', length));
    // The first ")" must also be the last byte, which rules out nested calls and text after the
    // function.
    const char* close = static_cast<const char*>(std::memchr(text, ')', length));
    if (!open || !close || close != text + length - 1 || close < open)
        return false;
    TextRange inner = trim({ open + 1, close });
    if (findFrom(inner, 1, ',')) {
        split(inner, ',', components);
        return true;
    }
    if (!findFrom(inner, 1, '/'))
        return false;
    std::vector<TextRange> slashParts;
    split(inner, '/', slashParts);
    // Splits at single spaces, so two in a row would add an empty component, which no component
    // parser accepts. "1 2 3 / 0.5" gives 1, 2, 3 and then 0.5 as alpha.
    split(trim(slashParts[0]), ' ', components);
    TextRange alpha = trim(slashParts[1]);
    // Nothing after the slash adds no component: with three channels the short forms stay opaque
    // and the long ones miss their count of four.
    if (alpha.begin != alpha.end)
        components.push_back(alpha);
    return true;
}

double roundHalfAwayFromZero(double value)
{
    return std::round(value);
}

// One channel from its position t on the colour circle: it climbs from p to q in the first sixth,
// stays at q up to one half, falls back to p by two thirds and remains there. A single wrap is
// enough because t is a hue in 0 to 1 shifted by at most a third.
double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

Color hslToColor(float hueDegrees, double saturation, double lightness, uint8_t alpha)
{
    // Reduced in floating point: a hue of any size (1e19deg, 1e38turn) keeps
    // its place on the circle, and a non-finite one counts as 0.
    double hue = std::isfinite(hueDegrees) ? std::fmod(roundHalfAwayFromZero(hueDegrees), 360.0) : 0;
    // fmod keeps the sign of its dividend: -120 stays -120 and becomes 240 here.
    if (hue < 0)
        hue += 360;
    double h = hue / 360;
    double s = roundHalfAwayFromZero(saturation) / 100;
    double l = roundHalfAwayFromZero(lightness) / 100;
    double r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        // q is the largest channel and p the smallest. For hsl(120, 100%, 50%) q is 1 and p is 0,
        // which gives green 255 and the other two 0.
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        double p = 2 * l - q;
        r = hueToChannel(p, q, h + 1.0 / 3);
        g = hueToChannel(p, q, h);
        b = hueToChannel(p, q, h - 1.0 / 3);
    }
    // Rounds, unlike parseComponent: a grey of 50% lightness gives 127.5 and stores 128.
    auto toByte = [](double channel) { return static_cast<uint8_t>(roundHalfAwayFromZero(channel * 255)); };
    return Color(toByte(r), toByte(g), toByte(b), alpha, 1);
}

bool parseHex(const char* text, size_t length, Color& color)
{
    // The length includes the "#": three, four, six or eight digits.
    if (length != 4 && length != 5 && length != 7 && length != 9)
        return false;
    int digits[8];
    for (size_t i = 1; i < length; ++i) {
        digits[i - 1] = hexValue(text[i]);
        if (digits[i - 1] < 0)
            return false;
    }
    uint8_t channels[4] = { 0, 0, 0, 255 };
    if (length <= 5) {
        // Times 17 repeats the digit: 8 gives 136, which is 0x88, and f gives 255. Without a
        // fourth digit the preset alpha of 255 stays.
        for (size_t i = 0; i + 1 < length; ++i)
            channels[i] = static_cast<uint8_t>(digits[i] * 17);
    } else {
        for (size_t i = 0; 2 * i + 1 < length; ++i)
            channels[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    color = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

bool startsWithIgnoringCase(const char* text, size_t length, const char* lowerPrefix)
{
    size_t prefixLength = std::strlen(lowerPrefix);
    if (length < prefixLength)
        return false;
    for (size_t i = 0; i < prefixLength; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != lowerPrefix[i])
            return false;
    }
    return true;
}

bool parseColor(const char* text, size_t length, Color& color)
{
    if (length && text[0] == '#')
        return parseHex(text, length, color);

    bool isRGB;
    bool isLongForm;
    // The parenthesis belongs to each prefix, so "rgb(" cannot match an "rgba(" word and the order
    // of the tests does not matter.
    if (startsWithIgnoringCase(text, length, "rgb(")) {
        isRGB = true;
        isLongForm = false;
    } else if (startsWithIgnoringCase(text, length, "rgba(")) {
        isRGB = true;
        isLongForm = true;
    } else if (startsWithIgnoringCase(text, length, "hsl(")) {
        isRGB = false;
        isLongForm = false;
    } else if (startsWithIgnoringCase(text, length, "hsla(")) {
        isRGB = false;
        isLongForm = true;
    } else {
        if (length == 11 && !std::memcmp(text, "transparent", 11)) {
            color = Color(0, 0, 0, 0);
            return true;
        }
        return false;
    }

    std::vector<TextRange> components;
    if (!splitArguments(text, length, components))
        return false;
    size_t count = components.size();
    if (isLongForm ? count != 4 : (count != 3 && count != 4))
        return false;

    uint8_t alpha = 255;
    if (count == 4) {
        bool alphaIsPercentage;
        if (!parseComponent(components[3], true, alphaIsPercentage, alpha))
            return false;
    }

    if (isRGB) {
        uint8_t channels[3];
        bool percentages[3];
        for (int i = 0; i < 3; ++i) {
            if (!parseComponent(components[i], false, percentages[i], channels[i]))
                return false;
        }
        // Percentages and plain numbers cannot be mixed across the three channels: rgb(100%, 0, 0)
        // fails.
        if (percentages[0] != percentages[1] || percentages[1] != percentages[2])
            return false;
        color = Color(channels[0], channels[1], channels[2], alpha);
        return true;
    }

    float hue;
    double saturation;
    double lightness;
    if (!parseHue(components[0], hue) || !parsePercentage(components[1], saturation)
        || !parsePercentage(components[2], lightness))
        return false;
    color = hslToColor(hue, saturation, lightness, alpha);
    return true;
}

} // namespace

bool parseCSSColor(const char* text, size_t length, CSSStyleValuePair& pair)
{
    Color color;
    if (!parseColor(text, length, color))
        return false;
    pair.valueKind = CSSStyleValuePair::kColor;
    pair.value = color.toPayload();
    return true;
}

bool parseCSSColor(const std::string& text, CSSStyleValuePair& pair)
{
    return parseCSSColor(text.data(), text.size(), pair);
}

bool updateValueColor(CSSStyleValuePair& pair, const std::string& word)
{
    if (parseCSSColor(word, pair))
        return true;
    // Reached with the pair still unwritten; an unknown name leaves it so.
    uint32_t index;
    if (word == "currentcolor")
        index = kNamedColorCurrentColor;
    else if (!namedColorFromName(word.data(), word.size(), index))
        return false;
    pair.valueKind = CSSStyleValuePair::kNamedColor;
    pair.value = index;
    return true;
}

bool updateValueSingleColor(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.size() != 1)
        return false;
    return updateValueColor(pair, words[0]);
}

} // namespace Quendril
