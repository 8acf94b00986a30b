/*
 * Works through byte strings with case and white-space rules that cover ASCII alone, so bytes of
 * 0x80 and above survive trimming and lower-casing unchanged.
 */
#include "platform/text/StringUtilities.h"

#include <cstdint>
#include <cstring>

namespace Quendril {

bool equalIgnoringASCIICase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (toASCIILower(a[i]) != toASCIILower(b[i]))
            return false;
    }
    return true;
}

void trimLeft(std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && isSpaceOrNewline(text[begin]))
        ++begin;
    text.erase(0, begin);
}

void trimRight(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && isSpaceOrNewline(text[end - 1]))
        --end;
    text.erase(end);
}

void trim(std::string& text)
{
    // Trimming the right end first leaves fewer bytes for trimLeft to move.
    trimRight(text);
    trimLeft(text);
}

std::vector<std::string> splitStdString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t position = 0;
    // A separator in last place moves position to the size and ends the loop, so no empty piece
    // follows it. One in the middle does give an empty piece: "a,,b" yields a, "" and b.
    while (position < text.size()) {
        size_t next = text.find(separator, position);
        if (next == std::string::npos) {
            pieces.push_back(text.substr(position));
            break;
        }
        pieces.push_back(text.substr(position, next - position));
        position = next + 1;
    }
    return pieces;
}

std::string toLowerCaseStdString(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = toASCIILower(c);
    return lower;
}

size_t findBytes(const char* haystack, size_t haystackSize, const char* needle, size_t needleSize)
{
    if (!needleSize)
        return 0;
    if (needleSize > haystackSize)
        return SIZE_MAX;
    for (size_t i = 0; i + needleSize <= haystackSize; ++i) {
        // The first byte is compared before memcmp is called. For a one-byte needle memcmp
        // compares zero bytes and returns 0, so that first byte decides alone.
        if (haystack[i] == needle[0] && !std::memcmp(haystack + i + 1, needle + 1, needleSize - 1))
            return i;
    }
    return SIZE_MAX;
}

size_t totalStringLength(const char* const* strings, size_t count)
{
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += std::strlen(strings[i]);
    return total;
}

} // namespace Quendril
