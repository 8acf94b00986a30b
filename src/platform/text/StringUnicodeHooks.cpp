/*
 * Maps letter case by arithmetic on code point ranges and hands the results out through a table of
 * function pointers. The two partner functions return 0 for a character without a partner, which
 * the mapping hooks turn into the unchanged character. The live table begins as a copy of the
 * constant fallback table, and installing hooks rewrites it member by member.
 */
#include "platform/text/StringUnicodeHooks.h"

namespace Quendril {

namespace {

// Upper-case partner of a lower-case letter in the covered blocks, or 0.
char32_t upperPartner(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c < 0xB5)
        return 0;
    if (c == 0xB5)
        return 0x39C; // micro sign
    // 0xF7, the division sign, is left out because subtracting 0x20 would give 0xD7, the
    // multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Here the even code point is the capital, so 0x101 gives 0x100; in the next group the odd
        // one is, so 0x13A gives 0x139.
        if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return (c & 1) ? c - 1 : 0;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? 0 : c - 1;
        // This mapping is one-way: lowerPartner('S') gives 's', not 0x17F.
        if (c == 0x17F)
            return 'S';
        return 0;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c == 0x3C2)
        return 0x3A3; // final sigma
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return 0;
}

// Lower-case partner of an upper-case letter in the covered blocks, or 0.
char32_t lowerPartner(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c < 0xC0)
        return 0;
    if (c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return (c & 1) ? 0 : c + 1;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c + 1 : 0;
        if (c == 0x178)
            return 0xFF;
        return 0;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return 0;
}

bool fallbackIsUpper(char32_t c) { return lowerPartner(c) != 0; }
// 0xDF has no single-character capital in these blocks, so it counts as lower case while
// fallbackToUpper leaves it unchanged.
bool fallbackIsLower(char32_t c) { return upperPartner(c) != 0 || c == 0xDF; }
char32_t fallbackToLower(char32_t c)
{
    char32_t lower = lowerPartner(c);
    return lower ? lower : c;
}
char32_t fallbackToUpper(char32_t c)
{
    char32_t upper = upperPartner(c);
    return upper ? upper : c;
}

// Bidi class WS is a closed list in the Unicode data; anything else answers
// "left to right" (0), which is all the string code asks about.
int fallbackCharDirection(char32_t c)
{
    switch (c) {
    case 0x000C:
    case 0x0020:
    case 0x1680:
    case 0x2028:
    case 0x205F:
    case 0x3000:
        return bidiClassWhiteSpaceNeutral;
    default:
        return (c >= 0x2000 && c <= 0x200A) ? bidiClassWhiteSpaceNeutral : 0;
    }
}

const StringUnicodeHooks fallbackHooks = {
    fallbackIsUpper, fallbackIsLower, fallbackToLower, fallbackToUpper, fallbackCharDirection,
};

StringUnicodeHooks currentHooks = fallbackHooks;

} // namespace

const StringUnicodeHooks& stringUnicodeHooks() { return currentHooks; }

const StringUnicodeHooks& fallbackStringUnicodeHooks() { return fallbackHooks; }

void installStringUnicodeHooks(const StringUnicodeHooks& hooks)
{
    // A null member resets that property to the fallback even if an earlier call installed
    // something else. The table changes in place, so references already obtained from
    // stringUnicodeHooks() see the new functions.
    currentHooks.isUpper = hooks.isUpper ? hooks.isUpper : fallbackHooks.isUpper;
    currentHooks.isLower = hooks.isLower ? hooks.isLower : fallbackHooks.isLower;
    currentHooks.toLower = hooks.toLower ? hooks.toLower : fallbackHooks.toLower;
    currentHooks.toUpper = hooks.toUpper ? hooks.toUpper : fallbackHooks.toUpper;
    currentHooks.charDirection = hooks.charDirection ? hooks.charDirection : fallbackHooks.charDirection;
}

} // namespace Quendril
