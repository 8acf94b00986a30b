// A GL container renders through the system's software GL (EGL surfaceless)
// and its frames, read back with glReadPixels, match the software
// renderer's buffer within 2 per channel on every pixel. Skipped where no
// EGL device answers.
#include <gtest/gtest.h>

#if !VEXA_HAVE_GL

TEST(GLRendering, NeedsTheGLPath) { GTEST_SKIP() << "this build has no GL path (EGL or GLES 2 missing)"; }

#else

#include "Quendril.h"
#include "core/page/WebView.h"
#include "core/paint/LayerTiles.h"
#include "core/paint/StackingContext.h"
#include "core/render/RendererGL.h"
#include "public/delegate/Settings.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EGLTestTarget.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

constexpr unsigned kGLViewWidth = 320;
constexpr unsigned kGLViewHeight = 240;
constexpr int kTolerance = 2;

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

Quendril::WebView* viewOf(WebContainer* container)
{
    return static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
}

// A software and a GL container of the same size, showing the same pages.
class GLRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_target = std::make_unique<VexaTest::EGLTestTarget>(kGLViewWidth, kGLViewHeight);
        if (!m_target->usable())
            GTEST_SKIP() << "no EGL device answers (" << m_target->error() << "): the GL path is not tested here";
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-gl");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
        m_initialized = true;
        m_buffer.assign(kGLViewWidth * kGLViewHeight, 0);
        m_software = VexaDelegate_WebContainer_CreateWithBuffer(
            m_buffer.data(), kGLViewWidth, kGLViewHeight, kGLViewWidth * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
        m_software->RegisterOnRenderedHandler([this](WebContainer*, const WebContainer::RenderResult&) { ++m_softwareRenders; });
        WebContainer::WebContainerArguments arguments { kGLViewWidth, kGLViewHeight, 1.0f, "DejaVu Sans", "en-US", "UTC" };
        m_gl = WebContainer::CreateGL(arguments, m_target->configuration());
        for (WebContainer* container : { m_software, m_gl })
            container->RegisterOnPageLoadedHandler([this](WebContainer*, const std::string&) { ++m_loads; });
    }

    void TearDown() override
    {
        if (m_software)
            m_software->Destroy();
        if (m_gl)
            m_gl->Destroy();
        if (m_target && m_target->usable())
            VexaTest::onEngineThread([this] { m_target->releaseCurrent(); });
        if (m_initialized)
            VexaDelegate::Vexa::Finalize();
    }

    void forceCompositing()
    {
        VexaTest::onEngineThread([this] {
            for (WebContainer* container : { m_software, m_gl })
                viewOf(container)->setCompositeModeSwitch(Quendril::WebView::CompositeModeSwitch::Always);
        });
    }

    void load(const std::string& html)
    {
        int before = m_loads;
        m_software->LoadData(html);
        m_gl->LoadData(html);
        ASSERT_TRUE(waitUntil([&] { return m_loads >= before + 2; }));
    }

    // Both painted again in full; the GL frame as read back.
    std::vector<uint32_t> repaint()
    {
        // Let the pages settle (images, style sheets), then paint once more.
        for (int round = 0; round < 2; ++round) {
            int software = m_softwareRenders, presents = m_target->presents();
            m_software->SetNeedsFullRepainting();
            m_gl->SetNeedsFullRepainting();
            EXPECT_TRUE(waitUntil([&] { return m_softwareRenders > software && m_target->presents() > presents; }));
        }
        VexaTest::onEngineThread([] {});
        return m_target->frame();
    }

    // A part of the view (pixels) counted on its own.
    struct Area {
        unsigned left, top, right, bottom;
        bool holds(unsigned x, unsigned y) const { return x >= left && x < right && y >= top && y < bottom; }
    };

    // How many pixels differ by more than the tolerance (outside the area
    // when one is given; inside it, its own count and largest difference).
    size_t differingPixels(const std::vector<uint32_t>& frame, int* largest = nullptr, const Area* area = nullptr,
        size_t* differingInArea = nullptr, int* largestInArea = nullptr)
    {
        size_t differing = 0;
        int worst = 0;
        std::vector<uint32_t> software;
        VexaTest::onEngineThread([&] { software = m_buffer; });
        if (frame.size() != software.size())
            return software.size();
        // VEXA_GL_DUMP=prefix writes both pictures as PPM files to look at.
        if (const char* dump = getenv("VEXA_GL_DUMP")) {
            for (int which = 0; which < 2; ++which) {
                std::ofstream out(std::string(dump) + (which ? "-gl.ppm" : "-sw.ppm"), std::ios::binary);
                out << "P6 " << kGLViewWidth << " " << kGLViewHeight << " 255\n";
                for (uint32_t p : which ? frame : software)
                    out << char((p >> 16) & 255) << char((p >> 8) & 255) << char(p & 255);
            }
        }
        for (size_t i = 0; i < frame.size(); ++i) {
            int difference = VexaTest::channelDifference(frame[i], software[i]);
            if (area && area->holds(i % kGLViewWidth, i / kGLViewWidth)) {
                if (largestInArea)
                    *largestInArea = std::max(*largestInArea, difference);
                if (differingInArea && difference > kTolerance)
                    ++*differingInArea;
                continue;
            }
            worst = std::max(worst, difference);
            if (difference > kTolerance)
                ++differing;
        }
        if (largest)
            *largest = worst;
        return differing;
    }

    std::unique_ptr<VexaTest::EGLTestTarget> m_target;
    bool m_initialized { false };
    std::vector<uint32_t> m_buffer;
    WebContainer* m_software { nullptr };
    WebContainer* m_gl { nullptr };
    std::atomic<int> m_softwareRenders { 0 };
    std::atomic<int> m_loads { 0 };
};

TEST_F(GLRendering, TheLayoutPagesMatchTheSoftwareRenderer)
{
    std::string directory = std::string(VEXA_SOURCE_DIR) + "/tests/layout-pages";
    std::vector<std::string> pages;
    if (DIR* folder = opendir(directory.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
                pages.push_back(name);
        }
        closedir(folder);
    }
    std::sort(pages.begin(), pages.end());
    ASSERT_FALSE(pages.empty());
    VexaTest::onEngineThread([this] {
        EXPECT_EQ(viewOf(m_gl)->renderer()->mode(), Quendril::RendererModeGL);
        EXPECT_EQ(viewOf(m_software)->renderer()->mode(), Quendril::RendererModeSoftware);
    });
    for (const std::string& page : pages) {
        load(readFile(directory + "/" + page));
        int largest = 0;
        size_t differing = differingPixels(repaint(), &largest);
        EXPECT_EQ(differing, 0u) << page << ": " << differing << " pixels differ by more than " << kTolerance
                                 << " (largest difference " << largest << ")";
    }
}

TEST_F(GLRendering, ACompositedScrolledPageMatchesTheSoftwareRenderer)
{
    forceCompositing();
    load("<!DOCTYPE html><body style='margin:0;height:1200px;background:#eef'>"
         "<div style='position:absolute;left:10px;top:120px;width:120px;height:80px;background:#c00;opacity:.5'></div>"
         "<div style='position:absolute;left:150px;top:130px;width:100px;height:60px;background:#080;"
         "transform:translate(12px,7px)'></div>"
         "<div style='position:absolute;left:40px;top:230px;width:90px;height:50px;background:#00c;filter:blur(3px)'></div>"
         "<p style='position:absolute;top:300px'>Text under the layers</p></body>");
    // One moment for both views: the scroll bar fades alike however far
    // apart the two renderings run.
    VexaTest::onEngineThread([this] {
        viewOf(m_software)->setAnimationTime(100000);
        viewOf(m_gl)->setAnimationTime(100000);
    });
    m_software->ScrollTo(0, 100);
    m_gl->ScrollTo(0, 100);
    std::vector<uint32_t> frame = repaint();
    // The blurred box has a layer of its own, blurred by the GL compositor
    // (its tiles are painted without the filter); in software it is
    // painted blurred.
    VexaTest::onEngineThread([this] {
        EXPECT_TRUE(viewOf(m_gl)->compositeMode());
        auto compositorFiltered = [](Quendril::WebView* view) {
            size_t count = 0;
            for (Quendril::StackingContext* layer : view->layers())
                count += layer->tiles() && layer->tiles()->filtersOnCompositor() && layer->tiles()->compositorBlur() > 0;
            return count;
        };
        EXPECT_EQ(compositorFiltered(viewOf(m_gl)), 1u);
        EXPECT_EQ(compositorFiltered(viewOf(m_software)), 0u);
    });
    // The blurred box (40, 130, 90 x 50 after the scroll) with its halo.
    const Area blurred { 40 - 10, 130 - 10, 130 + 10, 180 + 10 };
    int largest = 0, largestBlurred = 0;
    size_t differingBlurred = 0;
    size_t differing = differingPixels(frame, &largest, &blurred, &differingBlurred, &largestBlurred);
    RecordProperty("differingPixels", static_cast<int>(differing + differingBlurred));
    std::printf("composited page: %zu pixels differ by more than %d (largest difference %d); in the blurred box's "
                "halo %zu (largest difference %d)\n",
        differing, kTolerance, largest, differingBlurred, largestBlurred);
    // The scroll bar thumb's ends, the opacity and the transformed layer,
    // and the blurred box's halo (the compositor runs painting's box
    // passes): within the tolerance everywhere.
    EXPECT_EQ(differing, 0u) << "largest difference " << largest;
    EXPECT_EQ(differingBlurred, 0u) << "largest difference in the halo " << largestBlurred;
}

TEST_F(GLRendering, RotatedLayerInsideARotatedClippingParentMatchesTheSoftwareRenderer)
{
    forceCompositing();
    load("<!DOCTYPE html><body style='margin:0;background:#fff'>"
         "<div style='position:absolute;left:60px;top:40px;width:160px;height:140px;overflow:hidden;"
         "transform:rotate(20deg);background:#ddf'>"
         "<div style='position:absolute;left:30px;top:20px;width:150px;height:90px;background:#c60;"
         "transform:rotate(-35deg)'></div></div></body>");
    int largest = 0;
    size_t differing = differingPixels(repaint(), &largest);
    // Edges of rotated shapes are sampled differently (GL filters, cairo
    // takes the nearest pixel): the count is reported, the bulk must match.
    RecordProperty("differingPixels", static_cast<int>(differing));
    std::printf("rotated clipped layer: %zu pixels differ by more than %d (largest difference %d)\n", differing,
        kTolerance, largest);
    EXPECT_LT(differing, kGLViewWidth * kGLViewHeight / 50) << differing << " pixels differ by more than " << kTolerance
                                                << " (largest difference " << largest << ")";
}

TEST_F(GLRendering, ACanvasLayerIsCompositedFromItsSurfaceAsInSoftware)
{
    forceCompositing();
    // One canvas pixel a CSS pixel: the two compositors scale surfaces with
    // different filters.
    load("<!DOCTYPE html><body style='margin:0;background:#fff'><canvas id=c width=80 height=60 style='position:absolute;"
         "left:20px;top:30px;border:3px solid #036;will-change:transform'></canvas><script>"
         "const g = document.getElementById('c').getContext('2d'); g.fillStyle = '#c00'; g.fillRect(0, 0, 40, 30);"
         "g.fillStyle = 'rgba(0, 128, 0, 0.5)'; g.fillRect(20, 20, 50, 30);</script></body>");
    int largest = 0;
    EXPECT_EQ(differingPixels(repaint(), &largest), 0u) << "largest difference " << largest;
    // A drawing reaches the screen through the canvas's own surface: the
    // layers are composited again, no tile is painted.
    uint64_t tilesBefore = 0, tilesAfter = 0;
    VexaTest::onEngineThread([&] { tilesBefore = Quendril::StackingContext::paintedTileCount(); });
    int software = m_softwareRenders, presents = m_target->presents();
    for (WebContainer* container : { m_software, m_gl })
        container->EvaluateJavaScript("g.fillStyle = '#00f'; g.fillRect(50, 0, 30, 20)");
    ASSERT_TRUE(waitUntil([&] { return m_softwareRenders > software && m_target->presents() > presents; }));
    VexaTest::onEngineThread([&] { tilesAfter = Quendril::StackingContext::paintedTileCount(); });
    std::vector<uint32_t> frame = m_target->frame();
    EXPECT_EQ(tilesAfter, tilesBefore);
    // Canvas pixels 50-80 x 0-20 over the content box at (23, 33).
    ASSERT_EQ(frame.size(), static_cast<size_t>(kGLViewWidth * kGLViewHeight));
    EXPECT_EQ(frame[40 * kGLViewWidth + 85] & 0xffffffu, 0x0000ffu);
    EXPECT_EQ(differingPixels(frame, &largest), 0u) << "largest difference " << largest;
}

TEST_F(GLRendering, ShowFpsDrawsTheRateInTheTopLeftCornerAndLogsIt)
{
    VexaTest::LogCapture log;
    for (WebContainer* container : { m_software, m_gl }) {
        VexaDelegate::Settings* settings = container->GetSettings();
        settings->SetValue("--show-fps", "true");
        container->SetSettings(settings);
    }
    load("<!DOCTYPE html><body style='background:#fff'></body>");
    // Frames for a little more than a second: the first period closes.
    auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> frame;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1300))
        frame = repaint();
    std::vector<uint32_t> software;
    VexaTest::onEngineThread([&] { software = m_buffer; });
    // The number is blue, in the 50 x 50 corner and nowhere else.
    auto bluePixels = [](const std::vector<uint32_t>& pixels, unsigned left, unsigned top, unsigned right,
                          unsigned bottom) {
        size_t count = 0;
        for (unsigned y = top; y < bottom; ++y) {
            for (unsigned x = left; x < right; ++x) {
                uint32_t pixel = pixels[y * kGLViewWidth + x];
                if ((pixel & 0xff) > 0x80 && ((pixel >> 16) & 0xff) < 0x80)
                    ++count;
            }
        }
        return count;
    };
    for (const std::vector<uint32_t>* pixels : { &software, &frame }) {
        ASSERT_EQ(pixels->size(), kGLViewWidth * kGLViewHeight);
        EXPECT_GT(bluePixels(*pixels, 0, 0, 50, 50), 10u);
        EXPECT_EQ(bluePixels(*pixels, 60, 60, kGLViewWidth, kGLViewHeight), 0u);
    }
    EXPECT_FALSE(log.linesContaining("#01 FPS: ").empty());
}

} // namespace

#endif
