/*
 * Sums code units two at a time, takes an odd last unit alone, then scrambles the sum. Both entry
 * points share one template that works on unit values, so equal texts give equal hashes in either
 * width.
 */
#include "grex/GrexNameHash.h"

namespace RUZ {
namespace Grex {

namespace {

template<typename Unit>
uint32_t hashUnits(const Unit* units, uint32_t length)
{
    uint32_t hash = 0x9E3779B9u;
    uint32_t i = 0;
    for (; i + 1 < length; i += 2) {
        hash += units[i];
        uint32_t mixed = (uint32_t(units[i + 1]) << 11) ^ hash;
        hash = (hash << 16) ^ mixed;
        hash += hash >> 11;
    }
    if (i < length) {
        hash += units[i];
        hash ^= hash << 11;
        hash += hash >> 17;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    hash &= 0xFFFFFF;
    // A zero result becomes 0x800000, which still fits in 24 bits.
    return hash ? hash : 0x800000;
}

} // namespace

uint32_t hashString8(const unsigned char* characters, uint32_t length)
{
    return hashUnits(characters, length);
}

uint32_t hashString16(const char16_t* units, uint32_t length)
{
    return hashUnits(units, length);
}

} // namespace Grex
} // namespace RUZ
