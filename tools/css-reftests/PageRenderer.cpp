#include "PageRenderer.h"

#include "delegate/ResourceError.h"
#include "delegate/Vexa.h"
#include "delegate/WebContainer.h"
#include "platform/stubs/hostlibs/brix/brix_surface.h"

#include <uv.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

using VexaDelegate::WebContainer;

namespace CssReftests {

namespace {

bool waitUntil(const std::function<bool()>& condition, PageRenderer::Deadline deadline)
{
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

bool PageRenderer::start(const std::string& dataDirectory, unsigned width, unsigned height, std::string& error)
{
    // The engine's event loop is libuv's default loop, made when the library
    // loads, so a forked worker inherits the parent's epoll instance: the
    // kernel shares it among all workers, and one worker's wake-ups reach
    // another, which drops them. The child gets kernel state of its own.
    if (int failure = uv_loop_fork(uv_default_loop())) {
        error = std::string("cannot renew the event loop after fork: ") + uv_strerror(failure);
        return false;
    }
    brix_surface_h image = brix_surface_create(static_cast<int>(width), static_cast<int>(height), BRIX_FORMAT_ARGB8888);
    if (!image) {
        error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " image";
        return false;
    }
    m_image = image;
    VexaDelegate::Vexa::Initialize(dataDirectory.c_str());
    // The initial font of CSS pages is a serif one.
    WebContainer::WebContainerArguments arguments { width, height, 1.0f, "DejaVu Serif", "en-US", "UTC" };
    m_container = WebContainer::CreateWithPlatformImage(
        arguments, [image] { return WebContainer::ExternalImageInfo { image }; },
        [this](WebContainer*, bool didPaint) {
            if (didPaint)
                ++m_painted;
        });
    if (!m_container) {
        error = "cannot make a view";
        return false;
    }
    m_container->RegisterOnReceivedErrorHandler([this](WebContainer*, VexaDelegate::ResourceError* failure) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failures.emplace_back(failure->GetUrl(), failure->GetDescription());
    });
    m_container->RegisterOnPageLoadedHandler([this](WebContainer*, const std::string& url) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_loadedURL = url;
    });
    if (!flushPosted(std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
        error = "the engine did not answer after start-up";
        return false;
    }
    return true;
}

// Runs work (none: nothing) in a callback queued on the view's loop and
// waits for it; false when the view did not answer in time. The callback
// runs between two rendering passes, never inside one, and once it has run
// what was posted before it has run too. The wait polls only the flag the
// callback sets: every blocking call into the engine is a round trip to its
// thread, so the renderer makes as few as it can.
bool PageRenderer::runOnViewThread(void (*work)(PageRenderer*), Deadline deadline)
{
    m_ran = false;
    m_work = work;
    m_container->AddIdleCallback(
        [](void* data) {
            auto* renderer = static_cast<PageRenderer*>(data);
            if (renderer->m_work)
                renderer->m_work(renderer);
            renderer->m_ran = true;
        },
        this);
    return waitUntil([&] { return m_ran.load(); }, deadline);
}

bool PageRenderer::flushPosted(Deadline deadline) { return runOnViewThread(nullptr, deadline); }

bool PageRenderer::requestFullRepaint(Deadline deadline)
{
    return runOnViewThread(
        [](PageRenderer* renderer) {
            renderer->m_paintedBeforeRequest = renderer->m_painted;
            renderer->m_container->SetNeedsFullRepainting();
        },
        deadline);
}

bool PageRenderer::copyImage(Deadline deadline)
{
    return runOnViewThread([](PageRenderer* renderer) { renderer->copyImageOnViewThread(); }, deadline);
}

void PageRenderer::copyImageOnViewThread()
{
    m_copyError.clear();
    m_copy = ReftestImage();
    brix_surface_h image = static_cast<brix_surface_h>(m_image);
    brix_surface_info info;
    if (brix_surface_map(image, BRIX_OPTION_READ, &info)) {
        m_copyError = "cannot read the rendered image";
        return;
    }
    m_copy.width = info.width;
    m_copy.height = info.height;
    m_copy.pixels.resize(static_cast<size_t>(info.width) * info.height);
    for (uint32_t y = 0; y < info.height; ++y) {
        const unsigned char* row = info.planes[0].ptr + static_cast<size_t>(y) * info.planes[0].stride;
        memcpy(&m_copy.pixels[static_cast<size_t>(y) * info.width], row, static_cast<size_t>(info.width) * 4);
    }
    brix_surface_unmap(image);
}

RenderedPage PageRenderer::render(const std::string& url, unsigned timeoutMS)
{
    RenderedPage page;
    if (m_stuck) {
        page.error = "the engine stopped answering";
        return page;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_loadedURL.clear();
        m_failures.clear();
    }
    // One time limit for the whole page: its load, the engine's answer and
    // its paint.
    Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMS);
    std::string limit = std::to_string(timeoutMS) + " ms";
    m_container->LoadURL(url);
    bool loaded = waitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_loadedURL == url;
        },
        deadline);
    // A page that did not load still gets the engine's answer, so that a
    // slow page is told apart from a lost engine.
    if (!flushPosted(loaded ? deadline : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMS))) {
        m_stuck = true;
        page.error = "the engine did not answer within " + limit;
        return page;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& failure : m_failures) {
            if (failure.first == url) {
                page.error = "cannot open the page: " + failure.second;
                return page;
            }
        }
    }
    if (!loaded) {
        page.error = "the page did not finish loading within " + limit;
        return page;
    }
    // Images decoded on the view's image pool may arrive after the load
    // (background images hold no load event, and some start loading only
    // when first painted): the page is painted once none is left, then
    // again while a paint started new ones, or until the page's time is up.
    for (int round = 0; round < 4; ++round) {
        bool waited = false;
        for (;;) {
            m_loadingImages = -1;
            m_container->CallHandler("countLoadingImages", &m_loadingImages);
            if (!flushPosted(deadline)) {
                m_stuck = true;
                page.error = "the engine did not answer within " + limit;
                return page;
            }
            if (m_loadingImages <= 0 || std::chrono::steady_clock::now() > deadline)
                break;
            waited = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (round && !waited)
            break;
        if (!requestFullRepaint(deadline)) {
            m_stuck = true;
            page.error = "the engine did not answer within " + limit;
            return page;
        }
        if (!waitUntil([&] { return m_painted > m_paintedBeforeRequest; }, deadline)) {
            m_stuck = true;
            page.error = "the page was not painted within " + limit;
            return page;
        }
    }

    // The view paints into the image on its own thread whenever it renders
    // (an animated image, one decoded late), and a pass clears its damage
    // before it draws: pixels read from this thread while a pass runs would
    // be half painted. The copy is made on the view's thread between passes.
    if (!copyImage(deadline)) {
        m_stuck = true;
        page.error = "the engine did not answer within " + limit;
        return page;
    }
    if (!m_copyError.empty()) {
        page.error = m_copyError;
        return page;
    }
    page.image = std::move(m_copy);
    m_copy = ReftestImage();
    page.rendered = true;
    return page;
}

} // namespace CssReftests
