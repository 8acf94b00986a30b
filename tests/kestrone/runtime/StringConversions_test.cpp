/*
 * Covers the conversions between UTF-8, Latin-1 and UTF-16 and the parsing of index strings.
 * Decoding is checked through the free functions and through String::fromUTF8, which must agree
 * with each other; the 8-bit readers are compared with the general decoder at every insert
 * position in short texts. The encoders are then tried at the edges of their ranges, followed by
 * index parsing and the small tests on ranges of units.
 */
#include "RuntimeTestSupport.h"

#include "runtime/StringConversions.h"
#include "runtime/StringKinds.h"

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST(StringConversions, UTF8DecodingReplacesEveryMalformedSequence)
{
    // Malformed input gives one U+FFFD per rejected byte, not one per sequence. The cut-off E2 82
    // before "z" becomes two replacements and the encoded surrogate ED A0 80 becomes three. F4 8F
    // BF BF is the last code point, U+10FFFF, and F4 90 80 80 lies just past it.
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        { "\xE2\x82\xAC", u"\u20AC" },
        { "\xF0\x9F\x98\x80", u"\xD83D\xDE00" },
        { "ab\xC3", u"ab\uFFFD" },
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },
        { "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF" },
        // Overlong forms are not characters.
        { "\xC0\xBC", u"\uFFFD\uFFFD" },
        { "\xE0\x80\xBC", u"\uFFFD\uFFFD\uFFFD" },
        { "\xF0\x80\x80\xBC", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "\xC2\x80", u"\u0080" },
        { "a\x80z", u"a\uFFFDz" },
        { "\xE2\x82z", u"\uFFFD\uFFFDz" },
        { "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "", u"" },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(utf8ToUTF16StdString(test.bytes.data(), test.bytes.size()), test.units);
        String* string = String::fromUTF8(test.bytes.data(), test.bytes.size(), false);
        UTF16StringData data = string->toUTF16Buffer();
        EXPECT_EQ(std::u16string(data.units, data.length), test.units);
        // The buffer has a NUL after the counted units; the length does not include it.
        EXPECT_EQ(data.units[data.length], 0);
    }
}

// The 8-bit readings of UTF-8 take ASCII eight bytes at a time: a byte past
// ASCII at every position of texts around those words is still seen, and
// the text reads as the general decoder reads it.
TEST(StringConversions, Latin1ReadingOfUTF8AtEveryPosition)
{
    // Only the first two inserts fit in 8 bits, as U+00E9 and U+0080. C4 80 is U+0100, one past
    // the range, E2 82 AC is the euro sign, and the others are malformed because ASCII or the end
    // of the text follows the lead byte, or no lead byte comes first.
    const std::string inserts[] = { "\xC3\xA9", "\xC2\x80", "\xC3", "\xC4\x80", "\xE2\x82\xAC", "\x80", "\xC3\x41" };
    // Lengths 0 to 20 cover texts shorter than one eight-byte word, exact words at 8 and 16, and
    // words with a tail.
    for (size_t length = 0; length <= 20; length++) {
        std::string ascii;
        for (size_t i = 0; i < length; i++)
            ascii.push_back(static_cast<char>('a' + i % 26));
        EXPECT_TRUE(isAllASCIIBytes(ascii.data(), ascii.size())) << length;
        EXPECT_EQ(latin1LengthOfUTF8(ascii.data(), ascii.size()), length);
        for (size_t position = 0; position <= length; position++) {
            for (const std::string& insert : inserts) {
                std::string bytes = ascii.substr(0, position) + insert + ascii.substr(position);
                EXPECT_FALSE(isAllASCIIBytes(bytes.data(), bytes.size())) << length << " " << position;
                std::u16string expected = utf8ToUTF16StdString(bytes.data(), bytes.size());
                bool narrow = true;
                // Malformed text counts as not narrow too, because its replacement U+FFFD does not
                // fit in 8 bits.
                for (char16_t unit : expected)
                    narrow = narrow && unit < 0x100 && unit != 0xFFFD;
                size_t latin1Length = latin1LengthOfUTF8(bytes.data(), bytes.size());
                // SIZE_MAX is the answer for text that has no 8-bit reading. An assertion that
                // stops the test is needed, because the length sizes the buffer that
                // decodeLatin1UTF8 fills without being told its size.
                ASSERT_EQ(latin1Length, narrow ? expected.size() : SIZE_MAX) << length << " " << position;
                if (narrow) {
                    std::vector<LChar> decoded(latin1Length);
                    decodeLatin1UTF8(bytes.data(), bytes.size(), decoded.data());
                    EXPECT_EQ(std::u16string(decoded.begin(), decoded.end()), expected) << length << " " << position;
                }
                String* string = String::fromUTF8(bytes.data(), bytes.size());
                EXPECT_EQ(string->has8BitContent(), narrow);
                UTF16StringData data = string->toUTF16Buffer();
                EXPECT_EQ(std::u16string(data.units, data.length), expected) << length << " " << position;
            }
        }
    }
}

TEST(StringConversions, CodePointEncoders)
{
    char bytes[8];
    EXPECT_EQ(codePointToUTF8(0xE0100, bytes), 4u);
    // Building a std::string from the bare buffer relies on the encoder writing a NUL after the
    // four bytes.
    EXPECT_EQ(std::string(bytes), "\xF3\xA0\x84\x80");
    EXPECT_EQ(codePointToUTF8('a', bytes), 1u);
    EXPECT_EQ(codePointToUTF8(0x7FF, bytes), 2u);
    EXPECT_EQ(codePointToUTF8(0xD800, bytes), 3u);
    // With a null buffer only the size is returned. The count follows the older, longer forms of
    // UTF-8: 26 bits take five bytes and 31 bits take six.
    EXPECT_EQ(codePointToUTF8(0x3FFFFFF, nullptr), 5u);
    EXPECT_EQ(codePointToUTF8(0x7FFFFFFF, nullptr), 6u);
    // The first value above 31 bits has no form at all and is written as U+FFFD, three bytes.
    EXPECT_EQ(codePointToUTF8(0x80000000u, bytes), 3u);
    EXPECT_EQ(std::string(bytes), "\xEF\xBF\xBD");

    char16_t units[2];
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
    // give DE00.
    EXPECT_EQ(codePointToUTF16(0x1F600, units), 2u);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    // Unlike the UTF-16 text it produces, the input must be a code point: a surrogate, or a value
    // above 0x10FFFF as below, becomes U+FFFD.
    EXPECT_EQ(codePointToUTF16(0xDC00, units), 1u);
    EXPECT_EQ(units[0], 0xFFFD);
    EXPECT_EQ(codePointToUTF16(0x110000, units), 1u);
    EXPECT_EQ(units[0], 0xFFFD);
}

TEST_F(RuntimeTest, EncodingStringsAsUTF8)
{
    String* lone = utf16(u"\xD800");
    EXPECT_EQ(lone->toUTF8StdString(0), "\xED\xA0\x80");
    EXPECT_EQ(lone->toUTF8StdString(String::replaceUnpairedSurrogates), "\xEF\xBF\xBD");
    // The literals are split before "b" because a hex escape would otherwise take that letter as
    // another digit.
    EXPECT_EQ(utf16(u"a\xD83D\xDE00" "b")->toUTF8StdString(), "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(String::fromLatin1("\xE9", 1)->toUTF8StdString(), "\xC3\xA9");
    UTF8StringData data = utf16(u"\u20AC!")->toUTF8Buffer();
    EXPECT_EQ(std::string(data.bytes, data.length), "\xE2\x82\xAC!");
    EXPECT_EQ(data.bytes[data.length], '\0');
}

TEST_F(RuntimeTest, IndexParsing)
{
    // 4294967295 doubles as the answer for "not an array index", so the largest usable index is
    // 4294967294. Leading zeros, signs, stray letters and empty text are all refused.
    struct Case {
        const char* text;
        uint32_t arrayIndex;
    } cases[] = {
        { "0", 0 },
        { "007", 4294967295u },
        { "", 4294967295u },
        { "4294967294", 4294967294u },
        { "4294967295", 4294967295u },
        { "4294967296", 4294967295u },
        { "12a", 4294967295u },
        { "-1", 4294967295u },
    };
    for (const Case& test : cases)
        EXPECT_EQ(ascii(test.text)->tryToUseAsArrayIndex(), test.arrayIndex) << test.text;
    // The wider parser follows the same scheme with UINT64_MAX as its refusal, which leaves 2^64 -
    // 2 as its largest index.
    EXPECT_EQ(ascii("18446744073709551614")->tryToUseAsIndex(), 18446744073709551614ull);
    EXPECT_EQ(ascii("18446744073709551615")->tryToUseAsIndex(), UINT64_MAX);
    EXPECT_EQ(utf16(u"42")->tryToUseAsArrayIndex(), 42u);

    EXPECT_TRUE(isCanonicalIndexString(ascii("0")));
    EXPECT_TRUE(isCanonicalIndexString(ascii("10")));
    // Only the form counts here, not the size: this number is too large for 64 bits and still
    // passes, while "01" fails for its leading zero.
    EXPECT_TRUE(isCanonicalIndexString(ascii("99999999999999999999999")));
    EXPECT_FALSE(isCanonicalIndexString(ascii("01")));
    EXPECT_FALSE(isCanonicalIndexString(ascii("1a")));
    EXPECT_FALSE(isCanonicalIndexString(String::emptyString()));
}

TEST(StringConversions, UnitRangeTests)
{
    EXPECT_TRUE(isAllASCIIUnits(u"abc", 3));
    EXPECT_FALSE(isAllASCIIUnits(u"ab\u00E9", 3));
    EXPECT_TRUE(isAllLatin1Units(u"ab\u00E9", 3));
    EXPECT_FALSE(isAllLatin1Units(u"\u0100", 1));
    EXPECT_TRUE(equalsASCII16(u"while", "while", 5));
    EXPECT_FALSE(equalsASCII16(u"whale", "while", 5));

    const char16_t text[] = u"a\xD83D\xDE00\xDC00";
    const char16_t* cursor = text;
    // The array also holds a closing NUL, so the end is set after the four real units.
    const char16_t* end = text + 4;
    EXPECT_TRUE(skipCodePoint(cursor, end));
    EXPECT_TRUE(skipCodePoint(cursor, end));
    // The two calls moved by one unit for "a" and by two for the surrogate pair.
    EXPECT_EQ(cursor, text + 3);
    EXPECT_FALSE(skipCodePoint(cursor, end)) << "a lone low surrogate";
}

} // namespace
