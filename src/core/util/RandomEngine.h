// The process-wide pseudo-random generator: a 32-bit Mersenne Twister seeded
// once with the start-up second. Not suitable for secrets. Its users call it
// on the engine thread.
#pragma once

#include <cstdint>
#include <random>

namespace Quendril {

std::mt19937& randomEngine();
// One value uniformly distributed over all 32-bit unsigned integers.
uint32_t randomUInt32();

} // namespace Quendril
