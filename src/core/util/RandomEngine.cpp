/*
 * Draws random integers from one shared, lazily built engine.
 */
#include "core/util/RandomEngine.h"

#include <ctime>

namespace Quendril {

std::mt19937& randomEngine()
{
    // Static, because reseeding on each call would repeat values within one second.
    static std::mt19937 engine(static_cast<uint32_t>(time(nullptr)));
    return engine;
}

uint32_t randomUInt32()
{
    std::uniform_int_distribution<uint32_t> distribution(0, 0xffffffffu);
    return distribution(randomEngine());
}

} // namespace Quendril
