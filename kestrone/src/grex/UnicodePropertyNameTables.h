// The five hashed tables of the names that \p{...} accepts, generated from
// data/UnicodePropertyNames.txt at build time. A table is a value array and an
// index array: the first `bucketCount` index slots are the bucket heads (value
// index -1 for an empty bucket), the overflow slots follow; a chain ends at
// next slot -1. A name's bucket is hashString8 of its characters masked with
// bucketCount - 1, and each chain lists its names in value-array order.
#pragma once

#include <cstdint>

namespace RUZ {
namespace Grex {

struct UnicodePropertyNameEntry {
    const char* name; // NUL-terminated ASCII
    int32_t rawId; // class id - 4
};

struct UnicodePropertyNameSlot {
    int16_t valueIndex;
    int16_t next;
};

struct UnicodePropertyNameTable {
    const UnicodePropertyNameEntry* values;
    const UnicodePropertyNameSlot* index;
    uint32_t bucketCount; // a power of two
    uint32_t valueCount;
    uint32_t slotCount;
};

extern const UnicodePropertyNameTable scriptValueTable;
extern const UnicodePropertyNameTable scriptExtensionsValueTable;
extern const UnicodePropertyNameTable generalCategoryValueTable;
extern const UnicodePropertyNameTable binaryPropertyTable;
extern const UnicodePropertyNameTable stringPropertyTable;

} // namespace Grex
} // namespace RUZ
