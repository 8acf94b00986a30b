// The literal scanners of KestroneLexer: numbers, strings, template chunks and
// regular expressions, and the accessors that turn literal tokens into values.
// Scanning only validates and delimits; values are made when asked for.
#include "parser/syntax/Lexer.h"

#include "runtime/AtomicString.h"
#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/RegExpObject.h"
#include "runtime/StaticStrings.h"
#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"
#include "runtime/StringView.h"
#include "runtime/VMInstance.h"

#include <cmath>
#include <cstring>
#include <double-conversion/string-to-double.h>
#include <gc.h>
#include <limits>
#include <string>

namespace Kestrone {

namespace {

inline bool isDecimalDigitCharacter(char32_t c)
{
    return c >= '0' && c <= '9';
}

inline bool isOctalDigit(char32_t c)
{
    return c >= '0' && c <= '7';
}

// The 8-bit units a string literal's scan stops at: the quotes, the
// backslash, line feed and carriage return.
constexpr uint64_t stringRunStopsBelow64 = (uint64_t(1) << '"') | (uint64_t(1) << '\'') | (uint64_t(1) << 0x0A)
    | (uint64_t(1) << 0x0D);

// Stop units below 64 are looked up as bits of the mask. The backslash is 0x5C (92), past the
// mask's 64 bits, so it has a test of its own. The `c < 64` guard also keeps the shift count in
// range.
inline bool endsStringRun(LChar c)
{
    return c < 64 ? (stringRunStopsBelow64 >> c) & 1 : c == '\\';
}

constexpr uint64_t everyByteOne = 0x0101010101010101ull;

// memcpy reads the word from any address without alignment or aliasing trouble. The byte order
// within the word depends on the machine, which is harmless while callers ask only whether some
// byte matches, not which one. Eight units must be readable from `units`.
inline uint64_t eightUnitsAt(const LChar* units)
{
    uint64_t word;
    memcpy(&word, units, sizeof(word));
    return word;
}

// Non-zero when a byte of `word` is `byte`: the high bit of a byte of
// word ^ byte-in-every-byte that is zero (a borrow may flag a byte above a
// match as well; only whether one matches counts).
inline uint64_t hasByte(uint64_t word, LChar byte)
{
    uint64_t x = word ^ (everyByteOne * byte);
    // A matching byte is 0 in x and gives 0xFF & 0xFF & 0x80 = 0x80. The `& ~x` drops bytes whose
    // own high bit is set: 0x81 gives 0x80 & 0x7E & 0x80 = 0. Without it, units far from the
    // wanted one would count as matches.
    return (x - everyByteOne) & ~x & (everyByteOne << 7);
}

// The position of the first unit at or after `position` that is `quote`
// or a backslash (eight units at a time while the text lasts): the caller
// knows one lies before `length`.
inline size_t findQuoteOrBackslash(const LChar* units, size_t position, size_t length, LChar quote)
{
    while (position + 8 <= length) {
        uint64_t word = eightUnitsAt(units + position);
        if (hasByte(word, quote) | hasByte(word, '\\'))
            break;
        position += 8;
    }
    // No bound is tested here: the loop relies on the caller's promise that a quote or backslash
    // lies ahead. After a break above, the match is within the next eight units; otherwise fewer
    // than eight units remain before `length`.
    while (units[position] != quote && units[position] != '\\')
        position++;
    return position;
}

// Gives -1 for anything that is not a hex digit, so callers test the sign both to validate a digit
// and to find where a run of digits ends.
inline int hexDigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

inline char16_t toLowerASCII(char16_t c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The value of a base-2, base-8 or base-16 digit sequence, correctly rounded:
// exact while it fits in 64 bits; beyond, later digits only shift the value
// and leave a sticky bit for the final rounding.
class RadixValue {
public:
    explicit RadixValue(unsigned bitsPerDigit)
        : m_bitsPerDigit(bitsPerDigit)
    {
    }
    void addDigit(unsigned digit)
    {
        // If any of the top m_bitsPerDigit bits is in use, another shift would lose it, so the
        // digit is dropped and only its weight is counted. The mantissa no longer changes from
        // then on, so all later digits are dropped too. Leading zeros leave the mantissa at 0 and
        // use up no room.
        if (m_mantissa >> (64 - m_bitsPerDigit)) {
            m_exponent += m_bitsPerDigit;
            m_sticky |= digit != 0;
            return;
        }
        m_mantissa = (m_mantissa << m_bitsPerDigit) | digit;
    }
    double value() const
    {
        // For 0x10000000000000001 the first sixteen digits give 2^60; the last digit 1 is dropped,
        // with m_exponent 4 and the sticky bit set. The result is (2^60 + 1) rounded to a double,
        // times 2^4, which is 2^64. The sticky bit matters when the kept bits lie exactly halfway
        // between two doubles: it tips the rounding upwards.
        uint64_t mantissa = m_mantissa;
        // Far below the 54 bits that decide the rounding once anything was dropped.
        if (m_sticky)
            mantissa |= 1;
        // Nothing dropped (every literal of up to 64 bits): the conversion
        // alone rounds, with no call into the maths library.
        if (!m_exponent)
            return static_cast<double>(mantissa);
        // The cast to double has already rounded to 53 bits. Scaling by a power of two adds no
        // second rounding, and a literal too large for a double becomes infinity.
        return std::ldexp(static_cast<double>(mantissa), static_cast<int>(m_exponent));
    }

private:
    unsigned m_bitsPerDigit;
    uint64_t m_mantissa = 0;
    // The number of bits dropped below m_mantissa, a multiple of m_bitsPerDigit. Zero means that
    // the mantissa is exact.
    unsigned m_exponent = 0;
    bool m_sticky = false;
};

// A shared, zero-terminated empty text, so that empty template chunks need no allocation. It is
// static storage, not collected memory.
const char16_t emptyUnits[1] = { 0 };

// The buffer is allocated as pointer-free memory, which the collector does not scan, so nothing
// but plain units may be stored in it. Such memory is not cleared on allocation, hence the
// explicit terminator. The terminator is not part of the length, which callers keep separately.
const char16_t* collectedCopy(const std::u16string& text)
{
    if (text.empty())
        return emptyUnits;
    char16_t* buffer = static_cast<char16_t*>(GC_MALLOC_ATOMIC((text.size() + 1) * sizeof(char16_t)));
    if (!buffer)
        throw std::bad_alloc();
    memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return buffer;
}

// `allASCII` must be true only if each unit is below 128: the units are then narrowed to bytes one
// by one, which would cut off the upper half of any larger unit.
String* makeString(const std::u16string& text, bool allASCII)
{
    if (text.empty())
        return String::emptyString();
    if (allASCII) {
        std::string bytes(text.begin(), text.end());
        return String::fromASCII(bytes.data(), bytes.size());
    }
    return UTF16String::create(text.data(), text.size());
}

} // namespace

// Numbers -------------------------------------------------------------------------

bool KestroneLexer::isLegacyOctalLiteral() const
{
    for (size_t i = index + 1; i < m_length; i++) {
        char16_t c = unitAt(i);
        if (c == '8' || c == '9')
            return false;
        if (!isOctalDigit(c))
            return true;
    }
    return true;
}

namespace {

// The value of a plain decimal literal (digits, at most one point, no
// exponent or separator) of at most fifteen digits: its digits as an integer
// and the power of ten below it are both exact doubles, so one division
// rounds the quotient correctly, as the full conversion would. False for
// other literals, which the full conversion reads when their value is
// needed. The power is counted up beside the digits rather than read from a
// table: a table of the object's read-only data kept a 64 KiB run of the
// program's data resident in every script that has such a literal.
bool shortDecimalValue(const KestroneLexer& lexer, size_t start, size_t end, double& value)
{
    constexpr unsigned maximumDigits = 15;
    uint64_t digits = 0;
    unsigned digitCount = 0;
    uint64_t scale = 1;
    bool inFraction = false;
    for (size_t i = start; i < end; i++) {
        char16_t unit = lexer.unitAt(i);
        if (unit == '.') {
            inFraction = true;
            continue;
        }
        // Leading zeros count as digits as well, so 0.5 uses two of the fifteen. The limit keeps
        // `digits` below 10^15, which is under 2^53 and therefore exact as a double.
        if (++digitCount > maximumDigits)
            return false;
        digits = digits * 10 + static_cast<unsigned>(unit - '0');
        if (inFraction)
            scale *= 10;
    }
    // For 12.50 the digits are 1250 and the scale is 100, giving 12.5. Without a fraction the
    // scale stays 1 and the division changes nothing.
    value = static_cast<double>(digits) / static_cast<double>(scale);
    return true;
}

} // namespace

// Reads the literal that starts at `index`, handing prefixed and legacy octal forms to
// readRadixNumber. Decimals are scanned loosely first, with underscores accepted anywhere among
// the digits, and the separator rules are applied once the end is known. Short plain decimals get
// their value here; others are marked NeedsConversion for numberValue to convert on demand.
void KestroneLexer::readNumber(Token& token)
{
    size_t start = index;
    char16_t first = unitAt(index);
    bool hasSeparators = false;
    bool hasFraction = false;
    bool hasExponent = false;
    bool isBigInt = false;
    size_t integerEnd = start;

    if (first != '.') {
        index++;
        if (first == '0' && index < m_length) {
            char16_t next = unitAt(index);
            if (next == 'x' || next == 'X') {
                index++;
                readHexNumber(token, start);
                return;
            }
            if (next == 'b' || next == 'B') {
                index++;
                readBinaryNumber(token, start);
                return;
            }
            if (next == 'o' || next == 'O') {
                index++;
                readOctalNumber(token, start, false);
                return;
            }
            // A 0 followed by an octal digit is legacy octal only if no 8 or 9 follows in the
            // digit run. `index` still points at the second digit, so the radix reader sees all
            // digits but the leading 0, which adds nothing to the value.
            if (isOctalDigit(next) && isLegacyOctalLiteral()) {
                readOctalNumber(token, start, true);
                return;
            }
        }
        while (index < m_length && (isDecimalDigitCharacter(unitAt(index)) || unitAt(index) == '_')) {
            hasSeparators |= unitAt(index) == '_';
            index++;
        }
        // Marks the end of the integer part, so that the leading-zero tests below do not look at
        // fraction or exponent digits. For a literal that begins with a point it stays at `start`.
        integerEnd = index;
    }
    if (index < m_length && unitAt(index) == '.') {
        index++;
        hasFraction = true;
        while (index < m_length && (isDecimalDigitCharacter(unitAt(index)) || unitAt(index) == '_')) {
            hasSeparators |= unitAt(index) == '_';
            index++;
        }
    }
    if (index < m_length && (unitAt(index) == 'e' || unitAt(index) == 'E')) {
        index++;
        hasExponent = true;
        if (index < m_length && (unitAt(index) == '+' || unitAt(index) == '-'))
            index++;
        // At least one digit must follow the e and its sign, so 1e, 1e+ and 1e_5 are refused here,
        // before the separator checks.
        if (index >= m_length || !isDecimalDigitCharacter(unitAt(index)))
            throwIllegalAt(index);
        while (index < m_length && (isDecimalDigitCharacter(unitAt(index)) || unitAt(index) == '_')) {
            hasSeparators |= unitAt(index) == '_';
            index++;
        }
    }
    // 0 and 0.5 have an integer part one unit long and do not count; 08 and 09.5 do.
    bool hasLeadingZero = first == '0' && integerEnd - start > 1;
    // The BigInt suffix is accepted only after a plain integer: 1.5n, 1e3n and 08n are errors,
    // while 0n is allowed.
    if (index < m_length && unitAt(index) == 'n') {
        if (hasFraction || hasExponent || hasLeadingZero)
            throwIllegalAt(index);
        index++;
        isBigInt = true;
    }
    // A number may not run straight into an identifier, so 3in is an error rather than the number
    // 3 followed by `in`.
    if (index < m_length && startsIdentifierAt(index))
        throwIllegalAt(index);

    if (hasSeparators) {
        size_t startColumn = start - lineStart + 1;
        if (first == '0') {
            for (size_t i = start; i < integerEnd; i++) {
                if (unitAt(i) == '_')
                    throwErrorAt(start, lineNumber, startColumn, "Numeric separator can not be used after leading 0");
            }
        }
        // Each adjacent pair of units is checked, with the bound keeping the second one inside the
        // literal. 1__0, 1_e5, 1_.5 and 1._5 are refused here; an underscore at the very end has
        // no right-hand neighbour and is left to the check after the loop.
        for (size_t i = start; i + 1 < index; i++) {
            char16_t a = unitAt(i);
            char16_t b = unitAt(i + 1);
            if (a == '_' && b == '_')
                throwErrorAt(start, lineNumber, startColumn, "Only one underscore is allowed as numeric separator");
            if (a == '_' && (b == 'e' || b == 'E'))
                throwErrorAt(start, lineNumber, startColumn, "Numeric separator may not appear adjacent to ExponentPart");
            if ((a == '_' && b == '.') || (a == '.' && b == '_'))
                throwIllegalAt(index);
        }
        // With a BigInt the last unit is the n, so for 1_n the underscore to look for is one place
        // further back.
        if (unitAt(index - 1) == '_' || (isBigInt && unitAt(index - 2) == '_'))
            throwErrorAt(start, lineNumber, startColumn, "Numeric separators are not allowed at the end of numeric literals");
    }

    token.type = NumericLiteral;
    token.number = 0;
    token.valueEnd = 0;
    // Conversion is assumed to be needed until shortDecimalValue succeeds. A BigInt keeps the
    // flag, which is how numberValue comes to look at its suffix instead of returning the
    // placeholder 0.
    token.flags = (token.flags & ~HasSeparators) | NeedsConversion | (hasSeparators ? HasSeparators : 0);
    double value;
    if (!hasSeparators && !hasExponent && !isBigInt && shortDecimalValue(*this, start, index, value)) {
        token.number = value;
        token.flags &= ~NeedsConversion;
    }
    // Any decimal written with a leading zero (08, 09.5, 08e1): strict code
    // refuses all of them alike.
    if (hasLeadingZero)
        token.flags |= LeadingZeroDecimal;
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = index;
}

// Fills in the token of a radix literal whose value is already known, so NeedsConversion is
// cleared. This matters for more than speed: numberValue would otherwise pass the text to a
// decimal conversion, which is not meant for 0b, 0o or legacy octal forms.
void KestroneLexer::finishRadixNumber(Token& token, size_t start, double value, bool isBigInt, bool hasSeparators,
    bool isLegacyOctal)
{
    token.type = NumericLiteral;
    token.number = value;
    token.valueEnd = 0;
    token.flags &= ~(HasSeparators | NeedsConversion);
    // The flag makes numberValue reach its suffix test and report a BigInt instead of handing out
    // `number`, which may have been rounded.
    if (isBigInt)
        token.flags |= NeedsConversion;
    if (hasSeparators)
        token.flags |= HasSeparators;
    if (isLegacyOctal)
        token.flags |= LegacyOctal;
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = index;
}

// Runs after the literal has been read, since it looks back from `index`. `start` is at the
// leading 0, so the prefix letter is among the pairs checked: 0x_1 and 0X_1 are both refused. The
// prefix letter is not a digit of its own radix, so it can match nowhere else in the literal.
void KestroneLexer::checkNumericSeparators(size_t start, bool isBigInt, char16_t prefixLower)
{
    for (size_t i = start; i + 1 < index; i++) {
        char16_t a = unitAt(i);
        char16_t b = unitAt(i + 1);
        if (a == '_' && b == '_')
            throwErrorAt(start, lineNumber, start - lineStart + 1, "Only one underscore is allowed as numeric separator");
        if (toLowerASCII(a) == prefixLower && b == '_')
            throwIllegalAt(index);
    }
    if (unitAt(index - 1) == '_' || (isBigInt && unitAt(index - 2) == '_'))
        throwErrorAt(start, lineNumber, start - lineStart + 1,
            "Numeric separators are not allowed at the end of numeric literals");
}

// 0x, 0o and 0b literals (digits of 4, 3 or 1 bits), and legacy octal ones
// (010), which take neither separators nor the BigInt suffix.
void KestroneLexer::readRadixNumber(Token& token, size_t start, unsigned bitsPerDigit, bool isLegacy)
{
    RadixValue value(bitsPerDigit);
    unsigned radix = 1u << bitsPerDigit;
    bool hasDigit = false;
    bool hasSeparators = false;
    while (index < m_length) {
        char16_t c = unitAt(index);
        // In radix 8 the range is '0' to '7' and in radix 2 '0' to '1'. Any other unit gives -1
        // and is then either a separator or the end of the digits.
        int digit = radix == 16 ? hexDigitValue(c) : (c >= '0' && c < '0' + radix ? c - '0' : -1);
        if (digit >= 0) {
            value.addDigit(static_cast<unsigned>(digit));
            hasDigit = true;
        } else if (c == '_' && !isLegacy) {
            hasSeparators = true;
        } else {
            break;
        }
        index++;
    }
    // Refuses a bare 0x, 0o or 0b, and also one followed by underscores alone. A legacy octal
    // literal has at least the one digit its caller saw.
    if (!hasDigit)
        throwIllegalAt(index);
    bool isBigInt = false;
    // A legacy literal leaves its n unread, so the test below finds an identifier start and
    // refuses 010n.
    if (!isLegacy && index < m_length && unitAt(index) == 'n') {
        index++;
        isBigInt = true;
    }
    // A literal runs into no identifier character or further digit: 0b12, 0o9, 0x1g.
    if (index < m_length && (startsIdentifierAt(index) || isDecimalDigitCharacter(unitAt(index))))
        throwIllegalAt(index);
    if (hasSeparators)
        checkNumericSeparators(start, isBigInt, radix == 16 ? 'x' : radix == 8 ? 'o' : 'b');
    finishRadixNumber(token, start, value.value(), isBigInt, hasSeparators, isLegacy);
}

void KestroneLexer::readHexNumber(Token& token, size_t start)
{
    readRadixNumber(token, start, 4, false);
}

void KestroneLexer::readBinaryNumber(Token& token, size_t start)
{
    readRadixNumber(token, start, 1, false);
}

void KestroneLexer::readOctalNumber(Token& token, size_t start, bool isLegacy)
{
    readRadixNumber(token, start, 3, isLegacy);
}

// Gives the source text without separators and without the suffix but with any radix prefix kept:
// 0xF_Fn becomes 0xFF and 1_000n becomes 1000.
std::string KestroneLexer::Token::bigIntText(KestroneLexer& lexer) const
{
    std::string text;
    for (size_t i = start; i < end; i++) {
        char16_t unit = lexer.unitAt(i);
        if (unit != '_')
            text.push_back(static_cast<char>(unit));
    }
    if (!text.empty() && text.back() == 'n')
        text.pop_back();
    return text;
}

// Converts at most once for an ordinary number: the result is kept in `number` and NeedsConversion
// is cleared, so later calls return at once. The second member of the result is true for a BigInt,
// whose first member is then an empty value and no number. The lexer must still hold the source
// from which the token was scanned.
KestroneLexer::NumberValueResult KestroneLexer::Token::numberValue(KestroneLexer& lexer)
{
    if (!(flags & NeedsConversion))
        return { Value(number), false };
    // The literal's text is ASCII; separators are left out.
    char stackBuffer[512];
    std::string longText;
    size_t length = end - start;
    char* text = stackBuffer;
    // Literals shorter than 512 units are copied to the stack, longer ones to a string of their
    // full length. Dropping separators only shortens the text, so either buffer is large enough.
    if (length >= sizeof(stackBuffer)) {
        longText.resize(length);
        text = &longText[0];
    }
    size_t count = 0;
    for (size_t i = start; i < end; i++) {
        char16_t unit = lexer.unitAt(i);
        if (unit != '_' || !(flags & HasSeparators))
            text[count++] = static_cast<char>(unit);
    }
    if (count && text[count - 1] == 'n') {
        // A BigInt: its value is made from bigIntText by the BigInt type.
        return { Value(Value::EmptyValue), true };
    }
    using double_conversion::StringToDoubleConverter;
    StringToDoubleConverter converter(StringToDoubleConverter::ALLOW_HEX | StringToDoubleConverter::ALLOW_LEADING_SPACES
            | StringToDoubleConverter::ALLOW_TRAILING_SPACES,
        0.0, std::numeric_limits<double>::quiet_NaN(), "Infinity", "NaN");
    int processed = 0;
    // Only decimal literals get this far, because radix literals had their value stored by
    // finishRadixNumber. The text is not terminated; `count` tells the converter where it ends.
    number = converter.StringToDouble(text, static_cast<int>(count), &processed);
    flags &= ~NeedsConversion;
    return { Value(number), false };
}

// Strings ------------------------------------------------------------------------

int32_t KestroneLexer::readHexEscape(char16_t prefix)
{
    unsigned count = prefix == 'u' ? 4 : 2;
    int32_t value = 0;
    for (unsigned i = 0; i < count; i++) {
        if (index >= m_length)
            return -1;
        int digit = hexDigitValue(unitAt(index));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
        index++;
    }
    return value;
}

char32_t KestroneLexer::readCodePointEscape()
{
    char32_t value = 0;
    bool hasDigit = false;
    while (index < m_length) {
        int digit = hexDigitValue(unitAt(index));
        if (digit < 0)
            break;
        value = value * 16 + static_cast<char32_t>(digit);
        // Tested after each digit, so the value before a multiplication is at most 0x10FFFF and 32
        // bits cannot overflow, however many digits follow.
        if (value > 0x10FFFF)
            throwIllegalAt(index);
        hasDigit = true;
        index++;
    }
    if (!hasDigit || index >= m_length || unitAt(index) != '}')
        throwIllegalAt(index);
    index++;
    return value;
}

// Reads up to three octal digits, the third only if the first is at most 3, so the value stays
// within a byte: \377 is 255, while \400 is \40 (32) followed by the character 0. The scan passes
// decodeMode false and gets 256, a value no escape can have, for a lone \0. Decoding passes true
// and gets the real value 0.
uint32_t KestroneLexer::readLegacyOctalEscape(char16_t first, bool decodeMode)
{
    // `index` is after the first digit.
    uint32_t value = first - '0';
    if (index < m_length && isOctalDigit(unitAt(index))) {
        value = value * 8 + (unitAt(index) - '0');
        index++;
        if (first <= '3' && index < m_length && isOctalDigit(unitAt(index))) {
            value = value * 8 + (unitAt(index) - '0');
            index++;
        }
    } else if (first == '0' && !decodeMode && !(index < m_length && isDecimalDigitCharacter(unitAt(index)))) {
        // A lone \0 is the NUL escape, not an octal one; \08 and \09 are
        // legacy escapes that strict code refuses.
        return 256;
    }
    return value;
}

// Finds the end of the literal and checks its escapes without building the value. A literal
// without escapes is described by the span between its quotes; one with escapes is decoded when
// stringValue is first called. The decoding repeats this walk with fewer checks, so whatever is
// accepted here must be readable by readStringEscapeValue.
void KestroneLexer::readStringLiteral(Token& token)
{
    size_t start = index;
    // A line continuation moves lineNumber and lineStart on, so the starting values are kept for
    // errors reported at the opening quote and for lineSpan.
    size_t startLineNumber = lineNumber;
    size_t startLineStart = lineStart;
    char16_t quote = unitAt(index);
    index++;
    bool hasEscapes = false;
    bool isLegacyOctal = false;
    for (;;) {
        if (m_is8Bit) {
            // Past the units that need no look: all but the quotes, the
            // backslash and the line ends, eight at a time while they last.
            while (index + 8 <= m_length) {
                uint64_t word = eightUnitsAt(m_latin1 + index);
                if (hasByte(word, static_cast<LChar>(quote)) | hasByte(word, '\\') | hasByte(word, 0x0A)
                    | hasByte(word, 0x0D))
                    break;
                index += 8;
            }
            // Finishes the run unit by unit near the end of the source or near a stop. It also
            // halts at the quote that did not open the literal; that unit matches none of the
            // tests below, and the loop simply goes round again.
            while (index < m_length && !endsStringRun(m_latin1[index]))
                index++;
        }
        if (index >= m_length)
            throwErrorAt(start, startLineNumber, start - startLineStart + 1, "Unexpected token ILLEGAL");
        char16_t c = unitAt(index++);
        if (c == quote)
            break;
        if (c == '\\') {
            if (index >= m_length)
                throwErrorAt(start, startLineNumber, start - startLineStart + 1, "Unexpected token ILLEGAL");
            hasEscapes = true;
            char16_t d = unitAt(index++);
            // A backslash before a line end continues the literal on the next line. A carriage
            // return and line feed pair is taken as one line end, so that the line is counted
            // once.
            if (isLineTerminator(d)) {
                if (index < m_length && ((d == 0x0D && unitAt(index) == 0x0A) || (d == 0x0A && unitAt(index) == 0x0D)))
                    index++;
                lineNumber++;
                lineStart = index;
            } else if (d == 'u') {
                if (index < m_length && unitAt(index) == '{') {
                    index++;
                    // The escape's value is discarded: the call is made for its checks and for
                    // moving `index` past the escape.
                    readCodePointEscape();
                } else if (readHexEscape('u') < 0) {
                    throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid hexadecimal escape sequence");
                }
            } else if (d == 'x') {
                if (readHexEscape('x') < 0)
                    throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid hexadecimal escape sequence");
            } else if (isOctalDigit(d)) {
                if (readLegacyOctalEscape(d, false) != 256)
                    isLegacyOctal = true;
            } else if (d == '8' || d == '9') {
                isLegacyOctal = true;
            }
            continue;
        }
        // Only these two end a line inside a literal. U+2028 and U+2029 may stand unescaped in a
        // string, and are then not counted as new lines.
        if (c == 0x0A || c == 0x0D)
            throwErrorAt(start, startLineNumber, start - startLineStart + 1, "Unexpected token ILLEGAL");
    }

    token.type = StringLiteral;
    token.lineSpan = static_cast<uint32_t>(lineNumber - startLineNumber);
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = index;
    if (isLegacyOctal)
        token.flags |= LegacyOctal;
    // A null string marks a value not decoded yet. Without escapes the value is the span between
    // the quotes: for 'ab' starting at 0, valueStart is 1 and valueEnd is 3.
    if (hasEscapes) {
        token.flags |= HasAllocatedValue;
        token.string = nullptr;
        token.valueEnd = 0;
    } else {
        token.valueStart = start + 1;
        token.valueEnd = index - 1;
    }
}

// The decoding counterpart of the scan, called with `index` after the unit `d` that follows the
// backslash. It returns the character's value, or -1 for a line continuation, which adds nothing
// to the string. The lines are not counted again. The scan has checked the escape and a closing
// quote lies ahead, so `index` is not compared with the source's length.
int32_t KestroneLexer::readStringEscapeValue(char16_t d)
{
    if (isLineTerminator(d)) {
        if (index < m_length && ((d == 0x0D && unitAt(index) == 0x0A) || (d == 0x0A && unitAt(index) == 0x0D)))
            index++;
        return -1;
    }
    switch (d) {
    case 'b': return 0x08;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'v': return 0x0B;
    case 'u':
        if (unitAt(index) == '{') {
            index++;
            return static_cast<int32_t>(readCodePointEscape());
        }
        return readHexEscape('u');
    case 'x':
        return readHexEscape('x');
    default:
        if (isOctalDigit(d))
            return static_cast<int32_t>(readLegacyOctalEscape(d, true));
        // A unit with no special meaning stands for itself: \' gives the quote, \q gives q and \8
        // gives 8.
        return d;
    }
}

// Works on a local `position` and lends it to the lexer's `index` around each escape, since
// readStringEscapeValue reads and moves that index. The caller saves and restores it. On false no
// string has been stored, and the text gathered so far is thrown away.
bool KestroneLexer::Token::computeLatin1StringValue(KestroneLexer& lexer)
{
    // Runs of plain units between escapes are copied whole. An escape past
    // U+00FF makes the value 16-bit: the general way decodes it then.
    const LChar* units = lexer.m_latin1;
    LChar quote = units[start];
    std::string text;
    text.reserve(end - start - 2);
    size_t position = start + 1;
    for (;;) {
        size_t run = position;
        // The scan found the closing quote: every run ends at it or before.
        position = findQuoteOrBackslash(units, position, end, quote);
        LChar c = units[position];
        text.append(reinterpret_cast<const char*>(units + run), position - run);
        position++;
        if (c == quote)
            break;
        LChar d = units[position++];
        lexer.index = position;
        int32_t value = lexer.readStringEscapeValue(d);
        position = lexer.index;
        if (value < 0)
            continue;
        if (value > 0xFF)
            return false;
        text.push_back(static_cast<char>(value));
    }
    if (text.empty())
        string = String::emptyString();
    else
        string = String::fromLatin1(reinterpret_cast<const LChar*>(text.data()), text.size());
    return true;
}

// Decodes the literal from its source text into `string`. The lexer may be in the middle of other
// work, so its position is saved first and put back on both ways out. After a failed 8-bit
// attempt, decoding begins again from the opening quote.
void KestroneLexer::Token::computeStringValue(KestroneLexer& lexer)
{
    size_t savedIndex = lexer.index;
    size_t savedLineNumber = lexer.lineNumber;
    size_t savedLineStart = lexer.lineStart;

    if (lexer.m_is8Bit && computeLatin1StringValue(lexer)) {
        lexer.index = savedIndex;
        lexer.lineNumber = savedLineNumber;
        lexer.lineStart = savedLineStart;
        return;
    }

    std::u16string text;
    bool allBelow256 = true;
    char16_t quote = lexer.unitAt(start);
    lexer.index = start + 1;
    for (;;) {
        char16_t c = lexer.unitAt(lexer.index++);
        if (c == quote)
            break;
        if (c != '\\') {
            allBelow256 &= c < 256;
            text.push_back(c);
            continue;
        }
        char16_t d = lexer.unitAt(lexer.index++);
        int32_t value = lexer.readStringEscapeValue(d);
        if (value < 0)
            continue;
        char16_t escaped[2];
        unsigned count = UTF16CodeUnits(static_cast<char32_t>(value), escaped);
        for (unsigned i = 0; i < count; i++) {
            allBelow256 &= escaped[i] < 256;
            text.push_back(escaped[i]);
        }
    }

    lexer.index = savedIndex;
    lexer.lineNumber = savedLineNumber;
    lexer.lineStart = savedLineStart;

    if (text.empty())
        string = String::emptyString();
    else if (allBelow256)
        string = String::fromUTF16(text.data(), text.size());
    else
        string = UTF16String::create(text.data(), text.size());
}

// A literal with escapes is decoded on the first call and the same string is returned afterwards.
// One without escapes needs no decoding, as its value is a view of the source between the quotes.
String* KestroneLexer::Token::stringValue(KestroneLexer& lexer)
{
    if (flags & HasAllocatedValue) {
        if (!string)
            computeStringValue(lexer);
        return string;
    }
    size_t length = valueEnd - valueStart;
    // The length picks the one word the content could be (object, function or undefined), so at
    // most one comparison is made and literals of other lengths skip it. On a match the existing
    // static string is returned instead of a new view.
    if (length == 6 || length == 8 || length == 9) {
        StaticStrings& strings = lexer.context()->staticStrings();
        String* word = length == 6 ? strings.object.string() : length == 8 ? strings.function.string()
                                                                           : strings.undefined.string();
        SourceStringView content = lexer.sourceView().subView(valueStart, valueEnd);
        if (content.equals(word))
            return word;
    }
    return lexer.makeSourceView(valueStart, valueEnd);
}

// Templates ----------------------------------------------------------------------

void KestroneLexer::readTemplatePart(Token& token, bool head)
{
    size_t start = head ? index - 1 : index;
    size_t startLineNumber = lineNumber;
    std::u16string cooked;
    std::u16string raw;
    bool tail = false;
    esprima::Error* error = nullptr;

    for (;;) {
        if (index >= m_length)
            throwErrorAt(m_length, lineNumber, m_length - lineStart + 1, "Unexpected token ILLEGAL");
        char16_t c = unitAt(index);
        if (c == '`') {
            index++;
            tail = true;
            break;
        }
        if (c == '$' && index + 1 < m_length && unitAt(index + 1) == '{') {
            index += 2;
            break;
        }
        if (c == '\\') {
            raw.push_back('\\');
            index++;
            if (index >= m_length)
                throwErrorAt(m_length, lineNumber, m_length - lineStart + 1, "Unexpected token ILLEGAL");
            size_t escapeStart = index;
            char16_t d = unitAt(index);
            if (d == 0x0A || d == 0x0D) {
                index++;
                if (d == 0x0D && index < m_length && unitAt(index) == 0x0A)
                    index++;
                // The backslash is already in `raw`, which thus keeps the continuation as a
                // backslash and a line feed. `cooked` receives nothing.
                raw.push_back(0x0A);
                lineNumber++;
                lineStart = index;
                continue;
            }
            if (d == 0x2028 || d == 0x2029) {
                index++;
                raw.push_back(d);
                lineNumber++;
                lineStart = index;
                continue;
            }
            // An invalid escape is not an immediate error in a template, so what the cases below
            // throw is caught here and recorded with the chunk. An unterminated chunk found
            // outside this block still throws to the caller.
            try {
                char32_t value = d;
                switch (d) {
                case 't': value = 0x09; index++; break;
                case 'n': value = 0x0A; index++; break;
                case 'b': value = 0x08; index++; break;
                case 'f': value = 0x0C; index++; break;
                case 'r': value = 0x0D; index++; break;
                case 'v': value = 0x0B; index++; break;
                // \0 is NUL only when no decimal digit follows; \01 and \08 are both refused.
                case '0':
                    index++;
                    if (index < m_length && isDecimalDigitCharacter(unitAt(index)))
                        throwErrorAt(index, lineNumber, index - lineStart + 1, "Octal literals are not allowed in template strings.");
                    value = 0;
                    break;
                case 'x': {
                    index++;
                    int32_t hex = readHexEscape('x');
                    if (hex < 0)
                        throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid hexadecimal escape sequence");
                    value = static_cast<char32_t>(hex);
                    break;
                }
                case 'u':
                    index++;
                    if (index < m_length && unitAt(index) == '{') {
                        index++;
                        value = readCodePointEscape();
                    } else {
                        int32_t hex = readHexEscape('u');
                        if (hex < 0)
                            throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid hexadecimal escape sequence");
                        value = static_cast<char32_t>(hex);
                    }
                    break;
                default:
                    if (d >= '1' && d <= '7') {
                        index++;
                        throwErrorAt(index, lineNumber, index - lineStart + 1, "Octal literals are not allowed in template strings.");
                    }
                    // \8 and \9 escape nothing in a template: a tagged one keeps them raw only.
                    if (d == '8' || d == '9') {
                        index++;
                        throwErrorAt(index, lineNumber, index - lineStart + 1, "\\8 and \\9 are not allowed in template strings.");
                    }
                    index++;
                    break;
                }
                char16_t units[2];
                cooked.append(units, UTF16CodeUnits(value, units));
                // `raw` gets the escape exactly as it stands in the source: for \x41 it receives
                // x41 after the backslash pushed earlier, while `cooked` receives A.
                for (size_t i = escapeStart; i < index; i++)
                    raw.push_back(unitAt(i));
            } catch (esprima::Error* thrown) {
                // The chunk stays usable by a tagged template: keep a collected
                // copy of the error and read on to the chunk's end.
                error = thrown->collectedCopy();
                esprima::Error::release(thrown);
                // Steps back to just after the backslash, which `raw` already holds, so the failed
                // escape is read again as plain text and none of it is lost or doubled. The
                // `break` below leaves the chunk's loop, as the recovering call has read up to the
                // chunk's end.
                index = escapeStart;
                readTemplatePartRecovering(raw, tail);
                break;
            }
            continue;
        }
        if (c == 0x0A || c == 0x0D) {
            index++;
            if (c == 0x0D && index < m_length && unitAt(index) == 0x0A)
                index++;
            cooked.push_back(0x0A);
            raw.push_back(0x0A);
            lineNumber++;
            lineStart = index;
            continue;
        }
        index++;
        cooked.push_back(c);
        raw.push_back(c);
        if (c == 0x2028 || c == 0x2029) {
            lineNumber++;
            lineStart = index;
        }
    }

    // Allocated as memory the collector scans, unlike the text buffers, because the part holds the
    // pointers that keep the texts and the error alive.
    TemplatePart* part = static_cast<TemplatePart*>(GC_MALLOC(sizeof(TemplatePart)));
    if (!part)
        throw std::bad_alloc();
    // After an error the cooked text is dropped as a whole, even what was decoded before the bad
    // escape. An empty cooked text with cookedValid false therefore differs from a chunk that is
    // really empty.
    part->cookedValid = !error;
    part->cooked = error ? emptyUnits : collectedCopy(cooked);
    part->cookedLength = error ? 0 : cooked.size();
    part->raw = collectedCopy(raw);
    part->rawLength = raw.size();
    part->head = head;
    part->tail = tail;
    part->error = error;

    token.type = Template;
    token.templatePart = part;
    token.valueEnd = 0;
    token.lineSpan = static_cast<uint32_t>(lineNumber - startLineNumber);
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = index;
}

// Continues from `index` to the end of the chunk, appending to the text already in `raw` and
// setting `tail` by which terminator it meets. Line ends are normalised and counted as in
// readTemplatePart, so that positions after the chunk stay right.
void KestroneLexer::readTemplatePartRecovering(std::u16string& raw, bool& tail)
{
    // After an invalid escape only the chunk's end and its raw text matter.
    while (index < m_length) {
        char16_t c = unitAt(index);
        if (c == '`') {
            index++;
            tail = true;
            return;
        }
        if (c == '$' && index + 1 < m_length && unitAt(index + 1) == '{') {
            index += 2;
            tail = false;
            return;
        }
        index++;
        if (c == 0x0A || c == 0x0D) {
            if (c == 0x0D && index < m_length && unitAt(index) == 0x0A)
                index++;
            raw.push_back(0x0A);
            lineNumber++;
            lineStart = index;
            continue;
        }
        raw.push_back(c);
        if (c == 0x2028 || c == 0x2029) {
            lineNumber++;
            lineStart = index;
        } else if (c == '\\' && index < m_length && !isLineTerminator(unitAt(index))) {
            // An escaped backquote or dollar sign does not end the chunk.
            raw.push_back(unitAt(index));
            index++;
        }
    }
    tail = false;
}

// Regular expressions ------------------------------------------------------------

void KestroneLexer::readRegularExpression(Token& token)
{
    size_t start = index;
    index++;
    bool inClass = false;
    bool allASCII = true;
    for (;;) {
        if (index >= m_length)
            throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid regular expression: missing /");
        char16_t c = unitAt(index++);
        allASCII &= c < 128;
        // The unit after a backslash is consumed here, so in \/ the slash does not end the body,
        // and \[ and \] do not open or close a class.
        if (c == '\\') {
            if (index >= m_length)
                throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid regular expression: missing /");
            char16_t d = unitAt(index++);
            allASCII &= d < 128;
            if (isLineTerminator(d))
                throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid regular expression: missing /");
        } else if (isLineTerminator(c)) {
            throwErrorAt(index, lineNumber, index - lineStart + 1, "Invalid regular expression: missing /");
        } else if (inClass) {
            // Within a class a slash is an ordinary character: /[/]/ has the body [/]. A further [
            // has no effect there, so one ] closes the class.
            if (c == ']')
                inClass = false;
        } else if (c == '[') {
            inClass = true;
        } else if (c == '/') {
            break;
        }
    }
    // An ASCII body of an 8-bit source is made into a string straight from
    // the source; any other body is copied out once. The body is then
    // interned as a weak atom: the VM's pattern cache knows a source by its
    // string object, so every evaluation of the same text (a script loaded
    // again, a function parsed again) shares one parsed pattern, while the
    // bodies of code that is gone (eval of ever new literals) are dropped.
    size_t bodyStart = start + 1;
    // `index` is just past the closing slash: for /ab/ starting at 0 it is 4, bodyStart is 1 and
    // the length is 2.
    size_t bodyLength = index - 1 - bodyStart;
    String* bodyString;
    if (m_is8Bit && allASCII && bodyLength) {
        bodyString = String::fromASCII(reinterpret_cast<const char*>(m_latin1 + bodyStart), bodyLength);
    } else {
        std::u16string body;
        body.reserve(bodyLength);
        for (size_t i = bodyStart; i < bodyStart + bodyLength; i++)
            body.push_back(unitAt(i));
        bodyString = makeString(body, allASCII);
    }
    ExecutionState internState(context());
    bodyString = AtomicString(internState, bodyString).string();

    std::u16string flags;
    bool flagsASCII = true;
    while (index < m_length) {
        // Flags are read by whole code points, so an identifier character stored as two units is
        // taken complete and `index` moves on by both. Any identifier character is collected here;
        // whether the flags are valid is left to checkSyntax.
        char32_t c = codePointAt(index);
        // An escape that would be legal in an identifier is refused among the flags.
        if (c == '\\')
            throwIllegalAt(index);
        if (!isIdentifierPart(c))
            break;
        char16_t units[2];
        unsigned count = UTF16CodeUnits(c, units);
        flags.append(units, count);
        flagsASCII &= c < 128;
        index += count;
    }

    String* flagsString = makeString(flags, flagsASCII);
    // A null result means the expression is valid; otherwise the string is the message to report.
    // The body was interned first, so the pattern cache sees the same string object that the token
    // will carry.
    if (String* message = RegExpObject::checkSyntax(bodyString, flagsString, context()->vmInstance()->regExpPatternCache()))
        throwErrorAt(index, lineNumber, index - lineStart + 1, message);

    token.type = RegularExpressionLiteral;
    token.string = bodyString;
    token.regExpFlags = flagsString;
    token.lineNumber = lineNumber;
    token.lineStart = lineStart;
    token.start = start;
    token.end = index;
}

} // namespace Kestrone
