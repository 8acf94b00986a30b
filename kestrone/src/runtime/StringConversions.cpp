/*
 * Converts text between UTF-8, UTF-16 and Latin-1, writes numbers as text and reads array indexes
 * out of strings. The decoders go through decodeUTF8Sequence, which turns each bad byte into
 * U+FFFD, except for the Latin-1 pair: latin1LengthOfUTF8 checks and measures, and
 * decodeLatin1UTF8 then relies on that check. Encoding goes from a buffer access through
 * codePointToUTF8 for units from 0x80 up in 16-bit text. The index functions take their own access
 * and release it on each way out, while encodeUTF8 leaves the release to its caller.
 */
#include "runtime/StringConversions.h"

#include "runtime/StaticStrings.h"
#include "runtime/StringKinds.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <double-conversion/double-to-string.h>
#include <gc.h>

namespace Kestrone {

static constexpr char32_t replacementCharacter = 0xFFFD;

// Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
static inline bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Needs cursor below end, since the lead byte is read unchecked. The cursor moves by at least one
// byte on each call, so a loop over any input ends. The bytes E2 82 AC start with value 2, become
// 130 and then 8364, which is U+20AC, with byteCount 3.
char32_t decodeUTF8Sequence(const char*& cursor, const char* end, bool& valid, unsigned& byteCount)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cursor);
    unsigned char lead = p[0];
    valid = true;
    if (lead < 0x80) {
        byteCount = 1;
        cursor++;
        return lead;
    }

    unsigned count;
    char32_t value;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum;
    if (lead >= 0xC0 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        count = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        count = 0;
        value = 0;
        minimum = 0;
    }

    // A count of 0 marks a byte that cannot lead: a stray continuation byte or 0xF8 and above. The
    // length test comes before the loop so that a sequence cut off at the end is not read past it.
    bool ok = count && static_cast<size_t>(end - cursor) >= count;
    for (unsigned i = 1; ok && i < count; i++) {
        if (!isContinuation(p[i]))
            ok = false;
        else
            value = (value << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are not
    // characters: each such lead yields U+FFFD and decoding resumes at the next
    // byte, so its continuation bytes yield their own U+FFFD.
    if (ok && (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF))
        ok = false;
    if (!ok) {
        valid = false;
        byteCount = 1;
        cursor++;
        return replacementCharacter;
    }
    byteCount = count;
    cursor += count;
    return value;
}

std::u16string utf8ToUTF16StdString(const char* bytes, size_t length)
{
    std::u16string result;
    // Enough for any input: a sequence gives no more units than it has bytes, four bytes giving
    // two units and a bad byte one.
    result.reserve(length);
    const char* cursor = bytes;
    const char* end = bytes + length;
    while (cursor < end) {
        bool valid;
        unsigned count;
        char32_t codePoint = decodeUTF8Sequence(cursor, end, valid, count);
        if (codePoint < 0x10000) {
            result.push_back(static_cast<char16_t>(codePoint));
        } else {
            // For U+1F600 the high half is 0xD800 + (0xF600 >> 10) = 0xD83D and the low half
            // 0xDC00 + 0x200 = 0xDE00. The low half skips the subtraction because 0x10000 has no
            // bits among the lowest ten.
            result.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 1023)));
        }
    }
    return result;
}

UTF16StringData utf8ToUTF16(const char* bytes, size_t length)
{
    std::u16string text = utf8ToUTF16StdString(bytes, length);
    // The result outlives the local std::u16string, so the units move to collected memory, with
    // one more for the NUL that the returned length does not count.
    char16_t* buffer = static_cast<char16_t*>(GC_MALLOC_ATOMIC((text.size() + 1) * sizeof(char16_t)));
    memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return { buffer, text.size() };
}

// Returns the byte count, and with a null output does nothing else. Otherwise output needs room
// for the count plus a NUL, up to 7 bytes. Surrogates are encoded like any other value, and values
// past U+10FFFF take up to six bytes.
unsigned codePointToUTF8(char32_t codePoint, char* output)
{
    unsigned char bytes[6];
    unsigned count;
    uint32_t cp = codePoint;
    if (cp & 0x80000000u)
        cp = replacementCharacter;
    if (cp < 0x80) {
        bytes[0] = static_cast<unsigned char>(cp);
        count = 1;
    } else {
        unsigned char leadMark;
        if (cp < 0x800) {
            count = 2;
            leadMark = 0xC0;
        } else if (cp <= 0xFFFF) {
            count = 3;
            leadMark = 0xE0;
        } else if (cp < (1u << 21)) {
            count = 4;
            leadMark = 0xF0;
        } else if (cp < (1u << 26)) {
            count = 5;
            leadMark = 0xF8;
        } else {
            count = 6;
            leadMark = 0xFC;
        }
        // Filled from the back, six bits at a time, until what remains fits beside the lead mark.
        // 0x20AC gives AC, then 82, and leaves 2 for the lead E2.
        for (unsigned i = count - 1; i > 0; i--) {
            bytes[i] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            cp >>= 6;
        }
        bytes[0] = static_cast<unsigned char>(leadMark | cp);
    }
    if (output) {
        memcpy(output, bytes, count);
        output[count] = '\0';
    }
    return count;
}

// Returns the number of units written, so output needs room for two. A surrogate or a value past
// U+10FFFF becomes a single U+FFFD.
unsigned codePointToUTF16(char32_t codePoint, char16_t* output)
{
    if (codePoint < 0x10000) {
        output[0] = (codePoint >= 0xD800 && codePoint <= 0xDFFF) ? char16_t(replacementCharacter) : char16_t(codePoint);
        return 1;
    }
    if (codePoint <= 0x10FFFF) {
        output[0] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        output[1] = static_cast<char16_t>(0xDC00 + (codePoint & 1023));
        return 2;
    }
    output[0] = replacementCharacter;
    return 1;
}

// Needs cursor below end. Returns false for an unpaired surrogate and moves past that one unit
// only, so the unit after a lone high surrogate is still judged by itself.
bool skipCodePoint(const char16_t*& cursor, const char16_t* end)
{
    char16_t unit = *cursor++;
    if (isHighSurrogate(unit)) {
        if (cursor < end && isLowSurrogate(*cursor)) {
            cursor++;
            return true;
        }
        return false;
    }
    return !isLowSurrogate(unit);
}

bool isAllASCIIUnits(const char16_t* units, size_t count)
{
    // The limit is a power of two, so the combined bits stay below it exactly when each unit does.
    // An empty range passes.
    char16_t any = 0;
    for (size_t i = 0; i < count; i++)
        any |= units[i];
    return any < 0x80;
}

bool isAllLatin1Units(const char16_t* units, size_t count)
{
    char16_t any = 0;
    for (size_t i = 0; i < count; i++)
        any |= units[i];
    return any < 0x100;
}

namespace {

// The high bit of each byte of a word: a word of ASCII bytes has none.
constexpr uint64_t highBitsOfBytes = 0x8080808080808080ull;

inline uint64_t wordAt(const char* bytes)
{
    // memcpy allows a read from an address that is not aligned for a word. Byte order does not
    // matter, as the mask is the same for each byte.
    uint64_t word;
    memcpy(&word, bytes, sizeof(word));
    return word;
}

} // namespace

bool isAllASCIIBytes(const char* bytes, size_t count)
{
    // Eight bytes at a time, the rest one by one.
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        if (wordAt(bytes + i) & highBitsOfBytes)
            return false;
    }
    unsigned char any = 0;
    for (; i < count; i++)
        any |= static_cast<unsigned char>(bytes[i]);
    return any < 0x80;
}

// Gives the number of Latin-1 characters, or SIZE_MAX when the bytes are not well-formed UTF-8 for
// characters below U+0100. The bytes 61 C3 A9 count as 2.
size_t latin1LengthOfUTF8(const char* bytes, size_t length)
{
    size_t count = 0;
    size_t i = 0;
    while (i < length) {
        // Runs of ASCII, which most text is, eight bytes at a time.
        if (i + 8 <= length && !(wordAt(bytes + i) & highBitsOfBytes)) {
            i += 8;
            count += 8;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        count++;
        if (byte < 0x80) {
            i++;
            continue;
        }
        // C2 leads U+0080 to U+00BF and C3 leads U+00C0 to U+00FF. C0 and C1 could only start
        // overlong forms, and higher leads start characters beyond Latin-1.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= length
            || (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) != 0x80)
            return SIZE_MAX;
        i += 2;
    }
    return count;
}

// Input must be text that latin1LengthOfUTF8 accepts, because the byte after a lead is read here
// without a check. Output needs room for the count that function gives, and no NUL is added. C3 A9
// becomes (3 << 6) | 0x29 = 0xE9.
void decodeLatin1UTF8(const char* bytes, size_t length, LChar* output)
{
    size_t i = 0;
    while (i < length) {
        if (i + 8 <= length && !(wordAt(bytes + i) & highBitsOfBytes)) {
            memcpy(output, bytes + i, 8);
            output += 8;
            i += 8;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(bytes[i++]);
        if (byte >= 0x80)
            byte = static_cast<unsigned char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(bytes[i++]) & 0x3F));
        *output++ = byte;
    }
}

bool equalsASCII16(const char16_t* units, const char* name, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        // The cast keeps a name byte of 0x80 or more from turning negative where char is signed.
        // Both sides must have at least length units.
        if (units[i] != static_cast<unsigned char>(name[i]))
            return false;
    }
    return true;
}

std::string encodeUTF8(const StringBufferAccess& access, bool replaceUnpaired)
{
    std::string result;
    if (access.has8BitContent) {
        const LChar* p = access.latin1();
        result.reserve(access.length);
        for (size_t i = 0; i < access.length; i++) {
            LChar c = p[i];
            if (c < 0x80) {
                result.push_back(static_cast<char>(c));
            } else {
                // Latin-1 never needs more than two bytes: 0xE9 becomes C3 A9.
                result.push_back(static_cast<char>(0xC0 | (c >> 6)));
                result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return result;
    }
    const char16_t* p = access.utf16();
    result.reserve(access.length);
    // Larger than any one sequence, because codePointToUTF8 also writes a NUL after the bytes.
    char bytes[8];
    for (size_t i = 0; i < access.length; i++) {
        char16_t unit = p[i];
        if (unit < 0x80) {
            result.push_back(static_cast<char>(unit));
            continue;
        }
        char32_t codePoint = unit;
        // A high surrogate counts as half of a pair only when a low one follows: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600. An unpaired one becomes U+FFFD if asked for;
        // otherwise it keeps its value in three bytes, so D800 is written as ED A0 80.
        if (isHighSurrogate(unit) && i + 1 < access.length && isLowSurrogate(p[i + 1])) {
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            i++;
        } else if (replaceUnpaired && (isHighSurrogate(unit) || isLowSurrogate(unit))) {
            codePoint = replacementCharacter;
        }
        unsigned count = codePointToUTF8(codePoint, bytes);
        result.append(bytes, count);
    }
    return result;
}

// Number to text ----------------------------------------------------------

std::string doubleToECMAScriptString(double number)
{
    // Negative zero compares equal to zero as well, so it gives "0" without a sign.
    if (number == 0)
        return "0";
    std::string result;
    if (number < 0) {
        result.push_back('-');
        number = -number;
    }
    // The shortest form has at most 17 digits, and one more place holds the NUL.
    char digits[18];
    bool sign;
    int k;
    int n;
    // Gives k digits and the place n of the decimal point, so that the value is 0.digits times 10
    // to the power n. For 12.5 the digits are 125, with k 3 and n 2.
    double_conversion::DoubleToStringConverter::DoubleToAscii(number,
        double_conversion::DoubleToStringConverter::SHORTEST, 0, digits, sizeof(digits), &sign, &k, &n);
    // Plain notation covers 1e-6 up to, but not including, 1e21. 1500 has digits 15 and n 4, so
    // two zeros follow; 0.00125 has digits 125 and n -2, so two zeros go after the point.
    if (n >= -5 && n <= 21) {
        if (k <= n) {
            result.append(digits, static_cast<size_t>(k));
            result.append(static_cast<size_t>(n - k), '0');
        } else if (n > 0) {
            result.append(digits, static_cast<size_t>(n));
            result.push_back('.');
            result.append(digits + n, static_cast<size_t>(k - n));
        } else {
            result.append("0.");
            result.append(static_cast<size_t>(-n), '0');
            result.append(digits, static_cast<size_t>(k));
        }
        return result;
    }
    result.push_back(digits[0]);
    if (k > 1) {
        result.push_back('.');
        result.append(digits + 1, static_cast<size_t>(k - 1));
    }
    result.push_back('e');
    // The exponent counts from after the first digit, one less than n: 1e21 has n 22 and gives
    // "1e+21", and 1.5e-7 has n -6.
    int exponent = n - 1;
    result.push_back(exponent < 0 ? '-' : '+');
    result += std::to_string(exponent < 0 ? -exponent : exponent);
    return result;
}

String* String::fromDouble(double number)
{
    std::string text = doubleToECMAScriptString(number);
    return String::fromASCII(text.data(), text.size());
}

String* String::fromDoubleCached(StaticStrings& staticStrings, double number)
{
    return staticStrings.numberToString(number);
}

// Index parsing -----------------------------------------------------------

uint64_t String::parseIndex(uint64_t limit)
{
    size_t count = length();
    if (!count)
        return limit;
    StringBufferAccess access = bufferAccess();
    uint64_t value = limit;
    // A leading zero is allowed only in "0" itself, so "01" is not an index.
    if (count >= 2 && access.charAt(0) == '0') {
        access.release();
        return limit;
    }
    value = 0;
    for (size_t i = 0; i < count; i++) {
        char16_t unit = access.charAt(i);
        if (unit < '0' || unit > '9') {
            value = limit;
            break;
        }
        uint64_t digit = unit - '0';
        // Tests whether value * 10 + digit would pass the limit without computing it, so nothing
        // overflows; limit must be at least 9 for the subtraction. With limit 4294967295, the text
        // "4294967296" stops at its last digit, as 429496729 exceeds 429496728. "4294967295" gets
        // through but equals the limit, which also means no index.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    access.release();
    return value;
}

// Judges the form alone, with no upper bound, unlike parseIndex: "0" and a digit string of any
// length pass, while "007", "12a" and the empty string do not.
bool isCanonicalIndexString(String* string)
{
    size_t count = string->length();
    if (!count)
        return false;
    StringBufferAccess access = string->bufferAccess();
    bool result;
    char16_t first = access.charAt(0);
    if (count == 1) {
        result = first >= '0' && first <= '9';
    } else {
        result = first >= '1' && first <= '9';
        for (size_t i = 1; result && i < count; i++) {
            char16_t unit = access.charAt(i);
            result = unit >= '0' && unit <= '9';
        }
    }
    access.release();
    return result;
}

} // namespace Kestrone
