#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

int logFromHere(int priority)
{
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

TEST(Logging, SourceBaseNameDropsDirectories)
{
    static_assert(Quendril::sourceBaseName("a/b/c.cpp")[0] == 'c', "");
    EXPECT_STREQ(Quendril::sourceBaseName("/x/y/Frame.cpp"), "Frame.cpp");
    EXPECT_STREQ(Quendril::sourceBaseName("Frame.cpp"), "Frame.cpp");
}

void failingCheck()
{
    RELEASE_ASSERT(1 + 1 == 3);
}

void unreachablePath()
{
    RELEASE_ASSERT_NOT_REACHED();
}

TEST(LoggingDeathTest, ReleaseAssertLogsFileFunctionLineThenAborts)
{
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
