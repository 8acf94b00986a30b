// A host resize reaches the page: the viewport media queries are evaluated
// again (the next painting follows them), the window hears "resize" when
// the size changed, and matchMedia lists report their changes.
#include "PageScriptTestSupport.h"

#include "core/css/media/MediaQueryList.h"
#include "core/page/Window.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

// One pixel as alpha, red, green and blue bytes from the top, so both colours are opaque.
constexpr uint32_t kMediaRed = 0xffff0000u;
constexpr uint32_t kMediaWhite = 0xffffffffu;

class ViewportResize : public VexaTest::PageScriptFixture { };

// Needs no script, only pixels: 800 wide is past the rule's 500 and leaves the page white, 400
// falls under it and turns the body red.
TEST(ViewportResizeRendering, AMaxWidthRuleFollowsTheHostsSizeBothWays)
{
    const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-resize");
    ASSERT_FALSE(dataFolder.empty());
    std::string page = dataFolder + "/page.html";
    std::ofstream(page) << "<!DOCTYPE html><style>@media (max-width: 500px) { body { background: red } }</style><body>";
    VexaDelegate::Vexa::Initialize(dataFolder.c_str());
    // Zero is neither expected colour, so a match proves that something was painted. The container
    // draws straight into these vectors, so they must outlive it.
    std::vector<uint32_t> wide(800 * 100, 0);
    std::vector<uint32_t> narrow(400 * 300, 0);
    WebContainer* container = VexaDelegate_WebContainer_CreateWithBuffer(
        wide.data(), 800, 100, 800 * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
    std::atomic<int> loads { 0 };
    container->RegisterOnPageLoadedHandler([&](WebContainer*, const std::string&) { ++loads; });
    container->LoadURL("file://" + page);
    ASSERT_TRUE(waitUntil([&] { return loads > 0; }));

    // Asks for a full repaint on every poll and requires both the first and the last pixel, so a
    // frame that covers only part of the buffer does not count.
    auto painted = [&](const std::vector<uint32_t>& buffer, uint32_t colour) {
        return waitUntil([&] {
            container->SetNeedsFullRepainting();
            return buffer[0] == colour && buffer[buffer.size() - 1] == colour;
        });
    };
    EXPECT_TRUE(painted(wide, kMediaWhite));
    container->UpdateBuffer(narrow.data(), 400, 300, 400 * 4);
    EXPECT_TRUE(painted(narrow, kMediaRed));
    // Wipes the white left from the first painting, which would otherwise satisfy the last check
    // before any new frame.
    std::fill(wide.begin(), wide.end(), 0u);
    container->UpdateBuffer(wide.data(), 800, 100, 800 * 4);
    EXPECT_TRUE(painted(wide, kMediaWhite));
    container->Destroy();
    VexaDelegate::Vexa::Finalize();
}

TEST_F(ViewportResize, ResizeEventsAndMediaQueryListChanges)
{
    loadPage("<!DOCTYPE html><body><script>"
             "addEventListener('resize', () => console.log('resize ' + innerWidth + 'x' + innerHeight));"
             "</script></body>");
    // Notes each report as the media text followed by " on" or " off". The target vector must be
    // set before the listener is added.
    struct Recorder : Quendril::MediaQueryListListener {
        std::vector<std::string>* changes;
        void handleChange(Quendril::MediaQueryList*, Quendril::String* media, bool matches) override
        {
            changes->push_back(media->toUTF8String() + (matches ? " on" : " off"));
        }
    };
    std::vector<std::string> changes;
    VexaTest::onEngineThread([&] {
        Quendril::Window* window = view()->mainContext()->window();
        Quendril::MediaQueryList* list = window->matchMedia(Quendril::String::fromASCII("(min-width: 100px)"));
        auto* recorder = new Recorder;
        recorder->changes = &changes;
        list->addListener(recorder);
        // The same size again: no event, nothing changes.
        window->resize(window->innerWidth(), window->innerHeight());
        // Width 200 turns the query on, 200 again with another height keeps it on, and 90 turns it
        // off: three resize events but two list changes.
        window->resize(200, 50);
        window->resize(200, 60);
        window->resize(90, 60);
        // The recorder points to a vector local to this test, so it must stop listening before the
        // test ends.
        list->removeListener(recorder);
    });
    EXPECT_EQ(loggedText(), "resize 200x50,resize 200x60,resize 90x60");
    EXPECT_EQ(changes, (std::vector<std::string> { "(min-width: 100px) on", "(min-width: 100px) off" }));
}

} // namespace
