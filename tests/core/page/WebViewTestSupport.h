// A software-mode engine instance and one web view over a host buffer, for
// tests that run on the engine thread.
#pragma once

#include "Quendril.h"
#include "binding/KestroneQuendrilPlatform.h"
#include "core/page/WebView.h"
#include "core/render/Renderer.h"
#include "platform/text/String.h"
#include "support/EngineThread.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace VexaTest {

class WebViewFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 320;
    static constexpr uint32_t kHeight = 240;
    static constexpr uint32_t kUntouched = 0xDEADBEEF;

    // Views make a script VM for every page: the JavaScript engine starts
    // once per test program, on the engine thread.
    static void SetUpTestSuite()
    {
        startEngineThread();
        onEngineThread([] {
            static bool started = false;
            if (!started)
                started = ::Quendril::KestroneQuendrilPlatform::initialize();
        });
    }

    void SetUp() override
    {
        roots = std::make_unique<EngineRoots<void>>();
        pixels.assign(kWidth * kHeight, kUntouched);
        directory = VexaTest::makeTemporaryFolder("vexa-page");
        onEngineThread([this] {
            ::Quendril::StartupOptions options { directory.c_str(), 12, true, "flutter",
                ::Quendril::RendererModeSoftware };
            engine = new ::Quendril::Quendril(options);
            (*roots)[0] = engine;
            view = makeView();
            (*roots)[1] = view;
        });
    }

    void TearDown() override
    {
        onEngineThread([this] {
            if (!view->isDestroyed())
                view->destroy();
            engine->destroy();
        });
        roots.reset();
    }

    ::Quendril::WebView* makeView()
    {
        ::Quendril::ScreenInfo screen;
        return ::Quendril::WebView::create(engine, "en-US", "UTC", kWidth, kHeight, 16,
            ::Quendril::String::fromASCII("sans-serif"), screen,
            ::Quendril::String::fromUTF8(""), ::Quendril::String::fromUTF8(""));
    }

    // Makes the host buffer the software renderer's target.
    void giveTarget(size_t stride = kWidth * 4)
    {
        view->renderer()->setPreRenderingHook([this, stride] {
            return ::Quendril::RenderTarget { pixels.data(), stride, kHeight };
        });
    }

    // Drops the host callbacks that a test body registers with captures of
    // its own locals, when it goes out of scope. The page's load goes on
    // after the body returns, and a later engine turn must not reach the
    // finished frame: declare it after the locals the callbacks capture, so
    // that it runs before they go, on every way out of the body.
    class HostCallbacksScope {
    public:
        explicit HostCallbacksScope(WebViewFixture* fixture)
            : m_fixture(fixture)
        {
        }
        ~HostCallbacksScope()
        {
            ::Quendril::WebView* view = m_fixture->view;
            onEngineThread([view] {
                if (view->isDestroyed())
                    return;
                ::Quendril::Renderer* renderer = view->renderer();
                renderer->setOnRenderedHook(nullptr);
                renderer->setSetNeedsRenderingCallback(nullptr);
                renderer->setCanRenderingHandler(nullptr);
                view->setPublicHandler(::Quendril::OnIdle, nullptr);
            });
        }
        HostCallbacksScope(const HostCallbacksScope&) = delete;
        HostCallbacksScope& operator=(const HostCallbacksScope&) = delete;

    private:
        WebViewFixture* m_fixture;
    };

    size_t countPixels(uint32_t value) const
    {
        size_t count = 0;
        for (uint32_t pixel : pixels)
            count += pixel == value;
        return count;
    }

    std::unique_ptr<EngineRoots<void>> roots;
    std::vector<uint32_t> pixels;
    std::string directory;
    ::Quendril::Quendril* engine { nullptr };
    ::Quendril::WebView* view { nullptr };
};

} // namespace VexaTest
