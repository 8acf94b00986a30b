/*
 * Checks the text and the number of lines that the logging functions print, and how release
 * assertions end the process. The logging tests create a capture object first, log, then read back
 * what it recorded and compare the full message, prefix included. Paging is state shared by the
 * log calls: startLogPage() begins counting repeated warnings and prints the counts of the page
 * before, endLogPage() prints the last counts and turns the counting off. A test that starts a
 * page therefore has to end it, or later tests would lose their repeated warnings.
 */
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int logFromHere(int priority)
{
    // The log statement must stay directly below this line: the + 1 is what makes the returned
    // number equal the one the macro records for itself.
    int line = __LINE__ + 1;
    QUENDRIL_LOG_AT(priority, "value %d", 7);
    return line;
}

TEST(Logging, LinesCarryTagPriorityAndLocationPrefix)
{
    for (int priority : { 4, 5, 6 }) {
        VexaTest::LogCapture capture;
        int line = logFromHere(priority);
        auto lines = capture.lines();
        // An ASSERT rather than an EXPECT, because the checks below index the first element and an
        // empty list must end the test here.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, priority);
        EXPECT_EQ(lines[0].tag, "Quendril");
        EXPECT_EQ(lines[0].message,
            "Logging_test.cpp: logFromHere(" + std::to_string(line) + ") > 1.3.7: value 7");
    }
}

TEST(Logging, ExplicitLocationIsUsedAsGiven)
{
    VexaTest::LogCapture capture;
    Quendril::logWithLocation(5, "Style", "parseDeclaration", 42, "CSSParser: Unsupported property: %s",
        "col\xc3\xb6r");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message,
        "Style: parseDeclaration(42) > 1.3.7: CSSParser: Unsupported property: col\xc3\xb6r");
}

TEST(Logging, LongMessagesAreNotCut)
{
    VexaTest::LogCapture capture;
    std::string longText(5000, 'x');
    Quendril::logWithLocation(4, "F", "f", 1, "%s", longText.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "F: f(1) > 1.3.7: " + longText);
}

TEST(Logging, APageLogsEachWarningOnceAndCountsTheRepeats)
{
    VexaTest::LogCapture capture;
    auto warn = [](int line, const char* text) { Quendril::logWithLocation(5, "F.cpp", "f", line, "%s", text); };
    // Taking the messages also clears the capture, so each expectation sees only what was printed
    // since the call before it.
    auto messages = [&] {
        std::vector<std::string> texts;
        for (const auto& line : capture.lines())
            texts.push_back(line.message);
        capture.clear();
        return texts;
    };
    using Texts = std::vector<std::string>;
    // Outside a page every line prints.
    warn(1, "a");
    warn(1, "a");
    EXPECT_EQ(messages(), (Texts { "F.cpp: f(1) > 1.3.7: a", "F.cpp: f(1) > 1.3.7: a" }));

    Quendril::startLogPage();
    for (int i = 0; i < 3; ++i) {
        warn(1, "a");
        warn(2, "a"); // another place, another warning
        warn(1, "b");
        Quendril::logWithLocation(6, "F.cpp", "f", 1, "an error"); // errors always print
    }
    warn(3, "once");
    Texts page = messages();
    // Twelve calls in the loop print six lines: three distinct warnings once each and the error
    // three times. The single "once" warning makes seven.
    EXPECT_EQ(page.size(), 7u);
    EXPECT_EQ(std::count(page.begin(), page.end(), "F.cpp: f(1) > 1.3.7: a"), 1);
    EXPECT_EQ(std::count(page.begin(), page.end(), "F.cpp: f(1) > 1.3.7: an error"), 3);

    // The next page prints the counts of the last in one line and starts over.
    Quendril::startLogPage();
    EXPECT_EQ(messages(),
        (Texts { "Repeated warnings of the page: \"a\" 2 more times; \"a\" 2 more times; \"b\" 2 more times" }));
    warn(1, "a");
    warn(1, "a");
    // Ending the page prints its counts at once, and the next warning prints as it would outside a
    // page.
    Quendril::endLogPage();
    EXPECT_EQ(messages(), (Texts { "F.cpp: f(1) > 1.3.7: a", "Repeated warnings of the page: \"a\" 1 more time" }));
    warn(1, "a");
    EXPECT_EQ(messages().size(), 1u);
}

// A warning repeated back to back is counted by the last one remembered:
// only the same file name, line and whole text are the same warning, and a
// new page forgets it.
TEST(Logging, BackToBackWarningsAreCountedAsTheSameOnlyWhenEqual)
{
    VexaTest::LogCapture capture;
    std::string otherCopyOfFile = "F.cpp"; // same name at another address
    struct Warning {
        const char* file;
        int line;
        const char* text;
        bool prints;
    };
    const Warning sequence[] = {
        { "F.cpp", 1, "ab", true },
        { "F.cpp", 1, "ab", false },
        { otherCopyOfFile.c_str(), 1, "ab", false },
        { "F.cpp", 1, "a", true }, // a shorter text
        { "F.cpp", 1, "abc", true }, // a longer one
        { "F.cpp", 2, "abc", true }, // another line
        { "G.cpp", 2, "abc", true }, // another file
        { "G.cpp", 2, "abc", false },
        { "F.cpp", 1, "ab", false }, // seen before, not last
    };
    Quendril::startLogPage();
    for (int round = 0; round < 2; ++round) {
        for (const Warning& warning : sequence) {
            capture.clear();
            Quendril::logWithLocation(5, warning.file, "f", warning.line, "%s", warning.text);
            EXPECT_EQ(capture.lines().size(), warning.prints ? 1u : 0u)
                << "round " << round << ": " << warning.file << ":" << warning.line << " " << warning.text;
        }
        capture.clear();
        // The counts of the page, then a fresh start for the next round.
        Quendril::startLogPage();
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "Repeated warnings of the page: \"ab\" 3 more times; \"abc\" 1 more time");
    }
    Quendril::endLogPage();
}

TEST(Logging, SourceBaseNameDropsDirectories)
{
    // Evaluated by the compiler, so the function must stay usable in constant expressions.
    static_assert(Quendril::sourceBaseName("a/b/c.cpp")[0] == 'c', "");
    EXPECT_STREQ(Quendril::sourceBaseName("/x/y/Frame.cpp"), "Frame.cpp");
    EXPECT_STREQ(Quendril::sourceBaseName("Frame.cpp"), "Frame.cpp");
}

void failingCheck()
{
    // The check sits in a function of its own so that the expected message can name it.
    RELEASE_ASSERT(1 + 1 == 3);
}

void unreachablePath()
{
    RELEASE_ASSERT_NOT_REACHED();
}

TEST(LoggingDeathTest, ReleaseAssertLogsFileFunctionLineThenAborts)
{
    // The pattern is a regular expression matched against the standard error of the child process
    // that dies. The parentheses are escaped, and the line number is matched as digits so that
    // moving the function does not break the test.
    EXPECT_DEATH(failingCheck(),
        "E/Quendril: Logging_test.cpp: failingCheck\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT\n");
    EXPECT_DEATH(unreachablePath(),
        "E/Quendril: Logging_test.cpp: unreachablePath\\([0-9]+\\) > 1.3.7: "
        "RELEASE_ASSERT_NOT_REACHED");
}

TEST(Logging, PassingReleaseAssertDoesNothing)
{
    VexaTest::LogCapture capture;
    RELEASE_ASSERT(2 + 2 == 4);
    EXPECT_TRUE(capture.lines().empty());
}

} // namespace
