// The placement hash of the atomic-string table: SipHash-1-3 of a string's
// content under a key drawn at random once per process. String::hash is a
// plain polynomial for which page text can supply any number of different
// names with one value; without the key those names cannot be predicted to
// collide here. The value depends on the content only, not the storage
// width: the units are hashed at the narrowest width that holds them all.
#pragma once

#include "platform/text/String.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

uint64_t seededStringHash(const StringBufferAccessData&);
uint64_t seededStringHash(const LChar* units, size_t length);
uint64_t seededStringHash(const char16_t* units, size_t length);
uint64_t seededStringHash(const char32_t* units, size_t length);

// Hash functor for tables keyed by string pointers that outside input fills.
struct SeededStringHash {
    size_t operator()(const String* string) const { return static_cast<size_t>(seededStringHash(string->bufferAccessData())); }
};

} // namespace Quendril
