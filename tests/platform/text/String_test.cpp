/*
 * Checks strings that hold their text in 8-, 16- or 32-bit units: which width a factory picks, how
 * malformed input is replaced, and how hashing, equality and ordering ignore the width. Most tests
 * build a string through a factory, then read it back through bufferAccessData() for the storage
 * and through unitsOf() for the content. Others cover views, capacities and the identity of the
 * shared constants. The tests at the end fill collected arrays, force collections, overwrite freed
 * memory and read the text again. The collector must be initialized before a string is made, which
 * the fixture does ahead of each test.
 */
#include "platform/text/String.h"
#include "platform/text/UTF32String.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

class StringTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Reads through charAt(), so the result is the same for each storage width and for views. Tests
// that care about the width must check charKind separately.
std::u32string unitsOf(const String* string)
{
    std::u32string units;
    for (size_t i = 0; i < string->length(); ++i)
        units.push_back(string->charAt(i));
    return units;
}

// Three collections, each followed by blocks of other content that take
// whatever was freed: a string the collector wrongly freed reads as 'Z's.
void collectAndReuseFreedBlocks(size_t blocks)
{
    for (int round = 0; round < 3; ++round) {
        GC_gcollect();
        for (size_t i = 0; i < blocks; ++i) {
            // Atomic blocks are not scanned for pointers, so the filler keeps nothing else alive.
            // The pointer is dropped at once, which lets the next round collect the filler too. 32
            // bytes is also the block size the short ASCII test below expects.
            char* junk = static_cast<char*>(GC_malloc_atomic(32));
            std::memset(junk, 'Z', 32);
        }
    }
}

// The input is a std::string and not a C string, so that a row can carry a NUL byte inside its
// text.
struct UTF8Case {
    const char* name;
    std::string bytes;
    int charKind;
    std::u32string units;
};

TEST_F(StringTest, FromUTF8PicksNarrowestWidthAndReplacesMalformedSequences)
{
    // U+FFFD itself needs 16 bits, so a single malformed byte in otherwise ASCII input already
    // moves the result from CharKind8 to CharKind16.
    const char32_t R = 0xFFFD;
    // Worked row: E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC. A byte that cannot continue a
    // sequence is not swallowed: in F0 9F F0 9F 98 80 the first two bytes become one U+FFFD, and
    // decoding restarts at the second F0 to give U+1F600.
    const std::vector<UTF8Case> cases = {
        { "ascii", "abc", CharKind8, U"abc" },
        { "two-byte", "\xC3\xA9", CharKind16, { 0xE9 } },
        { "three-byte", "\xE2\x82\xAC", CharKind16, { 0x20AC } },
        { "four-byte", "\xF0\x9F\x98\x80", CharKind32, { 0x1F600 } },
        { "mixed widths", "a\xC3\xA9\xF0\x9F\x98\x80", CharKind32, { 'a', 0xE9, 0x1F600 } },
        { "lone lead", "\xC3", CharKind16, { R } },
        { "lead then ascii", "\xC3\x41", CharKind16, { R, 'A' } },
        { "invalid byte", "\xFF", CharKind16, { R } },
        { "lone continuation", "\x80x", CharKind16, { R, 'x' } },
        // Overlong forms are rejected byte by byte: C0 and C1 never start a sequence.
        { "overlong slash", "\xC0\xAF", CharKind16, { R, R } },
        { "overlong NUL", "\xC0\x80", CharKind16, { R, R } },
        { "overlong three-byte", "\xE0\x80\xAF", CharKind16, { R, R, R } },
        { "overlong four-byte", "\xF0\x80\x80\xAF", CharKind16, { R, R, R, R } },
        // Surrogates are not characters: ED may only be followed by 80..9F.
        { "surrogate", "\xED\xA0\x80", CharKind16, { R, R, R } },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", CharKind16, { R, R, R, R } },
        { "old five-byte form", "\xF8\x88\x80\x80\x80", CharKind16, { R, R, R, R, R } },
        // A truncated but well-formed prefix is one replacement (maximal subpart).
        { "truncated three-byte", "\xE2\x82" "a", CharKind16, { R, 'a' } },
        { "truncated four-byte at end", "\xF0\x9F\x98", CharKind16, { R } },
        { "truncated then astral", "\xF0\x9F\xF0\x9F\x98\x80", CharKind32, { R, 0x1F600 } },
        { "highest code point", "\xF4\x8F\xBF\xBF", CharKind32, { 0x10FFFF } },
        { "NUL inside", std::string("a\0b", 3), CharKind8, { 'a', 0, 'b' } },
    };
    for (const UTF8Case& test : cases) {
        SCOPED_TRACE(test.name);
        String* string = String::fromUTF8(test.bytes.data(), test.bytes.size());
        StringBufferAccessData data = string->bufferAccessData();
        EXPECT_EQ(data.charKind, test.charKind);
        EXPECT_TRUE(data.hasNullTerminatedBuffer);
        EXPECT_EQ(unitsOf(string), test.units);
        // Reads one unit past the text, which is valid only because the buffer reports a
        // terminator.
        EXPECT_EQ(data.charAt(data.length), 0u);
    }
}

TEST_F(StringTest, EmptyResultsFollowTheirFactory)
{
    // Comparing String pointers checks identity, not text: this factory must return the shared
    // object itself.
    EXPECT_EQ(String::fromUTF8("", 0), String::emptyString);
    // These factories make a new object even for no text. Code point 0 and the character 0 count
    // as no text here and give length 0, whereas fromUTF8 keeps a NUL found inside its input.
    for (String* fresh : { String::fromASCII("", 0), String::fromUTF16(u"", 0), String::fromCodePoint(0),
             String::fromASCIIChar(0), String::fromUTF32StdString(U"") }) {
        EXPECT_NE(fresh, String::emptyString);
        EXPECT_EQ(fresh->length(), 0u);
    }
    EXPECT_EQ(String::fromASCII("abc")->substring(1, 0), String::emptyString);
}

TEST_F(StringTest, SharedConstants)
{
    EXPECT_TRUE(String::emptyString->equals(""));
    EXPECT_TRUE(String::spaceString->equals(" "));
    EXPECT_TRUE(String::inheritString->equals("inherit"));
    EXPECT_TRUE(String::initialString->equals("initial"));
    EXPECT_TRUE(String::unsetString->equals("unset"));
    // The cast is unchecked and relies on emptyString being a StringDataNonGCASCII. The capacity
    // follows the rule tested further down: the smallest power of two above 0 + 1 is 2.
    EXPECT_EQ(static_cast<StringDataNonGCASCII*>(String::emptyString)->capacity(), 2u);
}

TEST_F(StringTest, FromUTF16)
{
    struct Case {
        std::u16string units;
        int charKind;
        std::u32string expected;
    };
    // D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Unpaired surrogates are kept as
    // they are, unlike in UTF-8 input. A high surrogate gives CharKind32 even when no low one
    // follows, while a lone low surrogate stays in CharKind16.
    const std::vector<Case> cases = {
        { u"A", CharKind8, U"A" },
        { { 0xD83D, 0xDE00 }, CharKind32, { 0x1F600 } },
        { { 0xD83D, 0x0041 }, CharKind32, { 0xD83D, 0x41 } },
        { { 0x0041, 0xD83D }, CharKind32, { 0x41, 0xD83D } },
        { { 0xDE00, 0x00E9 }, CharKind16, { 0xDE00, 0xE9 } },
    };
    for (const Case& test : cases) {
        String* string = String::fromUTF16(test.units);
        EXPECT_EQ(string->bufferAccessData().charKind, test.charKind);
        EXPECT_EQ(unitsOf(string), test.expected);
    }
}

TEST_F(StringTest, SingleCharacterAndUTF32Factories)
{
    EXPECT_EQ(String::fromCodePoint('a')->bufferAccessData().charKind, CharKind8);
    EXPECT_EQ(String::fromCodePoint(0xE9)->bufferAccessData().charKind, CharKind16);
    EXPECT_EQ(String::fromCodePoint(0x1F600)->bufferAccessData().charKind, CharKind32);

    // fromUTF32Units narrows to the smallest width that holds the text. The StdString factories
    // below have a fixed width, so plain "ab" stays at 32 or 16 bits.
    EXPECT_EQ(String::fromUTF32Units(U"ab")->bufferAccessData().charKind, CharKind8);
    EXPECT_EQ(String::fromUTF32Units(U"a\u00E9")->bufferAccessData().charKind, CharKind16);
    EXPECT_EQ(String::fromUTF32Units(U"a\U0001F600")->bufferAccessData().charKind, CharKind32);
    EXPECT_EQ(String::fromUTF32StdString(U"ab")->bufferAccessData().charKind, CharKind32);
    EXPECT_EQ(String::fromUTF32StdStringAsBMP(U"ab")->bufferAccessData().charKind, CharKind16);
    EXPECT_TRUE(String::fromUTF32StdStringAsASCII(U"ab")->equals("ab"));

    UTF32String buffer;
    // Iterating over a literal also visits its terminator, so zero is skipped to keep it out of
    // the buffer.
    for (char32_t c : U"x\u00E9")
        if (c)
            buffer.append(c);
    String* fromVector = String::fromUTF32Vector(buffer);
    EXPECT_EQ(fromVector->bufferAccessData().charKind, CharKind16);
    EXPECT_EQ(unitsOf(fromVector), U"x\u00E9");
}

TEST_F(StringTest, NumbersFormatInTheCLocale)
{
    EXPECT_TRUE(String::fromDouble(0.1)->equals("0.1"));
    EXPECT_TRUE(String::fromDouble(1e21)->equals("1e+21"));
    EXPECT_TRUE(String::fromFloat(2.5f)->equals("2.5"));
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would not be an int expression.
    EXPECT_TRUE(String::fromInt(-2147483647 - 1)->equals("-2147483648"));
    EXPECT_TRUE(String::fromInt64(-5)->equals("-5"));
    EXPECT_TRUE(String::fromInt64(INT64_MAX)->equals("9223372036854775807"));
}

TEST_F(StringTest, HashIsWidthIndependentAndNeverZero)
{
    // With no characters the hash is the bare seed. Its low three bits are 7, so it needs no bump.
    EXPECT_EQ(String::emptyString->hash(), 0xc70f6907u);
    EXPECT_EQ(String::fromUTF32StdString(U"")->hash(), 0xc70f6907u);

    String* narrow = String::fromASCII("hello");
    String* bmp = String::fromUTF32StdStringAsBMP(U"hello");
    String* wide = String::fromUTF32StdString(U"hello");
    EXPECT_EQ(narrow->hash(), bmp->hash());
    EXPECT_EQ(narrow->hash(), wide->hash());
    // A view hashes only the units it covers, so it matches an owning string of the same text.
    EXPECT_EQ(String::fromASCII("xhellox")->substring(1, 5)->hash(), narrow->hash());

    // One character: seed * 131 + c; the low three bits of the sum are zero
    // for exactly one residue of c modulo 8, which must be bumped by one.
    uint64_t base = 0xc70f6907ull * 131;
    // The seed is 7 modulo 8 and 131 is 3, so the base is 5 and the sum is a multiple of 8 when c
    // is 3 modulo 8: 'c' (99) is bumped, 'a' (97) is not. The arithmetic is 64-bit, so a hash cut
    // to 32 bits would not match.
    for (unsigned c = 1; c < 128; ++c) {
        char byte = static_cast<char>(c);
        uint64_t expected = base + c;
        if (!(expected & 7))
            expected += 1;
        EXPECT_EQ(String::fromASCII(&byte, 1)->hash(), expected);
        EXPECT_NE(expected & 7, 0u);
    }
}

TEST_F(StringTest, EqualityAndOrderAcrossWidths)
{
    String* ab8 = String::fromASCII("ab");
    String* ab32 = String::fromUTF32StdString(U"ab");
    EXPECT_TRUE(ab8->equals(ab32));
    EXPECT_TRUE(ab32->equals(ab8));
    EXPECT_TRUE(ab32->equals("ab", 2));
    EXPECT_FALSE(ab32->equals("abc"));
    // The low 16 bits of U+10061 are 0x61, the letter 'a'. A comparison that narrowed the wide
    // unit would wrongly report these as equal.
    EXPECT_FALSE(String::fromUTF32StdString(U"\U00010061")->equals("a"));
    // Bytes compare by value with wider units.
    EXPECT_TRUE(String::fromUTF16(u"\u00E9")->equals("\xE9", 1));

    // A proper prefix sorts first, but the first differing unit outweighs length: "b" follows
    // "abc". Units compare by number, so U+00E9 follows 'z' (0x7A). The results are exactly -1, 0
    // and 1.
    EXPECT_EQ(String::fromASCII("ab")->compare(String::fromASCII("abc")), -1);
    EXPECT_EQ(String::fromASCII("b")->compare(String::fromASCII("abc")), 1);
    EXPECT_EQ(ab8->compare(ab32), 0);
    EXPECT_EQ(String::fromUTF16(u"\u00E9")->compare(String::fromASCII("z")), 1);
}

TEST_F(StringTest, ViewsShareTheirSourceAndCopyWithTheSameWidth)
{
    String* source = String::fromUTF32StdStringAsBMP(U"abcdef");
    String* view = source->substring(1, 3);
    // Offsets add up: the view starts at unit 1 of the source and this one at unit 1 of the view,
    // so its buffer is the source's plus 2 units and reads "cd". The source goes on with 'e'
    // there, hence no terminator.
    String* nested = view->substring(1, 2);
    ASSERT_TRUE(view->isStringView());
    StringBufferAccessData data = nested->bufferAccessData();
    EXPECT_FALSE(data.hasNullTerminatedBuffer);
    EXPECT_EQ(data.units16(), source->bufferAccessData().units16() + 2);
    EXPECT_TRUE(nested->equals("cd"));

    String* copy = view->toNonViewString();
    EXPECT_FALSE(copy->isStringView());
    EXPECT_EQ(copy->bufferAccessData().charKind, CharKind16);
    EXPECT_TRUE(copy->equals("bcd"));
    EXPECT_TRUE(copy->bufferAccessData().hasNullTerminatedBuffer);
    // A string that is not a view is returned as it is, without a copy.
    EXPECT_EQ(source->toNonViewString(), source);
}

TEST_F(StringTest, NonGCAndNonCopyVariants)
{
    // Capacity: the smallest power of two strictly greater than length + 1.
    StringDataNonGCASCII* heap = StringDataNonGCASCII::create("abcdef", 6);
    EXPECT_EQ(heap->capacity(), 8u);
    EXPECT_TRUE(heap->equals("abcdef"));
    // Shows that the bound is strict: 7 + 1 is 8, which is not above itself, so the capacity
    // doubles to 16.
    EXPECT_EQ(StringDataNonGCASCII::create("abcdefg", 7)->capacity(), 16u);
    // A null source gives an empty string whatever length is passed.
    EXPECT_EQ(StringDataNonGCASCII::create(nullptr, 5)->length(), 0u);
    delete heap;

    // The string refers to these bytes without copying them, so they must outlive it; static
    // storage ensures that.
    static const char text[] = "body { margin: 0 }";
    String* external = StringDataNonCopyASCII::create(text, sizeof(text) - 1);
    EXPECT_EQ(external->bufferAccessData().buffer, static_cast<const void*>(text));
    EXPECT_TRUE(external->equals(text));
}

TEST_F(StringTest, CodeUnitBufferGrowth)
{
    UTF32String buffer;
    buffer.resize(0);
    EXPECT_EQ(buffer.capacity(), 2u);
    buffer.resize(3);
    EXPECT_EQ(buffer.capacity(), 8u); // smallest power of two above 4
    // Shrinking keeps the capacity but must write a terminator at the new length, which the read
    // of buffer[1] checks.
    buffer.resize(1);
    EXPECT_EQ(buffer.capacity(), 8u);
    EXPECT_EQ(buffer[1], 0u);

    UTF32String appended;
    appended.append('a');
    EXPECT_EQ(appended.capacity(), 4u); // smallest power of two above 0 + 2
    appended.append('b');
    appended.append('c');
    EXPECT_EQ(appended.capacity(), 4u); // three units and the terminator fit
    appended.append('d');
    EXPECT_EQ(appended.capacity(), 8u); // smallest power of two above 3 + 2
    EXPECT_EQ(appended.length(), 4u);
    EXPECT_EQ(appended[4], 0u);
    // This constructor scans for the terminator, so it yields four units only if append() wrote
    // the zero after 'd'.
    EXPECT_EQ(std::u32string(appended.data()), U"abcd");
}

} // namespace

namespace {

TEST_F(StringTest, UnitBuffersAndViewSourcesSurviveCollections)
{
    // Strings reachable only through a collected array: their unit buffers
    // (and a view's source) must be kept alive through the string kind's layout.
    constexpr size_t count = 2000;
    // The array has to come from GC_malloc, whose blocks are scanned for pointers. The local
    // pointer keeps the array reachable, and the array keeps the strings.
    String** strings = static_cast<String**>(GC_malloc(2 * count * sizeof(String*)));
    ASSERT_TRUE(strings);
    auto expectedText = [](size_t i) { return "string number " + std::to_string(i); };
    for (size_t i = 0; i < count; ++i) {
        std::string text = expectedText(i);
        // Rotates through the three widths: plain ASCII, a U+00E9 suffix that forces 16 bits, and
        // a U+1F600 suffix that forces 32.
        String* owner = i % 3 == 0 ? String::fromASCII(text) : i % 3 == 1 ? String::fromUTF16(std::u16string(text.begin(), text.end()) + u"\u00E9") : String::fromUTF8(text + "\xF0\x9F\x98\x80");
        strings[2 * i] = owner;
        // Only the view is stored, so its bracketed source is reachable solely through it. For i =
        // 7 the source is "<string number 7>" and the view covers 15 units from offset 1.
        strings[2 * i + 1] = String::fromASCII("<" + text + ">")->substring(1, text.size());
    }
    collectAndReuseFreedBlocks(4 * count);
    for (size_t i = 0; i < count; ++i) {
        std::string text = expectedText(i);
        // Cutting to the length of the text drops the suffix that was added to widen the string.
        ASSERT_EQ(strings[2 * i]->toUTF8String().substr(0, text.size()), text);
        ASSERT_TRUE(strings[2 * i + 1]->equals(text.data(), text.size()));
    }
}

TEST_F(StringTest, ShortASCIIStringsKeepTheirUnitsInTheirOwnBlock)
{
    // Every factory that makes ASCII text from bytes; strings of up to 14
    // units keep them in the string's own 32-byte block, longer ones in a
    // block of their own. Either form reads, hashes and compares as the
    // owning form of the same text.
    for (size_t length = 0; length <= 17; ++length) {
        std::string text;
        // Steps of 7 modulo 26 do not repeat a letter within 17 characters (a, h, o, v, c, ...),
        // so a shifted or partly copied buffer cannot pass for the right one.
        for (size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>('a' + (i * 7) % 26));
        String* reference = StringDataASCII::create(text.data(), text.size());
        std::vector<String*> made = { String::fromASCII(text.data(), text.size()), String::fromASCII(text.c_str()),
            String::fromUTF8(text.data(), text.size()), String::fromASCII(("<" + text + ">").c_str())->substring(1, length)->toNonViewString() };
        if (length == 1)
            made.push_back(String::fromASCIIChar(text[0]));
        for (String* string : made) {
            // fromUTF8 and a zero-length substring return the shared constant for empty text. It
            // is stored differently, so the block checks below do not apply to it.
            if (!length && string == String::emptyString)
                continue;
            SCOPED_TRACE(text + " " + std::to_string(length));
            StringBufferAccessData data = string->bufferAccessData();
            EXPECT_EQ(data.charKind, CharKind8);
            EXPECT_TRUE(data.hasNullTerminatedBuffer);
            ASSERT_EQ(data.length, length);
            // Comparing length + 1 bytes takes in the terminator.
            EXPECT_EQ(std::memcmp(data.bytes(), text.c_str(), length + 1), 0);
            EXPECT_EQ(unitsOf(string), unitsOf(reference));
            EXPECT_EQ(string->hash(), reference->hash());
            EXPECT_TRUE(string->equals(reference));
            EXPECT_TRUE(reference->equals(string));
            // GC_base maps a pointer inside a collected block to the start of that block. It
            // equals the string's own address exactly when the units lie inside the string object.
            bool inOwnBlock = GC_base(const_cast<void*>(data.buffer)) == static_cast<void*>(string);
            EXPECT_EQ(inOwnBlock, length <= 14);
            if (inOwnBlock) {
                EXPECT_EQ(GC_size(string), 32u);
            }
        }
    }
}

TEST_F(StringTest, ShortStringsSurviveThroughTheirBufferAlone)
{
    // A caller may keep only the buffer a string reports: the short form's
    // buffer, 16 bytes into its block, keeps the string as an owning
    // string's unit block keeps itself.
    constexpr size_t count = 2000;
    auto** buffers = static_cast<const char**>(GC_malloc(count * sizeof(char*)));
    ASSERT_TRUE(buffers);
    // The string is a temporary and only an address inside its block is stored, so the collector
    // must treat that interior pointer as a reference to the whole block. The texts run from "s0"
    // to "s1999", at most 5 units, so they all take the short form.
    for (size_t i = 0; i < count; ++i)
        buffers[i] = reinterpret_cast<const char*>(String::fromASCII("s" + std::to_string(i))->bufferAccessData().buffer);
    collectAndReuseFreedBlocks(4 * count);
    for (size_t i = 0; i < count; ++i) {
        std::string expected = "s" + std::to_string(i);
        // Reads a fixed number of bytes, so overwritten text shows up as a mismatch and not as a
        // run past the block; the terminator is checked separately.
        ASSERT_EQ(std::string(buffers[i], expected.size()), expected);
        ASSERT_EQ(buffers[i][expected.size()], '\0');
    }
}

} // namespace
