// The engine's wall clock, read with gettimeofday.
#pragma once

#include <cstdint>

namespace Quendril {

// Seconds x 1000 + microseconds / 1000.
uint64_t currentTimeInMilliseconds();
// Seconds x 1000000 + microseconds.
uint64_t currentTimeInMicroseconds();

} // namespace Quendril
