// Checks the input as a regular-expression pattern. Byte 0 picks the mode
// (its value modulo 3: none, u, v) and bit 7 of it the width: the rest is
// the pattern in 8-bit units, or in 16-bit little-endian units. No input may
// crash the parser, and a pattern of 8-bit units gives the same result read
// in 16-bit units.
#include "grex/GrexParserImpl.h"
#include "grex/GrexSyntaxChecker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace RUZ::Grex;
    if (!size || size > 2 * maximumPatternLength + 3)
        return 0;
    ParseMode mode = static_cast<ParseMode>((data[0] & 0x7F) % 3);
    bool wide = data[0] & 0x80;
    data++;
    size--;
    SyntaxChecker checker;
    if (wide) {
        std::vector<char16_t> units(size / 2);
        for (size_t i = 0; i < units.size(); i++)
            units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        parsePattern(checker, units.data(), uint32_t(units.size()), mode);
        return 0;
    }
    ErrorCode narrow = parsePattern(checker, data, uint32_t(size), mode);
    std::vector<char16_t> widened(data, data + size);
    if (parsePattern(checker, widened.data(), uint32_t(widened.size()), mode) != narrow)
        abort();
    return 0;
}
