/*
 * Checks how completeURLForLoad turns a typed address or path into the URL to load: web addresses
 * come back untouched, and paths become file URLs with symbolic links resolved. Each test gets its
 * own folder holding a page and a link to it. The engine's strings are made and read on the engine
 * thread, and results leave it as std::string.
 */
#include "core/page/WebView.h"
#include "platform/text/String.h"
#include "support/EngineThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace Quendril;
using VexaTest::onEngineThread;

namespace {

class CompleteURLForLoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VexaTest::startEngineThread(); }
    void SetUp() override
    {
        directory = VexaTest::makeTemporaryFolder("vexa-url");
        file = directory + "/page.html";
        std::ofstream(file) << "<p>";
        link = directory + "/link.html";
        ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
        // The temporary folder's own path may contain links too, so the expected path is resolved
        // in full and not put together from the folder's name.
        char resolved[PATH_MAX];
        ASSERT_NE(realpath(file.c_str(), resolved), nullptr);
        realFile = resolved;
    }
    static std::string complete(const std::string& text)
    {
        std::string result;
        onEngineThread([&] { result = completeURLForLoad(String::fromUTF8(text))->toUTF8String(); });
        return result;
    }

    std::string directory;
    std::string file;
    std::string link;
    std::string realFile;
};

TEST_F(CompleteURLForLoadTest, WebSchemesStayUnchanged)
{
    onEngineThread([] {
        for (const char* text : { "https://a.test/x", "http://a.test", "about:blank", "data:,hi" }) {
            String* input = String::fromUTF8(text);
            // Compares pointers: the very same String must come back, not an equal copy.
            EXPECT_EQ(completeURLForLoad(input), input) << text;
        }
    });
}

TEST_F(CompleteURLForLoadTest, PathsBecomeFileURLs)
{
    // std::filesystem::relative resolves links first, so this path already leads to the real file;
    // the cases with link itself test the resolving.
    std::string relative = std::filesystem::relative(link, std::filesystem::current_path());
    ASSERT_NE(relative.front(), '/');
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        { relative, "file://" + realFile },
        { link, "file://" + realFile },
        { "file://" + link, "file://" + realFile },
        { "/no/such/page.html", "file:///no/such/page.html" },
        { "FILE:///no/such/page.html", "FILE:///no/such/page.html" },
        // Scheme prefixes are case-sensitive.
        { "HTTP://a.test/", "file://HTTP://a.test/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(complete(c.input), c.expected) << c.input;
}

} // namespace
