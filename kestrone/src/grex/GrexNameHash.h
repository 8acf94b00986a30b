// The 24-bit hash of the regular-expression engine's names (group names and
// Unicode property names). A text hashes alike in 8-bit and in 16-bit code
// units, so no name is widened to hash it. The result is never 0.
#pragma once

#include <cstdint>

namespace RUZ {
namespace Grex {

uint32_t hashString8(const unsigned char* characters, uint32_t length);
uint32_t hashString16(const char16_t* units, uint32_t length);

} // namespace Grex
} // namespace RUZ
