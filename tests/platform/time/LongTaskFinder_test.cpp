#include "platform/time/CurrentTime.h"
#include "platform/time/LongTaskFinder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST(CurrentTime, MillisecondsAndMicrosecondsAgree)
{
    uint64_t milliseconds = Quendril::currentTimeInMilliseconds();
    uint64_t microseconds = Quendril::currentTimeInMicroseconds();
    uint64_t after = Quendril::currentTimeInMilliseconds();
    EXPECT_LE(milliseconds, microseconds / 1000);
    EXPECT_LE(microseconds / 1000, after);
}

TEST(LongTaskFinder, LogsOnlyScopesAtOrAboveTheThreshold)
{
    VexaTest::LogCapture capture;
    {
        Quendril::LongTaskFinder finder(2, "slow scope");
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    {
        Quendril::LongTaskFinder finder(60000, "quick scope");
    }
    {
        // A threshold of 0 reports every scope.
        Quendril::LongTaskFinder finder(0, "any scope");
    }
    auto lines = capture.linesContaining("found long task");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, 4);
    const std::string prefix = "found long task slow scope in ";
    size_t at = lines[0].message.find(prefix);
    ASSERT_NE(at, std::string::npos) << lines[0].message;
    std::string rest = lines[0].message.substr(at + prefix.size());
    EXPECT_GE(strtod(rest.c_str(), nullptr), 3.0);
    EXPECT_EQ(rest.substr(rest.size() - 3), " ms");
    EXPECT_NE(lines[1].message.find("found long task any scope in "), std::string::npos);
}

} // namespace
