/*
 * Checks how String converts to and from UTF-8, UTF-16 and numbers. Text leaves a String as std
 * strings, as terminated buffers or lent to a callback, and the tests fix how these forms differ
 * over surrogates, termination and copying. Number parsing is tested for prefixes, overflow and
 * independence from LC_NUMERIC. The fixture initialises the collector first, and one test relies
 * on its allocation counter.
 */
#include "platform/text/String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace Quendril;

namespace {

class StringConversionsTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

TEST_F(StringConversionsTest, CodePointEncoders)
{
    struct Case {
        char32_t codePoint;
        std::string utf8;
        std::u16string utf16;
    };
    // The two encoders part ways above U+10FFFF: UTF-8 goes on with forms of up to six bytes,
    // while UTF-16 writes U+FFFD. A surrogate, and 0x80000000, which no longer fits in six bytes,
    // become U+FFFD in both.
    const Case cases[] = {
        { 0x41, "A", u"A" },
        { 0xE9, "\xC3\xA9", u"\u00E9" },
        { 0x20AC, "\xE2\x82\xAC", u"\u20AC" },
        { 0xD800, "\xEF\xBF\xBD", u"\uFFFD" },
        { 0x1F600, "\xF0\x9F\x98\x80", { 0xD83D, 0xDE00 } },
        { 0x110000, "\xF4\x90\x80\x80", u"\uFFFD" },
        { 0x200000, "\xF8\x88\x80\x80\x80", u"\uFFFD" },
        { 0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF", u"\uFFFD" },
        { 0x80000000, "\xEF\xBF\xBD", u"\uFFFD" },
    };
    for (const Case& test : cases) {
        // Sized for the longest results: six bytes for 0x7FFFFFFF, and two units for a surrogate
        // pair. Neither encoder writes a terminator the test depends on, as the returned length
        // bounds the text.
        char bytes[6];
        char16_t units[2];
        EXPECT_EQ(std::string(bytes, codePointToUTF8(test.codePoint, bytes)), test.utf8) << std::hex << test.codePoint;
        EXPECT_EQ(std::u16string(units, codePointToUTF16(test.codePoint, units)), test.utf16) << std::hex << test.codePoint;
    }
}

TEST_F(StringConversionsTest, UTF8ExportsPairSurrogatesOnlyInBuffers)
{
    // A surrogate pair stored as two separate 16-bit units, not as one code point.
    String* pair = String::fromUTF32StdStringAsBMP(U"\xD83D\xDE00");
    UTF8Data data = pair->utf8Data();
    EXPECT_EQ(std::string(data.data, data.length), "\xF0\x9F\x98\x80");
    EXPECT_EQ(data.data[data.length], 0);
    // This export converts each unit by itself, so the pair that utf8Data joined above comes out
    // as U+FFFD twice.
    EXPECT_EQ(pair->toUTF8String(), "\xEF\xBF\xBD\xEF\xBF\xBD");

    EXPECT_EQ(String::fromUTF32StdString(U"\U0001F600")->toUTF8String(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(String::fromUTF32StdStringAsBMP(U"\xD800")->toUTF8String(), "\xEF\xBF\xBD");

    String* ascii = String::fromASCII("abc");
    // ASCII is already UTF-8, so the string's own buffer is handed out without a copy.
    EXPECT_EQ(ascii->utf8Data().data, reinterpret_cast<const char*>(ascii->bufferAccessData().buffer));

    size_t size = 0;
    char* empty = utf16ToUtf8Buffer(u"", 0, &size);
    // The size counts the terminator: 1 for empty text, and 3 + 1 + 1 = 5 for the lone surrogate
    // and x below.
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(empty[0], 0);
    char* lone = utf16ToUtf8Buffer(u"\xDC00x", 2, &size);
    EXPECT_EQ(std::string(lone), "\xEF\xBF\xBDx");
    EXPECT_EQ(size, 5u);
    // The range is half-open: 1 to 3 takes U+00E9 and b.
    EXPECT_EQ(utf32ToUtf8(U"a\u00E9b", 1, 3), "\xC3\xA9" "b");
}

TEST_F(StringConversionsTest, UTF8RoundTripsThroughTheDecoder)
{
    const char* texts[] = { "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "smile \xF0\x9F\x98\x80!" };
    for (const char* text : texts)
        EXPECT_EQ(String::fromUTF8(text)->toUTF8String(), text);
}

TEST_F(StringConversionsTest, UTF16Exports)
{
    // A lone surrogate in a 32-bit string passes through this export unchanged; withUTF16 below
    // turns the one in a 16-bit string into U+FFFD.
    EXPECT_EQ(String::fromUTF32StdString(U"\xD800")->toUTF16NonGCString(), std::u16string(1, 0xD800));
    EXPECT_EQ(String::fromUTF32StdString(U"\U0001F600")->toUTF16NonGCString(), (std::u16string { 0xD83D, 0xDE00 }));
    EXPECT_EQ(String::fromUTF32StdString(U"abc")->toUTF16NonGCString(1, 2), u"b");
    EXPECT_EQ(String::fromASCII("hi")->toUTF16NonGCString(), u"hi");

    String* lowSurrogate = String::fromUTF32StdStringAsBMP(U"\xDC00");
    std::u16string passed = lowSurrogate->withUTF16([](const char16_t* text, size_t length) {
        EXPECT_EQ(text[length], 0);
        return std::u16string(text, length);
    });
    EXPECT_EQ(passed, u"\uFFFD");
    std::u16string astral = String::fromUTF32StdString(U"a\U0001F600")->withUTF16(
        [](const char16_t* text, size_t length) { return std::u16string(text, length); });
    EXPECT_EQ(astral, (std::u16string { 'a', 0xD83D, 0xDE00 }));
}

// Copies the text up to its NUL and not by length, so a missing terminator would show up as a
// wrong string in userData.
size_t lengthCallback(const char* text, size_t length, void* userData)
{
    *static_cast<std::string*>(userData) = text;
    return length;
}

TEST_F(StringConversionsTest, UTF8CStringHandsOutTerminatedText)
{
    std::string seen;
    String* owning = String::fromASCII("hello");
    EXPECT_EQ(owning->withUTF8CString(lengthCallback, &seen), 5u);
    EXPECT_EQ(seen, "hello");
    // An 8-bit view is not terminated: it is copied first.
    EXPECT_EQ(owning->substring(1, 3)->withUTF8CString(lengthCallback, &seen), 3u);
    EXPECT_EQ(seen, "ell");
    // Two bytes for each U+00E9 and one for t: the callback gets the length in bytes, 5, not the 3
    // characters.
    EXPECT_EQ(String::fromUTF8("\xC3\xA9t\xC3\xA9")->withUTF8CString(lengthCallback, &seen), 5u);
    EXPECT_EQ(seen, "\xC3\xA9t\xC3\xA9");
}

TEST_F(StringConversionsTest, UTF8CStringScratchMovesToTheHeapAboveTheStackLimit)
{
    // 6 bytes per unit plus the NUL: 682 units fit in 4095 bytes, 683 do not.
    for (size_t units : { 682u, 683u }) {
        String* string = String::fromUTF32StdStringAsBMP(std::u32string(units, 0xE9));
        // Read after the string is made, so the difference counts what withUTF8 itself allocates.
        // The scratch is sized for the worst case, 682 * 6 + 1 = 4093 bytes against 683 * 6 + 1 =
        // 4099, although U+00E9 needs just two bytes per unit.
        size_t before = GC_get_total_bytes();
        size_t length = string->withUTF8([](const char*, size_t length) { return length; });
        size_t allocated = GC_get_total_bytes() - before;
        EXPECT_EQ(length, units * 2);
        if (units == 682)
            EXPECT_EQ(allocated, 0u);
        else
            EXPECT_GE(allocated, 6 * units + 1);
    }
}

TEST_F(StringConversionsTest, NumberParsing)
{
    struct Case {
        const char* text;
        int32_t int32;
        int64_t int64;
        double number;
    };
    // Parsing skips leading spaces and stops at the first character that does not fit, giving 0 if
    // there was no number. toInt32 yields the low half of the 64-bit value: 4294967297 is 2^32 + 1
    // and gives 1, and the twenty nines saturate at INT64_MAX, whose low 32 bits are -1. The
    // integer parsers stop at the point of 2.5e3, the floating ones read the exponent.
    const Case cases[] = {
        { "42abc", 42, 42, 42 },
        { "", 0, 0, 0 },
        { "  -7", -7, -7, -7 },
        { "4294967297", 1, 4294967297ll, 4294967297.0 },
        { "99999999999999999999", -1, INT64_MAX, 1e20 },
        { "2.5e3", 2, 2, 2500 },
        { "x1", 0, 0, 0 },
    };
    for (const Case& test : cases) {
        String* string = String::fromUTF8(test.text);
        EXPECT_EQ(string->toInt32(), test.int32) << test.text;
        EXPECT_EQ(string->toInt64(), test.int64) << test.text;
        EXPECT_DOUBLE_EQ(string->toDouble(), test.number) << test.text;
        EXPECT_FLOAT_EQ(string->toFloat(), static_cast<float>(test.number)) << test.text;
    }
    // Wider storage goes through UTF-8 first.
    EXPECT_EQ(String::fromUTF32StdString(U"123")->toInt32(), 123);

    EXPECT_TRUE(String::fromASCII("1e+5")->isNumberString());
    // Empty text passes as a number, in line with the 0 it parses to above.
    EXPECT_TRUE(String::fromASCII("")->isNumberString());
    EXPECT_FALSE(String::fromASCII("0x10")->isNumberString());
}

// Switches LC_NUMERIC to a locale whose decimal point is a comma: an
// installed one, or one compiled into a temporary directory with localedef.
bool switchToDecimalCommaLocale()
{
    // Asks the active locale itself, since a locale's name alone does not prove which decimal
    // point it uses.
    auto usesComma = [] { return std::string(localeconv()->decimal_point) == ","; };
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" }) {
        // setlocale returns null for a locale that is not installed, and the loop then tries the
        // next spelling.
        if (std::setlocale(LC_NUMERIC, name) && usesComma())
            return true;
    }
    std::string directory = ::testing::TempDir() + "decimal-comma-locale";
    std::string command = "mkdir -p '" + directory + "' && localedef -i de_DE -f UTF-8 '" + directory
        + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    // glibc searches LOCPATH for locales, so it has to be set before the setlocale call that loads
    // the compiled one.
    setenv("LOCPATH", directory.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && usesComma();
}

TEST_F(StringConversionsTest, NumbersIgnoreTheHostLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that previous points
    // to.
    std::string saved = previous ? previous : "C";
    if (!switchToDecimalCommaLocale())
        GTEST_SKIP() << "no decimal-comma locale available";
    EXPECT_DOUBLE_EQ(strtod("0.5", nullptr), 0.0); // the host's own parsing is affected
    EXPECT_DOUBLE_EQ(String::fromASCII("0.5")->toDouble(), 0.5);
    EXPECT_FLOAT_EQ(String::fromASCII("1.25")->toFloat(), 1.25f);
    // A comma ends the number even while the host locale uses it as the decimal point, which
    // leaves 0.
    EXPECT_DOUBLE_EQ(String::fromASCII("0,5")->toDouble(), 0.0);
    EXPECT_TRUE(String::fromDouble(0.5)->equals("0.5"));
    EXPECT_TRUE(String::fromFloat(1.5f)->equals("1.5"));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
