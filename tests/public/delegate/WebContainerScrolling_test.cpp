// The host's scroll operations move the main document's viewport: a page
// served by the loopback server, scrolled through the container and painted
// into the host's buffer.
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"

#include "LoopbackServer.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

// Both tests create a container between Vexa::Initialize and Vexa::Finalize and destroy it before
// finalizing. The first loads a tall page, then checks each scroll twice: the offset is read back
// straight after the call, while the pixels are polled for, since a repaint is only requested and
// arrives later. The second sets device pixel ratios and checks both the value kept and the lines
// logged.
constexpr unsigned kWidth = 320;
constexpr unsigned kHeight = 240;
constexpr uint32_t kRed = 0xffff0000u;
constexpr uint32_t kWhite = 0xffffffffu;

TEST(WebContainerScrolling, ScrollToAndScrollByMoveThePaintedPageWithinItsContent)
{
    VexaTest::LoopbackServer server(VexaTest::LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    std::string files = server.directory() + "/files";
    mkdir(files.c_str(), 0700);
    // A red stripe 300 px down the document, the body 3000 px tall with its
    // default 8 px margins.
    VexaTest::writeWholeFile(files + "/tall.html",
        "<!DOCTYPE html><body style='height:3000px'>"
        "<div "
        "style='position:absolute;left:0;top:300px;width:320px;height:10px;background:#f00'></"
        "div></body>");

    const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-scrolling");
    ASSERT_FALSE(dataFolder.empty());
    VexaDelegate::Vexa::Initialize(dataFolder.c_str());
    // Zero is neither kRed nor kWhite, so a colour check cannot pass on pixels that were never
    // painted. The engine paints into this memory, so it has to outlive the container.
    std::vector<uint32_t> buffer(kWidth * kHeight, 0);
    WebContainer* container = VexaDelegate_WebContainer_CreateWithBuffer(
        buffer.data(), kWidth, kHeight, kWidth * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
    std::atomic<int> loads { 0 };
    container->RegisterOnPageLoadedHandler([&](WebContainer*, const std::string&) { ++loads; });
    container->LoadURL(server.url("/files/tall.html"));
    ASSERT_TRUE(waitUntil([&] { return loads > 0; }));

    EXPECT_EQ(container->GetScrollY(), 0);
    container->ScrollTo(0, 300);
    EXPECT_EQ(container->GetScrollX(), 0);
    EXPECT_EQ(container->GetScrollY(), 300);
    container->SetNeedsFullRepainting();
    // Scrolled by 300, the stripe's document rows 300 to 309 land on buffer rows 0 to 9. The two
    // pixels are its first and last corners, and row 10 is already page background.
    EXPECT_TRUE(waitUntil([&] { return buffer[0] == kRed && buffer[9 * kWidth + 319] == kRed; }));
    EXPECT_EQ(buffer[10 * kWidth], kWhite);

    container->ScrollBy(0, 100000);
    // The overshoot stops at the largest offset: 3000 px of body plus two 8 px margins, less the
    // 240 px viewport, gives 2776.
    EXPECT_EQ(container->GetScrollY(), 3000 + 16 - static_cast<int>(kHeight));
    container->ScrollBy(0, -10);
    EXPECT_EQ(container->GetScrollY(), 3000 + 16 - static_cast<int>(kHeight) - 10);
    container->ScrollTo(-5, -5);
    EXPECT_EQ(container->GetScrollX(), 0);
    EXPECT_EQ(container->GetScrollY(), 0);
    container->SetNeedsFullRepainting();
    // The stripe is back 300 px down.
    EXPECT_TRUE(
        waitUntil([&] { return buffer[0] == kWhite && buffer[(kHeight - 1) * kWidth] == kWhite; }));

    container->Destroy();
    VexaDelegate::Vexa::Finalize();
}

TEST(WebContainerScrolling, ADevicePixelRatioThatIsNotAboveZeroIsRefused)
{
    const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-scrolling");
    ASSERT_FALSE(dataFolder.empty());
    VexaDelegate::Vexa::Initialize(dataFolder.c_str());
    WebContainer* container
        = WebContainer::Create(kWidth, kHeight, 1.0f, "DejaVu Sans", "en-US", "UTC");
    // Differs from the 1.0 given at creation, so a refused value that reset the ratio would show.
    container->SetDevicePixelRatio(2.0f);
    VexaTest::LogCapture log;
    // NaN compares false with everything, so a plain "ratio <= 0" test would let it through.
    for (float ratio : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() }) {
        container->SetDevicePixelRatio(ratio);
        EXPECT_EQ(container->GetDevicePixelRatio(), 2.0f) << ratio;
    }
    std::vector<VexaTest::LogLine> refused = log.linesContaining("Refused device pixel ratio");
    // Stops the test on a wrong count, because refused[0] is read next.
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[0].priority, 5);
    container->Destroy();
    VexaDelegate::Vexa::Finalize();
}

} // namespace
