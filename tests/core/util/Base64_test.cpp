/*
 * Checks both directions of the Base64 code: encoding with padding and without line breaks, and
 * lenient decoding that returns the bytes completed before it stops.
 */
#include "core/util/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, PadsToFourCharactersWithTheStandardAlphabet)
{
    // "a" is 01100001: its first six bits give 24 (Y), the other two, filled up with zeros, give
    // 16 (Q), and padding completes the four.
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "a", "YQ==" },
        { "ab", "YWI=" },
        { "abc", "YWJj" },
        { "abcd", "YWJjZA==" },
        { std::string("\xfb\xff\xbf", 3), "+/+/" },
        { std::string("\0\0\0", 3), "AAAA" },
    };
    for (const auto& [bytes, encoded] : cases)
        EXPECT_EQ(Quendril::encodeBase64(bytes), encoded) << encoded;
    // No line breaks, however long.
    EXPECT_EQ(Quendril::encodeBase64(std::string(300, 'x')).find('\n'), std::string::npos);
}

TEST(Base64, DecodingStopsAtPaddingOrTheFirstForeignByte)
{
    // Each character carries six bits and an incomplete byte is dropped: "Y" yields nothing, and
    // "YW" before the space yields one byte.
    const std::pair<std::string, std::string> cases[] = {
        { "SGVsbG8=", "Hello" },
        { "SGVsbG8", "Hello" },
        { "YWJj", "abc" },
        { "YWI", "ab" },
        { "YQ", "a" },
        { "Y", "" },
        { "YWJjZ", "abc" },
        { "+/+/", std::string("\xfb\xff\xbf", 3) },
        { "YW Jj", "a" },
        { "YQ==YWJj", "a" },
        { "", "" },
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Quendril::decodeBase64Prefix(text.data(), text.size()), bytes) << text;
}

} // namespace
