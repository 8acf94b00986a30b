// grex_match: a table of patterns matched against subjects of 8-bit and of
// 16-bit code units, with the offsets of every group or the failure expected.
#include "GrexMatchSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace GrexMatchSupport;

enum Width { Both, Narrow, Wide };

struct MatchCase {
    std::u16string pattern;
    const char* flags;
    std::u16string subject;
    uint32_t start;
    Width width;
    const char* expected;
};

const std::u16string smileyPair { 0xD83D, 0xDE00 };

// Matches every row's pattern against its subject in the widths it names.
template<size_t count>
void expectMatches(const MatchCase (&cases)[count])
{
    for (const MatchCase& row : cases) {
        std::string label = narrow(row.pattern) + " /" + row.flags;
        CompiledPattern* compiled = compileToByteCode(row.pattern, row.flags);
        ASSERT_TRUE(compiled) << label;
        if (row.width != Narrow) {
            EXPECT_EQ(match(*compiled, row.subject, row.start), row.expected) << label << " (16-bit)";
        }
        if (row.width != Wide) {
            for (char16_t unit : row.subject) {
                ASSERT_LE(unit, 0xFF) << label;
            }
            EXPECT_EQ(match(*compiled, narrow(row.subject), row.start), row.expected) << label << " (8-bit)";
        }
        CompiledPattern::release(compiled);
    }
}

// A row of the table of a fast path: the match, and whether the pattern
// takes the path.
struct FastPathCase {
    MatchCase match;
    bool taken;
};

// Checks which rows' patterns take the path (`takes` of the compiled
// pattern), then matches every row as expectMatches does.
template<size_t count, typename Takes>
void expectFastPath(const FastPathCase (&cases)[count], Takes takes)
{
    for (const FastPathCase& row : cases) {
        CompiledPattern* compiled = compileToByteCode(row.match.pattern, row.match.flags);
        ASSERT_TRUE(compiled);
        EXPECT_EQ(takes(*compiled), row.taken) << narrow(row.match.pattern) << " /" << row.match.flags;
        CompiledPattern::release(compiled);
    }
    MatchCase matches[count];
    for (size_t i = 0; i < count; i++)
        matches[i] = cases[i].match;
    expectMatches(matches);
}

TEST(GrexMatch, Table)
{
    const MatchCase cases[] = {
        // Iterations of repeated groups: resumed, cleared and restored.
        { u"(a|ab)*c", "", u"abac", 0, Both, "0,4 2,3" },
        { u"(z)((a+)?(b+)?(c))*", "", u"zaacbbbcac", 0, Both, "0,10 0,1 8,10 8,9 - 9,10" },
        { u"((a)|b)+", "", u"ab", 0, Both, "0,2 1,2 -" },
        { u"(?:a|)*b", "", u"b", 0, Both, "0,1" },
        { u"(a)*", "", u"", 0, Both, "0,0 -" },
        { u"(a)*?b", "", u"aab", 0, Both, "0,3 1,2" },
        { u"(?:(?<n>a)|(?<n>b))*", "", u"ab", 0, Both, "0,2 - 1,2 name1=2" },
        { u"(a(b)?)+", "", u"aba", 0, Both, "0,3 2,3 -" },
        { u"(?:(a)|b){2}", "", u"ab", 0, Both, "0,2 -" },
        { u"(a|bc){2,3}?d", "", u"abcad", 0, Both, "0,5 3,4" },
        // Lookarounds.
        { u"(?<=(a)b)c", "", u"abc", 0, Both, "2,3 0,1" },
        { u"(?!(a)b)a", "", u"ac", 0, Both, "0,1 -" },
        { u"(?=(a+))a*b\\1", "", u"baaabac", 0, Both, "3,6 3,4" },
        { u"(.*?)a(?!(a+)b\\2c)\\2(.*)", "", u"baaabaac", 0, Both, "0,8 0,2 - 3,8" },
        { u"(?<=a|bc)x", "", u"bcx", 0, Both, "2,3" },
        { u"(?<!a)b", "", u"abcb", 0, Both, "3,4" },
        { u"(?<=\\1(a))b", "", u"aab", 0, Both, "2,3 1,2" },
        { u"(?=a)bc|a", "", u"abc", 0, Both, "0,1" },
        // Optional groups may not match empty.
        { u"(a*)?b", "", u"b", 0, Both, "0,1 -" },
        { u"(a)|b", "", u"b", 0, Both, "0,1 -" },
        { u"(a)?b\\1", "", u"b", 0, Both, "0,1 -" },
        { u"(a*)b\\1+", "", u"baaaac", 0, Both, "0,1 0,0" },
        // Case-insensitive references and words.
        { u"(k)\\1", "i", u"k\u212A", 0, Wide, "-1" },
        { u"(k)\\1", "iu", u"k\u212A", 0, Wide, "0,2 0,1" },
        { u"(a)\\1", "i", u"aA", 0, Both, "0,2 0,1" },
        { u"(a)\\1", "iu", u"aA", 0, Both, "0,2 0,1" },
        { u"i", "i", u"I", 0, Both, "0,1" },
        { u"\\b", "iu", u"\u017F", 0, Wide, "0,0" },
        { u"\\b", "i", u"\u017F", 0, Wide, "-1" },
        { u"[a-z]+", "i", u"12AbC", 0, Both, "2,5" },
        // Surrogate pairs are one character under u only.
        { u"^.$", "u", smileyPair, 0, Wide, "0,2" },
        { u"^.$", "", smileyPair, 0, Wide, "-1" },
        { u"\\uD83D", "u", smileyPair, 0, Wide, "-1" },
        { u"\\uD83D", "u", std::u16string(1, 0xD83D), 0, Wide, "0,1" },
        { u"[\\uDC00-\\uDFFF]", "u", smileyPair, 0, Wide, "-1" },
        { u"\\u{1F600}+", "u", smileyPair + smileyPair + u"x", 0, Wide, "0,4" },
        { u"(?<=^.)x", "u", smileyPair + u"x", 0, Wide, "2,3" },
        { u".", "u", u"a", 0, Narrow, "0,1" },
        // Start positions, sticky and the end of the subject.
        { u"b", "y", u"ab", 0, Both, "-1" },
        { u"b", "y", u"ab", 1, Both, "1,2" },
        { u"b", "", u"ab", 0, Both, "1,2" },
        { u"$", "", u"ab", 2, Both, "2,2" },
        { u"$", "", u"ab", 3, Both, "-1" },
        { u"^a|b", "", u"cab", 0, Both, "2,3" },
        { u"^b", "m", u"a\nb", 0, Both, "2,3" },
        { u"a$", "m", u"a\nb", 0, Both, "0,1" },
        { u"a{3}", "", u"aaaa", 0, Both, "0,3" },
        { u"a{2,}?", "", u"aaaa", 0, Both, "0,2" },
        { u"\\bfoo\\B", "", u"a foox", 0, Both, "2,5" },
        // The dot-star span widens the match to its line.
        { u".*foo.*", "", u"x\nafoob\ny", 0, Both, "2,7" },
        { u"^.*foo.*$", "", u"afoo\nb", 0, Both, "-1" },
        { u".*foo.*", "s", u"x\nafoob\ny", 0, Both, "0,9" },
        // Greedy runs of one unit per step: classes with members above
        // ASCII, inverted classes, case pairs, characters, bounded counts,
        // runs behind a fixed prefix and inside a lookbehind.
        { u"[a\u00e9\u0100]+", "", u"xa\u00e9a\u0100\u00e9y", 0, Wide, "1,6" },
        { u"[a\u00e9]+", "", u"xa\u00e9ay", 0, Both, "1,4" },
        { u"[^\u00e9x]*", "", u"ab\u0100\u00e9", 0, Wide, "0,3" },
        { u"\\s*;", "", u"a \u00a0\t;", 0, Both, "1,5" },
        { u"k+", "i", u"kKkx", 0, Both, "0,3" },
        { u"xa*b", "", u"xaaab", 0, Both, "0,5" },
        { u"ab{2,3}", "", u"abbbb", 0, Both, "0,4" },
        { u"(?<=a+)b", "", u"aaab", 0, Both, "3,4" },
        { u"ab[0-9]*c", "", u"ab12c ab3x", 0, Both, "0,5" },
        // Latin-1 members past ASCII: ranges across U+0080 and U+0100,
        // inverted, case-folded, tested once and in runs.
        { u"[\u007e-\u00a1]+", "", u"a~\u007f\u0080\u00a1\u00a2", 0, Both, "1,5" },
        { u"[\u00f0-\u0101]+", "", u"a\u00ef\u00f0\u00ff\u0100\u0101\u0102", 0, Wide, "2,6" },
        { u"[^\u00a0b]+", "", u"\u00a0ac\u00ffb", 0, Both, "1,4" },
        { u"[\u00e0-\u00e2]+", "i", u"x\u00c0\u00e1\u00c2\u00c3", 0, Both, "1,4" },
        { u"a[\u00e9\u00ea]b", "", u"a\u00eab a\u00e9b", 0, Both, "0,3" },
        { u"[^\u00e9]", "", u"\u00e9\u00e9\u00ff", 0, Both, "2,3" },
        // Mends: a start never splits a surrogate pair; a lazy group keeps
        // its minimum when it backtracks; guaranteed counts saturate.
        { u"\\udf06", "u", std::u16string { 0xD834, 0xDF06 }, 0, Wide, "-1" },
        { u"(x)+(?:a|b|abd){2,3}?$", "", u"xabd", 0, Both, "-1" },
        { u"(?:a|b|abd){2,3}?$", "", u"abd", 0, Both, "-1" },
        { u"a{2147483648}a{2147483648}", "", u"a", 0, Both, "-1" },
        { u"(?:a{2147483648}a{2147483648}|b)", "", u"ab", 0, Both, "1,2" },
    };
    expectMatches(cases);
}

// A group's alternative whose first unit cannot match is not entered; the
// results are those of entering every alternative in turn.
TEST(GrexMatch, AlternativesSkippedByTheirFirstUnit)
{
    const MatchCase cases[] = {
        { u"^(?:checked|selected|async|scoped)$", "i", u"SCOPED", 0, Both, "0,6" },
        { u"^(?:checked|selected|async|scoped)$", "i", u"class", 0, Both, "-1" },
        { u"^(?:checked|selected|async|scoped)$", "", u"Scoped", 0, Both, "-1" },
        // Case folds beyond the two ASCII forms.
        { u"(?:x|s)t", "i", u"\u017Ft", 0, Wide, "-1" },
        { u"(?:x|s)t", "iu", u"\u017Ft", 0, Wide, "0,2" },
        { u"(?:x|\u017F)t", "iu", u"St", 0, Both, "0,2" },
        { u"(?:x|k)", "iu", u"\u212A", 0, Wide, "0,1" },
        { u"(?:x|k)", "i", u"\u212A", 0, Wide, "-1" },
        { u"(?:x|\u212A)", "iu", u"K", 0, Both, "0,1" },
        { u"(?:\u03C3|x)", "i", u"\u03C2", 0, Wide, "0,1" },
        // Empty alternatives.
        { u"(?:b|)a", "", u"a", 0, Both, "0,1" },
        { u"(?:|b)a", "", u"ba", 0, Both, "0,2" },
        { u"c(?:b|)", "", u"cx", 0, Both, "0,1" },
        // Captures and back references.
        { u"(a)(?:b\\1|a)", "", u"aa", 0, Both, "0,2 0,1" },
        { u"(a)(?:b\\1|a\\1)", "", u"aaa", 0, Both, "0,3 0,1" },
        { u"(?:(b)|(c)|a)+", "", u"abca", 0, Both, "0,4 - -" },
        { u"(?:x(y)|x(z))\\2", "", u"xzz", 0, Both, "0,3 - 1,2" },
        // Anchors under m.
        { u"(?:^b|a)", "m", u"x\nb", 0, Both, "2,3" },
        { u"(?:^b|a)", "", u"x\nb", 0, Both, "-1" },
        { u"(?:a$|b)", "m", u"a\nb", 0, Both, "0,1" },
        // Classes, and units read behind the input already taken.
        { u"(?:[xy]z|yq)", "", u"yq", 0, Both, "0,2" },
        { u"(?:[^a]b|ab)", "", u"ab", 0, Both, "0,2" },
        { u"(?:\\d\\d|x)", "", u"7x12", 0, Both, "1,2" },
        { u"a(?:bc|bd|be){2}", "", u"abdbe", 0, Both, "0,5" },
        { u"(?:ab|ac)*d", "", u"abacd", 0, Both, "0,5" },
        { u"(?=ab|ac)a", "", u"ac", 0, Both, "0,1" },
        { u"(?<=ab|cd)e", "", u"cde", 0, Both, "2,3" },
        { u"(?:aa|a)(?:aa|b)", "", u"aab", 0, Both, "0,3" },
        { u"x(?:(?:ab|cd)|e)", "", u"xcd", 0, Both, "0,3" },
        // Neighbours that begin with the same unit.
        { u"(?:ab|ac|ad)e", "", u"aeadxade", 0, Both, "5,8" },
        { u"(?:ab|ac|ad|e)x", "", u"azex", 0, Both, "2,4" },
        { u"(?:ab|Ac|aD)", "i", u"zAd", 0, Both, "1,3" },
        { u"x(?:ab|ab|ac)", "", u"xac", 0, Both, "0,3" },
        // Surrogate pairs under u: a class may hold the pair a lead begins.
        { u"(?:\\ud83d\\ude00|x)", "u", u"a" + smileyPair, 0, Wide, "1,3" },
        { u"(?:[\\ud83d\\ude00]|x)", "u", u"a" + smileyPair, 0, Wide, "1,3" },
        { u"(?:[\\u{1F600}a]b|x)", "u", smileyPair + u"b", 0, Wide, "0,3" },
        { u"(?:\\ud83d|x)", "u", smileyPair + std::u16string { 0xD83D }, 0, Wide, "2,3" },
        { u"(?:\\ud83d|x)", "", smileyPair, 0, Wide, "0,1" },
        { u"(?:.|x)", "u", smileyPair, 0, Wide, "0,2" },
    };
    expectMatches(cases);
}

// Patterns that are literals anchored at the subject's end (and maybe its
// start) are answered by comparing the subject with the literals; their
// results are those of the interpreter, and near forms still go through it.
TEST(GrexMatch, AnchoredLiterals)
{
    const std::u16string booleans = u"^(?:checked|selected|async|autofocus|disabled|open|scoped)$";
    const FastPathCase cases[] = {
        { { booleans, "i", u"Selected", 0, Both, "0,8" }, true },
        { { booleans, "i", u"OPEN", 0, Both, "0,4" }, true },
        { { booleans, "i", u"class", 0, Both, "-1" }, true },
        { { booleans, "i", u"checkedx", 0, Both, "-1" }, true },
        { { booleans, "i", u"checke", 0, Both, "-1" }, true },
        { { booleans, "i", u"xopen", 1, Both, "-1" }, true },
        { { booleans, "", u"Open", 0, Both, "-1" }, true },
        { { booleans, "g", u"open", 0, Both, "0,4" }, true },
        { { booleans, "y", u"open", 0, Both, "0,4" }, true },
        { { u"^abc$", "", u"abc", 0, Both, "0,3" }, true },
        { { u"^abc$", "", u"abcabc", 0, Both, "-1" }, true },
        { { u"^$", "", u"", 0, Both, "0,0" }, true },
        { { u"^$", "", u"a", 0, Both, "-1" }, true },
        { { u"^(?:|xy)$", "", u"xy", 0, Both, "0,2" }, true },
        { { u"^(?:|xy)$", "", u"", 0, Both, "0,0" }, true },
        { { u"^a{3}b$", "", u"aaab", 0, Both, "0,4" }, true },
        { { u"^a{3}b$", "", u"aab", 0, Both, "-1" }, true },
        { { u"^(?:ab|a)$", "", u"a", 0, Both, "0,1" }, true },
        { { u"^(?:\\u0100x|y)$", "", u"\u0100x", 0, Wide, "0,2" }, true },
        { { u"^(?:\\u0100x|y)$", "", u"\u0101x", 0, Wide, "-1" }, true },
        { { u"^(?:ab|cd)$", "u", u"cd", 0, Both, "0,2" }, true },
        // Anchored at the end only: the first start that matches, which the
        // longest literal that ends the subject gives.
        { { u"HTML$", "i", u"http://www.w3.org/1999/xhtml", 0, Both, "24,28" }, true },
        { { u"HTML$", "i", u"html", 0, Both, "0,4" }, true },
        { { u"HTML$", "i", u"htm", 0, Both, "-1" }, true },
        { { u"HTML$", "i", u"xhtml", 2, Both, "-1" }, true },
        { { u"HTML$", "", u"xhtml", 0, Both, "-1" }, true },
        { { u"(?:ab|b|xab)$", "", u"zxab", 0, Both, "1,4" }, true },
        { { u"(?:ab|b|xab)$", "", u"zxab", 2, Both, "2,4" }, true },
        { { u"(?:ab|b|xab)$", "", u"zxabz", 0, Both, "-1" }, true },
        { { u"(?:ab|b)$", "y", u"zab", 1, Both, "1,3" }, true },
        { { u"(?:ab|b)$", "y", u"zab", 2, Both, "2,3" }, true },
        { { u"(?:ab|b)$", "y", u"zab", 0, Both, "-1" }, true },
        { { u"(?:|a)$", "", u"ba", 0, Both, "1,2" }, true },
        { { u"(?:|a)$", "", u"b", 0, Both, "1,1" }, true },
        { { u"(?:x|ab)$", "u", smileyPair + u"ab", 0, Wide, "2,4" }, true },
        { { u"a$", "m", u"a\nb", 0, Both, "0,1" }, false },
        { { u"(a)$", "", u"ba", 0, Both, "1,2 1,2" }, false },
        { { u"x(?:a|b)$", "", u"zxb", 0, Both, "1,3" }, false },
        // Not of the form: the interpreter answers.
        { { booleans, "im", u"x\nopen", 0, Both, "2,6" }, false },
        { { u"^(a|b)$", "", u"b", 0, Both, "0,1 0,1" }, false },
        { { u"^a$|^b$", "", u"b", 0, Both, "0,1" }, false },
        { { u"^(?:a|b)c$", "", u"bc", 0, Both, "0,2" }, false },
        { { u"^(?:a|b)*$", "", u"abba", 0, Both, "0,4" }, false },
        { { u"^(?:a|b)", "", u"bc", 0, Both, "0,1" }, false },
        { { u"^(?:k|x)$", "iu", u"\u212A", 0, Wide, "0,1" }, false },
        { { u"^(?:\\u0100x|y)$", "i", u"\u0101X", 0, Wide, "0,2" }, false },
        { { u"^(?:\\u00e9t\\u00e9)$", "i", u"\u00c9T\u00c9", 0, Both, "0,3" }, false },
        { { u"^(?:\\ud83d|x)$", "u", smileyPair, 0, Wide, "-1" }, false },
        { { u"^(?:\\ud83d|x)$", "u", std::u16string { 0xD83D }, 0, Wide, "0,1" }, false },
        { { u"^\\u{1F600}$", "u", smileyPair, 0, Wide, "0,2" }, false },
    };
    expectFastPath(cases, [](const CompiledPattern& compiled) { return compiled.anchoredLiterals.present(); });
}

// Patterns that are one class repeated without an upper bound are answered
// by a scan of the class's runs; their results are those of the interpreter
// (the first run long enough, whole; at the start alone under y), and near
// forms still go through it.
TEST(GrexMatch, ClassRuns)
{
    const std::u16string notWhite = u"[^\\x20\\t\\r\\n\\f]+";
    const FastPathCase cases[] = {
        { { notWhite, "g", u"foo bar", 0, Both, "0,3" }, true },
        { { notWhite, "g", u"foo bar", 3, Both, "4,7" }, true },
        { { notWhite, "g", u"foo bar", 7, Both, "-1" }, true },
        { { notWhite, "g", u" \t\n", 0, Both, "-1" }, true },
        { { notWhite, "g", u"", 0, Both, "-1" }, true },
        { { notWhite, "g", u"  a\u0100b ", 0, Wide, "2,5" }, true },
        { { notWhite, "y", u" ab", 0, Both, "-1" }, true },
        { { notWhite, "y", u" ab", 1, Both, "1,3" }, true },
        { { u"\\s+", "", u"a \u00a0\u2028\ufeffb", 0, Wide, "1,5" }, true },
        { { u"\\s+", "", u"a\u00a0 b", 0, Both, "1,3" }, true },
        { { u"\\d+", "", u"ab12c345", 5, Both, "5,8" }, true },
        { { u"\\d{3,}", "", u"1 22 333 4444", 0, Both, "5,8" }, true },
        { { u"\\d{3,}", "", u"1 22 33", 0, Both, "-1" }, true },
        { { u"\\d{2,}", "y", u"123", 1, Both, "1,3" }, true },
        { { u"\\d{2,}", "y", u"1 23", 0, Both, "-1" }, true },
        { { u"[a-z]*", "", u"12ab", 0, Both, "0,0" }, true },
        { { u"[a-z]*", "", u"ab1", 0, Both, "0,2" }, true },
        { { u"[a-z]*", "", u"ab", 2, Both, "2,2" }, true },
        { { u"[a-z]+", "i", u"12AbC3", 0, Both, "2,5" }, true },
        { { u"\\w+", "iu", u"-\u212a\u017fx-", 0, Wide, "1,4" }, true },
        { { u"[^a]+", "u", u"aabc", 0, Both, "2,4" }, true },
        // Under u or v a 16-bit subject goes to the interpreter, which
        // reads a pair as one code point.
        { { u"[^a]+", "u", u"a" + smileyPair + u"a", 0, Wide, "1,3" }, true },
        { { u"\\S+", "v", u" " + smileyPair, 0, Wide, "1,3" }, true },
        { { u"[^\\ud83d]+", "u", smileyPair, 0, Wide, "0,2" }, true },
        { { u"[^\\ud83d]+", "", smileyPair, 0, Wide, "1,2" }, true },
        // Word boundaries around a run of word units: a start inside a
        // word begins no match, the end of the run is always a boundary.
        { { u"\\b\\w+\\b", "g", u"ab cd", 0, Both, "0,2" }, true },
        { { u"\\b\\w+\\b", "g", u"ab cd", 1, Both, "3,5" }, true },
        { { u"\\b\\w+\\b", "g", u"ab cd", 2, Both, "3,5" }, true },
        { { u"\\b\\w+\\b", "g", u"ab", 1, Both, "-1" }, true },
        { { u"\\b\\w+\\b", "g", u"-_a9-", 0, Both, "1,4" }, true },
        { { u"\\b\\w+\\b", "y", u"ab cd", 1, Both, "-1" }, true },
        { { u"\\b\\w+\\b", "y", u"ab cd", 3, Both, "3,5" }, true },
        { { u"\\b\\w+\\b", "", u"\u0100ab\u00e9c", 0, Wide, "1,3" }, true },
        { { u"\\b\\w+\\b", "i", u"x=AbC", 1, Both, "2,5" }, true },
        { { u"\\b\\w+", "", u"xy-z", 1, Both, "3,4" }, true },
        { { u"\\w{2,}\\b", "", u"a bcd", 0, Both, "2,5" }, true },
        { { u"\\b\\w{2,}\\b", "", u"abc d ef", 1, Both, "6,8" }, true },
        { { u"\\b\\w+\\b", "iu", u"-\u212a\u017fx-", 0, Wide, "1,4" }, true },
        { { u"\\b\\w+\\b", "u", u"a" + smileyPair + u"b", 0, Wide, "0,1" }, true },
        // Not of the form.
        { { u"\\B\\w+", "", u"abc", 0, Both, "1,3" }, false },
        { { u"\\b\\w*", "", u"-a", 0, Both, "1,2" }, false },
        { { u"\\w*\\b", "", u"-a", 0, Both, "1,2" }, false },
        { { u"\\b[a-z]+\\b", "", u"ab1 cd", 0, Both, "4,6" }, false },
        { { u"\\b\\W+\\b", "", u"a -b", 0, Both, "1,3" }, false },
        { { u"\\b\\w+\\b\\b", "", u"ab", 0, Both, "0,2" }, false },
        { { u"(\\d+)", "", u"a12", 0, Both, "1,3 1,3" }, false },
        { { u"\\d+?", "", u"a12", 0, Both, "1,2" }, false },
        { { u"\\d{2,4}", "", u"a12345", 0, Both, "1,5" }, false },
        { { u"\\d+$", "", u"12a34", 0, Both, "3,5" }, false },
        { { u"^\\d+", "", u"a12", 0, Both, "-1" }, false },
        { { u"\\d+a", "", u"12a", 0, Both, "0,3" }, false },
        { { u"\\d|\\s+", "", u"a 1", 0, Both, "1,2" }, false },
        { { u"a+", "", u"baa", 0, Both, "1,3" }, false },
        { { u"[\\q{ab}c]+", "v", u"xabc", 0, Both, "1,4" }, false },
    };
    expectFastPath(cases, [](const CompiledPattern& compiled) { return compiled.classRun.present(); });
}

// Rows of characters (a literal's) are read in one loop; a unit that
// differs anywhere in the row hands the failure to the term before it, as
// one term at a time would. Case pairs, reads past either end, rows behind
// greedy terms and inside alternatives, lookbehinds and the u flag.
TEST(GrexMatch, RowsOfCharacters)
{
    const MatchCase cases[] = {
        { u"\\bQBZP\\b", "", u"xQBZP QBZP", 0, Both, "6,10" },
        { u"ab(?:cde|cdf)g", "", u"abcdeabcdfg", 0, Both, "5,11" },
        { u"(?:abc|abd)+x", "", u"abdabcx", 0, Both, "0,7" },
        { u"xyz", "", u"abxy", 0, Both, "-1" },
        { u"^abc", "", u"ab", 0, Both, "-1" },
        { u"hello", "i", u"say HeLLo", 0, Both, "4,9" },
        { u"a+bcd", "", u"aaabcbcd aabcd", 0, Both, "9,14" },
        { u"(a)bc\\1", "", u"abcabca", 0, Both, "0,4 0,1" },
        { u"(?<=abc)d", "", u"xbcd abcd", 0, Both, "8,9" },
        { u"\u0100bc", "", u"a\u0100bd\u0100bc", 0, Wide, "4,7" },
        { u"abc", "u", u"xabc", 0, Both, "1,4" },
        { u"(?:xy|ab)cd", "", u"abce xycd", 0, Both, "5,9" },
    };
    expectMatches(cases);
}

// A pattern that is a run of characters alone, without y, is answered by
// its literal's search; every search of it is one search of the literal.
TEST(GrexMatch, LiteralsAnsweringSearches)
{
    const FastPathCase cases[] = {
        { { u"NQ_VQ", "g", u"aNQ_VQbNQ_VQ", 0, Both, "1,6" }, true },
        { { u"NQ_VQ", "g", u"aNQ_VQbNQ_VQ", 2, Both, "7,12" }, true },
        { { u"NQ_VQ", "g", u"aNQ_VQbNQ_VQ", 8, Both, "-1" }, true },
        { { u"ab", "", u"xab", 0, Both, "1,3" }, true },
        { { u"ab", "y", u"xab", 0, Both, "-1" }, false },
        { { u"ab", "gy", u"xab", 1, Both, "1,3" }, false },
        { { u"(ab)", "", u"xab", 0, Both, "1,3 1,3" }, false },
        { { u"^ab", "", u"xab", 0, Both, "-1" }, false },
        { { u"ab$", "", u"abab", 0, Both, "2,4" }, false },
    };
    expectFastPath(cases, [](const CompiledPattern& compiled) { return literalAnsweringSearch(compiled, true) != nullptr; });
}

// A group that covers more than 62 duplicated names saves their slots in a
// set that lives outside its word.
TEST(GrexMatch, ManyDuplicatedNames)
{
    std::u16string source = u"(?:";
    for (int i = 0; i < 70; i++) {
        std::u16string name = u"n" + std::u16string(1, char16_t('A' + i / 26)) + std::u16string(1, char16_t('a' + i % 26));
        source += (i ? u"|(?<" : u"(?<") + name + u">x" + char16_t('0' + i % 10) + u")|(?<" + name + u">y)";
    }
    source += u")*";
    CompiledPattern* compiled = compileToByteCode(source, "");
    ASSERT_TRUE(compiled);
    ASSERT_EQ(compiled->duplicateNameCount, 70u);
    std::vector<uint32_t> output(compiled->outputSize);
    const std::string subject = "x0y";
    EXPECT_EQ(interpret(*compiled, reinterpret_cast<const uint8_t*>(subject.data()), 3, 0, output.data()), 0u);
    EXPECT_EQ(output[1], 3u);
    // The last iteration matched y, the second group of the first name; no
    // other name has matched.
    EXPECT_EQ(output[compiled->duplicateSlotBase], 2u);
    for (uint32_t slot = compiled->duplicateSlotBase + 1; slot < compiled->outputSize; slot++)
        EXPECT_EQ(output[slot], 0u) << slot;
    CompiledPattern::release(compiled);
}

} // namespace
