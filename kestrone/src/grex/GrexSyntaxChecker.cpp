/*
 * Checks a regular expression literal by parsing its flags into option bits, taking the parse mode
 * from those bits and running the pattern parser with a delegate that keeps nothing, so only an
 * error code comes out. The flags come first because the mode depends on them; bad flags end the
 * check before the pattern is read.
 */
#include "grex/GrexSyntaxChecker.h"

#include "grex/GrexParserImpl.h"
#include "runtime/RegExpObject.h"
#include "runtime/String.h"

namespace RUZ {
namespace Grex {

using Kestrone::RegExpObject;

std::optional<uint8_t> flagsFromString(Kestrone::String* flags)
{
    // A letter's index is its bit, so the order must agree with the RegExpObject option bits: g,
    // at index 1, gives 2.
    static const char letters[] = "dgimsuvy";
    uint8_t seen = 0;
    if (flags) {
        Kestrone::StringBufferAccess access = flags->bufferAccess();
        for (size_t i = 0; i < access.length; i++) {
            char16_t unit = access.charAt(i);
            // Units from 128 up are refused before the narrowing, which would turn U+0167 into
            // 0x67, the letter g.
            const char* found = unit && unit < 128 ? std::char_traits<char>::find(letters, 8, char(unit)) : nullptr;
            uint8_t bit = found ? uint8_t(1u << (found - letters)) : 0;
            if (!bit || (seen & bit)) {
                access.release();
                return std::nullopt;
            }
            seen |= bit;
        }
        access.release();
    }
    if ((seen & RegExpObject::Unicode) && (seen & RegExpObject::UnicodeSets))
        return std::nullopt;
    return seen;
}

ParseMode parseModeForFlags(uint8_t flags)
{
    if (flags & RegExpObject::Unicode)
        return ParseMode::Unicode;
    if (flags & RegExpObject::UnicodeSets)
        return ParseMode::UnicodeSets;
    return ParseMode::Legacy;
}

ErrorCode checkSyntax(Kestrone::String* pattern, Kestrone::String* flags)
{
    std::optional<uint8_t> options = flagsFromString(flags);
    if (!options)
        return ErrorCode::InvalidFlags;
    ParseMode mode = parseModeForFlags(*options);
    SyntaxChecker checker;
    if (!pattern)
        return parsePattern(checker, static_cast<const Kestrone::LChar*>(nullptr), 0, mode);
    Kestrone::StringBufferAccess access = pattern->bufferAccess();
    // Capped before the cast, since a 64-bit length could wrap to a small one; one past the
    // maximum still counts as too long.
    uint32_t length = access.length > maximumPatternLength ? maximumPatternLength + 1 : uint32_t(access.length);
    ErrorCode result = access.has8BitContent
        ? parsePattern(checker, access.latin1(), length, mode)
        : parsePattern(checker, access.utf16(), length, mode);
    access.release();
    return result;
}

} // namespace Grex
} // namespace RUZ
