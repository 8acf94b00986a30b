/*
 * Builds the predefined classes from literal tables, with members below U+0080 kept apart from the
 * rest. Each maker passes its ranges, single characters and widths to build(), which copies them
 * into a fresh class and fills its Latin-1 table last. The complements are spelled out too, not
 * derived, so a change to a class needs the matching change in its complement.
 */
#include "grex/GrexBuiltInClasses.h"

#include <initializer_list>

namespace RUZ {
namespace Grex {

namespace {

std::unique_ptr<GrexCharacterClass> build(std::initializer_list<ClassRange> asciiRanges,
    std::initializer_list<uint32_t> asciiSingles, std::initializer_list<ClassRange> nonAsciiRanges,
    std::initializer_list<uint32_t> nonAsciiSingles, uint8_t widths)
{
    auto result = std::make_unique<GrexCharacterClass>();
    result->asciiRanges.assign(asciiRanges);
    result->asciiSingles.assign(asciiSingles);
    result->nonAsciiRanges.assign(nonAsciiRanges);
    result->nonAsciiSingles.assign(nonAsciiSingles);
    result->widths = widths;
    result->fillLatin1Table();
    return result;
}

} // namespace

std::unique_ptr<GrexCharacterClass> makeDigitClass()
{
    return build({ { 0x30, 0x39 } }, {}, {}, {}, HasBmp);
}

std::unique_ptr<GrexCharacterClass> makeNonDigitClass()
{
    // Reaching 0x10FFFF takes in characters beyond U+FFFF, hence HasNonBmp.
    return build({ { 0x00, 0x2F }, { 0x3A, 0x7F } }, {}, { { 0x80, 0x10FFFF } }, {}, HasBmp | HasNonBmp);
}

std::unique_ptr<GrexCharacterClass> makeSpaceClass()
{
    return build({ { 0x09, 0x0D } }, { 0x20 }, { { 0x2000, 0x200A } },
        { 0x00A0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF }, HasBmp);
}

std::unique_ptr<GrexCharacterClass> makeNonSpaceClass()
{
    // The gaps between the ranges are the members of makeSpaceClass(): 0x009F to 0x00A1 leaves out
    // U+00A0, and 0x1FFF to 0x200B leaves out U+2000 to U+200A.
    return build({ { 0x00, 0x08 }, { 0x0E, 0x1F }, { 0x21, 0x7F } }, {},
        { { 0x0080, 0x009F }, { 0x00A1, 0x167F }, { 0x1681, 0x1FFF }, { 0x200B, 0x2027 }, { 0x202A, 0x202E },
            { 0x2030, 0x205E }, { 0x2060, 0x2FFF }, { 0x3001, 0xFEFE }, { 0xFF00, 0x10FFFF } },
        {}, HasBmp | HasNonBmp);
}

std::unique_ptr<GrexCharacterClass> makeWordClass()
{
    return build({ { 0x30, 0x39 }, { 0x41, 0x5A }, { 0x61, 0x7A } }, { 0x5F }, {}, {}, HasBmp);
}

std::unique_ptr<GrexCharacterClass> makeNonWordClass()
{
    return build({ { 0x00, 0x2F }, { 0x3A, 0x40 }, { 0x5B, 0x5E }, { 0x7B, 0x7F } }, { 0x60 },
        { { 0x80, 0x10FFFF } }, {}, HasBmp | HasNonBmp);
}

std::unique_ptr<GrexCharacterClass> makeWordIgnoreCaseClass()
{
    return build({ { 0x30, 0x39 }, { 0x41, 0x5A }, { 0x61, 0x7A } }, { 0x5F }, {}, { 0x017F, 0x212A }, HasBmp);
}

std::unique_ptr<GrexCharacterClass> makeNonWordIgnoreCaseClass()
{
    // The gaps at 0x017F and 0x212A keep out the two extra word characters.
    return build({ { 0x00, 0x2F }, { 0x3A, 0x40 }, { 0x5B, 0x5E }, { 0x7B, 0x7F } }, { 0x60 },
        { { 0x0080, 0x017E }, { 0x0180, 0x2129 }, { 0x212B, 0x10FFFF } }, {}, HasBmp | HasNonBmp);
}

std::unique_ptr<GrexCharacterClass> makeLineTerminatorClass()
{
    return build({}, { 0x0A, 0x0D }, {}, { 0x2028, 0x2029 }, HasBmp);
}

} // namespace Grex
} // namespace RUZ
