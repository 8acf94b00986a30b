/*
 * Checks comparison, searching, slicing, trimming, surrogate repair and replacement patterns on
 * strings, along with a few helpers for byte strings. The same text is given in different forms
 * (8-bit, 16-bit, rope, view), since an operation must not depend on how its text is stored.
 * Searches over repetitive text are compared with the results of the standard library. Several
 * checks compare string pointers, because returning the same string, the shared empty string or a
 * view of the source is part of the expected behaviour.
 */
#include "RuntimeTestSupport.h"

#include "runtime/RopeString.h"
#include "runtime/StringOperations.h"
#include "runtime/StringView.h"
#include "kestrone/Value.h"

#include <string>

namespace {

using namespace Kestrone;
using KestroneTest::RuntimeTest;

TEST_F(RuntimeTest, EqualityAndOrderingAcrossWidths)
{
    EXPECT_TRUE(ascii("h\xE9llo")->equals(utf16(u"h\u00E9llo")));
    EXPECT_FALSE(ascii("hello")->equals(ascii("hellO")));
    EXPECT_FALSE(ascii("hello")->equals(ascii("hell")));
    // The same text in strings of other kinds (a rope, a view, an empty
    // string) and one unit apart at either end.
    String* long1 = ascii("a text of more than thirty-two units, long enough for a view");
    String* rope = RopeString::createRopeString(ascii("a text of more than thirty-two units, "), ascii("long enough for a view"));
    // The bracketed text has 62 units and the inner one 60, so units 1 up to but not including 61
    // drop the brackets and leave a view that starts inside its source.
    String* view = ascii("[a text of more than thirty-two units, long enough for a view]")->substring(1, 61);
    struct Case {
        String* left;
        String* right;
        bool equal;
    } cases[] = {
        { long1, long1, true },
        { long1, rope, true },
        { view, long1, true },
        { rope, view, true },
        { String::emptyString(), ascii(""), true },
        { String::emptyString(), ascii("a"), false },
        { long1, ascii("b text of more than thirty-two units, long enough for a view"), false },
        { long1, ascii("a text of more than thirty-two units, long enough for a vieW"), false },
        { long1, utf16(u"a text of more than thirty-two units, long enough for a vie\u0100"), false },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(row.left->equals(row.right), row.equal) << row.left->toUTF8StdString();
        // Asked both ways round, since the two sides may be stored differently and each storage
        // form has to work on either side.
        EXPECT_EQ(row.right->equals(row.left), row.equal) << row.right->toUTF8StdString();
    }
    // The order is by unit value whatever the width, and a text that is a prefix of the other
    // sorts first. The results are exactly -1, 0 or 1.
    EXPECT_EQ(stringCompare(ascii("abc"), utf16(u"abd")), -1);
    EXPECT_EQ(stringCompare(ascii("abc"), ascii("ab")), 1);
    EXPECT_EQ(stringCompare(String::emptyString(), ascii("a")), -1);
    EXPECT_EQ(stringCompare(utf16(u"\u0100"), ascii("\xFF")), 1);
    EXPECT_EQ(stringCompare(ascii("same"), utf16(u"same")), 0);
}

TEST_F(RuntimeTest, ForwardAndBackwardSearch)
{
    String* abc = ascii("abc");
    String* abcbc = utf16(u"abcbc");
    String* empty = String::emptyString();
    // An empty needle matches at any start up to the length, so 3 is found in "abc" and 4 is not.
    // For rfind the start is the last position where a match may begin: from 2 the "bc" at 3 is
    // out of reach and 1 is the answer, while a start of 10 is past the end and gives 3.
    struct Case {
        size_t result;
        size_t expected;
    } cases[] = {
        { abc->find(empty, 3), 3 },
        { abc->find(empty, 4), String::notFound },
        { abcbc->find(ascii("bc"), 0), 1 },
        { abcbc->find(ascii("bc"), 2), 3 },
        { abcbc->find(ascii("bcd"), 0), String::notFound },
        { abc->find(ascii("abcd"), 0), String::notFound },
        { abcbc->find("cb", 2, 0), 2 },
        { abcbc->rfind(ascii("bc"), 10), 3 },
        { abcbc->rfind(ascii("bc"), 2), 1 },
        { abcbc->rfind(ascii("ab"), 0), 0 },
        { abc->rfind(ascii("cd"), 3), String::notFound },
        { abc->rfind(empty, 2), 2 },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_EQ(cases[i].result, cases[i].expected) << "case " << i;
}

// The search switches from a plain scan to an automaton once a repetitive
// needle makes the scan costly: every answer, before and after the switch,
// in every width pairing, must be the one a plain search gives.
TEST_F(RuntimeTest, SearchAgreesWithPlainSearchOnRepetitiveText)
{
    struct Pattern {
        std::u16string hay;
        std::u16string needle;
    };
    // With 200 repeated letters and a final "b", a plain scan of the first text compares about 200
    // units at each of 2800 starts before it can give up.
    std::u16string as(3000, u'a');
    // 1200 units of "ab". In the fourth pattern the text is 601 pairs and then "c", so the needle
    // of 150 pairs and "c" is found at 902, after many near matches that fail only at their last
    // unit.
    std::u16string abs;
    for (int i = 0; i < 600; i++)
        abs += u"ab";
    const Pattern patterns[] = {
        { as, std::u16string(200, u'a') + u"b" }, // missing: the switch happens early
        { as + u"b" + as, std::u16string(200, u'a') + u"b" }, // found after the switch
        { as + u"b" + as, u"b" + std::u16string(200, u'a') }, // backwards: the mirror case
        { abs + u"abc" + abs, abs.substr(0, 300) + u"c" },
        { abs + u"aab" + abs, u"aab" + abs.substr(0, 301) },
        { u"xy" + as + u"\u0100" + as, std::u16string(500, u'a') + u"\u0100" },
        { u"\u0100" + as + u"a\u0100", std::u16string(700, u'a') + u"\u0100" },
        { u"short text", u"t t" },
    };
    // Text with a unit above 255 is made 16-bit even when narrow is asked for, since the 8-bit
    // form cannot hold it.
    auto make = [](const std::u16string& text, bool wide) {
        bool narrow = true;
        for (char16_t unit : text)
            narrow = narrow && unit < 256;
        if (wide || !narrow)
            return String::createUTF16(text.data(), text.size());
        // Each unit is cut down to one byte here, which loses nothing because the units were just
        // checked to be below 256.
        std::string bytes(text.begin(), text.end());
        return String::fromLatin1(bytes.data(), bytes.size());
    };
    for (const Pattern& pattern : patterns) {
        // Bit 0 chooses the width of the text and bit 1 that of the needle, so 2 means an 8-bit
        // text searched for a 16-bit needle.
        for (int widths = 0; widths < 4; widths++) {
            String* hay = make(pattern.hay, widths & 1);
            String* needle = make(pattern.needle, widths & 2);
            // The starts include 0, the middle and the very end. For the ten-unit text, 150 lies
            // past the end and checks that an oversized start is handled as the standard library
            // handles it.
            size_t starts[] = { 0, 1, 150, pattern.hay.size() / 2, pattern.hay.size() };
            for (size_t start : starts) {
                size_t expected = pattern.hay.find(pattern.needle, start);
                // The two libraries may use different values for "not found", so npos is
                // translated before comparing.
                EXPECT_EQ(hay->find(needle, start), expected == std::u16string::npos ? String::notFound : expected)
                    << "find from " << start << ", widths " << widths;
                size_t expectedLast = pattern.hay.rfind(pattern.needle, start);
                EXPECT_EQ(hay->rfind(needle, start),
                    expectedLast == std::u16string::npos ? String::notFound : expectedLast)
                    << "rfind from " << start << ", widths " << widths;
            }
        }
    }
}

TEST_F(RuntimeTest, SubstringsAreViewsAbove32Units)
{
    std::u16string narrowUnits;
    for (int i = 0; i < 40; i++)
        narrowUnits.push_back(static_cast<char16_t>(0xC0 + i));
    // Stored as 16-bit although the units run only from 0xC0 to 0xE7, which makes it visible below
    // whether a slice was copied or not.
    String* source = utf16(narrowUnits);

    // 33 units make a view, which keeps the 16-bit width of its source.
    String* view = source->substring(2, 35);
    ASSERT_NE(dynamic_cast<StringView*>(view), nullptr);
    EXPECT_FALSE(view->has8BitContent());
    EXPECT_EQ(units(view), narrowUnits.substr(2, 33));

    // One unit less gives a copy, and copying picks 8 bits because the units fit.
    String* copy = source->substring(2, 34);
    EXPECT_EQ(dynamic_cast<StringView*>(copy), nullptr);
    EXPECT_TRUE(copy->has8BitContent());
    EXPECT_EQ(units(copy), narrowUnits.substr(2, 32));

    EXPECT_EQ(source->substring(5, 5), String::emptyString());

    String* wider = source->substring(2, 40);
    String* inner = wider->substring(1, 35);
    ASSERT_NE(dynamic_cast<StringView*>(inner), nullptr);
    // The inner slice starts at 2 + 1 = 3 in the source. Pointing at the source directly keeps
    // repeated slicing from building chains of views.
    EXPECT_EQ(static_cast<StringView*>(inner)->source(), source) << "a view of a view reads the source";
    EXPECT_EQ(units(inner), narrowUnits.substr(3, 34));
}

TEST_F(RuntimeTest, Trimming)
{
    String* padded = ascii("  a ");
    String* both = padded->trim(TrimMode::Both);
    // Trimming gives a view even for one unit, unlike substring, which copies up to 32 units.
    EXPECT_NE(dynamic_cast<StringView*>(both), nullptr);
    EXPECT_EQ(both->toUTF8StdString(), "a");
    EXPECT_EQ(padded->trim(TrimMode::End)->toUTF8StdString(), "  a");
    EXPECT_EQ(padded->trim(TrimMode::Start)->toUTF8StdString(), "a ");
    String* abc = ascii("abc");
    // With nothing to remove the very same string comes back.
    EXPECT_EQ(abc->trim(TrimMode::Both), abc);
    EXPECT_EQ(ascii("    ")->trim(TrimMode::Both)->length(), 0u);
    // Besides spaces, the ideographic space, the byte order mark, the paragraph separator and the
    // no-break space are trimmed.
    EXPECT_EQ(utf16(u"\u3000\uFEFFx\u2029\u00A0")->trim(TrimMode::Both)->toUTF8StdString(), "x");
}

TEST_F(RuntimeTest, WellFormednessAndCodePoints)
{
    String* lone = utf16(u"\xDC00");
    EXPECT_FALSE(lone->isWellFormed());
    EXPECT_EQ(units(lone->toWellFormed()), u"\uFFFD");
    String* mixed = utf16(u"a\xD83D\xDE00\xD800z");
    // The proper pair is kept and only the lone high surrogate before "z" is replaced, so the
    // length in units does not change.
    EXPECT_EQ(units(mixed->toWellFormed()), u"a\xD83D\xDE00\uFFFDz");
    String* fine = utf16(u"ok\xD83D\xDE00");
    // Text that is already well formed is returned as the same string, not as a copy.
    EXPECT_EQ(fine->toWellFormed(), fine);
    // An 8-bit string cannot hold a surrogate, so it is well formed whatever its bytes are.
    EXPECT_TRUE(ascii("\xFF")->isWellFormed());

    CodePointAtResult pair = mixed->codePointAt(1);
    EXPECT_EQ(pair.codePoint, 0x1F600u);
    EXPECT_EQ(pair.unitCount, 2u);
    EXPECT_TRUE(mixed->codePointAt(3).isUnpairedSurrogate);
    // In code point mode the index steps over the whole pair, from 1 to 3. Without it the step is
    // one unit and lands in the middle of the pair.
    EXPECT_EQ(mixed->advanceStringIndex(1, true), 3u);
    EXPECT_EQ(mixed->advanceStringIndex(1, false), 2u);
}

TEST_F(RuntimeTest, ReplacementPatterns)
{
    String* subject = ascii("<x>");
    String* matched = ascii("x");
    Value noGroups(Value::Undefined);
    // Two digits are read as one number only if that capture exists: with one capture, "$10" is
    // capture 1 followed by "0", while "$01" is capture 1 itself. A reference to no existing
    // capture stays as written, and so does "$<n>" when the groups value is undefined.
    struct Case {
        const char* replacement;
        GCStringVector captures;
        const char* expected;
    } cases[] = {
        { "$1$2", { ascii("x") }, "x$2" },
        { "$10", { ascii("x") }, "x0" },
        { "$01", { ascii("x") }, "x" },
        { "$0", { ascii("x") }, "$0" },
        { "$00", { ascii("x") }, "$00" },
        { "$<n>", {}, "$<n>" },
        { "[$&]", {}, "[x]" },
        { "$`|$'", {}, "<|>" },
        { "$$", {}, "$" },
        { "a$", {}, "a$" },
        { "$z", {}, "$z" },
    };
    for (const Case& test : cases) {
        // The 1 is where the match starts in the subject, which fixes the text before it as "<"
        // and the text after it as ">".
        String* result = getSubstitution(state, matched, subject, 1, test.captures, noGroups, ascii(test.replacement));
        EXPECT_EQ(result->toUTF8StdString(), test.expected) << test.replacement;
    }
    GCStringVector twelve;
    for (int i = 1; i <= 12; i++)
        twelve.push_back(ascii("c" + std::to_string(i)));
    // With twelve captures "$12" is the twelfth, but "$13" falls back to the first capture and a
    // "3". The "c13" in the result is therefore "c1" and "3".
    EXPECT_EQ(getSubstitution(state, matched, subject, 1, twelve, noGroups, ascii("$12$13"))->toUTF8StdString(), "c12c13");
}

TEST(StringUtilities, ByteStringHelpers)
{
    // Splitting at a character keeps empty fields, also at the end, so empty text gives one empty
    // field. Splitting at a separator string drops them, so empty text gives no fields at all.
    EXPECT_EQ(stringSplit("a-b--c-", '-'), (std::vector<std::string> { "a", "b", "", "c", "" }));
    EXPECT_EQ(stringSplit("", '-'), (std::vector<std::string> { "" }));
    EXPECT_EQ(stringSplitBySeparator("a::b::::c", "::"), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_TRUE(stringSplitBySeparator("", "::").empty());
    // Holds for empty text because no character fails the test; callers that need at least one
    // digit must check the length themselves.
    EXPECT_TRUE(stringAllOf("", isDigitChar));
    EXPECT_TRUE(stringAllOf("a1", isAlnumChar));
    EXPECT_FALSE(stringAllOf("a-1", isAlnumChar));
    EXPECT_EQ(asciiToLower('Q'), U'q');
    EXPECT_EQ(asciiToUpper(U'\u00E9'), U'\u00E9');
    EXPECT_TRUE(isASCIISpace('\v'));
}

TEST_F(RuntimeTest, AllASCIIUnitsMatch)
{
    EXPECT_TRUE(String::emptyString()->allASCIIUnitsMatch(isDigitChar));
    EXPECT_TRUE(ascii("123")->allASCIIUnitsMatch(isDigitChar));
    // U+0663 is a digit in Arabic script but not an ASCII unit, so the match fails whatever the
    // predicate might say about it.
    EXPECT_FALSE(utf16(u"12\u0663")->allASCIIUnitsMatch(isDigitChar));
}

} // namespace
