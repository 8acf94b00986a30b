/*
 * Checks the regular expression syntax checker by tables of patterns, flags and expected numeric
 * error codes. Most tests hand their rows to one helper, which runs each pattern in 16-bit and,
 * where possible, 8-bit storage and expects the same code from both. The tests near the end
 * subclass the checker with a recorder and call the parser directly, because an error code alone
 * cannot show which class, character or bound was read. The last test stresses nesting depth, name
 * lookup and the length limit.
 */
#include "grex/GrexParserImpl.h"
#include "grex/GrexSyntaxChecker.h"
#include "runtime/SourceStringView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace RUZ::Grex;
using Kestrone::SourceStringView;

// A pattern or flags text given as UTF-16, checked in 16-bit storage and, when
// every unit fits, in 8-bit storage too.
struct SyntaxCheckCase {
    std::u16string pattern;
    // Null stands for no flags string at all, which the checker receives as a null pointer; an
    // empty text is passed as a real, empty string.
    const char* flags;
    // The numeric value of the expected ErrorCode, 0 meaning the pattern is accepted. Renumbering
    // the enumerators breaks these tables.
    unsigned code;
};

// Returns the 16-bit result first, then the 8-bit one if there is one, so callers loop over one or
// two codes.
std::vector<ErrorCode> checkInBothWidths(const std::u16string& pattern, const char* flags)
{
    // Building a std::string from a null pointer is undefined, so null is replaced here and told
    // apart again when flagString is chosen.
    std::string flagText(flags ? flags : "");
    SourceStringView flagView(true, flagText.data(), flagText.size());
    Kestrone::String* flagString = flags ? &flagView : nullptr;
    std::vector<ErrorCode> results;
    SourceStringView wide(false, pattern.data(), pattern.size());
    results.push_back(checkSyntax(&wide, flagString));
    std::string narrowUnits;
    for (char16_t unit : pattern) {
        // One unit above 0xFF rules out the 8-bit pass, and the 16-bit result already stored is
        // returned alone. A pattern with U+2160 is checked once, one with U+00E9 twice.
        if (unit > 0xFF)
            return results;
        narrowUnits.push_back(char(unit));
    }
    SourceStringView narrow(true, narrowUnits.data(), narrowUnits.size());
    results.push_back(checkSyntax(&narrow, flagString));
    return results;
}

void expectCodes(const std::vector<SyntaxCheckCase>& cases)
{
    for (const SyntaxCheckCase& row : cases) {
        for (ErrorCode result : checkInBothWidths(row.pattern, row.flags)) {
            // Serves the failure message only: each unit is cut down to a char, so units above
            // 0xFF print as something else.
            std::string shown(row.pattern.begin(), row.pattern.end());
            EXPECT_EQ(unsigned(result), row.code) << "/" << shown << "/" << (row.flags ? row.flags : "");
        }
    }
}

// An unknown letter, a repeated letter and u together with v share code 28. A null flags argument
// must be accepted like an empty one.
TEST(GrexSyntaxChecker, Flags)
{
    expectCodes({
        { u"a", "dgimsuy", 0 },
        { u"a", "v", 0 },
        { u"a", "x", 28 },
        { u"a", "gg", 28 },
        { u"a", "uv", 28 },
        { u"(", "uv", 28 }, // the flags before the body
        { u"a", nullptr, 0 },
    });
}

// Bounds must be compared before clamping: 5000000000 and 4999999999 both exceed 4294967295, so
// clamping first would make them equal and hide the wrong order that gives 2. Leading zeros must
// not count either, as 0005 is less than 6 despite having more digits. Without u an incomplete
// brace such as "a{1" is plain text, while a complete "{2}" with nothing before it is still an
// error. A lookahead may be repeated only without u or v, a lookbehind in neither mode.
TEST(GrexSyntaxChecker, AtomsQuantifiersAndGroups)
{
    expectCodes({
        { u"a**", "", 3 },
        { u"*)", "", 3 },
        { u"a{", "", 0 },
        { u"a{", "u", 5 },
        { u"a{1", "", 0 },
        { u"a{1,2", "", 0 },
        { u"a{,5}", "", 0 },
        { u"x{a}", "", 0 },
        { u"a{,5}", "u", 5 },
        { u"{2}", "", 3 },
        { u"{2,1}", "", 2 },
        { u"a{2,1}", "", 2 },
        { u"{1}", "u", 3 },
        // Bounds beyond 32 bits compare as written and are then clamped.
        { u"a{4294967295}", "", 0 },
        { u"a{9007199254740991}", "u", 0 },
        { u"a{5000000000,4999999999}", "", 2 },
        { u"a{4999999999,5000000000}", "", 0 },
        { u"a{0005,6}", "", 0 },
        { u"a{6,0005}", "", 2 },
        { u"a{1,4294967296}", "", 0 },
        { u"(?<=a)*", "", 6 },
        { u"(?<=a){2}", "u", 6 },
        { u"(?=a)*", "", 0 },
        { u"(?=a)*", "u", 3 },
        { u"(?=a)*", "v", 3 },
        { u"]", "", 0 },
        { u"}", "", 0 },
        { u"]", "u", 8 },
        { u"}", "v", 8 },
        { u"(a", "", 7 },
        { u"a)", "", 9 },
        { u"(?", "", 10 },
        { u"(?i:a)", "", 10 },
        { u"(?<1a>x)", "", 11 },
        { u"(?<a", "", 11 },
        { u"(?<=a)(?<!b)", "u", 0 },
    });
}

// A name may be used twice only when the two groups lie in different alternatives and so cannot
// both take part in a match. A group nested in one of the same name is therefore a duplicate, even
// across a bar inside the outer group. Names are compared after their escapes are decoded, and in
// full, so "a" and "ab" never stand for each other.
TEST(GrexSyntaxChecker, GroupNames)
{
    expectCodes({
        { u"(?<a>x)(?<a>y)", "", 12 },
        { u"(?<a>x)|(?<a>y)", "", 0 },
        { u"((?<a>x)|(?<a>y))", "u", 0 },
        { u"(?<a>(?<a>x))", "", 12 },
        { u"(?<a>x|(?<a>y))", "", 12 },
        // A closed group's names stay in the enclosing alternative.
        { u"(?:(?<a>x))(?<a>y)", "", 12 },
        { u"(?=(?<a>x))(?<a>y)", "", 12 },
        { u"((?<a>x)|(?<a>y))(?<a>z)", "", 12 },
        { u"(?:(?<a>x)|(?<a>y))|(?<a>z)", "", 0 },
        { u"(?<a>x)|(?:(?<a>y)|(?<a>z))", "", 0 },
        { u"(?<a>x)|(?:(?<a>y)(?<a>z))", "", 12 },
        { u"(?<a>x)(?<b>y)|(?<b>z)(?<a>w)", "v", 0 },
        // Identifier characters are those of the script lexer.
        { u"(?<\u2160\u00B7>x)", "", 0 },
        { u"(?<$_\u200C>x)", "u", 0 },
        { u"(?<\U0001D400>x)\\k<\U0001D400>", "", 0 },
        { u"(?<\\ud835\\udc00>x)", "", 0 },
        { u"(?<\\u0061>x)\\k<a>", "", 0 },
        { u"(?<\\u{61}>x)", "", 0 },
        // A name is the same however it is written.
        { u"(?<\\u0061b>x)(?<ab>y)", "", 12 },
        { u"(?<ab>x)(?<a\\u{62}>y)", "u", 12 },
        { u"(?<\\ud835\\udc00>x)(?<\U0001D400>y)", "u", 12 },
        { u"\\k<\\u0061>(?<a>x)", "u", 0 },
        { u"\\k<\\u0061>(?<b>x)", "u", 21 },
        { u"(?<\\u0061>x)|(?<a>y)\\k<\\u{61}>", "u", 0 },
        // A name that begins another is a name of its own.
        { u"(?<a>x)(?<ab>y)\\k<ab>\\k<a>", "u", 0 },
        { u"(?<ab>x)\\k<a>", "u", 21 },
        { u"(?<a>x)\\k<ab>", "u", 21 },
        { u"\\k<a\\u0062>(?<a>x)", "u", 21 },
        { u"\\k<a>(?<a\\u0062>x)", "u", 21 },
        { u"(?<a\\u0062>x)(?<a>y)(?<abc>z)", "", 0 },
        { u"(?<a\\u{110000}>x)", "", 19 },
        { u"(?<\\x61>x)", "", 18 },
        { u"(?<a-b>x)", "", 11 },
    });
}

// Whether a reference is valid depends on the whole pattern, since "\1(a)" and "\k<a>(?<a>x)"
// refer forward. Without u, a number beyond the group count falls back to a character escape, and
// "\k" is a plain k unless a named group exists anywhere, even later; then it must name an
// existing group.
TEST(GrexSyntaxChecker, References)
{
    expectCodes({
        { u"\\1(a)", "", 0 },
        { u"(a)\\2", "", 0 },
        { u"(a)\\2", "u", 20 },
        // Only capturing groups count.
        { u"(?:a)\\1", "u", 20 },
        { u"(?:x)(a)\\2", "u", 20 },
        { u"(?:x)(a)\\1", "u", 0 },
        { u"\\8", "", 0 },
        { u"\\477", "", 0 },
        { u"\\k<a>", "", 0 },
        { u"\\k<a>", "u", 21 },
        { u"\\k", "u", 22 },
        { u"\\k<a>(?<b>x)", "", 21 },
        { u"\\k(?<a>x)", "", 21 },
        { u"(?<a>x)\\k", "", 21 },
        { u"\\k<a>(?<a>x)", "u", 0 },
        { u"\\k<a>(?<a>x)", "", 0 },
        { u"[\\k](?<a>x)", "", 21 },
    });
}

// The row with a NUL gives its length explicitly, because a string built from the bare literal
// would end before the NUL and test a lone backslash instead.
TEST(GrexSyntaxChecker, Escapes)
{
    expectCodes({
        { u"\\", "", 17 },
        { u"\\u{41}", "", 0 },
        { u"\\u004", "", 0 },
        { u"\\u004", "u", 18 },
        { u"\\u{}", "u", 19 },
        { u"\\u{110000}", "u", 19 },
        { u"\\uD83D\\uDE00", "u", 0 },
        { u"\\-", "u", 22 },
        { u"\\/", "u", 0 },
        { u"\u00E9", "u", 0 },
        { u"\\\u00E9", "u", 0 },
        { u"\\c1", "", 0 },
        { u"\\c1", "u", 24 },
        { u"\\c", "u", 22 },
        { u"\\x4", "u", 22 },
        { u"\\00", "u", 23 },
        { u"\\q", "u", 22 },
        { u"\\a", "u", 22 },
        { std::u16string(u"\\\0", 2), "u", 22 },
        { u"\\p{Lu}", "", 0 },
        { u"\\p{Lu}", "u", 0 },
        { u"\\p{Lu}+", "u", 0 },
        { u"\\pL", "u", 25 },
        { u"\\p", "u", 25 },
    });
}

// Without u, "\p" in a class is just p. So "[a-\p{Lu}]" holds the valid range a to p, while
// "[\p{Lu}-z]" holds the range from } (0x7D) to z (0x7A), which is out of order and gives 14.
// Likewise a pair counts as two members there: the range between the two emoji runs from 0xDE00
// down to 0xD83D.
TEST(GrexSyntaxChecker, ClassicClasses)
{
    expectCodes({
        { u"[]", "", 0 },
        { u"[^]", "u", 0 },
        { u"[", "", 13 },
        { u"[a", "u", 13 },
        { u"[-a]", "u", 0 },
        { u"[a-]", "u", 0 },
        { u"[z-a]", "", 14 },
        { u"[a-\\x7a]", "u", 0 },
        { u"[a\\-z]", "u", 0 },
        { u"[\\d-z]", "", 0 },
        { u"[\\d-z]", "u", 15 },
        { u"[a-\\d]", "u", 15 },
        { u"[\\1]", "", 0 },
        { u"[\\1]", "u", 23 },
        { u"[\\8]", "u", 23 },
        { u"[\\c1]", "", 0 },
        { u"[\\c1]", "u", 24 },
        { u"[\\c*]", "", 0 },
        { u"[\\b]", "u", 0 },
        { u"[\\B]", "", 0 },
        { u"[\\B]", "u", 22 },
        { u"[\\k]", "u", 22 },
        { u"[\\-]", "u", 0 },
        { u"[\\p{Lu}-z]", "u", 15 },
        { u"[a-\\p{Lu}]", "u", 15 },
        { u"[a-\\p{Lu}]", "", 0 },
        { u"[\\p{Lu}-z]", "", 14 },
        { u"[\\", "", 17 },
        // A surrogate pair is one member with u, so a range may end at it.
        { u"[a-\U0001F600]", "u", 0 },
        { u"[\U0001F600-\U0001F601]", "u", 0 },
        { u"[\U0001F600-\U0001F601]", "", 14 },
    });
}

// Code 30 means a negated class might contain strings of more or less than one character, judged
// from the operands and not from the computed set. An intersection may contain strings only if
// both sides may, so "&&a" clears it; a subtraction follows its left side, so subtracting strings
// does not.
TEST(GrexSyntaxChecker, ClassSets)
{
    expectCodes({
        { u"[a&&b]", "v", 0 },
        { u"[\\w--\\d]", "v", 0 },
        { u"[[a-z]--[aeiou]]", "v", 0 },
        { u"[a&&b--c]", "v", 29 },
        { u"[ab&&c]", "v", 29 },
        { u"[&&a]", "v", 29 },
        { u"[a&&&b]", "v", 31 },
        { u"[a&&]", "v", 31 },
        { u"[a&&", "v", 31 },
        { u"[a&", "v", 13 },
        { u"[a-z&&b]", "v", 29 },
        { u"[(]", "v", 31 },
        { u"[)]", "v", 31 },
        { u"[{]", "v", 31 },
        { u"[}]", "v", 31 },
        { u"[/]", "v", 31 },
        { u"[|]", "v", 31 },
        { u"[!!]", "v", 29 },
        { u"[a##]", "v", 29 },
        { u"[!]", "v", 0 },
        { u"[\\!]", "v", 0 },
        { u"[-]", "v", 31 },
        { u"[\\-]", "v", 0 },
        // An escaped hyphen is a member; a bare one must end a range.
        { u"[a\\-z]", "v", 0 },
        { u"[\\d\\-a]", "v", 0 },
        { u"[a-]", "v", 31 },
        { u"[a-&&b]", "v", 31 },
        { u"[a-[b]]", "v", 31 },
        { u"[[a&&]]", "v", 31 },
        { u"[[a--]]", "v", 31 },
        { std::u16string(u"[\0]", 3), "v", 0 },
        { std::u16string(u"[\\q{\0}]", 7), "v", 0 },
        { u"[^\\q{ab}]", "v", 30 },
        { u"[^\\p{RGI_Emoji}]", "v", 30 },
        { u"[^\\q{a|b}]", "v", 0 },
        { u"[\\q{ab|c}]", "v", 0 },
        { u"[^\\q{}]", "v", 30 },
        { u"[^\\q{a|}]", "v", 30 },
        { u"[^\\p{RGI_Emoji}&&\\p{RGI_Emoji}]", "v", 30 },
        { u"[^\\p{RGI_Emoji}&&\\q{ab}]", "v", 30 },
        { u"[^\\p{RGI_Emoji}&&a]", "v", 0 },
        { u"[^\\p{RGI_Emoji}--\\q{ab}]", "v", 30 },
        { u"[^\\q{ab}--\\p{RGI_Emoji}]", "v", 30 },
        { u"[^[^\\q{ab}]]", "v", 30 },
        { u"[^[\\q{ab}]&&a]", "v", 0 },
        { u"[^\\P{Lu}]", "v", 0 },
        { u"[\\q{a", "v", 16 },
        { u"[\\q{a]", "v", 31 },
        { u"[\\q{a-b}]", "v", 31 },
        { u"[\\q{\\d}]", "v", 0 },
        { u"[\\q{\\p}]", "v", 22 },
        { u"[\\q{a&&b}]", "v", 29 },
        { u"[\\q]", "v", 22 },
        { u"[a[b]]", "v", 0 },
        { u"[a[b&&c]]", "v", 0 },
        { u"[[a--b]x]", "v", 0 },
        { u"[[a]-]", "v", 29 },
        { u"[\\q{a}-]", "v", 29 },
        { u"[a&&[b]c]", "v", 29 },
        { u"[\\1]", "v", 23 },
        { u"[\\B]", "v", 22 },
        { u"[\\d-a]", "v", 15 },
        { u"[\U0001F600-\U0001F601]", "v", 0 },
    });
}

// Property names and values must match exactly, including case and spaces, and a script value
// needs its sc, scx or Script key. RGI_Emoji holds strings, so it is known only under v and cannot
// be complemented.
TEST(GrexSyntaxChecker, PropertyEscapes)
{
    expectCodes({
        { u"\\p{Script=Greek}", "u", 0 },
        { u"\\p{sc=Grek}", "v", 0 },
        { u"\\p{scx=Greek}", "u", 0 },
        { u"\\p{Any}", "u", 0 },
        { u"\\p{ASCII}", "v", 0 },
        { u"\\p{Greek}", "u", 25 },
        { u"\\p{lu}", "u", 25 },
        { u"\\p{L }", "u", 25 },
        { u"\\p{}", "u", 25 },
        { u"\\p{=L}", "u", 25 },
        { u"\\p{sc=}", "u", 25 },
        { u"\\p{Script=Latin=x}", "u", 25 },
        { u"\\p{L", "u", 25 },
        { u"\\p{Script=NotAScript}", "u", 25 },
        { u"\\p{sc=Hrkt}", "u", 0 },
        { u"\\P{scx=Katakana_Or_Hiragana}", "v", 0 },
        { u"\\p{RGI_Emoji}", "u", 25 },
        { u"\\p{RGI_Emoji}", "v", 0 },
        { u"\\P{RGI_Emoji}", "v", 30 },
        { u"[\\P{RGI_Emoji}]", "v", 30 },
        { u"[\\p{RGI_Emoji}]", "u", 25 },
    });
}

// A code with bit 8 set still yields the message of its low byte: 256 + 7 gives the text for 7.
TEST(GrexSyntaxChecker, ErrorMessages)
{
    EXPECT_EQ(errorMessage(0u), nullptr);
    EXPECT_STREQ(errorMessage(1u), "Invalid regular expression: regular expression too large");
    EXPECT_STREQ(errorMessage(17u), "Invalid regular expression: \\ at end of pattern");
    EXPECT_STREQ(errorMessage(31u), "Invalid regular expression: invalid class set character");
    EXPECT_STREQ(errorMessage(256u + 7), "Invalid regular expression: missing )");
}

// Records the class ids and the back-reference numbers the parser passes on.
struct RecordingDelegate : SyntaxChecker {
    // Inversion is stored as the bitwise complement, which keeps even id 0 distinct from its
    // inverse; "\S" is recorded as ~1.
    void addBuiltInClass(uint32_t id, bool inverted) { seen.push_back(inverted ? ~id : id); }
    // Goes to the same list as classes outside brackets, so the ids stay in pattern order wherever
    // they occur.
    void addClassBuiltIn(uint32_t id, bool inverted) { seen.push_back(inverted ? ~id : id); }
    void addPatternCharacter(uint32_t c) { characters.push_back(c); }
    void quantifyLastAtom(uint32_t minimum, uint32_t maximum, bool) { bounds.push_back({ minimum, maximum }); }
    // Without this, records from an abandoned pass would remain in front of those of the pass that
    // replaces it.
    void resetForReparse()
    {
        seen.clear();
        characters.clear();
        bounds.clear();
    }
    std::vector<uint32_t> seen;
    std::vector<uint32_t> characters;
    std::vector<std::pair<uint32_t, uint32_t>> bounds;
};

// Parses the pattern in both widths, expects equal ids and characters, and returns the 16-bit
// record for the caller to compare.
RecordingDelegate recordParse(const std::u16string& pattern, ParseMode mode)
{
    RecordingDelegate wide;
    EXPECT_EQ(parsePattern(wide, pattern.data(), uint32_t(pattern.size()), mode), ErrorCode::NoError);
    // Callers must pass only units up to 0xFF: nothing here checks, and a larger unit would be cut
    // down to a different character.
    std::string narrowUnits(pattern.begin(), pattern.end());
    RecordingDelegate narrow;
    // Read as unsigned char so that units from 0x80 to 0xFF do not turn negative where char is
    // signed.
    EXPECT_EQ(parsePattern(narrow, reinterpret_cast<const unsigned char*>(narrowUnits.data()), uint32_t(narrowUnits.size()), mode), ErrorCode::NoError);
    EXPECT_EQ(wide.seen, narrow.seen);
    EXPECT_EQ(wide.characters, narrow.characters);
    return wide;
}

// Different spellings of one property must give one id, as the three forms of Lu all give 24.
// Without u, "\p{L}" is ordinary text and reports no class.
TEST(GrexSyntaxChecker, ClassIdsSeenByTheDelegate)
{
    struct Row {
        const char16_t* pattern;
        ParseMode mode;
        std::vector<uint32_t> ids;
    };
    const Row rows[] = {
        { u".\\d\\S\\w", ParseMode::Legacy, { 3, 0, ~1u, 2 } },
        { u"\\p{L}", ParseMode::Unicode, { 9 } },
        { u"\\p{Lu}\\p{gc=Lu}\\p{General_Category=Uppercase_Letter}", ParseMode::Unicode, { 24, 24, 24 } },
        { u"\\p{Script=Greek}\\p{sc=Grek}", ParseMode::Unicode, { 98, 98 } },
        { u"\\p{scx=Greek}", ParseMode::Unicode, { 264 } },
        { u"\\p{sc=Hrkt}\\p{scx=Katakana_Or_Hiragana}", ParseMode::Unicode, { 336, 336 } },
        { u"\\p{Any}\\P{ASCII}", ParseMode::Unicode, { 4, ~5u } },
        { u"\\p{RGI_Emoji}", ParseMode::UnicodeSets, { 329 } },
        { u"[\\P{Lu}\\d]", ParseMode::UnicodeSets, { ~24u, 0 } },
        { u"\\p{L}", ParseMode::Legacy, {} },
    };
    for (const Row& row : rows)
        EXPECT_EQ(recordParse(row.pattern, row.mode).seen, row.ids) << std::string(row.pattern, row.pattern + std::char_traits<char16_t>::length(row.pattern));
}

TEST(GrexSyntaxChecker, CharactersAndBoundsSeenByTheDelegate)
{
    // An octal escape stops before exceeding 0377: 0477 would be 319, so "\47" (0x27) is taken and
    // the 7 is a character of its own.
    EXPECT_EQ(recordParse(u"\\477", ParseMode::Legacy).characters, (std::vector<uint32_t> { 0x27, '7' }));
    EXPECT_EQ(recordParse(u"(a)\\2", ParseMode::Legacy).characters, (std::vector<uint32_t> { 'a', 2 }));
    // The non-capturing group must not be counted: with two groups "\2" would be a back-reference,
    // not the character 2.
    EXPECT_EQ(recordParse(u"(?:x)(a)\\2", ParseMode::Legacy).characters, (std::vector<uint32_t> { 'x', 'a', 2 }));
    // A digit is no control letter outside a class, so the backslash itself becomes a character
    // and "c1" follows as text.
    EXPECT_EQ(recordParse(u"\\c1", ParseMode::Legacy).characters, (std::vector<uint32_t> { '\\', 'c', '1' }));
    EXPECT_EQ(recordParse(u"\\k<a>", ParseMode::Legacy).characters, (std::vector<uint32_t> { 'k', '<', 'a', '>' }));
    // 5000000000 and 6000000000 both exceed 32 bits and are reported as 0xFFFFFFFF, while the 3
    // passes unchanged.
    EXPECT_EQ(recordParse(u"a{5000000000,6000000000}b{3,5000000000}", ParseMode::Legacy).bounds,
        (std::vector<std::pair<uint32_t, uint32_t>> { { 0xFFFFFFFF, 0xFFFFFFFF }, { 3, 0xFFFFFFFF } }));
}

TEST(GrexSyntaxChecker, LargeInputs)
{
    // Groups nested 100000 deep must be accepted, so work per open group cannot use up the call
    // stack.
    std::u16string parentheses(100000, u'(');
    parentheses.append(100000, u')');
    expectCodes({ { parentheses, "", 0 } });

    std::u16string named;
    for (int i = 0; i < 50000; i++) {
        std::string number = std::to_string(i);
        named += u"(?<n" + std::u16string(number.begin(), number.end()) + u">";
    }
    // Closing every group leaves all names, n0 to n49999, in the one outer alternative. Reusing
    // the first or last is thus a duplicate, reusing n0 after a bar is allowed, and n50000 is the
    // first name not found.
    named.append(50000, u')');
    // Every name is still found among many.
    expectCodes({ { named, "u", 0 }, { named + u"(?<n0>z)", "u", 12 }, { named + u"(?<n49999>z)", "u", 12 },
        { u"\\k<n25000>" + named, "u", 0 }, { u"\\k<n50000>" + named, "u", 21 },
        { named + u"|(?<n0>z)\\k<n7>", "u", 0 } });

    // The same name in 20001 separate alternatives, none of which conflict.
    std::u16string bars;
    for (int i = 0; i < 20000; i++)
        bars += u"(?<a>x)|";
    bars += u"(?<a>y)";
    expectCodes({ { bars, "", 0 } });

    // Tests both sides of the limit: the maximum length itself is accepted, and one unit more
    // gives code 1.
    std::u16string largest(maximumPatternLength, u'a');
    expectCodes({ { largest, "", 0 }, { largest + u"a", "", 1 } });
}

} // namespace
