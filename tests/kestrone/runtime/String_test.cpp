/*
 * Checks which storage kind and character width the string factories choose for a given input, and
 * what text comes back out. The concrete class is probed with dynamic_cast, the width with
 * has8BitContent, and the place of the characters by comparing raw addresses. Later tests cover
 * the shared empty string, the length of an unflattened rope, reads in place, and accessors that
 * end the process when the string has the wrong width or kind.
 */
#include "RuntimeTestSupport.h"

#include "runtime/RopeString.h"
#include "runtime/StringBuilder.h"
#include "runtime/StringKinds.h"

#include <cstring>
#include <gc.h>
#include <typeinfo>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

const char* headerByte(String* string, size_t offset)
{
    return reinterpret_cast<const char*>(string) + offset;
}

TEST_F(RuntimeTest, FromASCIIPicksInlineFixedAndHeapStorage)
{
    // Eight characters are the most the inline kind takes. They fill bytes 24 to 31 of the object,
    // the word that otherwise holds a buffer pointer, so the string counts as having a special
    // buffer.
    String* eight = String::fromASCII("abcdefgh", 8);
    ASSERT_NE(dynamic_cast<InlineASCIIString*>(eight), nullptr);
    EXPECT_TRUE(eight->hasSpecialBuffer());
    EXPECT_EQ(reinterpret_cast<const char*>(eight->latin1Data()), headerByte(eight, 24)) << "characters in the buffer word";

    // One character too many for the buffer word. The word now holds a real pointer, but it points
    // at byte 32 of the same object, so there is still no separate buffer.
    String* nine = String::fromASCII("abcdefghi", 9);
    ASSERT_NE(dynamic_cast<FixedLengthLatin1String<9>*>(nine), nullptr);
    EXPECT_FALSE(nine->hasSpecialBuffer());
    EXPECT_EQ(nine->bufferWord(), headerByte(nine, 32)) << "characters right after the header";

    // 25 is the first length past the fixed-length kinds; the last check of this test shows that
    // 24 still gets one. Index 25 is the terminator, one past the last character.
    String* long25 = String::fromASCII("abcdefghijklmnopqrstuvwxy", 25);
    ASSERT_NE(dynamic_cast<ASCIIString*>(long25), nullptr);
    EXPECT_EQ(static_cast<const char*>(long25->bufferWord())[25], '\0');

    for (String* string : { eight, nine, long25 }) {
        EXPECT_TRUE(string->has8BitContent());
        EXPECT_EQ(string->tag(), 1u);
    }
    EXPECT_EQ(long25->toUTF8StdString(), "abcdefghijklmnopqrstuvwxy");
    EXPECT_NE(dynamic_cast<FixedLengthLatin1String<24>*>(String::fromASCII(std::string(24, 'x').data(), 24)), nullptr);
}

TEST_F(RuntimeTest, FromASCIIFallsBackToLatin1ForBytesAbove127)
{
    // Bytes from outside the engine: whatever they are, the UTF-8 that comes
    // back out must be well formed.
    struct Case {
        // Each input byte is one Latin-1 character, so a byte from 0x80 up becomes two bytes of
        // UTF-8: 0xE9 gives 0xC3 0xA9. The pair 0xC0 0xBC must come out as two characters, not be
        // taken for a UTF-8 sequence.
        std::string bytes;
        std::string utf8;
    } cases[] = {
        { "caf\xE9", "caf\xC3\xA9" },
        { "\xC0\xBC", "\xC3\x80\xC2\xBC" },
        { std::string(30, 'a') + "\xFF", std::string(30, 'a') + "\xC3\xBF" },
        { std::string(12, 'b') + "\x80", std::string(12, 'b') + "\xC2\x80" },
    };
    // The lengths 4, 2, 31 and 13 reach the inline, heap and fixed-length size ranges, so the
    // check for high bytes is exercised in each of them.
    for (const Case& test : cases) {
        String* string = String::fromASCII(test.bytes.data(), test.bytes.size());
        EXPECT_EQ(dynamic_cast<InlineASCIIString*>(string), nullptr);
        EXPECT_EQ(dynamic_cast<ASCIIString*>(string), nullptr);
        EXPECT_EQ(string->toUTF8StdString(), test.utf8);
    }
}

TEST_F(RuntimeTest, FactoriesChooseWidthAndKind)
{
    String* e9 = String::fromLatin1("\xE9", 1);
    EXPECT_TRUE(e9->has8BitContent());
    // The byte 0xE9 must read as 233; widening it through a signed char would give another value.
    EXPECT_EQ(e9->charAt(0), 233);
    EXPECT_NE(dynamic_cast<InlineLatin1String*>(e9), nullptr);

    // The third argument permits 8-bit storage but does not force it: "abc" stays 16-bit with
    // false and is narrowed with true, while U+20AC keeps its full value even with true.
    EXPECT_FALSE(String::fromUTF8("abc", 3, false)->has8BitContent());
    EXPECT_EQ(String::fromUTF8("abc", 3, false)->length(), 3u);
    EXPECT_TRUE(String::fromUTF8("abc", 3, true)->has8BitContent());
    EXPECT_EQ(units(String::fromUTF8("\xE2\x82\xAC", 3, true)), u"\u20AC");
    // Text below U+0100 is stored in 8 bits, short or long; a character above
    // it, a malformed sequence or a cut-off one keeps 16 bits.
    struct Case {
        std::string bytes;
        std::u16string expected;
        bool is8Bit;
    };
    // 0xC4 0x80 decodes to U+0100, the first character that does not fit in 8 bits. In "a\xC3("
    // the lead byte has no continuation byte, so it alone becomes U+FFFD and the parenthesis
    // survives. U+FFFD is itself above U+00FF, which is why malformed text ends up 16-bit.
    const Case cases[] = {
        { "caf\xC3\xA9 \xC2\xA0!", u"caf\u00E9 \u00A0!", true },
        { std::string(30, 'x') + "\xC3\xBF\xC2\x80", std::u16string(30, u'x') + u"\u00FF\u0080", true },
        { "\xC3\xA9\xC4\x80", u"\u00E9\u0100", false },
        { "a\xC3(", u"a\uFFFD(", false },
        { "a\xC3", u"a\uFFFD", false },
    };
    for (const Case& entry : cases) {
        String* decoded = String::fromUTF8(entry.bytes.data(), entry.bytes.size());
        EXPECT_EQ(decoded->has8BitContent(), entry.is8Bit) << entry.bytes;
        EXPECT_EQ(units(decoded), entry.expected) << entry.bytes;
    }

    // Above U+FFFF a code point takes two units: 0x1F600 - 0x10000 is 0xF600, whose upper ten bits
    // give 0xD83D and lower ten 0xDE00.
    String* emoji = String::fromCodePoint(0x1F600);
    EXPECT_FALSE(emoji->has8BitContent());
    EXPECT_EQ(units(emoji), u"\xD83D\xDE00");
    // Unlike fromUTF8 and fromUTF16, fromCodePoint does not narrow U+00E9 to 8 bits, although it
    // would fit.
    String* eAcute = String::fromCodePoint(0xE9);
    EXPECT_FALSE(eAcute->has8BitContent());
    EXPECT_EQ(eAcute->length(), 1u);
    EXPECT_NE(dynamic_cast<InlineASCIIString*>(String::fromCodePoint('a')), nullptr);

    const char16_t narrow[] = u"narrowable units";
    String* fromUnits = String::fromUTF16(narrow, 16);
    EXPECT_TRUE(fromUnits->has8BitContent());
    EXPECT_EQ(fromUnits->toUTF8StdString(), "narrowable units");

    // Text with a unit above Latin-1 keeps every unit, short or long.
    const std::u16string wideTexts[] = { u"\u4E2D", u"a\u0100\u00E9", std::u16string(30, u'x') + u"\u20AC",
        u"\xD83D\xDE00" };
    for (const std::u16string& text : wideTexts) {
        String* wide = String::fromUTF16(text.data(), text.size());
        EXPECT_FALSE(wide->has8BitContent());
        EXPECT_EQ(units(wide), text);
    }
    const char16_t latin1[] = u"caf\u00E9";
    EXPECT_TRUE(String::fromUTF16(latin1, 4)->has8BitContent());
    EXPECT_EQ(units(String::fromUTF16(latin1, 4)), u"caf\u00E9");
}

TEST_F(RuntimeTest, EmptyStrings)
{
    String* empty = String::emptyString();
    EXPECT_EQ(empty->tag(), reinterpret_cast<uintptr_t>(empty) | 1) << "its own atom";
    EXPECT_TRUE(empty->has8BitContent());
    EXPECT_EQ(empty->length(), 0u);
    StringBuilder builder;
    EXPECT_EQ(builder.finalize(nullptr), empty);
    // A zero-length fromASCII makes a new object, whereas an unused builder returns the shared
    // one. Comparing pointers with emptyString() is therefore no test for emptiness; use the
    // length or equals.
    String* fresh = String::fromASCII("", 0);
    EXPECT_NE(fresh, empty);
    EXPECT_TRUE(fresh->equals(empty));
    EXPECT_EQ(empty->toUTF16Buffer().length, 0u);
}

TEST_F(RuntimeTest, TheEmptyStringOutlivesCollections)
{
    // If a collection wrongly freed this object, a later allocation of the same size could be
    // given its address. The 2000 allocations below try to provoke that.
    String* empty = String::emptyString();
    for (int i = 0; i < 3; i++)
        GC_gcollect();
    // Scanned blocks of its size made after the collections never take its
    // place.
    for (int i = 0; i < 2000; i++)
        EXPECT_NE(GC_MALLOC(sizeof(ASCIIString)), static_cast<void*>(empty));
    EXPECT_EQ(String::emptyString(), empty);
    EXPECT_EQ(empty->tag(), reinterpret_cast<uintptr_t>(empty) | 1);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_EQ(empty->toUTF16Buffer().length, 0u);
}

TEST_F(RuntimeTest, LengthNeedsNoBufferAccess)
{
    String* rope = RopeString::createRopeString(ascii(std::string(20, 'a')), ascii(std::string(20, 'b')));
    EXPECT_EQ(rope->length(), 40u);
    EXPECT_FALSE(static_cast<RopeString*>(rope)->isFlattened());
}

// The units read in place, without an access record, from each kind that
// keeps them in memory as they are (plain buffers, the inline kinds, views
// into either width and views of views); none from a rope.
TEST_F(RuntimeTest, UnitsInPlaceAreTheText)
{
    String* forty = ascii(std::string(40, 'q') + "0123456789");
    String* wide = utf16(u"\u0100" + std::u16string(40, u'w') + u"xyz");
    String* view = forty->substring(3, 45);
    // The last entry starts after the only unit of its parent that is above U+00FF. Its text would
    // fit in 8 bits, so the loop must ask each string for its width and not judge by the
    // characters.
    String* kinds[] = {
        ascii("abc"),
        String::fromLatin1("\xE9t\xE8", 3),
        String::fromCodePoint(0x1F600),
        utf16(u"\u0101"),
        ascii("twelve chars"),
        forty,
        wide,
        view,
        view->substring(1, 40),
        wide->substring(1, 42),
    };
    for (String* string : kinds) {
        const void* inPlace = string->unitsInPlace();
        // This has to be an assertion that stops the test, because the loop below reads through
        // the pointer.
        ASSERT_NE(inPlace, nullptr) << typeid(*string).name();
        std::u16string read;
        for (size_t i = 0; i < string->length(); i++)
            read.push_back(string->has8BitContent() ? static_cast<const LChar*>(inPlace)[i]
                                                    : static_cast<const char16_t*>(inPlace)[i]);
        EXPECT_EQ(read, units(string)) << typeid(*string).name();
    }
    // The two halves of a fresh rope lie in separate strings, so there is no single block to point
    // to.
    EXPECT_EQ(RopeString::createRopeString(ascii(std::string(20, 'a')), ascii(std::string(20, 'b')))->unitsInPlace(),
        nullptr);
}

TEST_F(RuntimeTest, WrongWidthDataIsFatal)
{
    String* wide = utf16(u"wide");
    String* narrow = ascii("narrow");
    // EXPECT_DEATH runs the call in a child process and matches its error output, so the abort
    // does not end the test run. The pattern accepts whatever number stands in the parentheses.
    EXPECT_DEATH(wide->latin1Data(), "RELEASE_ASSERT_NOT_REACHED at kestrone/src/runtime/String \\([0-9]+\\)");
    EXPECT_DEATH(narrow->utf16Data(), "RELEASE_ASSERT_NOT_REACHED at kestrone/src/runtime/String \\([0-9]+\\)");
    EXPECT_DEATH(ascii("long enough to have a heap buffer")->specialBufferAccess(),
        "RELEASE_ASSERT_NOT_REACHED at kestrone/src/runtime/String \\([0-9]+\\)");
}

} // namespace
