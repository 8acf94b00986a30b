// Unit-level text conversions of the engine: UTF-8 decoding and encoding,
// UTF-16 code points and unit-range tests.
#pragma once

#include "runtime/String.h"

#include <cstddef>
#include <string>

namespace Kestrone {

// Decodes one UTF-8 sequence at `cursor` (before `end`) and advances it. A
// malformed sequence (bad lead, missing continuation, cut off by the end,
// overlong form, surrogate value or a value above U+10FFFF) clears `valid`,
// advances by one byte and returns U+FFFD.
char32_t decodeUTF8Sequence(const char*& cursor, const char* end, bool& valid, unsigned& byteCount);

// Every well-formed sequence becomes its code point (as a surrogate pair above
// U+FFFF); every malformed byte run becomes U+FFFD per byte that starts it.
std::u16string utf8ToUTF16StdString(const char* bytes, size_t length);
UTF16StringData utf8ToUTF16(const char* bytes, size_t length);

// The number of characters of well-formed UTF-8 whose every character lies
// below U+0100 (ASCII bytes and the two-byte forms led by C2 and C3);
// SIZE_MAX for any other text.
size_t latin1LengthOfUTF8(const char* bytes, size_t length);
// Decodes text that latin1LengthOfUTF8 accepted into that many 8-bit units.
void decodeLatin1UTF8(const char* bytes, size_t length, LChar* output);

// Writes 1 to 6 bytes (and a NUL after them) when `output` is given; returns
// the count. A value with the top bit set becomes U+FFFD.
unsigned codePointToUTF8(char32_t codePoint, char* output);
// Writes 1 or 2 units; surrogate values and values above U+10FFFF become U+FFFD.
unsigned codePointToUTF16(char32_t codePoint, char16_t* output);

// Steps over one code point; false when it stepped over an unpaired surrogate.
bool skipCodePoint(const char16_t*& cursor, const char16_t* end);

bool isAllASCIIUnits(const char16_t* units, size_t count);
bool isAllLatin1Units(const char16_t* units, size_t count);
bool isAllASCIIBytes(const char* bytes, size_t count);
bool equalsASCII16(const char16_t* units, const char* name, size_t length);

inline bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-8 of 8-bit or 16-bit content. With `replaceUnpaired`, unpaired
// surrogates become U+FFFD; otherwise they get their three-byte form.
std::string encodeUTF8(const StringBufferAccess& access, bool replaceUnpaired);

} // namespace Kestrone
