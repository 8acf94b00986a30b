// The six container factories and their plain exported twins.
#include "Quendril.h"
#include "core/page/ScreenInfo.h"
#include "core/page/WebView.h"
#include "core/render/Renderer.h"
#include "core/render/RendererGL.h"
#include "core/render/RendererSoftware.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"
#include "platform/text/String.h"
#include "public/delegate/ContainerFactory.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/VexaInstance.h"
#include "public/delegate/WebContainerImpl.h"

#include <cstring>
#include <memory>

namespace VexaDelegate {

namespace {

    constexpr const char* kNotInitialized
        = "You must call Vexa::Initialize function before using WebContainer or WebView";

    // Logged under the name of the shared creation step, as on the engine
    // thread.
    [[noreturn]] void failNotInitialized(int line)
    {
        const char* file = Quendril::sourceBaseName(__FILE__);
        Quendril::logWithLocation(Quendril::LogPriorityError, file,
            "createQuendrilWebViewInstance", line, "%s", kNotInitialized);
        Quendril::releaseAssertFailure(
            file, "createQuendrilWebViewInstance", line, "RELEASE_ASSERT_NOT_REACHED");
    }

    // Before the first Initialize there is no engine thread to carry a
    // blocking factory: refuse on the calling thread.
    void refuseWithoutEngineThread()
    {
        if (!ThreadedCallHelper::instance()->isStarted() && !Vexa::IsInitialized())
            failNotInitialized(__LINE__);
    }

    WebContainerImpl* wrap(Quendril::WebView* view) { return new WebContainerImpl(view); }

    // The GL hooks own a full copy of the configuration each and call it with
    // the container. A view that renders in software keeps none.
    void installGLHooks(WebContainerImpl* container,
        const WebContainer::RendererGLConfiguration& configuration)
    {
#if VEXA_HAVE_GL
        auto* renderer = dynamic_cast<Quendril::RendererGL*>(container->view()->renderer());
#else
        Quendril::RendererGL* renderer = nullptr;
#endif
        if (!renderer)
            return;
        Quendril::RendererGL::Hooks& hooks = renderer->hooks();
        WebContainer* host = container;
        // A callable the host left empty stays empty: the renderer does not
        // call it.
        if (configuration.makeCurrent)
            hooks.makeCurrent = [host, configuration] { configuration.makeCurrent(host); };
        if (configuration.present)
            hooks.present = [host, configuration](bool external) { configuration.present(host, external); };
        if (configuration.auxiliaryValue)
            hooks.auxiliaryValue = [host, configuration] { return configuration.auxiliaryValue(host); };
        if (configuration.auxiliaryAction) {
            hooks.auxiliaryAction
                = [host, configuration](unsigned long value) { return configuration.auxiliaryAction(host, value); };
        }
        if (configuration.unbindTarget)
            hooks.unbindTarget = [host, configuration] { return configuration.unbindTarget(host); };
        if (configuration.bindTarget) {
            hooks.bindTarget
                = [host, configuration](unsigned long value) { return configuration.bindTarget(host, value); };
        }
        if (configuration.getProcAddress) {
            hooks.getProcAddress
                = [host, configuration](const char* name) { return configuration.getProcAddress(host, name); };
        }
        if (configuration.hasExtension) {
            hooks.hasExtension
                = [host, configuration](const char* name) { return configuration.hasExtension(host, name); };
        }
    }

    // The platform images the host lends a software view, one per pass:
    // mapped by the pre-rendering hook and handed back (unmapped, with the
    // painted flag) when the pass is over, at once when it cannot be painted
    // into, or at the start of the next pass when the pass painted nothing.
    struct LentImages {
        Quendril::RendererSoftware* renderer;
        WebContainer* host;
        std::function<void(WebContainer*, bool)> imageRelease;
        brix_surface_h mapped { nullptr };

        // The renderer forgets the image's memory with it: once handed back
        // it is the host's again, and a later pass whose image cannot be
        // used must not fall back to it. A host that has destroyed its
        // container (inside this pass) is not called with it any more.
        void giveBack(brix_surface_h image, bool painted, bool wasMapped)
        {
            if (wasMapped) {
                brix_surface_unmap(image);
                renderer->forgetBuffer();
            }
            Quendril::WebView* view = renderer->webView();
            if (view && !view->isDestroyed() && !view->destroyPending())
                imageRelease(host, painted);
        }
        void giveBackMapped(bool painted)
        {
            brix_surface_h image = mapped;
            mapped = nullptr;
            if (image)
                giveBack(image, painted, true);
        }
        ~LentImages()
        {
            if (mapped)
                brix_surface_unmap(mapped);
        }
    };

    // A software view paints straight into the platform image: map it for
    // writing before the pass, hand it back when the pass is over. An image
    // that cannot be mapped or is smaller than the view is not painted into.
    void installPlatformImageHooks(WebContainerImpl* container,
        const std::function<WebContainer::ExternalImageInfo()>& imageGetter,
        const std::function<void(WebContainer*, bool)>& imageRelease)
    {
        auto* renderer = dynamic_cast<Quendril::RendererSoftware*>(container->view()->renderer());
        RELEASE_ASSERT(renderer);
        auto lent = std::make_shared<LentImages>();
        lent->renderer = renderer;
        lent->host = container;
        lent->imageRelease = imageRelease;
        renderer->setPreRenderingHook([imageGetter, lent] {
            lent->giveBackMapped(false);
            auto* image = static_cast<brix_surface_h>(imageGetter().image);
            if (!image)
                return Quendril::RenderTarget {};
            brix_surface_info info;
            if (brix_surface_map(image, BRIX_OPTION_WRITE, &info)) {
                QUENDRIL_LOG_WARN("platform image cannot be mapped: frame skipped");
                lent->giveBack(image, false, false);
                return Quendril::RenderTarget {};
            }
            uint32_t width = lent->renderer->width();
            uint32_t height = lent->renderer->height();
            if (info.width < width || info.height < height
                || info.planes[0].stride < static_cast<size_t>(width) * 4) {
                QUENDRIL_LOG_WARN("platform image %ux%u (stride %u) is smaller than the view "
                                  "%ux%u: frame skipped",
                    info.width, info.height, info.planes[0].stride, width, height);
                lent->giveBack(image, false, true);
                return Quendril::RenderTarget {};
            }
            lent->mapped = image;
            return Quendril::RenderTarget { info.planes[0].ptr, info.planes[0].stride, info.height };
        });
        renderer->setOnRenderedHook([lent](const Quendril::RenderOutcome& outcome) {
            if (lent->mapped)
                lent->giveBackMapped(outcome.rendered);
            else
                lent->giveBack(nullptr, outcome.rendered, false);
        });
    }

    void installGLPlatformImageHooks(WebContainerImpl* container,
        const std::function<WebContainer::ExternalImageInfo()>& imageGetter,
        const std::function<void(WebContainer*, bool)>& imageRelease)
    {
        auto* renderer = static_cast<Quendril::RendererGL*>(container->view()->renderer());
#if !VEXA_HAVE_GL
        // Without GL every view renders in software: this is never reached.
        RELEASE_ASSERT(!renderer);
#endif
        renderer->setPreRenderingHook([imageGetter] {
            return Quendril::RenderTarget { imageGetter().image, 0 };
        });
        WebContainer* host = container;
        renderer->hooks().imageRelease = [host, imageRelease](bool painted) { imageRelease(host, painted); };
    }

    // The work shared by the factories that take a WebContainerArguments
    // record: on the engine thread, build the view, wrap it and let
    // installHooks give its renderer the host's hooks.
    template<typename InstallHooks>
    WebContainer* createFromArguments(const WebContainer::WebContainerArguments& arguments, bool platformImage,
        bool glRenderer, InstallHooks installHooks)
    {
        refuseWithoutEngineThread();
        WebContainer* result = nullptr;
        ThreadedCallHelper::instance()->runAndWait([&] {
            WebContainerImpl* container = wrap(createQuendrilWebViewInstance(arguments.width,
                arguments.height, arguments.devicePixelRatio, arguments.defaultFontName,
                arguments.locale, arguments.timezoneID, platformImage, glRenderer));
            result = container;
            installHooks(container);
        });
        return result;
    }

} // namespace

int32_t viewportLayoutUnits(unsigned int devicePixels, float devicePixelRatio)
{
    constexpr int32_t kLargestWholePixel = 2147483584;
    float value = static_cast<float>(devicePixels) / devicePixelRatio * 64.0f;
    if (static_cast<double>(value) >= 2147483647.0)
        return kLargestWholePixel;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    int32_t units = static_cast<int32_t>(value);
    if (units >= kLargestWholePixel)
        return kLargestWholePixel;
    return (units + 63) & ~63;
}

Quendril::WebView* createQuendrilWebViewInstance(unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID, bool switchToSoftware, bool glRenderer)
{
    Quendril::Quendril* engine = engineInstance();
    if (!engine)
        failNotInitialized(__LINE__);
    int32_t viewportWidth = viewportLayoutUnits(width, devicePixelRatio);
    int32_t viewportHeight = viewportLayoutUnits(height, devicePixelRatio);
    Quendril::ScreenInfo screen;
    screen.devicePixelRatio = devicePixelRatio;
    screen.colorDepth = 24;
    screen.flag = false;
    screen.screenRect = { 0, 0, viewportWidth, viewportHeight };
    screen.availableRect = { 0, 0, viewportWidth, viewportHeight };
    screen.reserved1 = 0;
    screen.reserved2 = 0;
    RELEASE_ASSERT(defaultFontName);
    RELEASE_ASSERT(locale);
    RELEASE_ASSERT(timezoneID);
    if (switchToSoftware)
        engine->setRendererMode(Quendril::RendererModeSoftware);
    return Quendril::WebView::create(engine, locale, timezoneID, width, height, 16,
        Quendril::String::fromASCII(defaultFontName), screen, Quendril::String::fromUTF8(""),
        Quendril::String::fromUTF8(""), glRenderer);
}

WebContainer* WebContainer::Create(unsigned int width, unsigned int height, float devicePixelRatio,
    const char* defaultFontName, const char* locale, const char* timezoneID)
{
    RELEASE_ASSERT(defaultFontName);
    RELEASE_ASSERT(locale);
    RELEASE_ASSERT(timezoneID);
    refuseWithoutEngineThread();
    WebContainer* result = nullptr;
    ThreadedCallHelper::instance()->runAndWait([&] {
        result = wrap(createQuendrilWebViewInstance(
            width, height, devicePixelRatio, defaultFontName, locale, timezoneID, false));
    });
    return result;
}

WebContainer* WebContainer::CreateWithBuffer(void* buffer, unsigned int width, unsigned int height,
    unsigned int stride, float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID)
{
    RELEASE_ASSERT(defaultFontName);
    RELEASE_ASSERT(locale);
    RELEASE_ASSERT(timezoneID);
    refuseWithoutEngineThread();
    WebContainer* result = nullptr;
    ThreadedCallHelper::instance()->runAndWait([&] {
        WebContainerImpl* container = wrap(createQuendrilWebViewInstance(
            width, height, devicePixelRatio, defaultFontName, locale, timezoneID, false));
        result = container;
        result->UpdateBuffer(buffer, width, height, stride);
        // Without a host pre-rendering handler a software view paints into
        // the target UpdateBuffer gave it: the null answer keeps it.
        container->view()->renderer()->setPreRenderingHook([] { return Quendril::RenderTarget {}; });
    });
    return result;
}

// The collector and the engine's state belong to the engine thread: called
// from any other thread, the creation is carried over to it (inline on the
// engine thread itself). Use before Initialize fails on the calling thread.
WebContainer* WebContainer::CreateHeadless(unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID)
{
    if (!Vexa::IsInitialized())
        failNotInitialized(__LINE__);
    WebContainer* result = nullptr;
    ThreadedCallHelper::instance()->runAndWait([&] {
        result = wrap(createQuendrilWebViewInstance(
            width, height, devicePixelRatio, defaultFontName, locale, timezoneID, false));
    });
    return result;
}

WebContainer* WebContainer::CreateGL(
    const WebContainerArguments& arguments, const RendererGLConfiguration& configuration)
{
    return createFromArguments(arguments, false, true,
        [&](WebContainerImpl* container) { installGLHooks(container, configuration); });
}

WebContainer* WebContainer::CreateWithPlatformImage(const WebContainerArguments& arguments,
    const std::function<ExternalImageInfo()>& imageGetter,
    const std::function<void(WebContainer*, bool)>& imageRelease)
{
    return createFromArguments(arguments, true, false, [&](WebContainerImpl* container) {
        installPlatformImageHooks(container, imageGetter, imageRelease);
    });
}

WebContainer* WebContainer::CreateGLWithPlatformImage(const WebContainerArguments& arguments,
    const RendererGLConfiguration& configuration,
    const std::function<ExternalImageInfo()>& imageGetter,
    const std::function<void(WebContainer*, bool)>& imageRelease)
{
    return createFromArguments(arguments, false, true, [&](WebContainerImpl* container) {
        installGLHooks(container, configuration);
        // A software renderer paints into memory: it gets the mapped image
        // like a platform-image container, never the bare handle. The
        // renderer actually made decides, not the engine's mode (a build
        // without GL, or an engine switched to software, makes software
        // renderers).
        if (dynamic_cast<Quendril::RendererSoftware*>(container->view()->renderer()))
            installPlatformImageHooks(container, imageGetter, imageRelease);
        else
            installGLPlatformImageHooks(container, imageGetter, imageRelease);
    });
}


} // namespace VexaDelegate

using VexaDelegate::WebContainer;

extern "C" {

WebContainer* VexaDelegate_WebContainer_Create(unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID)
{
    return WebContainer::Create(
        width, height, devicePixelRatio, defaultFontName, locale, timezoneID);
}

WebContainer* VexaDelegate_WebContainer_CreateWithBuffer(void* buffer, unsigned int width,
    unsigned int height, unsigned int stride, float devicePixelRatio, const char* defaultFontName,
    const char* locale, const char* timezoneID)
{
    return WebContainer::CreateWithBuffer(buffer, width, height, stride, devicePixelRatio,
        defaultFontName, locale, timezoneID);
}

WebContainer* VexaDelegate_WebContainer_CreateHeadless(unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID)
{
    return WebContainer::CreateHeadless(
        width, height, devicePixelRatio, defaultFontName, locale, timezoneID);
}

WebContainer* VexaDelegate_WebContainer_CreateGL(
    const WebContainer::WebContainerArguments* arguments,
    const WebContainer::RendererGLConfiguration* configuration)
{
    return WebContainer::CreateGL(*arguments, *configuration);
}

WebContainer* VexaDelegate_WebContainer_Create_With_PlatformImage(
    const WebContainer::WebContainerArguments* arguments,
    const std::function<WebContainer::ExternalImageInfo()>* imageGetter,
    const std::function<void(WebContainer*, bool)>* imageRelease)
{
    return WebContainer::CreateWithPlatformImage(*arguments, *imageGetter, *imageRelease);
}

WebContainer* VexaDelegate_WebContainer_CreateGLWithPlatformImage(
    const WebContainer::WebContainerArguments* arguments,
    const WebContainer::RendererGLConfiguration* configuration,
    const std::function<WebContainer::ExternalImageInfo()>* imageGetter,
    const std::function<void(WebContainer*, bool)>* imageRelease)
{
    return WebContainer::CreateGLWithPlatformImage(
        *arguments, *configuration, *imageGetter, *imageRelease);
}
}
