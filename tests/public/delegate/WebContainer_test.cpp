// Containers made by the factories, driven from a host thread the way hosts
// drive them.
#include "Quendril.h"
#include "core/page/HistoryManager.h"
#include "core/page/WebView.h"
#include "core/render/Renderer.h"
#include "core/render/RendererGL.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "platform/text/String.h"
#include "platform/threading/MainThread.h"
#include "platform/url/ResourceURL.h"
#include "public/delegate/ContainerFactory.h"
#include "public/delegate/HostHandlerPayloads.h"
#include "public/delegate/Settings.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/VexaInstance.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include "FrozenHostCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using VexaDelegate::Settings;
using VexaDelegate::Vexa;
using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

constexpr const char* kDefaultUserAgent
    = "Mozilla/5.0 (like Gecko/54.0 Firefox/54.0) Quendril/1.3.7";

bool urlBecomes(WebContainer* container, const std::string& url)
{
    return waitUntil([&] { return container->GetURL() == url; });
}

// Posted operations of one thread run in order: once a marker posted last
// has arrived, everything posted before it has run.
void flushPosted(WebContainer* container)
{
    static int marker;
    container->SetUserData("flush", &marker);
    EXPECT_TRUE(waitUntil([&] { return container->GetUserData("flush") == &marker; }));
    container->SetUserData("flush", nullptr);
    EXPECT_TRUE(waitUntil([&] { return !container->GetUserData("flush"); }));
}

size_t liveViews()
{
    size_t live = 0;
    VexaTest::onEngineThread([&] { live = VexaDelegate::engineInstance()->liveWebViewCount(); });
    return live;
}

class Containers : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-containers");
        ASSERT_FALSE(dataFolder.empty());
        Vexa::Initialize(dataFolder.c_str());
    }
    void TearDown() override { Vexa::Finalize(); }

    static WebContainer* create(unsigned width = 320, unsigned height = 240, float ratio = 1)
    {
        return WebContainer::Create(width, height, ratio, "DejaVu Sans", "en-US", "UTC");
    }
};

TEST(ContainerViewport, DevicePixelsBecomeWholeCSSPixelsInLayoutUnits)
{
    struct Case {
        unsigned pixels;
        float ratio;
        int32_t units;
    };
    const Case cases[] = {
        { 1920, 1.5f, 81920 },
        { 1080, 1.5f, 46080 },
        { 1000, 3.0f, 21376 }, // 333.33 CSS pixels round up to 334
        { 0, 1.0f, 0 },
        { 4000000000u, 1.0f, 2147483584 }, // reaches 2^31
        { 1, 1e-9f, 2147483584 },
        { 33554431, 1.0f, 2147483584 }, // the last whole pixel below 2^31 / 64
    };
    for (const Case& c : cases)
        EXPECT_EQ(VexaDelegate::viewportLayoutUnits(c.pixels, c.ratio), c.units)
            << c.pixels << " / " << c.ratio;
}

TEST_F(Containers, LoadedPagesReachTheHostWithTheirTitle)
{
    WebContainer* container = create(16, 16);
    std::atomic<int> parsed { 0 }, loaded { 0 };
    container->RegisterOnPageParsedHandler([&](WebContainer*, const std::string&) { ++parsed; });
    container->RegisterOnPageLoadedHandler([&](WebContainer*, const std::string&) { ++loaded; });
    container->LoadData("<!DOCTYPE html><title>A page</title><p>x");
    EXPECT_TRUE(waitUntil([&] { return loaded == 1; }));
    EXPECT_EQ(parsed.load(), 1);
    EXPECT_EQ(container->GetTitle(), "A page");
    container->Destroy();
}

TEST_F(Containers, LoadDataGivesADataURLAndEmptyTextGivesAboutBlank)
{
    WebContainer* container = create();
    EXPECT_EQ(container->GetURL(), "");
    // Loads are posted: a blocking call made right after may run first.
    container->LoadData("abc");
    EXPECT_TRUE(urlBecomes(container, "data:text/html;charset=utf-8;base64,YWJj"));
    container->LoadData("");
    EXPECT_TRUE(urlBecomes(container, "about:blank"));
    container->LoadURL("about:blank#top");
    EXPECT_TRUE(urlBecomes(container, "about:blank#top"));
    // Both loads went into the session history; clearing it empties it.
    EXPECT_TRUE(container->CanGoBack());
    EXPECT_FALSE(container->CanGoForward());
    container->ClearHistory();
    EXPECT_TRUE(waitUntil([&] { return !container->CanGoBack(); }));
    container->Destroy();
}

TEST_F(Containers, LoadURLCompletesPathsIntoFileURLs)
{
    const std::string directory = VexaTest::makeTemporaryFolder("vexa-load");
    ASSERT_FALSE(directory.empty());
    std::string file = directory + "/page.html";
    fclose(fopen(file.c_str(), "w"));
    char* resolved = realpath(file.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string real = resolved;
    free(resolved);

    WebContainer* container = create(16, 16);
    const std::pair<std::string, std::string> cases[] = {
        { "about:blank", "about:blank" },
        { directory + "/./page.html", "file://" + real },
        { "file://" + directory + "/../" + directory.substr(directory.rfind('/') + 1)
                + "/page.html",
            "file://" + real },
        // The scheme test is case-sensitive: this is a path that does not exist.
        { "HTTPS://example.invalid/", "file://HTTPS://example.invalid/" },
        // A URL's scheme is kept in lower case.
        { "FILE:///no/such/file", "file:///no/such/file" },
    };
    for (const auto& [text, url] : cases) {
        container->LoadURL(text);
        EXPECT_TRUE(urlBecomes(container, url)) << text << " gave " << container->GetURL();
    }
    container->Destroy();
}

TEST_F(Containers, HistoryGoesBackAndForthAndReloadReplaces)
{
    WebContainer* container = create(16, 16);
    container->GoBack(); // no page yet: nothing happens
    container->LoadURL("about:blank#one");
    container->LoadData("abc");
    const std::string dataURL = "data:text/html;charset=utf-8;base64,YWJj";
    EXPECT_TRUE(urlBecomes(container, dataURL));
    container->GoBack();
    EXPECT_TRUE(urlBecomes(container, "about:blank#one"));
    EXPECT_TRUE(container->CanGoForward());
    container->GoForward();
    EXPECT_TRUE(urlBecomes(container, dataURL));
    EXPECT_FALSE(container->CanGoForward());
    container->Reload();
    flushPosted(container);
    EXPECT_EQ(container->GetURL(), dataURL);
    // The reload replaced the current entry: one step back is still the first page.
    container->GoBack();
    EXPECT_TRUE(urlBecomes(container, "about:blank#one"));
    EXPECT_FALSE(container->CanGoBack());
    container->Destroy();
}

TEST_F(Containers, TraversalsQueuedTogetherEachLoadTheirEntry)
{
    WebContainer* container = create(16, 16);
    container->LoadURL("about:blank");
    container->LoadData("abc");
    container->LoadURL("about:blank#x");
    EXPECT_TRUE(urlBecomes(container, "about:blank#x"));
    std::vector<std::string> started;
    std::mutex lock;
    container->RegisterOnPageStartedHandler([&](WebContainer*, const std::string& url) {
        std::lock_guard<std::mutex> guard(lock);
        started.push_back(url);
    });
    flushPosted(container);
    // Both steps back are asked for before either navigation runs: the
    // second leaves the data page for another document, although the page
    // shown when it was asked for differed from its entry only in the
    // fragment.
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    VexaTest::onEngineThread([&] {
        EXPECT_TRUE(view->sessionHistory()->traverse(-1));
        EXPECT_TRUE(view->sessionHistory()->traverse(-1));
    });
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return started.size() == 2;
    }));
    flushPosted(container);
    EXPECT_EQ(started,
        (std::vector<std::string> { "data:text/html;charset=utf-8;base64,YWJj", "about:blank" }));
    EXPECT_EQ(container->GetURL(), "about:blank");
    container->Destroy();
}

TEST_F(Containers, AccessorsReadAndWriteTheView)
{
    WebContainer* container = create(1920, 1080, 1.5f);
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    VexaTest::onEngineThread([&] {
        // 1280 x 720 CSS pixels in layout units.
        const Quendril::ScreenInfo& screen = view->screenInfo();
        EXPECT_EQ(screen.devicePixelRatio, 1.5f);
        EXPECT_EQ(screen.colorDepth, 24);
        EXPECT_EQ(screen.screenRect.width, 81920);
        EXPECT_EQ(screen.screenRect.height, 46080);
        EXPECT_EQ(screen.availableRect.width, 81920);
    });
    Settings* settings = container->GetSettings();
    EXPECT_EQ(settings->GetDefaultUserAgent(), kDefaultUserAgent);
    EXPECT_EQ(settings->GetUserAgent(), kDefaultUserAgent);
    EXPECT_EQ(settings->GetValue("cacheMode"), "LOAD_NO_CACHE");
    EXPECT_EQ(settings->GetIdleModeCheckIntervalInMS(), 3000u);
    delete settings;

    EXPECT_EQ(container->GetUserAgentString(), kDefaultUserAgent);
    container->SetUserAgentString("X");
    EXPECT_EQ(container->GetUserAgentString(), "X");
    container->SetUserAgentString("");
    EXPECT_EQ(container->GetUserAgentString(), kDefaultUserAgent);

    EXPECT_EQ(container->GetDefaultFontSize(), 16u);
    for (unsigned refused : { 0u, 73u, 4000000000u })
        container->SetDefaultFontSize(refused);
    EXPECT_EQ(container->GetDefaultFontSize(), 16u);
    container->SetDefaultFontSize(72);
    EXPECT_EQ(container->GetDefaultFontSize(), 72u);
    container->SetDefaultFontSize(1);
    EXPECT_EQ(container->GetDefaultFontSize(), 1u);

    container->SetCacheMode(3);
    EXPECT_EQ(container->GetCacheMode(), 0);

    int first = 1, second = 2;
    EXPECT_EQ(container->GetUserData("absent"), nullptr);
    container->SetUserData("key", &first);
    container->SetUserData("key", &second);
    EXPECT_TRUE(waitUntil([&] { return container->GetUserData("key") == &second; }));
    EXPECT_NE(container->GetUserData("__internalWebContainerImplementLayerVariable"), nullptr);
    // Looking up a key that is not there adds nothing.
    auto* userDataView = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    VexaTest::onEngineThread([&] { EXPECT_EQ(userDataView->userData().count("absent"), 0u); });

    EXPECT_EQ(container->GetTitle(), "");
    EXPECT_EQ(container->GetScrollY(), 0);
    EXPECT_EQ(container->Width(), 1920u);
    EXPECT_EQ(container->Height(), 1080u);
    EXPECT_EQ(container->GetDevicePixelRatio(), 1.5f);
    container->SetDevicePixelRatio(2);
    EXPECT_EQ(container->GetDevicePixelRatio(), 2.0f);
    EXPECT_EQ(container->Width(), 1920u);
    container->ResizeTo(640, 480);
    EXPECT_EQ(container->Width(), 640u);
    EXPECT_EQ(container->Height(), 480u);
    container->Destroy();
    VexaTest::onEngineThread(
        [] { EXPECT_EQ(VexaDelegate::engineInstance()->liveWebViewCount(), 0u); });
}

// Operations that do nothing in this engine say so once per container, so a
// host never takes a silent call for a working one.
TEST_F(Containers, OperationsThatDoNothingWarnOncePerContainer)
{
    VexaTest::LogCapture log;
    WebContainer* first = create(64, 48);
    WebContainer* second = create(64, 48);
    for (WebContainer* container : { first, first, second }) {
        container->ClearCache();
        container->SetCacheMode(1);
        flushPosted(container);
    }
    for (const char* name : { "ClearCache", "SetCacheMode" })
        EXPECT_EQ(log.linesContaining(std::string("WebContainer::") + name + " does nothing").size(), 2u) << name;
    first->Destroy();
    second->Destroy();
}

TEST_F(Containers, SetSettingsKeepsWhatAMalformedSettingDoesNotSay)
{
    WebContainer* container = create();
    Settings* settings = Settings::Create(kDefaultUserAgent, "Custom/2");
    settings->SetValue("idleModeCheckIntervalInMS", "soon");
    settings->SetValue("idleModeJob", "");
    settings->SetValue("needsDownScaleImageResourceLargerThan", "4096");
    settings->SetValue("useSpatialNavigation", "True");
    container->SetSettings(settings); // takes ownership, posted
    EXPECT_TRUE(waitUntil([&] {
        std::unique_ptr<Settings> read(container->GetSettings());
        return read->GetUserAgent() == "Custom/2";
    }));
    Settings* read = container->GetSettings();
    EXPECT_EQ(read->GetUserAgent(), "Custom/2");
    EXPECT_EQ(read->GetIdleModeCheckIntervalInMS(), 3000u);
    EXPECT_EQ(read->GetIdleModeJob(), 7u);
    EXPECT_EQ(read->GetNeedsDownScaleImageResourceLargerThan(), 4096u);
    EXPECT_TRUE(read->GetUseSpatialNavigation());
    delete read;
    container->Destroy();
}

// Settings that count their deletions and read as an empty object.
struct CountedSettings final : Settings {
    explicit CountedSettings(std::atomic<int>& deletions)
        : deletions(deletions)
    {
    }
    ~CountedSettings() override { ++deletions; }
    bool SetValue(const std::string&, const std::string&) override { return true; }
    std::string GetValue(const std::string&) override { return {}; }
    std::string GetDefaultUserAgent() override { return {}; }
    std::string GetUserAgent() override { return {}; }
    std::string GetProxyURL() override { return {}; }
    int GetCacheMode() override { return -1; }
    int GetTTSMode() override { return 0; }
    std::string GetTTSLanguage() override { return {}; }
    int GetWebSecurityMode() override { return 1; }
    unsigned int GetIdleModeJob() override { return 7; }
    unsigned int GetIdleModeCheckIntervalInMS() override { return 0; }
    void GetBackgroundColor(unsigned char*, unsigned char*, unsigned char*, unsigned char*) override
    {
    }
    void GetForegroundColor(unsigned char*, unsigned char*, unsigned char*, unsigned char*) override
    {
    }
    bool GetNeedsDownloadWebFontsEarly() override { return false; }
    bool GetUseHttp2() override { return false; }
    unsigned int GetNeedsDownScaleImageResourceLargerThan() override { return 0; }
    bool GetScrollbarVisible() override { return false; }
    bool GetUseExternalPopup() override { return false; }
    bool GetUseSpatialNavigation() override { return false; }
    void SetUserAgent(const std::string&) override { }
    void SetCacheMode(int) override { }
    void SetProxyURL(const std::string&) override { }
    void SetDefaultFontSize(int) override { }
    void SetTTSMode(int) override { }
    void SetTTSLanguage(const std::string&) override { }
    void SetBackgroundColor(unsigned int, unsigned int, unsigned int, unsigned int) override { }
    void SetForegroundColor(unsigned int, unsigned int, unsigned int, unsigned int) override { }
    void SetWebSecurityMode(int) override { }
    void SetIdleModeJob(unsigned int) override { }
    void SetIdleModeCheckIntervalInMS(unsigned int) override { }
    void SetNeedsDownloadWebFontsEarly(bool) override { }
    void SetUseHttp2(bool) override { }
    void SetNeedsDownScaleImageResourceLargerThan(unsigned int) override { }
    void SetScrollbarVisible(bool) override { }
    void SetUseExternalPopup(bool) override { }
    void SetUseSpatialNavigation(bool) override { }
    void IterateEntries(std::function<void(const std::string&, const std::string&)>) override { }

    std::atomic<int>& deletions;
};

TEST_F(Containers, DestroyReleasesPostedSettingsAndScriptRequestsThatNeverRan)
{
    WebContainer* container = create(64, 48);
    std::atomic<int> deletions { 0 };
    auto heldByCallback = std::make_shared<int>(0);
    VexaTest::onEngineThread([&] {
        // Posted by the host while the engine thread is busy here, so both
        // are still queued when the view goes.
        std::thread host([&] {
            container->SetSettings(new CountedSettings(deletions));
            container->EvaluateJavaScript(
                "1+1", [heldByCallback](const std::string&) { ++*heldByCallback; });
        });
        host.join();
        container->Destroy();
    });
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_EQ(heldByCallback.use_count(), 1);
    EXPECT_EQ(*heldByCallback, 0);
}

TEST_F(Containers, HostTimeoutsAndIdleCallbacksRunOnTheEngineThread)
{
    WebContainer* container = create();
    static std::atomic<int> ran { 0 };
    static std::atomic<bool> onEngine { true };
    ran = 0;
    auto callback = [](void* data) {
        onEngine = onEngine && Quendril::isMainThread();
        ran += *static_cast<int*>(data);
    };
    int one = 1, ten = 10, hundred = 100;
    container->AddIdleCallback(callback, &one);
    size_t first = container->AddTimeout(callback, &ten, 0);
    // Added and cleared in one engine-thread turn: the clearing is posted,
    // and from this thread the 50 ms may pass before it runs when the
    // machine is loaded.
    size_t cleared = 0;
    VexaTest::onEngineThread([&] {
        cleared = container->AddTimeout(callback, &hundred, 50);
        container->ClearTimeout(cleared);
    });
    EXPECT_NE(first, cleared);
    EXPECT_TRUE(waitUntil([] { return ran == 11; }));
    // The records of pending callbacks survive collections.
    int thousand = 1000;
    container->AddTimeout(callback, &thousand, 40);
    VexaTest::onEngineThread([] {
        GC_gcollect();
        GC_gcollect();
    });
    EXPECT_TRUE(waitUntil([] { return ran == 1011; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ran, 1011);
    EXPECT_TRUE(onEngine);
    container->Destroy();
}

// A host compiled against the 1.3.7 declaration calls every operation of a
// real container by position from its own thread.
TEST_F(Containers, EveryOperationRunsWhenCalledByPosition)
{
    WebContainer* container = create(64, 48);
    // The posted SetSettings may run after the blocking SetUserAgentString
    // that follows it: both say the same.
    Settings* settings = Settings::Create(kDefaultUserAgent, "Frozen/1");
    VexaTest::FrozenHostResults results;
    std::thread host([&] {
        results = VexaTest::callEveryOperationByPosition(container, settings, true, false);
    });
    host.join();
    ASSERT_NE(results.settings, nullptr);
    EXPECT_EQ(results.settings->GetDefaultUserAgent(), kDefaultUserAgent);
    delete results.settings;
    // The loads and the user data are posted; the blocking reads right
    // after them may have run first.
    EXPECT_TRUE(results.url == "" || results.url == "about:blank") << results.url;
    EXPECT_EQ(results.userAgent, "Frozen/1");
    EXPECT_EQ(results.cacheMode, 0);
    EXPECT_EQ(results.defaultFontSize, 20u);
    EXPECT_EQ(results.title, "");
    EXPECT_EQ(results.width, 64u);
    EXPECT_EQ(results.height, 48u);
    EXPECT_EQ(results.devicePixelRatio, 2.0f);
    VexaTest::onEngineThread(
        [] { EXPECT_EQ(VexaDelegate::engineInstance()->liveWebViewCount(), 0u); });
}

struct PlatformImage {
    brix_surface_h surface;
    std::atomic<int> released { 0 };
    std::atomic<bool> lastPainted { false };
    WebContainer* releasedFor { nullptr };

    // Read between two engine-thread turns: a pass that the page asks for
    // at any time never finds the image mapped by the test.
    uint32_t pixel(int x, int y)
    {
        uint32_t value = 0;
        VexaTest::onEngineThread([&] {
            brix_surface_info info;
            ASSERT_EQ(brix_surface_map(surface, BRIX_OPTION_READ, &info), 0);
            memcpy(&value, info.planes[0].ptr + y * info.planes[0].stride + x * 4, 4);
            brix_surface_unmap(surface);
        });
        return value;
    }
};

// Waits for a full repaint of the view into the image. The count is taken
// in the turn that asks for the repaint: a pass the page asked for before
// may paint only part of the view.
void paintAndWait(WebContainer* container, PlatformImage& image)
{
    flushPosted(container);
    int before = 0;
    VexaTest::onEngineThread([&] {
        before = image.released;
        container->SetNeedsFullRepainting();
    });
    EXPECT_TRUE(waitUntil([&] { return image.released > before; }));
}

TEST_F(Containers, PlatformImagesAreMappedForEachPassAndHandedBack)
{
    PlatformImage image { brix_surface_create(32, 24, BRIX_FORMAT_ARGB8888) };
    WebContainer::WebContainerArguments arguments { 32, 24, 1.0f, "DejaVu Sans", "en-US", "UTC" };
    std::function<WebContainer::ExternalImageInfo()> getter
        = [&] { return WebContainer::ExternalImageInfo { image.surface }; };
    std::function<void(WebContainer*, bool)> release = [&](WebContainer* c, bool painted) {
        // The pass is over: the engine no longer holds the image mapped.
        EXPECT_FALSE(brix_surface_is_mapped(image.surface));
        image.releasedFor = c;
        image.lastPainted = painted;
        ++image.released;
    };
    WebContainer* container
        = VexaDelegate_WebContainer_Create_With_PlatformImage(&arguments, &getter, &release);
    Settings* settings = Settings::Create(kDefaultUserAgent, "");
    settings->SetValue("backgroundColor", "0, 128, 255, 255");
    container->SetSettings(settings);
    container->LoadData("");
    paintAndWait(container, image);
    EXPECT_EQ(image.releasedFor, container);
    EXPECT_TRUE(image.lastPainted);
    // Premultiplied ARGB words: opaque (0, 128, 255).
    EXPECT_EQ(image.pixel(0, 0), 0xff0080ffu);
    EXPECT_EQ(image.pixel(31, 23), 0xff0080ffu);

    // A colour of three parts keeps the alpha the view had; a half
    // transparent one is stored premultiplied.
    settings = Settings::Create(kDefaultUserAgent, "");
    settings->SetValue("backgroundColor", "255, 0, 0");
    container->SetSettings(settings);
    paintAndWait(container, image);
    EXPECT_EQ(image.pixel(5, 5), 0xffff0000u);
    settings = Settings::Create(kDefaultUserAgent, "");
    settings->SetValue("backgroundColor", "255, 0, 0, 128");
    container->SetSettings(settings);
    paintAndWait(container, image);
    EXPECT_EQ(image.pixel(5, 5), 0x80800000u);

    // Every later view renders in software, a GL platform-image one too: it
    // paints into the mapped image, never into the bare handle.
    WebContainer::RendererGLConfiguration gl;
    std::atomic<int> madeCurrent { 0 };
    gl.makeCurrent = [&](WebContainer*) { ++madeCurrent; };
    PlatformImage second { brix_surface_create(16, 16, BRIX_FORMAT_ARGB8888) };
    WebContainer::WebContainerArguments small { 16, 16, 1.0f, "DejaVu Sans", "en-US", "UTC" };
    WebContainer* glContainer = WebContainer::CreateGLWithPlatformImage(small, gl,
        [&] { return WebContainer::ExternalImageInfo { second.surface }; },
        [&](WebContainer* c, bool painted) {
            second.releasedFor = c;
            second.lastPainted = painted;
            ++second.released;
        });
    glContainer->LoadData("");
    paintAndWait(glContainer, second);
    EXPECT_EQ(second.releasedFor, glContainer);
    EXPECT_EQ(second.pixel(15, 15), 0xffffffffu);
    EXPECT_FALSE(brix_surface_is_mapped(second.surface));
    EXPECT_EQ(madeCurrent, 0);

    glContainer->Destroy();
    container->Destroy();
    brix_surface_destroy(second.surface);
    brix_surface_destroy(image.surface);
}

TEST_F(Containers, AGLPlatformImageContainerWithoutAGLContextSkipsItsFramesAndReturnsItsImages)
{
    // The engine's mode is GL and the view draws through GL; the host's
    // make current leaves no GL context current, so every frame is skipped
    // and its image handed back unpainted.
    PlatformImage image { brix_surface_create(16, 16, BRIX_FORMAT_ARGB8888) };
    std::atomic<int> madeCurrent { 0 };
    WebContainer::RendererGLConfiguration gl;
    gl.makeCurrent = [&](WebContainer*) { ++madeCurrent; };
    WebContainer::WebContainerArguments small { 16, 16, 1.0f, "DejaVu Sans", "en-US", "UTC" };
    VexaTest::LogCapture log;
    WebContainer* container = WebContainer::CreateGLWithPlatformImage(small, gl,
        [&] { return WebContainer::ExternalImageInfo { image.surface }; },
        [&](WebContainer* c, bool painted) {
            image.releasedFor = c;
            image.lastPainted = painted;
            ++image.released;
        });
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    VexaTest::onEngineThread([&] {
        EXPECT_EQ(VexaDelegate::engineInstance()->rendererMode(), Quendril::RendererModeGL);
        EXPECT_EQ(view->renderer()->mode(), Quendril::RendererModeGL);
    });
    container->LoadData("");
    paintAndWait(container, image);
    EXPECT_EQ(image.releasedFor, container);
    EXPECT_FALSE(image.lastPainted);
    EXPECT_EQ(image.pixel(15, 15), 0u);
    EXPECT_FALSE(brix_surface_is_mapped(image.surface));
    EXPECT_GT(madeCurrent, 0);
    EXPECT_FALSE(log.linesContaining("no GL context is current").empty());
    EXPECT_TRUE(log.linesContaining("no GL renderer").empty());
    container->Destroy();
    brix_surface_destroy(image.surface);
}

TEST_F(Containers, ContainersWithoutGLCallablesRenderInSoftwareWithoutAWarning)
{
    VexaTest::LogCapture log;
    std::vector<uint32_t> pixels(8 * 8, 0);
    WebContainer* buffer = VexaDelegate_WebContainer_CreateWithBuffer(
        pixels.data(), 8, 8, 8 * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
    WebContainer* plain = WebContainer::Create(8, 8, 1.0f, "DejaVu Sans", "en-US", "UTC");
    for (WebContainer* container : { buffer, plain }) {
        auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
        VexaTest::onEngineThread([&] { EXPECT_EQ(view->renderer()->mode(), Quendril::RendererModeSoftware); });
    }
    EXPECT_TRUE(log.linesContaining("no GL renderer").empty());
    buffer->Destroy();
    plain->Destroy();
}

TEST_F(Containers, ABufferContainerPaintsIntoItsBufferUntilTheHostSaysOtherwise)
{
    // Rows wider than the view: the stride is the host's.
    std::vector<uint32_t> first(40 * 30, 0), second(40 * 30, 0);
    WebContainer* container = VexaDelegate_WebContainer_CreateWithBuffer(
        first.data(), 32, 30, 40 * 4, 1.0f, "DejaVu Sans", "en-US", "UTC");
    container->LoadData("");
    EXPECT_TRUE(urlBecomes(container, "about:blank"));
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return first[29 * 40 + 31] == 0xffffffffu; }));
    EXPECT_EQ(first[29 * 40 + 32], 0u); // beyond the view's width
    // A null buffer keeps the target; a new one replaces it.
    container->UpdateBuffer(nullptr, 32, 30, 0);
    container->UpdateBuffer(second.data(), 32, 30, 40 * 4);
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return second[0] == 0xffffffffu; }));

    // The view grows past the buffer's 30 rows: frames are skipped until
    // the host gives a buffer of the new size. The buffer is cleared once
    // the (blocking) resize is done: a pass that painted into it before may
    // have still been under way when its first pixel turned white.
    VexaTest::LogCapture log;
    container->ResizeTo(32, 60);
    std::fill(second.begin(), second.end(), 0);
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return !log.linesContaining("frame skipped").empty(); }));
    EXPECT_EQ(std::count(second.begin(), second.end(), 0u), 40 * 30);
    std::vector<uint32_t> third(40 * 60, 0);
    container->UpdateBuffer(third.data(), 32, 60, 40 * 4);
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return third[59 * 40 + 31] == 0xffffffffu; }));
    container->Destroy();
}

TEST_F(Containers, PlatformImagesSmallerThanTheViewAreHandedBackUnpainted)
{
    PlatformImage shorter { brix_surface_create(320, 120, BRIX_FORMAT_ARGB8888) };
    PlatformImage narrower { brix_surface_create(160, 240, BRIX_FORMAT_ARGB8888) };
    PlatformImage fitting { brix_surface_create(320, 240, BRIX_FORMAT_ARGB8888) };
    PlatformImage none { nullptr };
    std::atomic<PlatformImage*> lent { &shorter };
    // What the pass took: the test thread may change `lent` while a pass runs.
    PlatformImage* handedOut = nullptr;
    std::function<WebContainer::ExternalImageInfo()> getter = [&] {
        handedOut = lent.load();
        return WebContainer::ExternalImageInfo { handedOut->surface };
    };
    // Each image comes back unmapped, in the pass that took it.
    std::function<void(WebContainer*, bool)> release = [&](WebContainer*, bool painted) {
        PlatformImage* image = handedOut;
        EXPECT_FALSE(brix_surface_is_mapped(image->surface));
        image->lastPainted = painted;
        ++image->released;
    };
    WebContainer::WebContainerArguments arguments { 320, 240, 1.0f, "DejaVu Sans", "en-US", "UTC" };
    VexaTest::LogCapture log;
    WebContainer* container = WebContainer::CreateWithPlatformImage(arguments, getter, release);
    // Lends nothing more and waits out a pass under way, so that the images
    // are the test's alone while it looks at them (a pass may come at any
    // time: the page's load asks for renderings of its own).
    auto lendNothing = [&] {
        lent = &none;
        VexaTest::onEngineThread([] {});
    };
    // The warning comes before the image is handed back: wait for the image.
    container->LoadData("");
    EXPECT_TRUE(waitUntil([&] { return shorter.released >= 1; }));
    lent = &narrower;
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return narrower.released >= 1; }));
    lendNothing();
    EXPECT_GE(log.linesContaining("smaller than the view").size(), 2u);
    for (PlatformImage* image : { &shorter, &narrower }) {
        EXPECT_EQ(image->pixel(0, 0), 0u);
        EXPECT_GE(image->released, 1);
        EXPECT_FALSE(image->lastPainted);
    }
    lent = &fitting;
    paintAndWait(container, fitting);
    lendNothing();
    EXPECT_EQ(fitting.pixel(319, 239), 0xffffffffu);
    EXPECT_TRUE(fitting.lastPainted);

    // The host lends no image: the frame is skipped, not painted into the
    // image it was given back.
    brix_surface_info info;
    ASSERT_EQ(brix_surface_map(fitting.surface, BRIX_OPTION_WRITE, &info), 0);
    memset(info.planes[0].ptr, 0, info.size);
    brix_surface_unmap(fitting.surface);
    log.clear();
    // A page logs each warning once: the frames skipped so far may have
    // logged this one already.
    Quendril::startLogPage();
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return !log.linesContaining("no target buffer").empty(); }));
    EXPECT_EQ(fitting.pixel(319, 239), 0u);
    EXPECT_EQ(none.released, 0);
    container->Destroy();
    for (PlatformImage* image : { &shorter, &narrower, &fitting })
        brix_surface_destroy(image->surface);
}

TEST_F(Containers, HeadlessContainersAreMadeOnTheEngineThreadFromAnyThread)
{
    WebContainer* fromHost = WebContainer::CreateHeadless(32, 32, 1, "DejaVu Sans", "en-US", "UTC");
    WebContainer* fromEngine = nullptr;
    VexaTest::onEngineThread([&] {
        fromEngine = VexaDelegate_WebContainer_CreateHeadless(16, 8, 1, "f", "en-US", "UTC");
    });
    EXPECT_EQ(fromHost->Width(), 32u);
    ASSERT_NE(fromEngine, nullptr);
    EXPECT_EQ(fromEngine->Height(), 8u);
    fromHost->Destroy();
    fromEngine->Destroy();
}

TEST_F(Containers, DeletingAContainerReleasesOnlyTheHandle)
{
    WebContainer* container = create(16, 16);
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    std::thread host([&] { delete container; });
    host.join();
    VexaTest::onEngineThread([&] {
        // The view lives on until something destroys it.
        EXPECT_EQ(VexaDelegate::engineInstance()->liveWebViewCount(), 1u);
        view->destroy();
        EXPECT_EQ(VexaDelegate::engineInstance()->liveWebViewCount(), 0u);
    });
}

TEST_F(Containers, ScriptResultsArriveInCallOrder)
{
    WebContainer* container = create(64, 48);
    // A view that never navigated answers the empty text.
    EXPECT_EQ(container->EvaluateJavaScript("1+1"), "");
    std::vector<int> order;
    std::mutex lock;
    for (int i = 0; i < 3; ++i)
        container->EvaluateJavaScript("1+1", [&, i](const std::string&) {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
        });
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    container->Destroy();
}

TEST_F(Containers, HandlersReceiveTheContainerOnTheEngineThread)
{
    WebContainer* container = create(64, 48);
    std::vector<std::string> events;
    std::mutex lock;
    auto note = [&](const std::string& event) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    };
    auto noted = [&](const std::string& event) {
        return waitUntil([&] {
            std::lock_guard<std::mutex> guard(lock);
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    };
    container->RegisterOnPageStartedHandler([&](WebContainer* c, const std::string& url) {
        // A blocking operation inside a handler runs inline.
        note(std::string(c == container && Quendril::isMainThread() ? "ok " : "bad ") + url
            + " " + c->GetURL());
    });
    container->LoadData("abc");
    const std::string dataURL = "data:text/html;charset=utf-8;base64,YWJj";
    EXPECT_TRUE(noted("ok " + dataURL + " " + dataURL));

    // A second registration of a kind replaces the first.
    container->RegisterOnPageStartedHandler(
        [&](WebContainer*, const std::string& url) { note("second " + url); });
    container->LoadData("");
    EXPECT_TRUE(noted("second about:blank"));

    // The host schedules renderings itself and renders through the closure.
    container->RegisterSetNeedsRenderingCallback(
        [&](WebContainer* c, const std::function<void()>& render) {
            EXPECT_EQ(c, container);
            note("needs rendering");
            render();
        });
    std::atomic<int> rendered { 0 };
    std::vector<uint32_t> buffer(64 * 48);
    container->RegisterPreRenderingHandler(
        [&] { return WebContainer::RenderInfo { buffer.data(), 64 * 4 }; });
    container->RegisterOnRenderedHandler(
        [&](WebContainer* c, const WebContainer::RenderResult& result) {
            EXPECT_EQ(c, container);
            EXPECT_EQ(result.updatedBufferAddress, buffer.data());
            EXPECT_EQ(result.width, 64u);
            EXPECT_EQ(result.height, 48u);
            // A host that renders inside its set-needs-rendering callback
            // still gets the full repaint it asked for.
            EXPECT_EQ(result.updatedWidth, 64);
            ++rendered;
        });
    flushPosted(container);
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(noted("needs rendering"));
    // The callback notes before it renders: wait for the rendering itself.
    EXPECT_TRUE(waitUntil([&] { return rendered >= 1; }));
    EXPECT_EQ(buffer[64 * 48 - 1], 0xffffffffu);

    // A can-render handler that answers false marks the view inactive at
    // once and vetoes renderings.
    std::atomic<bool> allow { false };
    container->RegisterCanRenderingHandler([&](WebContainer*) { return allow.load(); });
    int before = rendered;
    container->SetNeedsFullRepainting();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(rendered, before);
    allow = true;
    container->Resume();
    container->SetNeedsFullRepainting();
    EXPECT_TRUE(waitUntil([&] { return rendered > before; }));

    // The dropdown choice goes to the renderer's table; other names do nothing.
    container->RegisterShowDropdownMenuHandler(
        [&](WebContainer*, const std::vector<std::string>*, int) { note("dropdown"); });
    container->RegisterOnShowSoftwareKeyboardIfPossibleHandler(
        [&](WebContainer*) { note("keyboard"); });
    container->CallHandler("somethingElse", nullptr);
    flushPosted(container);
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    VexaTest::onEngineThread([&] {
        view->renderer()->notifyHandler(Quendril::WindowHandlerShowDropdownMenu,
            new VexaDelegate::DropdownMenuInfo { new std::vector<std::string> { "a" }, 0 });
        view->renderer()->showSoftwareKeyboardIfPossible();
    });
    EXPECT_TRUE(noted("dropdown"));
    EXPECT_TRUE(noted("keyboard"));
    container->Destroy();
}

// A host may end its container from a page notification; the view goes once
// the handler has returned, and the engine goes on serving other containers.
TEST_F(Containers, DestroyFromAPageStartedHandler)
{
    WebContainer* container = create(16, 16);
    std::atomic<int> calls { 0 };
    container->RegisterOnPageStartedHandler([&](WebContainer* self, const std::string&) {
        if (++calls == 1)
            self->Destroy();
    });
    container->LoadData("abc");
    EXPECT_TRUE(waitUntil([] { return liveViews() == 0; }));
    EXPECT_EQ(calls.load(), 1);

    WebContainer* other = create(16, 16);
    other->LoadData("x");
    EXPECT_TRUE(urlBecomes(other, "data:text/html;charset=utf-8;base64,eA=="));
    other->Destroy();
}

TEST_F(Containers, DestroyFromInsideARenderingEndsTheHostsPartOfThePass)
{
    // The host ends the container from its pre-rendering handler or its
    // image getter: the view goes once the pass is over, the container
    // block at once, so the rest of the pass neither paints into the
    // host's memory nor calls the host with the container.
    std::vector<uint32_t> buffer(64 * 48, 0);
    std::atomic<int> calledAfterDestroy { 0 };
    {
        SCOPED_TRACE("pre-rendering handler");
        WebContainer* container = create(64, 48);
        container->LoadData("");
        EXPECT_TRUE(urlBecomes(container, "about:blank"));
        // Armed and asked for in one engine-thread turn: a pass already due
        // would otherwise end the container while this thread still calls it
        // (a host must not call a container that its own handler may end).
        VexaTest::onEngineThread([&] {
            container->RegisterPreRenderingHandler([&] {
                container->Destroy();
                return WebContainer::RenderInfo { buffer.data(), 64 * 4 };
            });
            container->RegisterOnRenderedHandler(
                [&](WebContainer*, const WebContainer::RenderResult&) { ++calledAfterDestroy; });
            container->SetNeedsFullRepainting();
        });
        EXPECT_TRUE(waitUntil([] { return liveViews() == 0; }));
    }
    {
        SCOPED_TRACE("image getter");
        PlatformImage image { brix_surface_create(64, 48, BRIX_FORMAT_ARGB8888) };
        WebContainer* container = nullptr;
        std::atomic<bool> destroying { false };
        WebContainer::WebContainerArguments arguments { 64, 48, 1.0f, "DejaVu Sans", "en-US",
            "UTC" };
        container = WebContainer::CreateWithPlatformImage(arguments,
            [&] {
                if (destroying)
                    container->Destroy();
                return WebContainer::ExternalImageInfo { image.surface };
            },
            [&](WebContainer*, bool) {
                if (destroying)
                    ++calledAfterDestroy;
                ++image.released;
            });
        container->LoadData("");
        paintAndWait(container, image);
        VexaTest::onEngineThread([&] {
            destroying = true;
            container->SetNeedsFullRepainting();
        });
        EXPECT_TRUE(waitUntil([] { return liveViews() == 0; }));
        EXPECT_FALSE(brix_surface_is_mapped(image.surface));
        brix_surface_destroy(image.surface);
    }
    EXPECT_EQ(calledAfterDestroy, 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0u), 64 * 48);
}

TEST_F(Containers, DestroyFromTheCanRenderHandlerWaitsUntilItReturns)
{
    // The handler is asked once when it is registered, then before each
    // rendering; it ends its container on the given call.
    for (int destroyingCall : { 1, 2 }) {
        SCOPED_TRACE(destroyingCall);
        WebContainer* container = create(64, 48);
        container->LoadData("");
        EXPECT_TRUE(urlBecomes(container, "about:blank"));
        std::vector<uint32_t> buffer(64 * 48);
        container->RegisterPreRenderingHandler(
            [&] { return WebContainer::RenderInfo { buffer.data(), 64 * 4 }; });
        flushPosted(container);
        // The handler's own state must outlive the Destroy it calls.
        const std::string capture(100, 'x');
        std::atomic<int> calls { 0 };
        std::atomic<size_t> seenAfterDestroy { 0 };
        // Registered and, for the second call, a pass asked for in one
        // engine-thread turn, so that this thread never calls a container
        // the handler may already have ended.
        VexaTest::onEngineThread([&] {
            container->RegisterCanRenderingHandler([&, capture](WebContainer* c) {
                if (++calls == destroyingCall) {
                    c->Destroy();
                    seenAfterDestroy = capture.size();
                }
                return true;
            });
            if (destroyingCall > 1)
                container->SetNeedsFullRepainting();
        });
        EXPECT_TRUE(waitUntil([&] {
            size_t live = 1;
            VexaTest::onEngineThread(
                [&] { live = VexaDelegate::engineInstance()->liveWebViewCount(); });
            return live == 0;
        }));
        EXPECT_EQ(seenAfterDestroy, 100u);
    }
}

TEST_F(Containers, ShouldOverrideUrlLoadingDecidesWhetherTheEngineNavigates)
{
    WebContainer* container = create(64, 48);
    std::atomic<bool> overrideIt { true };
    std::atomic<int> asked { 0 };
    container->RegisterShouldOverrideUrlLoadingHandler([&](WebContainer*, const std::string& url) {
        EXPECT_EQ(url, "about:blank#next");
        ++asked;
        return overrideIt.load();
    });
    container->LoadData("");
    EXPECT_TRUE(urlBecomes(container, "about:blank"));
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    auto raise = [&] {
        VexaTest::onEngineThread([&] {
            auto* info = new VexaDelegate::UrlLoadingInfo;
            info->url = new Quendril::ResourceURL(Quendril::String::fromUTF8("about:blank#next"));
            info->referrer = nullptr;
            info->navigateIfNotOverridden = 1;
            info->flag = 0;
            view->notifyPublicHandler(Quendril::ShouldOverrideUrlLoading, info, true);
        });
    };
    raise();
    EXPECT_EQ(asked, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(container->GetURL(), "about:blank");
    overrideIt = false;
    raise();
    EXPECT_TRUE(urlBecomes(container, "about:blank#next"));
    container->Destroy();
}

TEST_F(Containers, GLHooksCallTheHostsConfigurationWithTheContainer)
{
    std::vector<std::string> calls;
    WebContainer* container = nullptr;
    {
        WebContainer::RendererGLConfiguration gl;
        gl.makeCurrent = [&](WebContainer* c) { calls.push_back(c == container ? "current" : "?"); };
        gl.present = [&](WebContainer*, bool external) {
            calls.push_back(external ? "present external" : "present");
        };
        gl.auxiliaryValue = [](WebContainer*) { return 9ul; };
        gl.auxiliaryAction = [](WebContainer*, unsigned long v) { return v == 9; };
        gl.unbindTarget = [](WebContainer*) { return true; };
        gl.bindTarget = [](WebContainer*, unsigned long) { return false; };
        gl.getProcAddress = [](WebContainer*, const char* name) { return (void*)name; };
        gl.hasExtension = [](WebContainer*, const char*) { return true; };
        WebContainer::WebContainerArguments arguments { 64, 48, 1, "DejaVu Sans", "en-US", "UTC" };
        container = VexaDelegate_WebContainer_CreateGL(&arguments, &gl);
        // The configuration goes out of scope: the hooks hold copies.
    }
    auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
    VexaTest::onEngineThread([&] {
        auto* renderer = dynamic_cast<Quendril::RendererGL*>(view->renderer());
        ASSERT_NE(renderer, nullptr);
        Quendril::RendererGL::Hooks* hooks = &renderer->hooks();
        hooks->makeCurrent();
        hooks->present(false);
        hooks->present(true);
        EXPECT_EQ(hooks->auxiliaryValue(), 9ul);
        EXPECT_TRUE(hooks->auxiliaryAction(9));
        EXPECT_TRUE(hooks->unbindTarget());
        EXPECT_FALSE(hooks->bindTarget(3));
        const char* name = "glEGLImageTargetTexture2DOES";
        EXPECT_EQ(hooks->getProcAddress(name), name);
        EXPECT_TRUE(hooks->hasExtension("EGL_CORRA_image_native_surface"));
        EXPECT_FALSE(hooks->imageRelease);
    });
    EXPECT_EQ(calls, (std::vector<std::string> { "current", "present", "present external" }));
    // Destroying the view drops the hooks with the renderer's other host
    // callables.
    VexaTest::onEngineThread([&] {
        auto* renderer = static_cast<Quendril::RendererGL*>(view->renderer());
        renderer->destroy();
        EXPECT_FALSE(renderer->hooks().makeCurrent);
        EXPECT_FALSE(renderer->hooks().present);
    });
    container->Destroy();
}

// State that a host callback captures. The addresses of freed copies are
// recorded, so a running callback can ask whether its own copy was freed
// under it without reading freed memory.
class CaptureProbe {
public:
    CaptureProbe() { mark(this, false); }
    CaptureProbe(const CaptureProbe&) { mark(this, false); }
    CaptureProbe& operator=(const CaptureProbe&) = default;
    ~CaptureProbe() { mark(this, true); }

    static bool freed(const CaptureProbe* probe)
    {
        std::lock_guard<std::mutex> guard(lock());
        return freedAddresses().count(probe) != 0;
    }

private:
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<const void*>& freedAddresses()
    {
        static std::set<const void*> addresses;
        return addresses;
    }
    static void mark(const CaptureProbe* probe, bool freed)
    {
        std::lock_guard<std::mutex> guard(lock());
        if (freed)
            freedAddresses().insert(probe);
        else
            freedAddresses().erase(probe);
    }
};

TEST_F(Containers, HostCallbacksOutliveTheDestroyOrReplacementTheyCause)
{
    // Each callback checks, once its work is done, that its own state was
    // not freed while it ran.
    std::atomic<int> checked { 0 };
    std::atomic<int> freedWhileRunning { 0 };
    auto check = [&](const CaptureProbe* probe) {
        ++checked;
        if (CaptureProbe::freed(probe))
            ++freedWhileRunning;
    };
    std::vector<uint32_t> buffer(64 * 48);
    auto target = [&] { return WebContainer::RenderInfo { buffer.data(), 64 * 4 }; };

    {
        SCOPED_TRACE("the scheduling callback renders; the on-rendered handler destroys");
        WebContainer* container = create(64, 48);
        const CaptureProbe probe;
        std::atomic<bool> destroying { false };
        container->RegisterSetNeedsRenderingCallback(
            [&, probe](WebContainer*, const std::function<void()>& render) {
                render();
                if (destroying)
                    check(&probe);
            });
        container->RegisterPreRenderingHandler(target);
        flushPosted(container);
        container->LoadData("");
        EXPECT_TRUE(urlBecomes(container, "about:blank"));
        // Armed and asked for in one engine-thread turn (see above).
        VexaTest::onEngineThread([&] {
            destroying = true;
            container->RegisterOnRenderedHandler(
                [](WebContainer* self, const WebContainer::RenderResult&) { self->Destroy(); });
            container->SetNeedsFullRepainting();
        });
        EXPECT_TRUE(waitUntil([] { return liveViews() == 0; }));
        EXPECT_EQ(checked, 1);
    }
    {
        SCOPED_TRACE("the hide-keyboard handler destroys during a navigation");
        WebContainer* container = create(16, 16);
        const CaptureProbe probe;
        container->RegisterOnHideSoftwareKeyboardIfPossibleHandler(
            [&, probe](WebContainer* self) {
                self->Destroy();
                check(&probe);
            });
        container->LoadData("abc");
        EXPECT_TRUE(waitUntil([] { return liveViews() == 0; }));
        EXPECT_EQ(checked, 2);
    }
    {
        SCOPED_TRACE("a window handler destroys");
        WebContainer* container = create(16, 16);
        const CaptureProbe probe;
        container->RegisterShowDropdownMenuHandler(
            [&, probe](WebContainer* self, const std::vector<std::string>*, int) {
                self->Destroy();
                check(&probe);
            });
        flushPosted(container);
        auto* view = static_cast<VexaDelegate::WebContainerImpl*>(container)->view();
        VexaTest::onEngineThread([&] {
            view->renderer()->notifyHandler(Quendril::WindowHandlerShowDropdownMenu,
                new VexaDelegate::DropdownMenuInfo { new std::vector<std::string> { "a" }, 0 });
        });
        EXPECT_TRUE(waitUntil([] { return liveViews() == 0; }));
        EXPECT_EQ(checked, 3);
    }
    {
        SCOPED_TRACE("the rendering hooks replace themselves");
        WebContainer* container = create(64, 48);
        const CaptureProbe probe;
        std::atomic<int> renderedByReplacement { 0 };
        container->RegisterPreRenderingHandler([&, probe] {
            container->RegisterPreRenderingHandler(target);
            check(&probe);
            return target();
        });
        container->RegisterOnRenderedHandler(
            [&, probe](WebContainer* self, const WebContainer::RenderResult&) {
                self->RegisterOnRenderedHandler(
                    [&](WebContainer*, const WebContainer::RenderResult&) {
                        ++renderedByReplacement;
                    });
                check(&probe);
            });
        container->LoadData("");
        EXPECT_TRUE(waitUntil([&] { return checked == 5; }));
        container->SetNeedsFullRepainting();
        EXPECT_TRUE(waitUntil([&] { return renderedByReplacement >= 1; }));
        container->Destroy();
    }
    EXPECT_EQ(checked, 5);
    EXPECT_EQ(freedWhileRunning, 0);
}

using ContainersDeathTest = Containers;

TEST(ContainerFactoriesDeathTest, UseBeforeInitializeIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* message = "createQuendrilWebViewInstance\\([0-9]+\\) > 1.3.7: You must call "
                          "Vexa::Initialize function before using WebContainer or "
                          "WebView(.|\n)*RELEASE_ASSERT_NOT_REACHED";
    EXPECT_DEATH(WebContainer::Create(320, 240, 1, "f", "en-US", "UTC"), message);
    EXPECT_DEATH(WebContainer::CreateHeadless(320, 240, 1, "f", "en-US", "UTC"), message);
    WebContainer::WebContainerArguments arguments { 320, 240, 1, "f", "en-US", "UTC" };
    EXPECT_DEATH(WebContainer::CreateGL(arguments, {}), message);
    // After Finalize the engine thread is there and the check runs on it.
    EXPECT_DEATH(
        {
            Vexa::Initialize("/tmp");
            Vexa::Finalize();
            WebContainer::Create(320, 240, 1, "f", "en-US", "UTC");
        },
        message);
    // A null text is refused on the calling thread.
    EXPECT_DEATH(WebContainer::Create(320, 240, 1, "f", nullptr, "UTC"),
        "Create\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
}

} // namespace
