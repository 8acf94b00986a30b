/*
 * Builds a container that draws into the host's platform images, with OpenGL ES when an EGL
 * context can be had and in software otherwise. The container reaches the GL side through
 * callables that lead back to this object: present may leave a fence behind a frame, and the next
 * makeCurrent waits for it. All GL bridges share one display and context, counted under a lock,
 * while each has its own pbuffer and fence. Destroy therefore ends the container first, then this
 * bridge's own EGL objects, and the shared state only when the count reaches 0.
 */
#include "public/delegate/WebViewFlutter.h"

#include "platform/logging/Logging.h"
#include "platform/stubs/hostlibs/host/HostWrapper.h"
#include "platform/time/LongTaskFinder.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#if VEXA_HAVE_WAYLAND_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <wayland-client.h>
#endif

namespace VexaDelegate {

namespace {

#if VEXA_HAVE_WAYLAND_EGL
// The bridge's process-wide EGL and Wayland state. It is made by the first
// GL bridge and ended with the last one (then made again by the next).
struct SharedEGL {
    // Also serves as the mark that set-up has begun: initEGL treats a null here as the first
    // bridge, and tearDownSharedState sets it back to null.
    wl_display* wayland { nullptr };
    EGLDisplay display { EGL_NO_DISPLAY };
    // The context and every pbuffer are made from this one configuration, which keeps them
    // compatible with each other.
    EGLConfig config { nullptr };
    EGLContext context { EGL_NO_CONTEXT };
    // The three sync functions belong to an EGL extension and are looked up at run time. Each may
    // be null, so test the pointer before a call.
    PFNEGLCREATESYNCKHRPROC createSync { nullptr };
    PFNEGLDESTROYSYNCKHRPROC destroySync { nullptr };
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync { nullptr };
    // Counts bridges whose initEGL succeeded. It goes up at the end of initEGL and down in
    // Destroy, both under sharedLock.
    int liveBridges { 0 };
};

// The object is never deleted, so it can still be used while the process runs its exit handlers.
// makeCurrent and present read it without the lock; they rely on their own bridge being counted,
// which keeps the display and context in place.
SharedEGL& shared()
{
    static SharedEGL* state = new SharedEGL;
    return *state;
}

// Not recursive: code that holds it must not call liveGLBridges or initEGL, which lock it again.
std::mutex& sharedLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
#endif

} // namespace

// Shrinks the view by the scale and replaces the ratio, whatever it was. With a scale of 2, 1920 x
// 1080 at ratio 3 becomes 960 x 540 at ratio 0.5. When the variable is unset, rejected or 1, all
// three values stay as the host gave them.
void WebViewFlutter::applyCompositorScale(unsigned int& width, unsigned int& height, float& devicePixelRatio)
{
    const char* text = getenv("VEXA_GL_COMPOSITOR_SCALE");
    if (!text)
        return;
    // With no end pointer, strtod ignores trailing text: "2x" counts as 2, while "abc" gives 0 and
    // is rejected below.
    float scale = static_cast<float>(strtod(text, nullptr));
    // 0, a negative or a non-number scale would divide the view by nothing.
    if (!std::isfinite(scale) || !(scale > 0)) {
        QUENDRIL_LOG_WARN("VEXA_GL_COMPOSITOR_SCALE \"%s\" is not a number above 0: ignored", text);
        return;
    }
    // Leaving here keeps the host's own ratio. Going on would overwrite it with 1.
    if (scale == 1.0f)
        return;
    // The cast drops the fraction: 1081 at a scale of 2 gives 540.
    width = static_cast<unsigned int>(static_cast<float>(width) / scale);
    height = static_cast<unsigned int>(static_cast<float>(height) / scale);
    devicePixelRatio = 1.0f / scale;
}

// Takes the shared lock, so it waits while another bridge is being set up or ended. A build
// without Wayland EGL has no GL bridges and answers 0.
int WebViewFlutter::liveGLBridges()
{
#if VEXA_HAVE_WAYLAND_EGL
    std::lock_guard<std::mutex> guard(sharedLock());
    return shared().liveBridges;
#else
    return 0;
#endif
}

WebViewFlutter::WebViewFlutter(unsigned int, unsigned int, unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale, const char* timezoneID,
    const std::function<WebContainer::ExternalImageInfo()>& imageGetter,
    const std::function<void(WebContainer*, bool)>& imageRelease, bool softwareRendering)
{
    // Has to come first, because both the container's arguments and the flipped height below are
    // made from the changed values.
    applyCompositorScale(width, height, devicePixelRatio);
    WebContainer::WebContainerArguments arguments { width, height, devicePixelRatio, defaultFontName, locale,
        timezoneID };
#if VEXA_HAVE_WAYLAND_EGL
    // The software flag is tested first, so a software bridge never connects to Wayland or touches
    // the shared count.
    if (!softwareRendering && initEGL()) {
        // Set only after initEGL has counted this bridge. Destroy reads it to decide whether there
        // is a count to take back.
        m_gl = true;
        // The engine thread makes the context current for each frame.
        eglMakeCurrent(shared().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        WebContainer::RendererGLConfiguration configuration;
        // This callable and the next capture `this`, so the object must outlive the container's
        // use of them.
        configuration.makeCurrent = [this](WebContainer*) { makeCurrent(); };
        configuration.present = [this](WebContainer*, bool external) { present(external); };
        // This and the next three callables answer 0 or false whatever they are given, and have no
        // other effect.
        configuration.auxiliaryValue = [](WebContainer*) { return 0ul; };
        configuration.auxiliaryAction = [](WebContainer*, unsigned long) { return false; };
        configuration.unbindTarget = [](WebContainer*) { return false; };
        configuration.bindTarget = [](WebContainer*, unsigned long) { return false; };
        configuration.getProcAddress
            = [](WebContainer*, const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); };
        configuration.hasExtension = [](WebContainer*, const char*) { return false; };
        m_container = WebContainer::CreateGLWithPlatformImage(arguments, configuration, imageGetter, imageRelease);
    } else
#endif
    {
        // Reached by a host that asked for GL and didn't get it. A host that chose software gets
        // no warning.
        if (!softwareRendering)
            QUENDRIL_LOG_WARN("WebViewFlutter: no EGL on a Wayland display: rendering in software");
        m_container = WebContainer::CreateWithPlatformImage(arguments, imageGetter, imageRelease);
    }
    // The matrix, read row by row, maps y to flippedHeight - y. For a height of 540 at ratio 2 it
    // is 1080, so y 0 goes to 1080 and y 1080 to 0. The value is worked out once here and copied
    // into the handler.
    float flippedHeight = static_cast<float>(height) * devicePixelRatio;
    m_container->RegisterGetScreenMatrixHandler([flippedHeight](WebContainer*) {
        return WebContainer::TransformationMatrix { 1, 0, 0, 0, -1, static_cast<double>(flippedHeight), 0, 0, 1 };
    });
}

// Makes whichever parts of the shared state are absent, then this bridge's pbuffer. Each part is
// tested before it is made, so a second bridge goes almost straight to the pbuffer. The lock is
// held throughout, which keeps two bridges from making the same part twice.
bool WebViewFlutter::initEGL()
{
#if VEXA_HAVE_WAYLAND_EGL
    std::lock_guard<std::mutex> guard(sharedLock());
    SharedEGL& state = shared();
    bool first = false;
    if (!state.wayland) {
        state.createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        state.destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        state.clientWaitSync
            = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        // A null name means the display named by the environment. On failure the field stays null,
        // so the next GL bridge tries again and this one falls back to software.
        state.wayland = wl_display_connect(nullptr);
        if (!state.wayland) {
            QUENDRIL_LOG_ERROR("Can't connect to the Wayland display");
            return false;
        }
        first = true;
    }
    if (state.display == EGL_NO_DISPLAY) {
        state.display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(state.wayland));
        // Failing to get or initialise the display ends the process, whereas a failed Wayland
        // connection above only returns false.
        if (state.display == EGL_NO_DISPLAY) {
            QUENDRIL_LOG_ERROR("Can't create egl display");
            exit(1);
        }
        QUENDRIL_LOG_INFO("Created egl display");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(state.display, &major, &minor)) {
            QUENDRIL_LOG_ERROR("Can't initialise egl display");
            exit(1);
        }
        QUENDRIL_LOG_INFO("EGL major: %d, minor %d", major, minor);
        if (!eglBindAPI(EGL_OPENGL_ES_API))
            QUENDRIL_LOG_ERROR("Can't bind egl api");
    }
    if (state.context == EGL_NO_CONTEXT) {
        EGLint count = 0;
        // With a null array this call only reports how many configurations exist, which sizes the
        // vector below.
        eglGetConfigs(state.display, nullptr, 0, &count);
        QUENDRIL_LOG_INFO("EGL has %d configs", count);
        // The sizes are lower bounds, so a depth or stencil size of 0 accepts a configuration with
        // or without such a buffer.
        const EGLint attributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
            EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 0, EGL_STENCIL_SIZE, 0, EGL_RENDERABLE_TYPE,
            EGL_OPENGL_ES2_BIT, EGL_NONE };
        std::vector<EGLConfig> configs(static_cast<size_t>(count > 0 ? count : 1));
        EGLint matched = 0;
        eglChooseConfig(state.display, attributes, configs.data(), static_cast<EGLint>(configs.size()), &matched);
        if (matched < 1) {
            // Without pbuffers (a software driver's Wayland display) the
            // bridge has no surface to make current: it renders in software.
            QUENDRIL_LOG_ERROR("no EGL configuration with pbuffers on the Wayland display");
            // Ends the state only if no counted bridge draws with it. The next GL bridge then
            // begins again from the Wayland connection.
            if (!state.liveBridges)
                tearDownSharedState();
            return false;
        }
        state.config = configs[0];
        EGLint value = 0;
        const struct {
            EGLint attribute;
            const char* text;
        } sizes[] = { { EGL_BUFFER_SIZE, "Buffer size for config %d is %d" },
            { EGL_RED_SIZE, "Red size for config %d is %d" }, { EGL_GREEN_SIZE, "Green size for config %d is %d" },
            { EGL_BLUE_SIZE, "Blue size for config %d is %d" }, { EGL_ALPHA_SIZE, "Alpha size for config %d is %d" },
            { EGL_STENCIL_SIZE, "Stencil size for config %d is %d" },
            { EGL_DEPTH_SIZE, "Depth size for config %d is %d" } };
        // Only logs the chosen configuration. The 0 is its index in the list, as configs[0] was
        // taken.
        for (const auto& size : sizes) {
            eglGetConfigAttrib(state.display, state.config, size.attribute, &value);
            QUENDRIL_LOG_INFO(size.text, 0, value);
        }
        // Version 3 is tried first and 2 only if that fails. Both use the same configuration, so
        // the pbuffers fit either context.
        const EGLint version3[] = { EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE };
        state.context = eglCreateContext(state.display, state.config, EGL_NO_CONTEXT, version3);
        if (state.context == EGL_NO_CONTEXT) {
            QUENDRIL_LOG_INFO("failed to create opengl es 3+ context. use 2 instead");
            const EGLint version2[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
            state.context = eglCreateContext(state.display, state.config, EGL_NO_CONTEXT, version2);
        }
        if (state.context == EGL_NO_CONTEXT) {
            QUENDRIL_LOG_ERROR("no EGL context");
            return false;
        }
    }
    // The pbuffer only gives eglMakeCurrent a surface. Frames go to the host's images, so 1 x 1 is
    // enough.
    const EGLint pbuffer[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
    EGLSurface surface = eglCreatePbufferSurface(state.display, state.config, pbuffer);
    if (surface == EGL_NO_SURFACE)
        QUENDRIL_LOG_ERROR("eglCreatePbufferSurface fail error code:  %d\n ", eglGetError());
    m_pbufferSurface = surface;
    // Binds the context to the constructing thread. The constructor releases it again, because a
    // context can be current on only one thread at a time.
    if (eglMakeCurrent(state.display, surface, surface, state.context))
        QUENDRIL_LOG_INFO("Made current");
    else
        QUENDRIL_LOG_ERROR("Made current failed");
    if (first) {
        m_pendingFence = nullptr;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
        if (surface != EGL_NO_SURFACE) {
            if (eglSwapBuffers(state.display, surface))
                QUENDRIL_LOG_INFO("Swapped buffers");
            else
                QUENDRIL_LOG_ERROR("Swapped buffers failed");
        }
        QUENDRIL_LOG_INFO("wl_display_dispatch few times");
        for (int i = 0; i < 3; ++i) {
            if (wl_display_dispatch_pending(state.wayland) > 0)
                wl_display_dispatch(state.wayland);
        }
    }
    // Counted last, so that every failing return above leaves the count alone.
    ++state.liveBridges;
    return true;
#else
    return false;
#endif
}

// Finishes with the previous frame's fence, then binds the shared context to this bridge's own
// pbuffer. The binding is repeated on each call because another bridge may have bound the context
// to its surface since.
void WebViewFlutter::makeCurrent()
{
#if VEXA_HAVE_WAYLAND_EGL
    SharedEGL& state = shared();
    if (m_framePresented) {
        if (m_pendingFence) {
            Quendril::LongTaskFinder finder(1, "WebViewFlutter - eglClientWaitSyncKHRProc");
            // The wait has no time limit. The flush flag sends the fence to the GPU first; without
            // it the wait could go on for a fence that was never submitted.
            if (state.clientWaitSync
                && state.clientWaitSync(state.display, m_pendingFence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR,
                       EGL_FOREVER_KHR)
                    == EGL_FALSE)
                QUENDRIL_LOG_INFO("EGL FENCE: error waiting for fence: %d", eglGetError());
            if (state.destroySync)
                state.destroySync(state.display, m_pendingFence);
            // Cleared so that neither a later frame nor Destroy destroys the same fence twice.
            m_pendingFence = nullptr;
        }
        m_framePresented = false;
    }
    Quendril::LongTaskFinder finder(1, "WebViewFlutter - eglMakeCurrent");
    EGLSurface surface = static_cast<EGLSurface>(m_pbufferSurface);
    if (!eglMakeCurrent(state.display, surface, surface, state.context))
        QUENDRIL_LOG_ERROR("Made current failed error -> %d", eglGetError());
#endif
}

void WebViewFlutter::present(bool externalImage)
{
#if VEXA_HAVE_WAYLAND_EGL
    Quendril::LongTaskFinder finder(2, "WebViewFlutter - eglSwapBuffers");
    SharedEGL& state = shared();
    EGLSurface surface = static_cast<EGLSurface>(m_pbufferSurface);
    if (surface != EGL_NO_SURFACE && !eglSwapBuffers(state.display, surface))
        QUENDRIL_LOG_ERROR("eglSwapBuffers failed: %d", eglGetError());
    // A fence is made only for a frame in an external image. It covers the GL commands issued
    // before it, so it has to follow the frame's drawing.
    if (externalImage && state.createSync) {
        // Overwrites the field, which relies on makeCurrent having cleared it since the last
        // present. A null result just means that the next frame doesn't wait.
        m_pendingFence = state.createSync(state.display, EGL_SYNC_FENCE_KHR, nullptr);
        if (!m_pendingFence)
            QUENDRIL_LOG_INFO("eglCreateSyncKHR Error: %d", eglGetError());
    }
    m_framePresented = true;
#else
    (void)externalImage;
#endif
}

void WebViewFlutter::Focus() { FetchWebContainer()->Focus(); }

void WebViewFlutter::Blur() { FetchWebContainer()->Blur(); }

// Callers hold sharedLock already, so it must not be taken here. The order runs from user to
// provider: the context needs the display, and the display needs the Wayland connection. The
// fields are reset so that initEGL makes them anew.
void WebViewFlutter::tearDownSharedState()
{
#if VEXA_HAVE_WAYLAND_EGL
    SharedEGL& state = shared();
    if (state.context != EGL_NO_CONTEXT)
        eglDestroyContext(state.display, state.context);
    if (state.display != EGL_NO_DISPLAY)
        eglTerminate(state.display);
    if (state.wayland)
        wl_display_disconnect(state.wayland);
    state.context = EGL_NO_CONTEXT;
    state.display = EGL_NO_DISPLAY;
    state.config = nullptr;
    state.wayland = nullptr;
#endif
}

void WebViewFlutter::Destroy()
{
    // Goes through the container, so it has to precede the container's end; afterwards
    // FetchWebContainer would abort.
    Blur();
    // Comes before the EGL clean-up because the container's callables use this object's surface
    // and fence.
    FetchWebContainer()->Destroy();
    m_container = nullptr;
#if VEXA_HAVE_WAYLAND_EGL
    if (m_gl) {
        std::lock_guard<std::mutex> guard(sharedLock());
        SharedEGL& state = shared();
        if (m_pendingFence && state.destroySync)
            state.destroySync(state.display, m_pendingFence);
        m_pendingFence = nullptr;
        // The surface must go while the display is still there, so this precedes the teardown
        // below.
        if (m_pbufferSurface)
            eglDestroySurface(state.display, static_cast<EGLSurface>(m_pbufferSurface));
        m_pbufferSurface = nullptr;
        // The shared state ends with the last GL bridge; the others still
        // draw with it. A software bridge never set it up.
        if (--state.liveBridges == 0)
            tearDownSharedState();
    }
#endif
    delete this;
}

// Passes an image getter that yields a null image and a release that does nothing. The final false
// asks for GL, and the constructor still falls back to software when EGL can't be set up.
WebView* WebView::Create(void*, unsigned int, unsigned int, unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale, const char* timezoneID)
{
    return new WebViewFlutter(0, 0, width, height, devicePixelRatio, defaultFontName, locale, timezoneID,
        [] { return WebContainer::ExternalImageInfo { nullptr }; }, [](WebContainer*, bool) {}, false);
}

} // namespace VexaDelegate

using VexaDelegate::WebContainer;

extern "C" {

// Has C linkage, so a host can look it up by its plain name.
VexaDelegate::WebView* VexaDelegate_WebView_Create(void* ignored, unsigned int first, unsigned int second,
    unsigned int width, unsigned int height, float devicePixelRatio, const char* defaultFontName, const char* locale,
    const char* timezoneID)
{
    return VexaDelegate::WebView::Create(
        ignored, first, second, width, height, devicePixelRatio, defaultFontName, locale, timezoneID);
}

// The result is the wrapper library's object and not a WebView, so the caller must not cast it to
// one.
void* createWebViewInstance(unsigned int first, unsigned int second, unsigned int width, unsigned int height,
    float devicePixelRatio, const char* defaultFontName, const char* locale, const char* timezoneID,
    const std::function<WebContainer::ExternalImageInfo()>& imageGetter,
    const std::function<void(WebContainer*, bool)>& imageRelease, bool softwareRendering)
{
    auto* view = new VexaDelegate::WebViewFlutter(first, second, width, height, devicePixelRatio, defaultFontName,
        locale, timezoneID, imageGetter, imageRelease, softwareRendering);
    return Vexa::WebContainer::CreateWebContainer(view->FetchWebContainer());
}
}
