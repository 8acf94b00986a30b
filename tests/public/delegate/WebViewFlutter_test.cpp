// The WebView facade and the Flutter bridge: handlers receive the WebView,
// a compositor scale that is not a number above 0 is ignored, and GL
// bridges share one EGL context on the Wayland display (a headless
// compositor here), which lives as long as the last of them.
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebViewFlutter.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using VexaDelegate::WebContainer;
using VexaDelegate::WebView;
using VexaDelegate::WebViewFlutter;
using VexaTest::waitUntil;

// Each test gets an engine initialised on a folder of its own. TearDown finalizes the engine
// before it stops the compositor, so the Wayland display is still served while the engine shuts
// down.
class Bridges : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_directory = VexaTest::makeTemporaryFolder("vexa-bridge");
        ASSERT_FALSE(m_directory.empty());
        VexaDelegate::Vexa::Initialize(m_directory.c_str());
    }
    void TearDown() override
    {
        VexaDelegate::Vexa::Finalize();
        stopCompositor();
    }

    // A headless Wayland compositor on a socket of its own; false when none
    // starts.
    bool startCompositor()
    {
        std::string runtime = m_directory + "/xdg";
        mkdir(runtime.c_str(), 0700);
        // Both variables are set before the fork, so weston creates its socket under this folder
        // and Wayland clients in this process look for it in the same place.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "vexa-bridge-test", 1);
        m_compositor = fork();
        if (m_compositor == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("weston", "weston", "--backend=headless-backend.so", "--socket=vexa-bridge-test", "--idle-time=0",
                static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process; the parent notices the failure only because the socket
            // never appears.
            _exit(127);
        }
        std::string socket = runtime + "/vexa-bridge-test";
        // The socket file is the sign that weston is ready. Without weston the call takes the full
        // five seconds and then returns false.
        return waitUntil([&] { return access(socket.c_str(), F_OK) == 0; }, std::chrono::milliseconds(5000));
    }
    void stopCompositor()
    {
        // 0 means nothing was started and -1 that fork failed. Neither may reach kill, which would
        // signal the whole process group for 0 and every process it may signal for -1.
        if (m_compositor <= 0)
            return;
        kill(m_compositor, SIGTERM);
        // Reaps the child so that no zombie stays behind; the reset to 0 then turns a second call
        // into a no-op.
        waitpid(m_compositor, nullptr, 0);
        m_compositor = 0;
    }

    std::string m_directory;
    pid_t m_compositor { 0 };
};

// What one bridge draws into and reports to. Its handlers keep a reference, so a test calls
// Destroy on the view before this object leaves scope.
struct Images {
    brix_surface_h image { brix_surface_create(32, 24, BRIX_FORMAT_ARGB8888) };
    std::atomic<int> painted { 0 };
    ~Images() { brix_surface_destroy(image); }
};

WebViewFlutter* bridge(Images& images, bool software, unsigned width = 32, unsigned height = 24)
{
    return new WebViewFlutter(0, 0, width, height, 1.0f, "DejaVu Sans", "en-US", "UTC",
        [&images] { return WebContainer::ExternalImageInfo { images.image }; },
        [&images](WebContainer*, bool painted) {
            // Calls that report nothing painted are not counted, so painted > 0 means that a frame
            // was really drawn.
            if (painted)
                ++images.painted;
        },
        software);
}

TEST(BridgeCompositorScale, OnlyAFiniteScaleAboveZeroChangesTheSize)
{
    struct Case {
        const char* text;
        unsigned width;
        unsigned height;
        float ratio;
    };
    // Only "2" alters the size: 1920 / 2 = 960 and 1080 / 2 = 540. "1" is a valid scale without
    // effect on it, and a null text stands for an unset variable.
    const Case cases[] = {
        { nullptr, 1920, 1080, 1.5f },
        { "1", 1920, 1080, 1.5f },
        { "2", 960, 540, 0.5f },
        { "0", 1920, 1080, 1.5f },
        { "-2", 1920, 1080, 1.5f },
        { "text", 1920, 1080, 1.5f },
        { "nan", 1920, 1080, 1.5f },
        { "inf", 1920, 1080, 1.5f },
    };
    for (const Case& test : cases) {
        if (test.text)
            setenv("VEXA_GL_COMPOSITOR_SCALE", test.text, 1);
        else
            unsetenv("VEXA_GL_COMPOSITOR_SCALE");
        // Fresh values for each round, because applyCompositorScale changes its arguments in
        // place.
        unsigned width = 1920, height = 1080;
        float ratio = 1.5f;
        WebViewFlutter::applyCompositorScale(width, height, ratio);
        EXPECT_EQ(width, test.width) << (test.text ? test.text : "unset");
        EXPECT_EQ(height, test.height) << (test.text ? test.text : "unset");
        EXPECT_EQ(ratio, test.ratio) << (test.text ? test.text : "unset");
    }
    unsetenv("VEXA_GL_COMPOSITOR_SCALE");
}

TEST_F(Bridges, TheFacadeHandsItsHandlersTheWebViewAndNoNativeHandle)
{
    Images images;
    setenv("VEXA_GL_COMPOSITOR_SCALE", "0", 1);
    WebView* view = bridge(images, true, 40, 30);
    unsetenv("VEXA_GL_COMPOSITOR_SCALE");
    EXPECT_EQ(view->GetNativeHandle(), nullptr);
    // A scale of "0" leaves the size as the host gave it.
    EXPECT_EQ(view->FetchWebContainer()->Width(), 40u);
    EXPECT_EQ(view->FetchWebContainer()->Height(), 30u);
    // Atomic because the test polls it while the handler may store from the engine's side.
    std::atomic<WebView*> loadedBy { nullptr };
    view->RegisterOnPageLoadedHandler([&](WebView* from, const std::string&) { loadedBy = from; });
    view->LoadData("<p>bridge</p>");
    EXPECT_TRUE(waitUntil([&] { return loadedBy.load() != nullptr; }));
    EXPECT_EQ(loadedBy.load(), view);
    // A software bridge does not count as a GL bridge.
    EXPECT_EQ(WebViewFlutter::liveGLBridges(), 0);
    view->Destroy();
}

#if VEXA_HAVE_WAYLAND_EGL
TEST_F(Bridges, TheSecondGLBridgeKeepsRenderingWhenTheFirstIsDestroyed)
{
    if (!startCompositor())
        GTEST_SKIP() << "no headless Wayland compositor (weston) starts here";
    VexaTest::LogCapture log;
    Images first, second;
    WebView* one = bridge(first, false);
    WebView* two = bridge(second, false);
    // A count below 2 means that GL set-up failed for a bridge. Both views are destroyed first
    // because GTEST_SKIP returns from the test at once.
    if (WebViewFlutter::liveGLBridges() != 2) {
        one->Destroy();
        two->Destroy();
        GTEST_SKIP() << "no EGL pbuffer configuration on the Wayland display (the software GL driver offers none there)";
    }
    one->LoadData("<p>one</p>");
    two->LoadData("<p>two</p>");
    EXPECT_TRUE(waitUntil([&] { return first.painted > 0 && second.painted > 0; }));
    one->Destroy();
    EXPECT_EQ(WebViewFlutter::liveGLBridges(), 1);
    // Read after the first bridge is gone, so the wait below needs a frame counted since then;
    // earlier frames of the second bridge cannot satisfy it.
    int before = second.painted;
    two->FetchWebContainer()->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return second.painted > before; }));
    EXPECT_TRUE(log.linesContaining("Made current failed").empty());
    two->Destroy();
    EXPECT_EQ(WebViewFlutter::liveGLBridges(), 0);
    // The shared state is made again for a later bridge.
    Images third;
    WebView* three = bridge(third, false);
    EXPECT_EQ(WebViewFlutter::liveGLBridges(), 1);
    three->LoadData("<p>three</p>");
    EXPECT_TRUE(waitUntil([&] { return third.painted > 0; }));
    three->Destroy();
}
#endif

} // namespace
