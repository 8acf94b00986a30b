// The growth step of the engine's arrays.
#pragma once

#include <cstdint>

namespace Quendril {

// The smallest power of two greater than count (1 gives 2, 3 gives 4): the
// capacity a growing array takes.
inline uint64_t powerOfTwoAbove(uint64_t count)
{
    uint64_t power = 1;
    while (power <= count)
        power <<= 1;
    return power;
}

} // namespace Quendril
