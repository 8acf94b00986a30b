/*
 * Reads identifiers, quoted strings, numbers and bracketed text from a byte range held by a
 * CSSValueScanner. Each reader starts at cursor, must not pass end, and leaves its result in word
 * or number, or in an output argument. The number readers share one parseNumber(), which accepts a
 * prefix of the text and lets infinity through, so callers still have to check what remains and
 * whether the value is finite.
 */
#include "core/css/tokenizer/CSSValueScanner.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "platform/text/CLocale.h"
#include "platform/text/StringUtilities.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quendril {

namespace {

} // namespace

bool CSSValueScanner::readIdentifier(uint32_t flags)
{
    const char* start = cursor;
    while (cursor < end) {
        char c = *cursor;
        // Lower-case letters and digits need no flag. With flags 0, "scale3d(" gives "scale3d" and
        // stops at "(", while a capital ends the word unless kIdentifierCapitals is set.
        bool accepted = (c >= 'a' && c <= 'z') || isASCIIDigit(c) || (c == '-' && (flags & kIdentifierDash))
            || (c == '%' && (flags & kIdentifierPercent)) || (c == '.' && (flags & kIdentifierDot))
            || (c == '_' && (flags & kIdentifierUnderscore)) || (c == '+' && (flags & kIdentifierPlus))
            || (c == '#' && (flags & kIdentifierHash)) || (c >= 'A' && c <= 'Z' && (flags & kIdentifierCapitals));
        if (!accepted)
            break;
        ++cursor;
    }
    word.assign(start, cursor);
    return cursor != start;
}

// On failure the cursor goes back to before the white space and word is unchanged. The first quote
// of the same kind closes the string, so "it's" in double quotes is read whole; a backslash has no
// special meaning.
bool CSSValueScanner::readQuotedString()
{
    const char* saved = cursor;
    skipCSSWhiteSpace(*this);
    if (cursor >= end || (*cursor != '"' && *cursor != '\'')) {
        cursor = saved;
        return false;
    }
    char quote = *cursor;
    const char* start = cursor + 1;
    const char* close = start;
    while (close < end && *close != quote)
        ++close;
    if (close >= end) {
        cursor = saved;
        return false;
    }
    word.assign(start, close);
    cursor = close + 1;
    return true;
}

bool parseNumber(CSSValueScanner& scanner, bool& hasFraction)
{
    const char* p = scanner.cursor;
    const char* end = scanner.end;
    hasFraction = false;
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
        bool numberFollows = p < end && (isASCIIDigit(*p) || *p == '.' || *p == 'e' || *p == 'E');
        // A sign with no number behind it counts as 0, and only the sign is consumed.
        if (!numberFollows) {
            scanner.number = 0;
            scanner.cursor = p;
            return true;
        }
    }
    const char* digitsStart = p;
    while (p < end && isASCIIDigit(*p))
        ++p;
    bool sawDigits = p != digitsStart;
    // The point is taken only with a digit after it: "5." reads as 5 and leaves the cursor on the
    // point.
    if (p < end && *p == '.' && p + 1 < end && isASCIIDigit(p[1])) {
        ++p;
        hasFraction = true;
        while (p < end && isASCIIDigit(*p))
            ++p;
        sawDigits = true;
    }
    if (!sawDigits)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        // The exponent is tried with q and accepted only if it has a digit, so "1em" gives 1 and
        // leaves "em" as the unit, while "1e3" gives 1000.
        if (q < end && isASCIIDigit(*q)) {
            while (q < end && isASCIIDigit(*q))
                ++q;
            p = q;
        }
    }
    // The text is converted as a double and then narrowed; strtod saturates
    // to infinity, which the value readers refuse (isFiniteCSSNumber).
    size_t length = static_cast<size_t>(p - scanner.cursor);
    // strtod needs a NUL and must not see past the accepted span: from "0x10" only "0" is copied,
    // where the full text could be read as hexadecimal.
    char stackCopy[64];
    std::string heapCopy;
    const char* text = stackCopy;
    if (length < sizeof(stackCopy)) {
        std::memcpy(stackCopy, scanner.cursor, length);
        stackCopy[length] = 0;
    } else {
        heapCopy.assign(scanner.cursor, p);
        text = heapCopy.c_str();
    }
    double value;
    {
        // strtod follows the current locale's decimal point, so the C locale is held just for this
        // call.
        ScopedCLocale cLocaleScope;
        value = std::strtod(text, nullptr);
    }
    // Narrowing a double beyond the float range is undefined: saturate to
    // infinity explicitly.
    if (value > std::numeric_limits<float>::max())
        scanner.number = std::numeric_limits<float>::infinity();
    else if (value < -std::numeric_limits<float>::max())
        scanner.number = -std::numeric_limits<float>::infinity();
    else
        scanner.number = static_cast<float>(value);
    scanner.cursor = p;
    return true;
}

bool parseNumber(CSSValueScanner& scanner)
{
    bool hasFraction;
    return parseNumber(scanner, hasFraction);
}

void skipCSSWhiteSpace(const char* end, const char*& cursor)
{
    while (cursor < end && isCSSValueWhiteSpace(static_cast<unsigned char>(*cursor)))
        ++cursor;
}

bool isFiniteCSSNumber(float number)
{
    return std::isfinite(number);
}

bool parseWholeNumber(const char* bytes, size_t length, bool allowNegative, float& number)
{
    CSSValueScanner scanner(bytes, length);
    // The whole text has to be the number: "12px" fails at atEnd(), and "1e999" fails as infinity.
    // number is written only on success.
    if (!parseNumber(scanner) || !scanner.atEnd() || !isFiniteCSSNumber(scanner.number))
        return false;
    if (scanner.number < 0 && !allowNegative)
        return false;
    number = scanner.number;
    return true;
}

bool readToMatchingParenthesis(CSSValueScanner& scanner, std::string& text)
{
    const char* start = scanner.cursor;
    // The opening parenthesis must already be consumed. From "a(b)c)d" the text is "a(b)c" and the
    // cursor ends on "d".
    int depth = 1;
    for (; scanner.cursor < scanner.end; ++scanner.cursor) {
        if (*scanner.cursor == '(')
            ++depth;
        else if (*scanner.cursor == ')' && !--depth)
            break;
    }
    // Without a match, text is unchanged but the cursor stays at the end, so a caller that wants
    // to retry must save it.
    if (depth)
        return false;
    text.assign(start, scanner.cursor);
    ++scanner.cursor;
    return true;
}

} // namespace Quendril
