// The WebView of a Flutter host on a Wayland and EGL device. It renders into
// the host's platform images, in software or with OpenGL ES; for GL it owns
// the EGL side: one EGL context for the process (on the Wayland display),
// a 1 x 1 pbuffer per view, and the container's GL callables, which make
// the context current, swap the pbuffer and fence one frame's GL work
// against the next. Its screen matrix flips the Y axis.
#pragma once

#include "public/delegate/WebViewImpl.h"

namespace VexaDelegate {

class WebViewFlutter final : public WebViewImpl {
public:
    WebViewFlutter(unsigned int, unsigned int, unsigned int width, unsigned int height, float devicePixelRatio,
        const char* defaultFontName, const char* locale, const char* timezoneID,
        const std::function<WebContainer::ExternalImageInfo()>& imageGetter,
        const std::function<void(WebContainer*, bool)>& imageRelease, bool softwareRendering);
    ~WebViewFlutter() override = default;

    void Destroy() override;
    void Focus() override;
    void Blur() override;

    // The size and ratio the container is made with under a compositor
    // scale (VEXA_GL_COMPOSITOR_SCALE; only a finite value above 0 counts).
    static void applyCompositorScale(unsigned int& width, unsigned int& height, float& devicePixelRatio);
    // GL bridges alive in the process (the shared EGL state lives with them).
    static int liveGLBridges();

private:
    // The process's shared EGL and Wayland state, made by the first GL
    // bridge; false when it could not be made.
    bool initEGL();
    void makeCurrent();
    void present(bool externalImage);
    static void tearDownSharedState();

    bool m_gl { false };
    bool m_framePresented { false };
    void* m_pbufferSurface { nullptr };
    void* m_pendingFence { nullptr };
};

} // namespace VexaDelegate
