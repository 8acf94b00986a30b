// The required literal: which run of units a pattern gets, where it may lie
// from a match's start, and that matching with it finds exactly what matching
// without it finds, from every start position; the same for the one width of
// matches that must end at the subject's end.
#include "GrexMatchSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace GrexMatchSupport;

constexpr uint32_t unbounded = RequiredLiteral::unboundedOffset;

// What `compiled` finds in `subject` from every start, over 16-bit units
// and (when every unit fits) 8-bit ones, is what `plain` finds.
void expectSameMatches(
    const CompiledPattern& compiled, const CompiledPattern& plain, const std::u16string& subject, const std::string& label)
{
    bool narrowSubject = true;
    for (char16_t unit : subject)
        narrowSubject = narrowSubject && unit <= 0xFF;
    for (uint32_t start = 0; start <= subject.size(); start++) {
        std::string at = label + " at " + std::to_string(start);
        EXPECT_EQ(match(compiled, subject, start), match(plain, subject, start)) << at;
        if (narrowSubject) {
            EXPECT_EQ(match(compiled, narrow(subject), start), match(plain, narrow(subject), start)) << at << " (8-bit)";
        }
    }
}

struct LiteralCase {
    std::u16string pattern;
    const char* flags;
    std::u16string units; // empty: no literal
    uint32_t lowOffset;
    uint32_t highOffset;
    bool whole;
};

TEST(GrexRequiredLiteral, WhatItFinds)
{
    const LiteralCase cases[] = {
        { u"abc", "", u"abc", 0, 0, true },
        { u"abc", "y", u"abc", 0, 0, true },
        { u"NQ_VQ", "g", u"NQ_VQ", 0, 0, true },
        // The longest run; its place counts what comes before it.
        { u"a\\d+bcd", "", u"bcd", 2, unbounded, false },
        { u"a\\s?bcd", "", u"bcd", 1, 2, false },
        // A group of one alternative and assertions join the run around them.
        { u"x(?:yz)w", "", u"xyzw", 0, 0, false },
        { u"ab(?=c)c", "", u"abc", 0, 0, false },
        { u"(?<=q)ab", "", u"ab", 0, 0, false },
        // Every alternative must hold it.
        { u"ab|cab", "", u"ab", 0, 1, false },
        { u"ab|cd", "", u"", 0, 0, false },
        { u"a(?:bc|bd)e", "", u"a", 0, 0, false },
        // Under i only units without a case count.
        { u"A-b", "i", u"-", 1, 1, false },
        { u"Ab", "i", u"", 0, 0, false },
        // A back reference is any length.
        { u"(a)\\1b", "", u"a", 0, 0, false },
        { u"(.)\\1bc", "", u"bc", 1, unbounded, false },
        // A run cut at its longest is not the whole pattern.
        { u"a{70}", "", std::u16string(64, u'a'), 0, 0, false },
        { u"xxxxxxxxxxa{60}", "", u"xxxxxxxxxx" + std::u16string(54, u'a'), 0, 0, false },
        // Under u a surrogate of the pattern never stands for a whole match.
        { u"\\u{1F600}", "u", u"\xD83D\xDE00", 0, 0, false },
        { u"x*", "", u"", 0, 0, false },
    };
    for (const LiteralCase& row : cases) {
        std::string label = narrow(row.pattern) + " /" + row.flags;
        CompiledPattern* compiled = compileToByteCode(row.pattern, row.flags);
        ASSERT_TRUE(compiled) << label;
        const RequiredLiteral& literal = compiled->requiredLiteral;
        EXPECT_EQ(literal.present(), !row.units.empty()) << label;
        if (literal.present() && !row.units.empty()) {
            EXPECT_EQ(literal.length(), row.units.size()) << label;
            EXPECT_EQ(literal.lowOffset(), row.lowOffset) << label;
            EXPECT_EQ(literal.highOffset(), row.highOffset) << label;
            EXPECT_EQ(literal.isWholePattern(), row.whole) << label;
            // Of the same length and found at the start of the expected run:
            // the same units.
            EXPECT_EQ(literal.find(row.units.data(), 0, uint32_t(row.units.size())), 0u) << label;
        }
        CompiledPattern::release(compiled);
    }
}

// The search against a plain scan, from every start, over subjects long
// enough for blocks of starts and their tails: runs of one to forty units,
// near misses that hold the first and last unit only, and (16-bit) units
// that share their low byte with the run's.
TEST(GrexRequiredLiteral, FindsFirstOccurrence)
{
    const std::u16string runs[] = {
        u"a", u"ab", u"aa", u"aba", u"abba", u"a b", u"aaaaaaaaaaaaaaab",
        u"abababababababababababababababababababab", u"\u0161a", u"a\u0161",
    };
    auto plain = [](const std::u16string& subject, const std::u16string& run, uint32_t from) {
        size_t at = subject.find(run, from);
        return at == std::u16string::npos ? uint32_t(subject.size()) : uint32_t(at);
    };
    std::vector<std::u16string> subjects;
    const char16_t fill[] = { u'a', u'b', u' ', 0x0161, 0x0162 };
    for (size_t length : { 0, 1, 2, 15, 16, 17, 31, 33, 47, 80 }) {
        // Mostly the run's own units, so that candidates abound.
        std::u16string subject;
        for (size_t i = 0; i < length; i++)
            subject += fill[(i * 7 + i / 3) % (i % 11 == 10 ? 5 : 2)];
        subjects.push_back(subject);
        subjects.push_back(std::u16string(length, u'a'));
    }
    for (const std::u16string& run : runs) {
        // Each run once at the end and once across a block's edge.
        subjects.push_back(std::u16string(60, u'a') + run);
        subjects.push_back(std::u16string(14, u'b') + run + u"b");
    }
    for (const std::u16string& run : runs) {
        CompiledPattern* compiled = compileToByteCode(run, "");
        ASSERT_TRUE(compiled) << narrow(run);
        const RequiredLiteral& literal = compiled->requiredLiteral;
        ASSERT_EQ(literal.length(), run.size()) << narrow(run);
        bool narrowRun = run.find_first_of(u"\u0161\u0162") == std::u16string::npos;
        for (const std::u16string& subject : subjects) {
            bool narrowSubject = subject.find_first_of(u"\u0161\u0162") == std::u16string::npos;
            std::string bytes = narrow(subject);
            for (uint32_t from = 0; from <= subject.size(); from++) {
                std::string label = narrow(run) + " in " + bytes + " from " + std::to_string(from);
                uint32_t expected = plain(subject, run, from);
                EXPECT_EQ(literal.find(subject.data(), from, uint32_t(subject.size())), expected) << label;
                if (narrowSubject) {
                    auto* units = reinterpret_cast<const uint8_t*>(bytes.data());
                    EXPECT_EQ(literal.find(units, from, uint32_t(bytes.size())),
                        narrowRun ? expected : uint32_t(bytes.size())) << label << " (8-bit)";
                }
            }
        }
        CompiledPattern::release(compiled);
    }
}

TEST(GrexRequiredLiteral, MatchesAsWithoutIt)
{
    const std::u16string pair { 0xD83D, 0xDE00 };
    const std::pair<std::u16string, const char*> patterns[] = {
        { u"abc", "" },
        { u"abc", "y" },
        { u"b", "" },
        { u"b", "y" },
        { u"\u00e9", "g" },
        { u"b.c", "" },
        { u"-x", "i" },
        { u"A-", "i" },
        { u"ab|cab", "" },
        { u"(a)\\1b", "" },
        { u"(?<=a)bc", "" },
        { u"(?<!a)bc", "" },
        { u"(?=ab)abc", "" },
        { u"\\bfoo\\b", "" },
        { u"^foo", "m" },
        { u"^foo|bfoo", "" },
        { u".*foo.*", "" },
        { u"foo$", "" },
        { u"a{3}b", "" },
        { u"x{70}", "" },
        { u"x\\s?y{2}", "y" },
        { u"\\u{1F600}b", "u" },
        { u"\\uD83D", "u" },
        { u"\\uD83D", "" },
        { u"[^a]\\uDE00", "u" },
        { u"\u00e9t", "" },
        { u"\\d+px", "" },
        { u"a(?:bc|bd)e", "" },
        { u"(?:ab){2}c", "" },
    };
    const std::u16string subjects[] = {
        u"",
        u"abc",
        u"xabcx",
        u"ababcab",
        u"aabbcbxc",
        u"a-b-A-X-x",
        u"foo barfoo\nfoo bfoo",
        u"aaab aab",
        u"abde abce",
        u"ababc abab",
        u"12px 3 px",
        u"x yyx  yy",
        u"\u00e9t\u00e9t",
        std::u16string(70, u'x'),
        std::u16string(69, u'x') + u"-",
        pair + u"b" + pair + pair + u"b",
        u"\xD83D" u"b" u"\xD83D" + pair,
    };
    for (const auto& [source, flags] : patterns) {
        CompiledPattern* compiled = compileToByteCode(source, flags);
        ASSERT_TRUE(compiled) << narrow(source);
        CompiledPattern* plain = compileToByteCode(source, flags);
        ASSERT_TRUE(plain);
        plain->requiredLiteral = RequiredLiteral();
        for (const std::u16string& subject : subjects)
            expectSameMatches(*compiled, *plain, subject, narrow(source) + " /" + flags);
        CompiledPattern::release(plain);
        CompiledPattern::release(compiled);
    }
}

// Patterns whose matches read only known units before the literal start no
// earlier than the run of those units that ends at it; the others, and the
// patterns where the literal sits inside a group or an alternative of its
// own, keep every start. Either way a match is what it is without the
// literal, from every start.
TEST(GrexRequiredLiteral, LeadUnitsMatchAsWithoutThem)
{
    const std::u16string pair { 0xD83D, 0xDE00 };
    const std::tuple<std::u16string, const char*, bool> patterns[] = {
        { u"(^|\\s+)name(\\s+|$)", "", true },
        { u"(^|\\s+)name(\\s+|$)", "g", true },
        { u"(^|\\s+)name(\\s+|$)", "y", true },
        { u"(^|\\s+)name(\\s+|$)", "m", true },
        { u"(^|\\s+)name(\\s+|$)", "u", true },
        { u"x*xab", "", true },
        { u"(?<=x)a*bc", "", true },
        { u"(?<!a)b*bc", "", true },
        { u"(?=\\s)\\s+end", "", true },
        { u"(?!b)\\w*bc", "", true },
        { u"\\bx+yz", "", true },
        { u"[^a]+bc", "", true },
        { u"[\\u0100-\\uffff]*ab", "", true },
        { u"\\u{1F600}*ab", "u", true },
        { u".?ab", "s", true },
        { u"(?:ab|c)name", "", true },
        { u"(?:a|(?:b|\\s+))cd", "", true },
        // A repeated group keeps every start (and the step and memory
        // limits its backtracking meets from them).
        { u"(?:a|b)+cd", "", false },
        { u"(?:ab|c)?name", "", false },
        { u"(\\s)*ab", "", false },
        { u"(a*)*b", "", false },
        { u"[\\q{ab}]*-d", "v", false },
        // A back reference reads what its group took.
        { u"(a)\\1*name", "", false },
        { u"(\\s)\\1ab", "", false },
        // The literal inside a group, or not at the start of its run in
        // each alternative.
        { u"(?:\\s+na)me", "", false },
        { u"\\s+ab|-ab", "", false },
        // Under i a unit stands for its other cases too.
        { u"\\s+-", "i", false },
        // A class of strings and units of several lengths.
        { u"[\\q{ab|c}x]*-d", "v", false },
    };
    const std::u16string subjects[] = {
        u"",
        u"name",
        u"foo name bar",
        u"foo bar name",
        u"namex  name",
        u"xname\tname\n",
        u"foo\nname",
        u"  name  ",
        u"a  name",
        u"aaname cname abname",
        u"abbcd bacd cd",
        u"xxab xab ab",
        u" ab  ab\tab",
        u"xaabc aabc xbc",
        u"abbc bbc cbc",
        u"\t end  end",
        u"wbc bbc abc",
        u"xyz xxyz x yz",
        u"-ab ab -d ab-d",
        u"\u0100\u0101ab \u0102ab",
        pair + pair + u"ab" + pair + u"b",
        u"\xDE00" u"ab\xD83D" u"ab",
        u"\nab ab",
    };
    for (const auto& [source, flags, lead] : patterns) {
        std::string label = narrow(source) + " /" + flags;
        CompiledPattern* compiled = compileToByteCode(source, flags);
        ASSERT_TRUE(compiled) << label;
        EXPECT_TRUE(compiled->requiredLiteral.present()) << label;
        EXPECT_EQ(compiled->requiredLiteral.hasLeadUnits(), lead) << label;
        CompiledPattern* plain = compileToByteCode(source, flags);
        ASSERT_TRUE(plain);
        plain->requiredLiteral = RequiredLiteral();
        for (const std::u16string& subject : subjects)
            expectSameMatches(*compiled, *plain, subject, label);
        CompiledPattern::release(plain);
        CompiledPattern::release(compiled);
    }
}

// The one width of matches that must end at the subject's end.
TEST(GrexRequiredLiteral, EndAnchoredWidthOfEachPattern)
{
    const uint32_t none = noEndAnchoredWidth;
    const std::tuple<std::u16string, const char*, uint32_t> cases[] = {
        { u"HTML$", "i", 4 },
        { u"a.c$|xyz$", "", 3 },
        { u"(?:ab|cd)\\d$", "g", 3 },
        { u"^ab$", "", 2 },
        { u"(?<=q)ab$", "y", 2 },
        { u"\\ba{3}$", "", 3 },
        { u"ab$|c$", "", none },
        { u"ab$|cd", "", none },
        { u"a+$", "", none },
        { u"a?b$", "", none },
        { u"(a)\\1$", "", none },
        { u"ab$", "m", none },
        { u"ab$", "u", none },
        { u"$", "", none },
        { u"(?=a$)", "", none },
        { u"a(?:b$)", "", none },
        { u".*$", "", none },
    };
    for (const auto& [pattern, flags, width] : cases) {
        CompiledPattern* compiled = compileToByteCode(pattern, flags);
        ASSERT_TRUE(compiled) << narrow(pattern);
        EXPECT_EQ(compiled->endAnchoredWidth, width) << narrow(pattern) << " /" << flags;
        CompiledPattern::release(compiled);
    }
}

// A pattern whose matches end at the subject's end is tried at the one place
// its width leaves: what it finds from every start, sticky or not, over 8-bit
// and 16-bit subjects, is what every place tried finds.
TEST(GrexRequiredLiteral, EndAnchoredMatchesAsWithoutIt)
{
    const std::pair<std::u16string, const char*> patterns[] = {
        { u"HTML$", "i" },
        { u"b$", "y" },
        { u"a.c$|xyz$", "" },
        { u"^ab$", "" },
        { u"(?<=a)b$", "" },
        { u"\\bb$", "" },
        { u"(x)(?:y|z)$", "g" },
        { u"\u00e9t$", "" },
    };
    const std::u16string subjects[] = {
        u"",
        u"b",
        u"ab",
        u"a b",
        u"http://www.w3.org/1999/xhtml",
        u"xhtml\nhtml",
        u"abcxyzabc",
        u"abcxyz",
        u"xzxy",
        u"\u00e9t\u00e9t",
        u"\u0100ab",
    };
    for (const auto& [source, flags] : patterns) {
        CompiledPattern* compiled = compileToByteCode(source, flags);
        ASSERT_TRUE(compiled) << narrow(source);
        ASSERT_NE(compiled->endAnchoredWidth, noEndAnchoredWidth) << narrow(source);
        CompiledPattern* plain = compileToByteCode(source, flags);
        ASSERT_TRUE(plain);
        plain->endAnchoredWidth = noEndAnchoredWidth;
        for (const std::u16string& subject : subjects)
            expectSameMatches(*compiled, *plain, subject, narrow(source) + " /" + flags);
        CompiledPattern::release(plain);
        CompiledPattern::release(compiled);
    }
}

} // namespace
