// The single-byte encodings, read and written by their tables
// (TextEncodingLabels.txt), and x-user-defined by its rule: ASCII bytes are
// themselves; x-user-defined's other bytes are U+F780 onwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quendril {

struct TextEncoding;

// Appends the text of the bytes; a byte that is no character is U+FFFD, or,
// when fatal, ends the decoding with false.
bool decodeSingleByte(const TextEncoding*, const uint8_t* bytes, size_t count, std::u16string& out, bool fatal = false);

// The byte of a code point, or -1 when the encoding has none.
int encodeSingleByte(const TextEncoding*, char32_t codePoint);

} // namespace Quendril
