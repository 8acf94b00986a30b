// The start filter: which patterns get one, which units it lets through, and
// that matches found with it are the matches found trying every position.
#include "GrexMatchSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace GrexMatchSupport;

struct FilterCase {
    std::u16string pattern;
    const char* flags;
    bool firstStart;
    bool laterStarts;
    std::u16string admitted;
    std::u16string refused;
    uint32_t lowOffset;
    uint32_t highOffset;
};

TEST(GrexStartFilter, WhatItAdmits)
{
    const FilterCase cases[] = {
        { u"abc", "", true, true, u"a", u"bc\u0100", 0, 0 },
        { u"(x)(y)", "", true, true, u"x", u"y", 0, 0 },
        { u"a|\\d", "", true, true, u"a09", u"b", 0, 0 },
        { u"k", "i", true, true, u"kK", u"j", 0, 0 },
        { u"k", "iu", true, true, u"kK\u212A", u"j", 0, 0 },
        { u"[^a]", "", true, true, u"b\u0100", u"a", 0, 0 },
        { u"\u00e9", "", true, true, u"\u00e9", u"e", 0, 0 },
        { u"\\u{1F600}", "u", true, true, u"\xD83D", u"a", 0, 0 },
        { u"a+b", "", true, true, u"a", u"b", 0, 0 },
        // Later terms: the most selective within reach of the start.
        { u"[^\\\\]\"Q", "", true, true, u"\"", u"aQ", 1, 1 },
        { u"\\s?;", "", true, true, u";", u" a", 0, 1 },
        { u"x?y{0,3}z", "", true, true, u"z", u"xy", 0, 4 },
        { u"ab|c", "", true, true, u"ac", u"b", 0, 0 },
        // Under u a class may read a pair: only the first term counts.
        { u"[^a]b", "u", true, true, u"b\u0100", u"a", 0, 0 },
        // Alternatives anchored at the line start run at the first position
        // only.
        { u"^a|b", "", false, true, u"b", u"c", 0, 0 },
        // Assertions and lookarounds read nothing: the term after them
        // reads the first character.
        { u"\\bb\\b", "", true, true, u"b", u"a", 0, 0 },
        { u"(?<=a)b", "", true, true, u"b", u"a", 0, 0 },
        { u"(?!ab)a", "", true, true, u"a", u"b", 0, 0 },
        { u"^b", "m", true, true, u"b", u"a", 0, 0 },
        // A group of alternatives: the union of each one's first units,
        // however long each is; the terms after the group are not looked at.
        { u"(?:a|b)c", "", true, true, u"ab", u"c", 0, 0 },
        { u"x(?:Moz|Op|(S)af)", "", true, true, u"x", u"MOS", 0, 0 },
        { u"(?:Moz|Op|(S)af)x", "", true, true, u"MOS", u"xaz", 0, 0 },
        { u"(?:Z.(\\d))|(?:(?:Sv|Tena|Vpr).\\d)|(?:Bc)", "", true, true, u"ZSTVB", u"dveac.", 0, 0 },
        { u"\\s?(?:a|bc)", "", true, true, u"ab", u"c", 0, 1 },
        // No filter: an optional first term, an alternative that reads
        // nothing first, a sticky pattern.
        { u"a*b", "", false, false, u"", u"", 0, 0 },
        { u"b", "y", false, false, u"", u"", 0, 0 },
        { u"(?:a|)c", "", false, false, u"", u"", 0, 0 },
        { u"(?:a|b*)c", "", false, false, u"", u"", 0, 0 },
    };
    for (const FilterCase& row : cases) {
        std::string label = narrow(row.pattern) + " /" + row.flags;
        CompiledPattern* compiled = compileToByteCode(row.pattern, row.flags);
        ASSERT_TRUE(compiled) << label;
        const StartFilter& filter = compiled->startFilter;
        EXPECT_EQ(filter.skipsFirstStart(), row.firstStart) << label;
        EXPECT_EQ(filter.skipsLaterStarts(), row.laterStarts) << label;
        if (row.laterStarts) {
            EXPECT_EQ(filter.lowOffset(), row.lowOffset) << label;
            EXPECT_EQ(filter.highOffset(), row.highOffset) << label;
        }
        for (char16_t unit : row.admitted)
            EXPECT_TRUE(filter.admits(unit)) << label << " " << unsigned(unit);
        for (char16_t unit : row.refused)
            EXPECT_FALSE(filter.admits(unit)) << label << " " << unsigned(unit);
        CompiledPattern::release(compiled);
    }
}

// Which patterns skip the run their leading repetition took at a failed
// start: one alternative beginning with an unbounded repetition of one
// character or class, and nothing that sees where a match began.
TEST(GrexStartFilter, LeadingRuns)
{
    const std::pair<const char16_t*, const char*> skipping[] = { { u"a*(?=b)", "" }, { u"[^x]*y", "" },
        { u"a*?c", "" }, { u"k*(?=x)", "iu" } };
    const std::pair<const char16_t*, const char*> trying[] = { { u"(a)*b", "" }, { u"a{0,5}b", "" },
        { u"a*b|c", "" }, { u"a*b", "y" }, { u"a*(b)\\1", "" }, { u"(?<=a*)b", "" }, { u"ba*", "" } };
    for (const auto& row : skipping) {
        CompiledPattern* compiled = compileToByteCode(row.first, row.second);
        ASSERT_TRUE(compiled) << narrow(row.first);
        EXPECT_GE(compiled->startFilter.leadingRunTerm(), 0) << narrow(row.first);
        CompiledPattern::release(compiled);
    }
    for (const auto& row : trying) {
        CompiledPattern* compiled = compileToByteCode(row.first, row.second);
        ASSERT_TRUE(compiled) << narrow(row.first);
        EXPECT_LT(compiled->startFilter.leadingRunTerm(), 0) << narrow(row.first);
        CompiledPattern::release(compiled);
    }
}

// Which patterns skip later starts before the run of units that ends the
// subject: one alternative of later starts that reads only units of a set
// and ends at an end anchor, without m, u or v.
TEST(GrexStartFilter, TrailingRuns)
{
    const std::pair<const char16_t*, const char*> skipping[] = { { u"\\s*$", "" }, { u"^\\s*|\\s*$", "" },
        { u"\\s+$", "" }, { u"\\.\\w+$", "" }, { u"(a)b*$", "" }, { u"%\\w?$", "" }, { u"a*$", "i" },
        { u"^a|b$", "" } };
    const std::pair<const char16_t*, const char*> trying[] = { { u"\\s*$", "m" }, { u"\\s*$", "u" },
        { u"a$|b$", "" }, { u"(?:a|b)$", "" }, { u"a(?=b)$", "" }, { u"a$b", "" }, { u"(a)*$", "" },
        { u"a\\b$", "" }, { u"(a)\\1$", "" }, { u"a$", "y" } };
    for (const auto& row : skipping) {
        CompiledPattern* compiled = compileToByteCode(row.first, row.second);
        ASSERT_TRUE(compiled) << narrow(row.first);
        EXPECT_TRUE(compiled->startFilter.hasTrailingRun()) << narrow(row.first) << " /" << row.second;
        CompiledPattern::release(compiled);
    }
    for (const auto& row : trying) {
        CompiledPattern* compiled = compileToByteCode(row.first, row.second);
        ASSERT_TRUE(compiled) << narrow(row.first);
        EXPECT_FALSE(compiled->startFilter.hasTrailingRun()) << narrow(row.first) << " /" << row.second;
        CompiledPattern::release(compiled);
    }
}

struct SkipCase {
    std::u16string pattern;
    const char* flags;
    std::u16string subject;
    uint32_t start;
    const char* expected;
};

TEST(GrexStartFilter, MatchesAsWithoutIt)
{
    const std::u16string pair { 0xD83D, 0xDE00 };
    const SkipCase cases[] = {
        { u"b", "", u"aaab", 0, "3,4" },
        { u"b", "", u"aaab", 3, "3,4" },
        { u"b", "", u"aaa", 0, "-1" },
        { u"b", "", u"", 0, "-1" },
        { u"(a)c|(b)c", "", u"xxabc", 0, "3,5 - 3,4" },
        { u"\u00e9t\u00e9", "", u"\u00e9t\u00e9t\u00e9", 1, "2,5" },
        { u"k", "iu", u"xx\u212A", 0, "2,3" },
        { u"[^a]", "", u"aa\u0100", 0, "2,3" },
        // A skip never lands inside a pair, nor splits one.
        { u"[^a]", "u", u"a" + pair, 0, "1,3" },
        { u"\\u{1F600}", "u", u"ab" + pair, 0, "2,4" },
        { u"[\\uDC00-\\uDFFF]", "u", u"a" + pair, 0, "-1" },
        { u"\\uDE00", "", u"a" + pair, 0, "2,3" },
        // The dot-star span widens back to the first start position, not to
        // the first position the filter let through.
        { u".*foo.*", "", u"zzafoo", 1, "1,6" },
        { u".*foo.*", "", u"z\nafoo", 0, "2,6" },
        { u"(?<=a)b", "", u"bbab", 0, "3,4" },
        { u"(?!ab)a", "", u"abaac", 0, "2,3" },
        { u"\\bb", "", u"ab b", 0, "3,4" },
        { u"^b", "m", u"ab\nb", 0, "3,4" },
        // A unit found further on rules out the positions before it.
        { u"[^\\\\]\"", "", u"\\\"x\"", 0, "2,4" },
        { u"[^\\\\]\"", "", u"a\"", 0, "0,2" },
        { u"\\s?;\\s?", "", u"ab ;c", 0, "2,4" },
        { u"\\s?;\\s?", "", u"ab;", 0, "2,3" },
        { u"x?y?z", "", u"aazb", 0, "2,3" },
        { u"x?y?z", "", u"xyz", 0, "0,3" },
        { u"x?y?z", "", u"xy", 0, "-1" },
        // One required unit, looked for past its least offset.
        { u"a*b", "", u"aaxaab", 0, "3,6" },
        { u"a*b", "", u"aaa", 0, "-1" },
        { u"\\w*q", "", u"ab cd", 0, "-1" },
        { u"\\w*q", "", u"ab cq", 0, "3,5" },
        { u"\\d\\d*%", "", u"1 22%", 0, "2,5" },
        { u"x\\s*y", "", u"yxy", 0, "1,3" },
        { u"(?:ab)*z", "", u"ababz", 0, "0,5" },
        // Groups of alternatives of different lengths.
        { u"(?:Sv|Tena|V)\\.(\\d)", "", u"aTenV.9x", 0, "4,7 6,7" },
        { u"(?:Sv|Tena|V)\\.(\\d)", "", u"Tena.Sv.", 0, "-1" },
        { u"(?:Z(\\d))|(?:(?:Sv|Ten)(\\d))", "", u"zZxTen4Z5", 0, "3,7 - 6,7" },
        { u"q(?:Moz|Op)", "", u"qqOqMozq", 0, "3,7" },
        // Later starts go to the run of units that ends the subject.
        { u"\\s*$", "", u"ab  ", 0, "2,4" },
        { u"\\s*$", "", u"ab", 0, "2,2" },
        { u"\\s*$", "", u"ab  ", 3, "3,4" },
        { u"\\s*$", "", u"", 0, "0,0" },
        { u"^\\s*|\\s*$", "", u"  ab  ", 1, "4,6" },
        { u"^\\s*|\\s*$", "", u"  ab  ", 0, "0,2" },
        { u"\\s+$", "", u"a b", 0, "-1" },
        { u"\\.\\w+$", "", u"a.b.cd", 0, "3,6" },
        { u"\\.\\w+$", "", u"a.b.c d", 0, "-1" },
        { u"(\\d+)x*$", "", u"1a22xx", 0, "2,6 2,4" },
        { u"%\\w?$", "", u"a%b%", 0, "3,4" },
        { u"%\\w?$", "", u"a%bc", 0, "-1" },
        { u"a+$", "i", u"AaBaA", 0, "3,5" },
        { u"[^a]*$", "", u"a\u0100b", 0, "1,3" },
        { u"x\\s*$", "m", u"x \nx", 0, "0,2" },
        // The leading row is tested past the filter's unit: starts where
        // one of its units differs (or lies past the end) are passed over.
        { u"TNQP=([^;]*)", "i", u"a=b; tnqp=x; c", 0, "5,11 10,11" },
        { u"TNQP=([^;]*)", "i", u"NQP=b; TnQp=", 0, "7,12 12,12" },
        { u"TNQP=([^;]*)", "i", u"TNQ=P=TNQP", 0, "-1" },
        { u"TNQP=([^;]*)", "i", u"=tnqp=", 1, "1,6 6,6" },
        { u"ab=", "i", u"Ab", 0, "-1" },
        { u"x[ab]=", "", u"xc= xb=", 0, "4,7" },
        { u"Āb=", "", u"ab=Āc=Āb=", 0, "6,9" },
        { u"a(?:b|c)=", "", u"a= ac=", 0, "3,6" },
        // A few admitted units are looked for in blocks of 16 units: a hit
        // in the first block, at its last unit, in the rest after a block
        // without one, a hit whose start fails, none at all.
        { u"[+, ][+, ]", "", u"a+ ", 0, "1,3" },
        { u"[+, ][+, ]", "", std::u16string(15, u'a') + u"++" + std::u16string(17, u'b'), 0, "15,17" },
        { u"[+, ][+, ]", "", std::u16string(20, u'a') + u",,", 0, "20,22" },
        { u"[+, ][+, ]", "", std::u16string(17, u'a') + u"+y" + std::u16string(18, u'a') + u"  ", 0, "37,39" },
        { u"[+, ][+, ]", "", std::u16string(17, u'a') + u"+y" + std::u16string(18, u'a') + u"  ", 38, "-1" },
        { u"[+, ][+, ]", "", std::u16string(40, u'a'), 0, "-1" },
        // Later positions of an anchored pattern.
        { u"^a|b", "", u"cab", 0, "2,3" },
        { u"^a|b", "", u"abc", 1, "1,2" },
        // A start that failed skips the run its leading repetition took.
        { u"a*(?=b)", "", u"aaxab", 0, "3,4" },
        { u"a*(?=b)", "", u"aab", 0, "0,2" },
        { u"a*(?=b)", "", u"aaa", 0, "-1" },
        { u"a*(?=b)", "", u"", 0, "-1" },
        { u"a*?(?=b)", "", u"aaxab", 0, "3,4" },
        { u"a{2,}(?=b)", "", u"aaxaab", 0, "3,5" },
        { u"A*(?=b)", "i", u"xaAab", 0, "1,4" },
        { u"[^x]*(?=x$)", "", u"axbbx", 0, "2,4" },
        { u"\\s*(?=;)", "", u"  a ;", 0, "3,4" },
        { u"\\u{1F600}*(?=b)", "u", pair + pair + u"x" + pair + u"b", 0, "5,7" },
        { u"[^a]*(?=b)", "u", u"a" + pair + u"xb", 0, "1,4" },
    };
    for (const SkipCase& row : cases) {
        std::string label = narrow(row.pattern) + " /" + row.flags;
        CompiledPattern* compiled = compileToByteCode(row.pattern, row.flags);
        ASSERT_TRUE(compiled) << label;
        EXPECT_EQ(match(*compiled, row.subject, row.start), row.expected) << label << " (16-bit)";
        bool narrowSubject = true;
        for (char16_t unit : row.subject)
            narrowSubject = narrowSubject && unit <= 0xFF;
        if (narrowSubject) {
            EXPECT_EQ(match(*compiled, narrow(row.subject), row.start), row.expected) << label << " (8-bit)";
        }
        CompiledPattern::release(compiled);
    }
}

} // namespace
