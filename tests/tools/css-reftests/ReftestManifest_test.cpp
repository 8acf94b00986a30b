/*
 * Feeds manifest text to parseManifest and tolerance text to parseFuzzyTolerance and checks the
 * values that come back, with no file read and no page rendered. A manifest line has tab-separated
 * fields: test, reference, relation and an optional tolerance. Lines are gathered into one
 * ReftestCase for each test path. Trouble in a line that names a test goes into that case's
 * manifestError, and a line without a test path goes to the separate problems list.
 */
#include "ReftestManifest.h"

#include <gtest/gtest.h>

using namespace CssReftests;

namespace {

TEST(ReftestManifest, FuzzyToleranceForms)
{
    struct Case {
        const char* text;
        bool valid;
        unsigned maxLow, maxHigh, pixelsLow, pixelsHigh;
        const char* reference;
    };
    // The first range bounds the channel difference, the second the number of differing pixels.
    // Refused are a missing second range, a low end above the high end (5-2), a missing end (1-
    // and -1), words for numbers, a count that 32 bits cannot hold (99999999999) and a colon with
    // no reference before it.
    const Case cases[] = {
        { "maxDifference=1-3;totalPixels=10-200", true, 1, 3, 10, 200, "" },
        { "1-3;10-200", true, 1, 3, 10, 200, "" },
        { " maxDifference = 0-2 ; totalPixels = 0-5 ", true, 0, 2, 0, 5, "" },
        { "ref.html:0-2;0-5", true, 0, 2, 0, 5, "ref.html" },
        { "../reference/a-ref.html:maxDifference=4-4;totalPixels=1-1", true, 4, 4, 1, 1, "../reference/a-ref.html" },
        // A single number is the most allowed.
        { "2;300", true, 0, 2, 0, 300, "" },
        { "maxDifference=2;totalPixels=300", true, 0, 2, 0, 300, "" },
        { "", false, 0, 0, 0, 0, "" },
        { "0-2", false, 0, 0, 0, 0, "" },
        { "5-2;0-1", false, 0, 0, 0, 0, "" },
        { "1-;0-1", false, 0, 0, 0, 0, "" },
        { "-1;0-1", false, 0, 0, 0, 0, "" },
        { "a-b;c-d", false, 0, 0, 0, 0, "" },
        { "0-2;0-99999999999", false, 0, 0, 0, 0, "" },
        { ":0-2;0-5", false, 0, 0, 0, 0, "" },
    };
    for (const Case& c : cases) {
        FuzzyTolerance tolerance;
        ASSERT_EQ(parseFuzzyTolerance(c.text, tolerance), c.valid) << c.text;
        // For refused text only the return value is checked, not what is left in the tolerance.
        if (!c.valid)
            continue;
        EXPECT_EQ(tolerance.maxDifferenceLow, c.maxLow) << c.text;
        EXPECT_EQ(tolerance.maxDifferenceHigh, c.maxHigh) << c.text;
        EXPECT_EQ(tolerance.totalPixelsLow, c.pixelsLow) << c.text;
        EXPECT_EQ(tolerance.totalPixelsHigh, c.pixelsHigh) << c.text;
        EXPECT_EQ(tolerance.reference, c.reference) << c.text;
    }
}

TEST(ReftestManifest, LinesOfOneTestMakeOneCase)
{
    std::vector<std::string> problems;
    // The three a/t1.html lines join into one case although a/t2.html stands between them, and
    // cases keep the order in which their tests first appear.
    std::vector<ReftestCase> cases = parseManifest("# test\treference\trelation\tfuzzy\n"
                                                   "a/t1.html\ta/r1.html\tmatch\t\n"
                                                   "a/t2.html\ta/r2.html\tmismatch\r\n"
                                                   "\n"
                                                   "a/t1.html\treference/r3.html\tmatch\t0-1;0-4\n"
                                                   "a/t1.html\ta/r4.html\tmismatch\n",
        problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].test, "a/t1.html");
    ASSERT_EQ(cases[0].matches.size(), 2u);
    EXPECT_EQ(cases[0].matches[0].path, "a/r1.html");
    // An empty fuzzy field means an exact comparison.
    EXPECT_EQ(cases[0].matches[0].tolerance.maxDifferenceHigh, 0u);
    EXPECT_EQ(cases[0].matches[1].path, "reference/r3.html");
    EXPECT_EQ(cases[0].matches[1].tolerance.totalPixelsHigh, 4u);
    ASSERT_EQ(cases[0].mismatches.size(), 1u);
    EXPECT_EQ(cases[0].mismatches[0].path, "a/r4.html");
    EXPECT_EQ(cases[1].test, "a/t2.html");
    ASSERT_EQ(cases[1].mismatches.size(), 1u);
    // The carriage return of a CRLF line is not part of the relation.
    EXPECT_TRUE(cases[1].manifestError.empty()) << cases[1].manifestError;
}

TEST(ReftestManifest, ToleranceNamedForAReferenceAppliesOnlyToIt)
{
    std::vector<std::string> problems;
    // The reference named in a tolerance is resolved from the test's folder: in css/a/,
    // ../reference/r.html becomes css/reference/r.html. That is the first line's reference but not
    // the second's, which stays exact. A leading slash starts from the suite's root.
    std::vector<ReftestCase> cases = parseManifest(
        "css/a/t.html\tcss/reference/r.html\tmatch\t../reference/r.html:0-3;0-9\n"
        "css/a/t.html\tcss/a/other.html\tmatch\t../reference/r.html:0-3;0-9\n"
        "css/a/u.html\tcss/a/r.html\tmatch\t/css/a/r.html:0-1;0-2\n",
        problems);
    ASSERT_EQ(cases.size(), 2u);
    ASSERT_EQ(cases[0].matches.size(), 2u);
    EXPECT_EQ(cases[0].matches[0].tolerance.maxDifferenceHigh, 3u);
    EXPECT_EQ(cases[0].matches[1].tolerance.maxDifferenceHigh, 0u);
    EXPECT_EQ(cases[0].matches[1].tolerance.totalPixelsHigh, 0u);
    ASSERT_EQ(cases[1].matches.size(), 1u);
    EXPECT_EQ(cases[1].matches[0].tolerance.totalPixelsHigh, 2u);
}

TEST(ReftestManifest, UnreadableLinesMakeTheirTestAnError)
{
    std::vector<std::string> problems;
    std::vector<ReftestCase> cases = parseManifest("t1.html\tr.html\tequals\n"
                                                   "t2.html\n"
                                                   "t3.html\tr.html\tmatch\tsome-fuzz\n"
                                                   "\tr.html\tmatch\n"
                                                   "t4.html\tr.html\tmatch\n",
        problems);
    ASSERT_EQ(cases.size(), 4u);
    EXPECT_NE(cases[0].manifestError.find("line 1: unknown relation 'equals'"), std::string::npos) << cases[0].manifestError;
    EXPECT_NE(cases[1].manifestError.find("line 2"), std::string::npos);
    EXPECT_NE(cases[2].manifestError.find("unreadable fuzzy tolerance"), std::string::npos);
    EXPECT_TRUE(cases[3].manifestError.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 4"), std::string::npos);
}

} // namespace
