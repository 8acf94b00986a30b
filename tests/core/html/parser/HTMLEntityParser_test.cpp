/*
 * Runs the character reference decoder on text that starts just after the ampersand, and checks
 * both the code points it yields and the input it leaves behind. Many of the tests go through
 * decodeSegments, which builds a segmented input, decodes once and then drains the remainder, so a
 * failed decode that consumed something shows up as a shortened rest. The others test the parts
 * underneath: the sorted name table, the matcher that narrows a range of it, and the buffer that
 * collects code points. Strings come from the collected heap, so the fixture sets up the collector
 * before a test body runs.
 */
#include "TokenizerTestSupport.h"

#include "core/html/parser/HTMLEntityParser.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quendril;
using namespace TokenizerTest;

namespace {

class HTMLEntityParserTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// The outcome of one decode. On failure codePoints is expected to be empty and rest to equal the
// whole text, which is how the tests see that nothing was consumed.
struct Decoded {
    bool found;
    bool needMoreInput;
    std::u32string codePoints;
    std::u32string rest; // what the input delivers afterwards
};

// Decodes the reference at the start of first (then second, a later
// segment, if any). The segments live on the stack, which the collector scans.
Decoded decodeSegments(String* first, String* second, char32_t additionalAllowed, bool closed)
{
    SegmentedTextInput input(first);
    if (second)
        input.append(second);
    // Closing takes two steps: a zero code point goes in as a last segment of its own, then the
    // input is closed. The decoder can then decide a reference that the text leaves unfinished.
    // The mark is ordinary input to the drain below, so a closed run's rest may end with it.
    if (closed) {
        input.append(makeString(std::u32string(1, U'\0')));
        input.close();
    }
    DecodedCharacterReference decoded;
    Decoded result {};
    result.found = decodeCharacterReference(input, decoded, result.needMoreInput, additionalAllowed);
    result.codePoints.assign(decoded.codePoints, decoded.codePoints + decoded.count);
    // Draining after the decode reads across segment borders, so rest shows the input's position
    // whichever segment the decoder stopped in.
    while (!input.isEmpty()) {
        result.rest.push_back(input.currentChar());
        input.advance();
    }
    return result;
}

// By default the input is left open and no additional character is allowed, so text that ends with
// the reference reports needMoreInput instead of a result.
Decoded decode(const std::u32string& text, char32_t additionalAllowed = 0, bool closed = false)
{
    return decodeSegments(makeString(text), nullptr, additionalAllowed, closed);
}

TEST_F(HTMLEntityParserTest, TableIsSortedAndIndexedByFirstLetter)
{
    ASSERT_EQ(namedCharacterReferenceCount, 2231u);
    const NamedCharacterReference* begin = namedCharacterReferenceTableBegin();
    const NamedCharacterReference* last = namedCharacterReferenceTableLast();
    // The last pointer is inclusive: it points at the final entry, one less than the count from
    // the start. Loops over the whole table therefore need <=, while the loop below stops one
    // short because it also reads entry[1].
    EXPECT_EQ(last - begin, 2230);
    for (const NamedCharacterReference* entry = begin; entry < last; ++entry) {
        EXPECT_EQ(std::strlen(entry->name), entry->length);
        // Strict order also rules out duplicate names. strcmp puts capitals before small letters,
        // which is why the entries for 'a' start at 634, after those for the capitals.
        ASSERT_LT(std::strcmp(entry[0].name, entry[1].name), 0) << entry->name;
    }
    EXPECT_EQ(firstReferenceStartingWith('A'), begin);
    EXPECT_EQ(firstReferenceStartingWith('a') - begin, 634);
    EXPECT_EQ(lastReferenceStartingWith('z'), last);
    EXPECT_EQ(lastReferenceStartingWith('A') - firstReferenceStartingWith('A') + 1, 27);
    EXPECT_EQ(lastReferenceStartingWith('a') - firstReferenceStartingWith('a') + 1, 69);
    EXPECT_EQ(lastReferenceStartingWith('z') - firstReferenceStartingWith('z') + 1, 13);
    // The first four characters are the direct neighbours of A-Z and a-z, where an index computed
    // from the letter would be off by one. They must give null, not a neighbouring entry.
    for (char32_t c : { U'@', U'[', U'`', U'{', U'0', U';' }) {
        EXPECT_EQ(firstReferenceStartingWith(c), nullptr);
        EXPECT_EQ(lastReferenceStartingWith(c), nullptr);
    }
}

TEST_F(HTMLEntityParserTest, EveryNameDecodesToItsCodePoints)
{
    for (const NamedCharacterReference* entry = namedCharacterReferenceTableBegin();
         entry <= namedCharacterReferenceTableLast(); ++entry) {
        std::u32string text(entry->name, entry->name + entry->length);
        // The space ends the name, so the decoder need not wait for more input. It also lets names
        // without a semicolon decode, since no additional character is set.
        Decoded result = decode(text + U" ");
        ASSERT_TRUE(result.found) << entry->name;
        std::u32string expected(1, entry->firstCodePoint);
        // A zero secondCodePoint means that the name stands for a single code point.
        if (entry->secondCodePoint)
            expected.push_back(entry->secondCodePoint);
        EXPECT_EQ(result.codePoints, expected) << entry->name;
        EXPECT_EQ(result.rest, U" ") << entry->name;
    }
}

TEST_F(HTMLEntityParserTest, DecodesOrGivesBackTheInput)
{
    // The allowed column changes how a name without its semicolon is treated: "ampx" gives & and
    // leaves "x" when it is 0, but is handed back whole when it is a quote. With 0 the longest
    // matching name wins, so "notit;" decodes "not" and leaves "it;". Numbers that are zero,
    // surrogates or too large become U+FFFD, including one with 25 digits that would overflow 32
    // bits, while 150 stays U+0096.
    struct {
        const char32_t* text;
        char32_t allowed;
        bool found;
        std::u32string codePoints;
        std::u32string rest;
    } table[] = {
        { U"amp;x", 0, true, U"&", U"x" },
        { U"ampx", 0, true, U"&", U"x" },
        { U"ampx", '"', false, U"", U"ampx" },
        { U"amp=", '\'', false, U"", U"amp=" },
        { U"amp;x", '>', true, U"&", U"x" },
        { U"notit;", 0, true, U"\u00AC", U"it;" },
        { U"notit;", '"', false, U"", U"notit;" },
        { U"notin;", 0, true, U"\u2209", U"" },
        { U"zz;", 0, false, U"", U"zz;" },
        { U"Xi;", 0, true, U"\u039E", U"" },
        { U"#65;", 0, true, U"A", U"" },
        { U"#x41g", 0, true, U"A", U"g" },
        { U"#X41;", 0, true, U"A", U"" },
        { U"#0;", 0, true, U"\uFFFD", U"" },
        { U"#xD800;", 0, true, U"\uFFFD", U"" },
        { U"#x110000;", 0, true, U"\uFFFD", U"" },
        { U"#1234567890123456789012345;", 0, true, U"\uFFFD", U"" },
        { U"#1114111;", 0, true, U"\U0010FFFF", U"" },
        { U"#150;", 0, true, U"\u0096", U"" },
        { U"#;", 0, false, U"", U"#;" },
        { U"#a", 0, false, U"", U"#a" },
        { U"#xg", 0, false, U"", U"#xg" },
        { U"#X;", 0, false, U"", U"#X;" },
        { U" x", 0, false, U"", U" x" },
        { U"<x", 0, false, U"", U"<x" },
        { U"&x", 0, false, U"", U"&x" },
        { U"'x", '\'', false, U"", U"'x" },
        { U"-x", 0, false, U"", U"-x" },
    };
    for (const auto& row : table) {
        // The newline keeps the reference from being the end of the open input, so every row is
        // decided at once, and it must still be there afterwards.
        Decoded result = decode(std::u32string(row.text) + U"\n", row.allowed);
        std::string name = encodeUTF8(row.text);
        EXPECT_EQ(result.found, row.found) << name;
        EXPECT_FALSE(result.needMoreInput) << name;
        EXPECT_EQ(result.codePoints, row.codePoints) << name;
        EXPECT_EQ(result.rest, row.rest + U"\n") << name;
    }
}

TEST_F(HTMLEntityParserTest, WaitsForMoreInputAtTheEndOfAnOpenInput)
{
    // Even "amp;", which is complete, waits when its semicolon is the last character of an open
    // input. The text is handed back whole, so a later attempt starts again from its first
    // character.
    for (const char32_t* text : { U"am", U"amp;", U"#", U"#x", U"#12", U"notin" }) {
        Decoded result = decode(text);
        EXPECT_FALSE(result.found) << encodeUTF8(text);
        EXPECT_TRUE(result.needMoreInput) << encodeUTF8(text);
        EXPECT_EQ(result.rest, text) << encodeUTF8(text);
    }
    // A closed input ends with its end-of-file mark, which decides.
    Decoded number = decode(U"#12", 0, true);
    EXPECT_TRUE(number.found);
    // Decimal 12 is U+000C; the digits count as finished although no semicolon follows them.
    EXPECT_EQ(number.codePoints, U"\u000C");

    SegmentedTextInput input(makeString(U"am"));
    DecodedCharacterReference decoded;
    bool needMoreInput = false;
    EXPECT_FALSE(decodeCharacterReference(input, decoded, needMoreInput, 0));
    EXPECT_TRUE(needMoreInput);
    // The first attempt gave "am" back, so the retry reads "amp;" from the start across two
    // segments. The "x" is needed as well, because a reference that ends an open input would wait
    // again.
    input.append(makeString(U"p;"));
    input.append(makeString(U"x"));
    needMoreInput = false;
    EXPECT_TRUE(decodeCharacterReference(input, decoded, needMoreInput, 0));
    EXPECT_EQ(decoded.count, 1u);
    EXPECT_EQ(decoded.codePoints[0], U'&');
    EXPECT_EQ(input.currentChar(), U'x');
}

TEST_F(HTMLEntityParserTest, LegalCodePoints)
{
    // The values sit on both sides of each limit: 0xD7FF and 0xE000 are kept while the surrogates
    // 0xD800 and 0xDFFF are replaced, and 0x10FFFF is kept while 0x110000 is replaced. Zero is
    // replaced too.
    struct {
        uint32_t value;
        char32_t appended;
    } table[] = {
        { 0, 0xFFFD }, { 1, 1 }, { 0x80, 0x80 }, { 0x9F, 0x9F }, { 0xD7FF, 0xD7FF }, { 0xD800, 0xFFFD },
        { 0xDFFF, 0xFFFD }, { 0xE000, 0xE000 }, { 0xFFFE, 0xFFFE }, { 0x10FFFF, 0x10FFFF },
        { 0x110000, 0xFFFD }, { 0xFFFFFFFF, 0xFFFD },
    };
    for (const auto& row : table) {
        DecodedCharacterReference decoded;
        decoded.appendLegalCodePoint(row.value);
        ASSERT_EQ(decoded.count, 1u);
        EXPECT_EQ(decoded.codePoints[0], row.appended) << row.value;
    }
}

TEST_F(HTMLEntityParserTest, AFifthCodePointIsFatal)
{
    // The block runs in a child process, so the abort does not end the test run. The message is
    // matched as a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        {
            DecodedCharacterReference decoded;
            for (int i = 0; i < 5; ++i)
                decoded.append('a');
        },
        "HTMLEntityParser: append\\(70\\) > 1.3.7: RELEASE_ASSERT");
}

TEST_F(HTMLEntityParserTest, MatcherNarrowsToTheLongestFullMatch)
{
    NamedReferenceMatcher matcher;
    for (char32_t c : std::u32string(U"notin"))
        matcher.advance(c);
    ASSERT_FALSE(matcher.failed());
    ASSERT_NE(matcher.mostRecentMatch(), nullptr);
    // After "notin" the candidates still go on, but the last complete name seen is "not", two
    // characters back. The semicolon then completes "notin;" and leaves one candidate, so first
    // and last meet.
    EXPECT_STREQ(matcher.mostRecentMatch()->name, "not");
    matcher.advance(';');
    EXPECT_STREQ(matcher.mostRecentMatch()->name, "notin;");
    EXPECT_EQ(matcher.first(), matcher.last());
    matcher.advance('x');
    EXPECT_TRUE(matcher.failed());
    // The character that fails is not counted: the length stays at the 6 of "notin;".
    EXPECT_EQ(matcher.matchedLength(), 6u);

    NamedReferenceMatcher none;
    none.advance('z');
    none.advance('z');
    EXPECT_TRUE(none.failed());
    EXPECT_EQ(none.mostRecentMatch(), nullptr);
}

// The most common names are read straight from 8-bit input; every other
// name, wide input, and a name not whole in the current segment take the
// table's search. Whatever the input's storage and however the text is cut
// into segments, the outcome and what the input holds afterwards are the
// same: each text is decoded from wide input, from 8-bit input in one
// segment and from 8-bit input cut in two at every position.
TEST_F(HTMLEntityParserTest, EightBitAndWideInputDecodeAlike)
{
    const char* texts[] = { "amp; x", "amp;", "lt;<", "gt;;", "quot;\"", "nbsp;&amp;", "apos;'", "amp x",
        "amp=", "ampx;", "amp", "am", "nbsp", "quo;", "lt", "ltimes;", "gtrless; ", "AMP;", "Lt;", "notin;",
        "amp;amp;", "nbsp\n" };
    for (const char* text : texts) {
        std::string bytes(text);
        std::u32string units(bytes.begin(), bytes.end());
        for (char32_t allowed : { U'\0', U'"' }) {
            for (bool closed : { false, true }) {
                SCOPED_TRACE(std::string(text) + (allowed ? " in a value" : "") + (closed ? ", closed" : ""));
                // The wide result is the reference that the narrow runs below are compared with,
                // both for open and for closed input.
                Decoded wide = decodeSegments(String::fromUTF32StdString(units), nullptr, allowed, closed);
                // Cut 0 is the text in one segment.
                for (size_t cut = 0; cut < bytes.size(); ++cut) {
                    SCOPED_TRACE("cut after " + std::to_string(cut));
                    // "amp;" is tried whole, then as a|mp;, am|p; and amp|;, so neither piece of a
                    // cut is empty.
                    String* first = String::fromASCII(cut ? bytes.substr(0, cut) : bytes);
                    String* second = cut ? String::fromASCII(bytes.substr(cut)) : nullptr;
                    Decoded narrow = decodeSegments(first, second, allowed, closed);
                    EXPECT_EQ(narrow.found, wide.found);
                    EXPECT_EQ(narrow.needMoreInput, wide.needMoreInput);
                    EXPECT_EQ(narrow.codePoints, wide.codePoints);
                    EXPECT_EQ(narrow.rest, wide.rest);
                }
            }
        }
    }
    // The common names' values, from the 8-bit input.
    const struct {
        // Literal values are needed here because the comparison above would still pass if both
        // kinds of input decoded a name to the same wrong character.
        const char* text;
        char32_t codePoint;
    } values[] = { { "amp;", U'&' }, { "lt;", U'<' }, { "gt;", U'>' }, { "quot;", U'"' }, { "nbsp;", 0xA0 },
        { "apos;", U'\'' } };
    for (const auto& value : values) {
        Decoded result = decodeSegments(String::fromASCII(std::string(value.text) + "x"), nullptr, 0, false);
        EXPECT_TRUE(result.found) << value.text;
        EXPECT_EQ(result.codePoints, std::u32string(1, value.codePoint)) << value.text;
        EXPECT_EQ(result.rest, U"x") << value.text;
    }
}

} // namespace
