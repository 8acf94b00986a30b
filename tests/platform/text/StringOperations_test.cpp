/*
 * Tests the searching, comparing, trimming, splitting, case mapping and editing of String, and the
 * helpers for plain byte strings. Strings of 8, 16 and 32-bit storage are mixed on purpose, since
 * the operations must compare characters and not storage. Many checks compare pointers: an
 * operation with nothing to change returns the receiver, and several empty results are the shared
 * String::emptyString. Case mapping goes through process-wide hooks, which one test replaces and
 * then restores.
 */
#include "platform/text/String.h"
#include "platform/text/StringUnicodeHooks.h"
#include "platform/text/StringUtilities.h"
#include "support/GCTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendril;

namespace {

class StringOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { VexaTest::initializeCollectorForTests(); }
};

// Short makers for the storage widths used below: ASCII bytes, 16-bit units and UTF-32 text.
String* ascii(const char* text) { return String::fromASCII(text); }
String* bmp(const std::u32string& text) { return String::fromUTF32StdStringAsBMP(text); }
String* wide(const std::u32string& text) { return String::fromUTF32StdString(text); }

// Reads units through charAt, so results can be compared by value whatever their storage width.
std::u32string unitsOf(const String* string)
{
    std::u32string units;
    for (size_t i = 0; i < string->length(); ++i)
        units.push_back(string->charAt(i));
    return units;
}

// Also checks that each piece is a view, so a split that copied its pieces would fail here even
// with the right text.
std::vector<std::string> texts(const StringVector& pieces)
{
    std::vector<std::string> result;
    for (String* piece : pieces) {
        EXPECT_TRUE(piece->isStringView());
        result.push_back(piece->toUTF8String());
    }
    return result;
}

TEST_F(StringOperationsTest, EqualityWithoutCase)
{
    EXPECT_TRUE(ascii("div")->equalsWithoutCase("DIV", 3));
    EXPECT_TRUE(bmp(U"div")->equalsWithoutCase("DiV"));
    // The low 16 bits of U+10061 are 0x61, the letter a, so a comparison that cut the character
    // down to 16 bits would wrongly match.
    EXPECT_FALSE(wide(U"\U00010061")->equalsWithoutCase("a", 1));
    EXPECT_FALSE(ascii("div")->equalsWithoutCase("divs"));
    EXPECT_TRUE(ascii("Content-Type")->equalsWithoutCase(ascii("content-type")));
    // Between two strings the case rule reaches past ASCII: U+00C9 matches U+00E9.
    EXPECT_TRUE(bmp(U"\u00C9T\u00C9")->equalsWithoutCase(bmp(U"\u00E9t\u00E9")));
    EXPECT_TRUE(wide(U"ab")->equalsWithoutCase(ascii("AB")));
    EXPECT_FALSE(bmp(U"\u00E9")->equalsWithoutCase(ascii("e")));
}

TEST_F(StringOperationsTest, ForwardSearch)
{
    String* abc = ascii("abc");
    // An empty needle is found at the start position itself, up to and including the length 3;
    // position 4 lies outside.
    EXPECT_EQ(abc->find(ascii(""), 3), 3u);
    EXPECT_EQ(abc->find(ascii(""), 4), String::notFound);
    EXPECT_EQ(abc->find(ascii("bc"), 0), 1u);
    EXPECT_EQ(abc->find(ascii("bc"), 2), String::notFound);
    EXPECT_EQ(abc->find(ascii("abcd"), 0), String::notFound);
    // Passing false as the last argument ignores case; true asks for an exact match.
    EXPECT_EQ(abc->find(ascii("BC"), 0, false), 1u);
    EXPECT_EQ(abc->find(ascii("BC"), 0, true), String::notFound);
    // The byte overload takes the needle's length before the start position: one byte, searched
    // from 0.
    EXPECT_EQ(abc->find("c", 1, 0), 2u);
    EXPECT_EQ(abc->find('b', 0), 1u);
    EXPECT_EQ(abc->find('b', 2), String::notFound);
    EXPECT_EQ(String::emptyString->find('b', 0), String::notFound);
    EXPECT_EQ(abc->find(U'c'), 2u);
    EXPECT_EQ(ascii("abab")->findLast(U'a'), 2u);
    EXPECT_EQ(abc->findLast(U'z'), String::notFound);
    // Across widths, with a needle that starts matching early.
    EXPECT_EQ(wide(U"aab\U0001F600b")->find(bmp(U"ab"), 0), 1u);
    EXPECT_EQ(wide(U"x\U0001F600y")->find(wide(U"\U0001F600"), 0), 1u);
}

TEST_F(StringOperationsTest, BackwardByteSearch)
{
    String* abcb = ascii("abcb");
    // The last argument is the highest index where a match may begin, and a value past the end is
    // harmless. From 10 the b at 3 is found; from 2 that one is out of reach and the b at 1 is the
    // answer.
    EXPECT_EQ(abcb->findLast("b", 1, 10), 3u);
    EXPECT_EQ(abcb->findLast("b", 1, 2), 1u);
    EXPECT_EQ(abcb->findLast("cb", 2, 10), 2u);
    // An empty needle matches at the start position, cut down to the length: 10 becomes 4, and 1
    // stays 1.
    EXPECT_EQ(abcb->findLast("", 0, 10), 4u);
    EXPECT_EQ(abcb->findLast("", 0, 1), 1u);
    // A needle longer than the text must give notFound; the difference of the two lengths would
    // wrap around in unsigned arithmetic.
    EXPECT_EQ(abcb->findLast("abcba", 5, 10), String::notFound);
    EXPECT_EQ(abcb->findLast("x", 1, 10), String::notFound);
}

TEST_F(StringOperationsTest, PrefixSuffixAndContainment)
{
    String* text = ascii("abcdef");
    EXPECT_TRUE(text->startsWith("ABC", 3, false));
    EXPECT_FALSE(text->startsWith("ABC", 3, true));
    EXPECT_TRUE(text->endsWith("DEF", 3, false));
    EXPECT_TRUE(text->endsWith(ascii("ef")));
    // A suffix longer than the text is a plain mismatch.
    EXPECT_FALSE(text->endsWith(ascii("abcdefg")));
    EXPECT_TRUE(text->contains("", 0));
    EXPECT_TRUE(text->contains(ascii("CD"), false));
    EXPECT_FALSE(text->contains(ascii("abcdefg")));
    EXPECT_TRUE(wide(U"\U0001F600ab")->startsWith(wide(U"\U0001F600")));
}

TEST_F(StringOperationsTest, WhiteSpaceTests)
{
    String* text = ascii("a b\n");
    EXPECT_TRUE(text->hasSpaceOrNewlineIn());
    EXPECT_FALSE(text->hasSpaceOrNewlineIn(0, 1));
    // An empty range holds no white space, yet counts as all white space two lines below, since no
    // character in it breaks the rule.
    EXPECT_FALSE(text->hasSpaceOrNewlineIn(2, 2));
    EXPECT_TRUE(text->isAllSpaceOrNewline(3));
    EXPECT_TRUE(text->isAllSpaceOrNewline(2, 2));
    EXPECT_FALSE(text->isAllSpaceOrNewline());
    // The no-break space is left out of this test, as it is in trim and isSpaceOrNewline.
    EXPECT_FALSE(bmp(U"\u00A0")->isAllSpaceOrNewline());
    EXPECT_TRUE(ascii("\x7F")->isASCIIString());
    // The answer depends on the characters and not on the storage: 16-bit text with values up to
    // U+007F is ASCII.
    EXPECT_TRUE(bmp(U"abc")->isASCIIString());
    EXPECT_FALSE(bmp(U"ab\u00E9")->isASCIIString());
}

TEST_F(StringOperationsTest, Trim)
{
    String* padded = ascii("  x  ");
    String* trimmed = padded->trim();
    EXPECT_TRUE(trimmed->isStringView());
    EXPECT_TRUE(trimmed->equals("x"));

    String* bare = ascii("x");
    // With nothing to cut, trim returns the receiver itself and makes no view.
    EXPECT_EQ(bare->trim(), bare);
    EXPECT_EQ(ascii("\t\n")->trim(), String::emptyString);
    EXPECT_EQ(String::emptyString->trim(), String::emptyString);
    String* nbsp = bmp(U"\u00A0x\u00A0");
    EXPECT_EQ(nbsp->trim(), nbsp);
    // Trimming covers Unicode spaces such as U+3000, U+2028 and U+2003, but the U+00A0 above
    // stays.
    EXPECT_EQ(unitsOf(bmp(U"\u3000x\u2028")->trim()), U"x");
    EXPECT_EQ(unitsOf(wide(U"\u2003\U0001F600 ")->trim()), U"\U0001F600");
}

TEST_F(StringOperationsTest, CollapseWhiteSpace)
{
    struct Case {
        const char* input;
        const char* expected; // nullptr: the receiver itself
    };
    // The rows fit a rule where one white space character at the very end is dropped and each
    // remaining run becomes a single space: "a " gives "a", while "a  " still has one left and
    // gives "a ". A leading run is kept as one space, so a tab at the front turns into " ".
    const Case cases[] = {
        { "a\tb", "a b" },
        { "a b", nullptr },
        { "a ", "a" },
        { "a  ", "a " },
        { "\ta  b ", " a b" },
        { "x", nullptr },
        { " ", "" },
    };
    for (const Case& test : cases) {
        String* input = ascii(test.input);
        String* result = input->collapseWhiteSpace();
        if (!test.expected) {
            EXPECT_EQ(result, input) << test.input;
        } else {
            // A changed result must be a new string, as the receiver may be shared.
            EXPECT_NE(result, input) << test.input;
            EXPECT_TRUE(result->equals(test.expected)) << test.input << " -> " << result->toUTF8String();
        }
    }
    EXPECT_EQ(String::fromASCII("", 0)->collapseWhiteSpace(), String::emptyString);
    EXPECT_EQ(ascii(" ")->collapseWhiteSpace(), String::emptyString);
    EXPECT_EQ(unitsOf(bmp(U"\u00E9\n\n\u00E9")->collapseWhiteSpace()), U"\u00E9 \u00E9");
}

TEST_F(StringOperationsTest, Split)
{
    struct Case {
        const char* input;
        std::vector<std::string> pieces;
    };
    // Separators at the ends and side by side yield empty pieces, so four commas in ",a,,b," give
    // five pieces. Empty input gives none at all, not one empty piece.
    const Case cases[] = {
        { "a", { "a" } },
        { ",", { "", "" } },
        { ",a,,b,", { "", "a", "", "b", "" } },
        { "", {} },
    };
    for (const Case& test : cases) {
        StringVector pieces;
        ascii(test.input)->split(',', pieces);
        EXPECT_EQ(texts(pieces), test.pieces) << test.input;
    }
    StringVector pieces;
    // Each character of the set separates on its own; ";," is not matched as a sequence.
    ascii("a;b,c")->split(";,", 2, pieces);
    EXPECT_EQ(texts(pieces), (std::vector<std::string> { "a", "b", "c" }));

    StringVector words;
    // Unlike split, runs of white space count as one separator and the ends yield no empty words.
    bmp(U"  one\u3000two \t three ")->splitBySpace(words);
    EXPECT_EQ(texts(words), (std::vector<std::string> { "one", "two", "three" }));
    StringVector none;
    ascii("   ")->splitBySpace(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(StringOperationsTest, CaseMapping)
{
    String* mixed = bmp(U"\u00C0B");
    EXPECT_EQ(unitsOf(mixed->toLowerCase()), U"\u00E0b");
    // The ASCII variant lowers B but leaves U+00C0 alone, where toLowerCase above maps both.
    EXPECT_EQ(unitsOf(mixed->toLowerCaseASCII()), U"\u00C0b");
    EXPECT_EQ(mixed->toLowerCaseASCII()->bufferAccessData().charKind, CharKind16);
    EXPECT_EQ(unitsOf(wide(U"a\U0001F600")->toUpperCaseASCII()), U"A\U0001F600");
    // The mapped copy keeps the 32-bit storage of its source.
    EXPECT_EQ(wide(U"a\U0001F600")->toUpperCaseASCII()->bufferAccessData().charKind, CharKind32);
    EXPECT_EQ(unitsOf(bmp(U"\u00E9t\u00E9")->toUpperCase()), U"\u00C9T\u00C9");
    EXPECT_TRUE(ascii("Div")->toLowerCase()->equals("div"));
    EXPECT_TRUE(ascii("div")->toUpperCase()->equals("DIV"));

    // Nothing to map: the receiver itself.
    for (String* unchanged : { ascii("div"), bmp(U"\u00E9t\u00E9"), wide(U"\U0001F600x") })
        EXPECT_EQ(unchanged->toLowerCase(), unchanged);
    String* upper = ascii("DIV");
    EXPECT_EQ(upper->toUpperCase(), upper);
    EXPECT_EQ(upper->toUpperCaseASCII(), upper);
    // Surrogate units pass unchanged.
    EXPECT_EQ(unitsOf(bmp(U"\xD800" U"A")->toLowerCase()), U"\xD800" U"a");
}

TEST_F(StringOperationsTest, InstalledHooksReplaceTheFallback)
{
    // Zero-initialised, so the hooks not set here are null.
    StringUnicodeHooks hooks {};
    hooks.isUpper = [](char32_t c) { return c == 0x10400; };
    hooks.toLower = [](char32_t c) { return c == 0x10400 ? char32_t(0x10428) : c; };
    installStringUnicodeHooks(hooks);
    EXPECT_EQ(unitsOf(wide(U"\U00010400")->toLowerCase()), U"\U00010428");
    // The null toUpper was filled from the fallback table on installation, so a partial set of
    // hooks is allowed.
    EXPECT_EQ(stringUnicodeHooks().toUpper, fallbackStringUnicodeHooks().toUpper);
    // The hooks are shared by the whole process; leaving the test's own in place would change case
    // mapping in later tests.
    installStringUnicodeHooks(fallbackStringUnicodeHooks());
    String* deseret = wide(U"\U00010400");
    // The fallback does not map U+10400, so the receiver comes back unchanged.
    EXPECT_EQ(deseret->toLowerCase(), deseret);
}

TEST_F(StringOperationsTest, Editing)
{
    String* x = ascii("x");
    // Joining with an empty string returns the other operand itself, without a copy.
    EXPECT_EQ(String::emptyString->concat(x), x);
    EXPECT_EQ(x->concat(String::emptyString), x);
    EXPECT_EQ(x->concat("", 0), x);
    EXPECT_TRUE(String::emptyString->concat("ab", 2)->equals("ab"));
    // The bytes go into a new string; the shared empty string must stay empty.
    EXPECT_NE(String::emptyString->concat("ab", 2), String::emptyString);
    EXPECT_TRUE(String::emptyString->concat('q')->equals("q"));
    // The char is taken as the value 0xE9; sign extension of a negative char would give a
    // different character.
    EXPECT_EQ(unitsOf(x->concat('\xE9')), U"x\u00E9");
    EXPECT_EQ(unitsOf(x->concat(wide(U"\U0001F600"))), U"x\U0001F600");
    EXPECT_TRUE(x->concat("yz", 2)->equals("xyz"));

    String* text = ascii("abcdef");
    // Arguments are position and count: two characters from index 1 take out b and c.
    EXPECT_TRUE(text->remove(1, 2)->equals("adef"));
    EXPECT_TRUE(text->remove(4, 2)->equals("abcd"));
    // A count that runs past the end is cut there: from index 4 only e and f are left to remove.
    EXPECT_TRUE(text->remove(4, 10)->equals("abcd"));
    EXPECT_EQ(text->remove(0, 6), String::emptyString);
    EXPECT_TRUE(text->insert(ascii("XY"), 3)->equals("abcXYdef"));
    // A position equal to the length is valid and appends.
    EXPECT_TRUE(text->insert(ascii("XY"), 6)->equals("abcdefXY"));
    EXPECT_EQ(unitsOf(text->insert(bmp(U"\u00E9"), 0)), U"\u00E9abcdef");
}

TEST_F(StringOperationsTest, ByteStringUtilities)
{
    EXPECT_TRUE(equalIgnoringASCIICase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(equalIgnoringASCIICase("abc", "abcd"));

    std::string padded = " \t value \r\n";
    std::string left = padded, right = padded, both = padded, blank = " \n ";
    trimLeft(left);
    trimRight(right);
    trim(both);
    trim(blank);
    EXPECT_EQ(left, "value \r\n");
    EXPECT_EQ(right, " \t value");
    EXPECT_EQ(both, "value");
    EXPECT_EQ(blank, "");

    // A trailing separator adds no empty piece here, unlike String::split, but a leading one does.
    EXPECT_EQ(splitStdString("a,b,", ','), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(splitStdString(",a", ','), (std::vector<std::string> { "", "a" }));
    EXPECT_TRUE(splitStdString("", ',').empty());
    EXPECT_EQ(toLowerCaseStdString("MiXeD-1"), "mixed-1");

    EXPECT_EQ(findBytes("abc", 3, "", 0), 0u);
    EXPECT_EQ(findBytes("abc", 3, "bc", 2), 1u);
    // SIZE_MAX reports no match, here because the needle is longer than the text.
    EXPECT_EQ(findBytes("ab", 2, "abc", 3), SIZE_MAX);
    EXPECT_EQ(findBytes("abab", 4, "ba", 2), 1u);

    const char* parts[] = { "ab", "", "cde" };
    // 2 + 0 + 3 = 5.
    EXPECT_EQ(totalStringLength(parts, 3), 5u);
    // Characters outside ASCII pass through unchanged, even those that have a lower-case form.
    EXPECT_EQ(toASCIILower(U'\u00C0'), U'\u00C0');
    EXPECT_EQ(toASCIIUpper('q'), 'Q');
    EXPECT_TRUE(isSpaceOrNewline(u'\r'));
    EXPECT_FALSE(isSpaceOrNewline(U'\u00A0'));
}

} // namespace
