// Text forms of numbers beyond the shortest decimal one: digits in a radix
// from 2 to 36 (exact for integral values of any size, shortest round-trip
// for fractions), and the fixed, exponential and precision notations of
// Number.prototype.toFixed, toExponential and toPrecision.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class NumberText {
public:
    // Room for the longest radix text: radix 2 with a 1024-digit integer
    // part and a sign, or 1074 fraction digits.
    static constexpr size_t radixBufferSize = 2184;
    // Room for the three decimal notations with at most 100 digits.
    static constexpr size_t notationBufferSize = 128;
    static constexpr int maximumFractionDigits = 100;

    // The digits of `magnitude` in `radix`, most significant first, lower
    // case, ending in NUL; 0 gives "0". `buffer` needs 65 bytes. Returns the
    // number of digits.
    static size_t integerToRadixText(uint64_t magnitude, char* buffer, unsigned radix);

    // The shortest text of the finite `x` in `radix` (2..36) that reads back
    // as the same double: the integer part exactly, then a point and the
    // fraction digits when there is a fraction, the last digit rounded with
    // ties to the even digit string. Negative values (not -0) get a "-".
    // Writes into `buffer` (radixBufferSize bytes) and returns the text's
    // first character.
    static const char* toStringWithRadix(char* buffer, unsigned radix, double x);

    // Number.prototype.toString(radix) for any number and radix 2..36:
    // "NaN" and the infinities as they are, radix 10 the shortest decimal
    // text, integral values below 2^63 through the 64-bit path, the rest
    // through toStringWithRadix.
    static const char* toRadixText(char* buffer, unsigned radix, double x);

    // The decimal notations, each into a buffer of notationBufferSize bytes,
    // returning the text's length. The caller has handled NaN and the
    // infinities and checked the digit counts.
    // Fixed notation with `fractionDigits` (0..100) digits after the point;
    // |x| must be below 1e21. -0 is written as 0.
    static size_t toFixed(double x, int fractionDigits, char* buffer);
    // Exponential notation with `fractionDigits` (0..100) digits after the
    // point, or with as many as identify x when it is negative.
    static size_t toExponential(double x, int fractionDigits, char* buffer);
    // `precision` (1..100) significant digits; exponential form when the
    // exponent is below -6 or at least the precision.
    static size_t toPrecision(double x, int precision, char* buffer);
};

} // namespace Kestrone
