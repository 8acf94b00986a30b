// Small text helpers on single code units and on standard byte strings, used
// by the network, settings and binding code and by the string operations.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Quendril {

// U+0020 or U+0009..U+000D.
template<typename Unit>
inline bool isSpaceOrNewline(Unit c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

template<typename Unit>
inline bool isASCIIDigit(Unit c)
{
    return c >= '0' && c <= '9';
}

template<typename Unit>
inline bool isASCIIAlpha(Unit c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value of a hexadecimal digit (either case), or -1.
template<typename Unit>
inline int asciiHexValue(Unit c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// U+FFFD, which stands for text that cannot be decoded.
constexpr char32_t replacementCharacter = 0xFFFD;

// UTF-16 surrogate code units (also when held in a wider type).
inline bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
inline bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

template<typename Unit>
inline Unit toASCIILower(Unit c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Unit>(c + 0x20) : c;
}

template<typename Unit>
inline Unit toASCIIUpper(Unit c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<Unit>(c - 0x20) : c;
}

// Equal sizes and equal bytes after mapping A-Z to a-z.
// A character of an HTTP token (a method or header name): visible ASCII but
// the separators.
template<typename Unit>
inline bool isHTTPTokenCharacter(Unit c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    switch (c) {
    case '(': case ')': case ',': case '/': case ':': case ';': case '<': case '=': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '{': case '}': case '"':
        return false;
    default:
        return true;
    }
}

bool equalIgnoringASCIICase(const std::string& a, const std::string& b);
// Remove leading / trailing / both runs of bytes that are space or 0x09..0x0D,
// in place.
void trimLeft(std::string& text);
void trimRight(std::string& text);
void trim(std::string& text);
// A trimmed copy.
inline std::string trimmedStdString(std::string text)
{
    trim(text);
    return text;
}
// Pieces read one after another up to each separator: "a,b," gives a and b,
// ",a" gives "" and a, "" gives nothing.
std::vector<std::string> splitStdString(const std::string& text, char separator);
std::string toLowerCaseStdString(const std::string& text);
// First index of the needle in the haystack, or SIZE_MAX; an empty needle is
// found at 0.
size_t findBytes(const char* haystack, size_t haystackSize, const char* needle, size_t needleSize);
// Sum of the lengths of count NUL-terminated byte strings.
size_t totalStringLength(const char* const* strings, size_t count);

} // namespace Quendril
