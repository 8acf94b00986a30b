// Host callbacks wrapped for the engine: each adapter turns the payload the
// engine raises into the host's arguments, passes the container it was
// registered on, and frees what it owns after the host returns.
#include "platform/text/String.h"
#include "public/delegate/HostHandlerAdapters.h"
#include "public/delegate/HostHandlerPayloads.h"
#include "public/delegate/ResourceError.h"
#include "public/delegate/Vexa.h"
#include "support/EngineThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace VexaDelegate;
using VexaTest::onEngineThread;

// Feeds hand-built payloads to the host adapters and checks what the host callback receives. The
// fixture starts Vexa on a fresh data folder before a test and finalizes it afterwards. A test
// wraps a lambda with an adapter, calls the result at once with a payload, and lets the lambda
// write into locals captured by reference. Those locals are compared after onEngineThread returns,
// so the tests depend on that call blocking until its work has run.
class HostHandlerAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-adapters");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
    }
    void TearDown() override { VexaDelegate::Vexa::Finalize(); }

    // Any address stands for the container: adapters only hand it back.
    WebContainer* container = reinterpret_cast<WebContainer*>(0x1000);
};

TEST_F(HostHandlerAdapters, CollectedPayloadsBecomeHostArguments)
{
    std::vector<std::string> seen;
    onEngineThread([&] {
        auto* page = new PageEventInfo;
        // The bytes c3 a9 are one non-ASCII character in UTF-8. The host must get the same two
        // bytes back, so a conversion through Latin-1 or ASCII would fail the comparison.
        page->url = Quendril::String::fromUTF8("http://h\xc3\xa9.example/");
        adaptUrlHandler(container, [&](WebContainer* c, const std::string& url) {
            EXPECT_EQ(c, container);
            seen.push_back(url);
        })(page);

        auto* progress = new ProgressInfo;
        progress->progress = 99;
        adaptProgressHandler(container, [&](WebContainer* c, int value) {
            EXPECT_EQ(c, container);
            seen.push_back(std::to_string(value));
        })(progress);

        // The description is left unset: from code 2 the host is expected to read
        // "HostLookupError", so the text is derived from the number.
        auto* error = new ReceivedErrorInfo;
        error->errorCode = 2;
        error->url = Quendril::String::fromUTF8("http://nowhere.invalid/");
        adaptReceivedErrorHandler(container, [&](WebContainer* c, ResourceError* e) {
            EXPECT_EQ(c, container);
            seen.push_back(std::to_string(e->GetErrorCode()) + " " + e->GetDescription() + " "
                + e->GetUrl());
        })(error);

        // There is no payload for this callback, so the adapter has to work with a null argument.
        adaptIdleHandler(container, [&](WebContainer* c) {
            EXPECT_EQ(c, container);
            seen.push_back("idle");
        })(nullptr);
    });
    EXPECT_EQ(seen,
        (std::vector<std::string> { "http://h\xc3\xa9.example/", "99",
            "2 HostLookupError http://nowhere.invalid/", "idle" }));
}

TEST_F(HostHandlerAdapters, ProcessHeapPayloadsAreDeletedAfterTheHostReturns)
{
    // Run under a leak checker these show the records go; here they show
    // that the host saw every field before they went.
    std::string download, dropdown, alert;
    onEngineThread([&] {
        adaptDownloadStartHandler(container,
            [&](WebContainer*, const std::string& url, const std::string& agent,
                const std::string& disposition, const std::string& mime, long length) {
                // The length of -1 has to arrive signed; the joined text ends in "|-1".
                download = url + "|" + agent + "|" + disposition + "|" + mime + "|"
                    + std::to_string(length);
            })(new DownloadStartInfo { "http://a/f.zip", "UA", "attachment", "application/zip",
            -1 });

        // The record points to a separately allocated vector, and the test deletes neither. With
        // index 1 the lambda builds "one,two,three," and then appends "1".
        auto* items = new std::vector<std::string> { "one", "two", "three" };
        adaptDropdownMenuHandler(container,
            [&](WebContainer*, const std::vector<std::string>* options, int selected) {
                for (const std::string& option : *options)
                    dropdown += option + ",";
                dropdown += std::to_string(selected);
            })(new DropdownMenuInfo { items, 1 });

        adaptAlertHandler(container,
            [&](WebContainer*, const std::string& origin, const std::string& message) {
                alert = origin + ": " + message;
            })(new AlertInfo { "http://a", "hello" });
    });
    EXPECT_EQ(download, "http://a/f.zip|UA|attachment|application/zip|-1");
    EXPECT_EQ(dropdown, "one,two,three,1");
    EXPECT_EQ(alert, "http://a: hello");
}

TEST_F(HostHandlerAdapters, DebuggerHandlersAnswerThroughTheRaisersVariable)
{
    bool answer = false;
    // This record lives on the stack, so its adapter must not delete it. The handler's bool
    // reference has to alias answer; writing to a copy would leave it false.
    DebuggerHandlerInfo info { "script.js", 9, &answer };
    adaptDebuggerHandler([](const std::string& text, int value, bool& out) {
        out = text == "script.js" && value == 9;
    })(&info);
    EXPECT_TRUE(answer);
}

// Needs no running engine, hence no fixture. There are 64 units to a pixel: 127 gives 1 and 128
// gives 2. The negative cases tell truncation from flooring, since -1 must give 0 and -127 must
// give -1, where a floor would give -1 and -2.
TEST(RenderedRectangle, LayoutUnitsTruncateTowardZero)
{
    const std::pair<int32_t, long> cases[] = { { -1, 0 }, { 127, 1 }, { 128, 2 }, { -64, -1 },
        { -127, -1 }, { 0, 0 } };
    for (const auto& [units, pixels] : cases)
        EXPECT_EQ(layoutUnitsToPixels(units), pixels) << units;
}

} // namespace
