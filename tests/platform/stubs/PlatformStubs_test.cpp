/*
 * Checks the cache path lookup against a controlled environment, and the text that plume_print
 * hands to a log sink. Each path row runs in a fresh ScopedEnvironment, and the print test reads
 * its lines back from a LogCapture.
 */
#include "ScopedEnvironment.h"
#include "platform/stubs/engine/app_cache_path.h"
#include "platform/stubs/engine/plume_print.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AppCachePath, FollowsXdgThenHomeThenTemp)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* tmpdir;
        const char* expected;
    };
    // Rows go from the first choice to the last: an absolute XDG_CACHE_HOME wins, a relative one
    // is passed over for HOME, and a slash ending HOME is not doubled before .cache.
    const Case cases[] = {
        { "/x/cache", "/home/u", nullptr, "/x/cache" },
        { nullptr, "/home/u", nullptr, "/home/u/.cache" },
        { nullptr, "/home/u/", nullptr, "/home/u/.cache" },
        { "relative", "/home/u", nullptr, "/home/u/.cache" },
        { nullptr, nullptr, "/var/t", "/var/t" },
        { nullptr, nullptr, nullptr, "/tmp" },
    };
    for (const Case& c : cases) {
        VexaTest::ScopedEnvironment environment;
        environment.set("XDG_CACHE_HOME", c.xdg);
        environment.set("HOME", c.home);
        environment.set("TMPDIR", c.tmpdir);
        char* path = app_get_cache_path();
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.expected);
        // The returned string is on the malloc heap and belongs to the caller.
        free(path);
    }
}

TEST(PlumePrint, SinkReceivesOneLinePerCallWithoutTrailingNewline)
{
    VexaTest::LogCapture capture;
    plume_print(5, "Tag", "a %s b\n", "x");
    std::string big(3000, 'y');
    plume_print(6, "Other", "%s", big.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, 5);
    EXPECT_EQ(lines[0].tag, "Tag");
    EXPECT_EQ(lines[0].message, "a x b");
    EXPECT_EQ(lines[1].message, big);
}

} // namespace
