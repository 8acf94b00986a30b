// Unaligned-safe reads and writes of record fields by address, for the code
// that walks records by opcode rather than through their structs.
#pragma once

#include <cstdint>
#include <cstring>

namespace Kestrone {
namespace RecordField {

template<typename T>
inline T read(const uint8_t* address)
{
    T value;
    memcpy(&value, address, sizeof(T));
    return value;
}

template<typename T>
inline void write(uint8_t* address, T value)
{
    memcpy(address, &value, sizeof(T));
}

} // namespace RecordField
} // namespace Kestrone
