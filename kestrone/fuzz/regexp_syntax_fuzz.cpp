// Checks the input as a regular-expression pattern. Byte 0 picks the mode
// (its value modulo 3: none, u, v), bit 7 of it the width, and bits 3 to 6
// the flags i, s, m and y: the rest is the pattern in 8-bit units, or in
// 16-bit little-endian units. No input may crash the parser or the pattern
// build, a pattern of 8-bit units gives the same result read in 16-bit units,
// and a pattern that passes the syntax check compiles, unless it is too large
// or nested too deeply.
#include "KestroneMinimalPlatform.h"
#include "grex/GrexParserImpl.h"
#include "grex/GrexPattern.h"
#include "grex/GrexSyntaxChecker.h"
#include "kestrone/KestronePublic.h"
#include "runtime/RegExpObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template<typename CharType>
void buildPattern(const CharType* units, uint32_t length, uint16_t flags, RUZ::Grex::ErrorCode checked)
{
    using namespace RUZ::Grex;
    ErrorCode error = ErrorCode::NoError;
    GrexPattern::release(GrexPattern::create(units, length, flags, error));
    if (checked == ErrorCode::NoError && error != ErrorCode::NoError && error != ErrorCode::RegExpTooLarge
        && error != ErrorCode::TooManyNestedDisjunctions)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace RUZ::Grex;
    using Kestrone::RegExpObject;
    if (!size || size > 2 * maximumPatternLength + 3)
        return 0;
    // The pattern build needs the collector and the engine thread's state,
    // not a VM.
    static bool started = false;
    if (!started) {
        Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
        started = true;
    }
    ParseMode mode = static_cast<ParseMode>((data[0] & 0x7F) % 3);
    bool wide = data[0] & 0x80;
    uint16_t flags = (mode == ParseMode::Unicode ? RegExpObject::Unicode : 0)
        | (mode == ParseMode::UnicodeSets ? RegExpObject::UnicodeSets : 0)
        | (data[0] & 0x08 ? RegExpObject::IgnoreCase : 0) | (data[0] & 0x10 ? RegExpObject::DotAll : 0)
        | (data[0] & 0x20 ? RegExpObject::MultiLine : 0) | (data[0] & 0x40 ? RegExpObject::Sticky : 0);
    data++;
    size--;
    SyntaxChecker checker;
    if (wide) {
        std::vector<char16_t> units(size / 2);
        for (size_t i = 0; i < units.size(); i++)
            units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        ErrorCode checked = parsePattern(checker, units.data(), uint32_t(units.size()), mode);
        buildPattern(units.data(), uint32_t(units.size()), flags, checked);
        return 0;
    }
    ErrorCode narrow = parsePattern(checker, data, uint32_t(size), mode);
    std::vector<char16_t> widened(data, data + size);
    if (parsePattern(checker, widened.data(), uint32_t(widened.size()), mode) != narrow)
        abort();
    buildPattern(data, uint32_t(size), flags, narrow);
    return 0;
}
