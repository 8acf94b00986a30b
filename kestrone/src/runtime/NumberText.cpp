#include "runtime/NumberText.h"

#include "runtime/KestroneAssert.h"
#include "runtime/String.h"

#include <cmath>
#include <cstring>
#include <double-conversion/double-to-string.h>
#include <string>

namespace Kestrone {

namespace {

const char digitCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The radix point's offset in the radix buffer: integer digits go leftwards
// from just before it, fraction digits rightwards from just after it.
constexpr size_t pointOffset = 1090;

// An exact non-negative number below 2^32 * 36 with a binary fraction: limb 0
// is the integer part, limbs 1, 2, ... the fraction in base 2^32, most
// significant first. The fraction of any double, even divided by two, ends
// within 35 limbs.
class FixedPointNumber {
public:
    static constexpr int capacity = 36;
    // Values this large only serve as half-gaps, where any size beyond the
    // range of a fraction means the same.
    static constexpr uint32_t saturation = 65536;

    // x / 2^shift for 0 <= x; x of saturation or more gives saturation.
    FixedPointNumber(int shift, double x)
    {
        if (x >= saturation) {
            setSaturated();
            return;
        }
        double integer = std::floor(x);
        m_limbs[0] = static_cast<uint32_t>(integer);
        m_count = 1;
        double fraction = x - integer;
        if (fraction != 0) {
            int exponent;
            double mantissa = std::frexp(fraction, &exponent);
            uint64_t significand = static_cast<uint64_t>(std::ldexp(mantissa, 53));
            // Bit j of the significand weighs 2^(exponent - 53 - shift + j):
            // it is fraction bit 53 + shift - exponent - j (bit 1 weighs 1/2).
            for (int j = 0; j < 53; j++) {
                if (!(significand >> j & 1))
                    continue;
                int position = 53 + shift - exponent - j - 1;
                int limb = 1 + position / 32;
                KESTRONE_RELEASE_ASSERT(limb < capacity);
                while (m_count <= limb)
                    m_limbs[m_count++] = 0;
                m_limbs[limb] |= uint32_t(1) << (31 - position % 32);
            }
        }
        updateLeadingZeros();
    }

    uint32_t integerPart() const { return m_limbs[0]; }
    void clearIntegerPart()
    {
        m_limbs[0] = 0;
        updateLeadingZeros();
    }
    uint32_t limb(int index) const { return index < m_count ? m_limbs[index] : 0; }
    int count() const { return m_count; }

    void multiply(uint32_t radix)
    {
        uint64_t carry = 0;
        for (int index = m_count - 1; index >= m_leadingZeros; index--) {
            uint64_t product = uint64_t(m_limbs[index]) * radix + carry;
            m_limbs[index] = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry) {
            // Only a fraction limb can carry: the integer limb stays far
            // below 2^32 / radix.
            KESTRONE_RELEASE_ASSERT(m_leadingZeros > 0);
            m_limbs[--m_leadingZeros] = static_cast<uint32_t>(carry);
        }
        while (m_count > 1 && !m_limbs[m_count - 1])
            m_count--;
        if (m_leadingZeros > m_count)
            m_leadingZeros = m_count;
    }

    // Used on half-gaps after each multiplication.
    void saturate()
    {
        if (m_limbs[0] >= saturation)
            setSaturated();
    }

    bool isAboveHalf() const { return limb(1) > 0x80000000u || (limb(1) == 0x80000000u && m_count > 2); }
    bool isExactlyHalf() const { return limb(1) == 0x80000000u && m_count == 2; }

    static bool isLess(const FixedPointNumber& a, const FixedPointNumber& b)
    {
        int count = a.m_count > b.m_count ? a.m_count : b.m_count;
        for (int index = 0; index < count; index++) {
            if (a.limb(index) != b.limb(index))
                return a.limb(index) < b.limb(index);
        }
        return false;
    }

    static bool sumExceedsOne(const FixedPointNumber& a, const FixedPointNumber& b)
    {
        int count = a.m_count > b.m_count ? a.m_count : b.m_count;
        uint64_t carry = 0;
        bool fractionLeft = false;
        for (int index = count - 1; index >= 1; index--) {
            uint64_t sum = uint64_t(a.limb(index)) + b.limb(index) + carry;
            fractionLeft |= static_cast<uint32_t>(sum) != 0;
            carry = sum >> 32;
        }
        uint64_t integer = uint64_t(a.limb(0)) + b.limb(0) + carry;
        return integer > 1 || (integer == 1 && fractionLeft);
    }

private:
    void setSaturated()
    {
        m_limbs[0] = saturation;
        m_count = 1;
        m_leadingZeros = 0;
    }
    void updateLeadingZeros()
    {
        m_leadingZeros = 0;
        while (m_leadingZeros < m_count && !m_limbs[m_leadingZeros])
            m_leadingZeros++;
    }

    uint32_t m_limbs[capacity];
    int m_count = 1;
    int m_leadingZeros = 0;
};

bool isOddInteger(double integer) { return integer <= 9007199254740991.0 && std::fmod(integer, 2) == 1; }

// Writes the fraction digits of `fraction` (the part of `magnitude` after the
// point) from the point onwards; returns the new integer part, which is one
// more than `integer` when rounding carried into it.
double writeFraction(char* buffer, unsigned radix, double magnitude, double integer, double fraction)
{
    buffer[pointOffset] = '.';
    char* cursor = buffer + pointOffset + 1;
    FixedPointNumber remainder(0, fraction);
    double up = std::nextafter(magnitude, HUGE_VAL) - magnitude;
    double down = magnitude - std::nextafter(magnitude, 0.0);
    FixedPointNumber gapAbove(1, up);
    FixedPointNumber gapBelow(1, down);
    bool evenRadix = !(radix & 1);
    // The parity of the digit string written so far: for an even radix that
    // of its last digit, for an odd radix that of the sum of its digits.
    bool odd = isOddInteger(integer);
    bool roundUp = false;
    for (;;) {
        bool above = remainder.isAboveHalf() || (remainder.isExactlyHalf() && odd);
        if (above) {
            if (FixedPointNumber::sumExceedsOne(remainder, gapAbove)) {
                roundUp = true;
                break;
            }
        } else if (FixedPointNumber::isLess(remainder, gapBelow)) {
            break;
        }
        remainder.multiply(radix);
        gapAbove.multiply(radix);
        gapAbove.saturate();
        gapBelow.multiply(radix);
        gapBelow.saturate();
        uint32_t digit = remainder.integerPart();
        remainder.clearIntegerPart();
        *cursor++ = digitCharacters[digit];
        if (evenRadix)
            odd = digit & 1;
        else if (digit & 1)
            odd = !odd;
    }
    if (roundUp) {
        char highest = digitCharacters[radix - 1];
        while (cursor[-1] == highest)
            cursor--;
        char& last = cursor[-1];
        if (last == '.') {
            integer += 1;
            cursor--;
        } else {
            last = last == '9' ? 'a' : static_cast<char>(last + 1);
        }
    } else {
        while (cursor[-1] == '0')
            cursor--;
        if (cursor[-1] == '.')
            cursor--;
    }
    *cursor = '\0';
    return integer;
}

// Writes the integer digits leftwards from just before the point; returns
// the first digit.
char* writeInteger(char* buffer, unsigned radix, double integer)
{
    char* cursor = buffer + pointOffset;
    if (integer < 18446744073709551616.0) {
        uint64_t value = static_cast<uint64_t>(integer);
        do {
            *--cursor = digitCharacters[value % radix];
            value /= radix;
        } while (value);
        return cursor;
    }
    // An exact multi-limb integer (least significant limb first) from the
    // 53-bit significand shifted by the exponent, divided repeatedly.
    int exponent;
    double mantissa = std::frexp(integer, &exponent);
    uint64_t significand = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    int shift = exponent - 53;
    uint32_t limbs[34] = {};
    int count = (exponent + 31) / 32;
    KESTRONE_RELEASE_ASSERT(count <= 34);
    int limbShift = shift / 32;
    int bitShift = shift % 32;
    unsigned __int128 shifted = static_cast<unsigned __int128>(significand) << bitShift;
    for (int index = 0; index < 3 && limbShift + index < count; index++)
        limbs[limbShift + index] = static_cast<uint32_t>(shifted >> (32 * index));
    while (count > 0) {
        uint64_t remainder = 0;
        for (int index = count - 1; index >= 0; index--) {
            uint64_t current = remainder << 32 | limbs[index];
            limbs[index] = static_cast<uint32_t>(current / radix);
            remainder = current % radix;
        }
        *--cursor = digitCharacters[remainder];
        while (count > 0 && !limbs[count - 1])
            count--;
    }
    return cursor;
}

} // namespace

size_t NumberText::integerToRadixText(uint64_t magnitude, char* buffer, unsigned radix)
{
    char digits[64];
    size_t count = 0;
    do {
        digits[count++] = digitCharacters[magnitude % radix];
        magnitude /= radix;
    } while (magnitude);
    for (size_t index = 0; index < count; index++)
        buffer[index] = digits[count - 1 - index];
    buffer[count] = '\0';
    return count;
}

const char* NumberText::toStringWithRadix(char* buffer, unsigned radix, double x)
{
    double magnitude = std::fabs(x);
    double integer = std::floor(magnitude);
    double fraction = magnitude - integer;
    if (fraction != 0)
        integer = writeFraction(buffer, radix, magnitude, integer, fraction);
    else
        buffer[pointOffset] = '\0';
    char* first = writeInteger(buffer, radix, integer);
    if (x < 0)
        *--first = '-';
    return first;
}

const char* NumberText::toRadixText(char* buffer, unsigned radix, double x)
{
    if (std::isnan(x))
        return strcpy(buffer, "NaN");
    if (std::isinf(x))
        return strcpy(buffer, x < 0 ? "-Infinity" : "Infinity");
    if (radix == 10) {
        std::string text = doubleToECMAScriptString(x);
        memcpy(buffer, text.c_str(), text.size() + 1);
        return buffer;
    }
    double magnitude = std::fabs(x);
    if (magnitude < 9223372036854775808.0 && magnitude == std::trunc(magnitude)) {
        char* cursor = buffer;
        if (x < 0)
            *cursor++ = '-';
        integerToRadixText(static_cast<uint64_t>(magnitude), cursor, radix);
        return buffer;
    }
    return toStringWithRadix(buffer, radix, x);
}

namespace {

// The ECMAScript converter of the library: unique zero, "e+" exponents,
// shortest forms from 1e-6 up to 1e21, up to six zeros after the point in
// precision mode and none added after the digits.
const double_conversion::DoubleToStringConverter& converter()
{
    return double_conversion::DoubleToStringConverter::EcmaScriptConverter();
}

} // namespace

size_t NumberText::toFixed(double x, int fractionDigits, char* buffer)
{
    double_conversion::StringBuilder builder(buffer, static_cast<int>(notationBufferSize));
    bool done = converter().ToFixed(x, fractionDigits, &builder);
    KESTRONE_RELEASE_ASSERT(done);
    size_t length = static_cast<size_t>(builder.position());
    builder.Finalize();
    return length;
}

size_t NumberText::toExponential(double x, int fractionDigits, char* buffer)
{
    double_conversion::StringBuilder builder(buffer, static_cast<int>(notationBufferSize));
    bool done = converter().ToExponential(x, fractionDigits < 0 ? -1 : fractionDigits, &builder);
    KESTRONE_RELEASE_ASSERT(done);
    size_t length = static_cast<size_t>(builder.position());
    builder.Finalize();
    return length;
}

size_t NumberText::toPrecision(double x, int precision, char* buffer)
{
    double_conversion::StringBuilder builder(buffer, static_cast<int>(notationBufferSize));
    bool done = converter().ToPrecision(x, precision, &builder);
    KESTRONE_RELEASE_ASSERT(done);
    size_t length = static_cast<size_t>(builder.position());
    builder.Finalize();
    return length;
}

} // namespace Kestrone
