// The renderer of views whose host draws with OpenGL ES. The page is
// painted into an off-screen GL canvas surface and drawn onto the host's
// surface by the GL compositor; in composite mode the layers are combined
// by the compositor directly. The host's GL context is driven only through
// the hooks the GL container factories install: make current before GL
// work, present after a pass.
#pragma once

#include "core/render/Renderer.h"
#include "platform/canvas/GLRendererHost.h"
#include "platform/canvas/RendererMode.h"

#include <functional>
#include <memory>

namespace Quendril {

class CanvasSurface;
class CompositorContextGL;
class GL;

class RendererGL final : public Renderer, public GLRendererHost {
public:
    // The host's GL callables. An empty one is not called: it answers
    // null, false or 0 (a throw on the engine thread would end the process).
    struct Hooks {
        std::function<void()> makeCurrent;
        std::function<void(bool externalImage)> present;
        std::function<unsigned long()> auxiliaryValue;
        std::function<bool(unsigned long)> auxiliaryAction;
        std::function<bool()> unbindTarget;
        std::function<bool(unsigned long)> bindTarget;
        std::function<void*(const char*)> getProcAddress;
        std::function<bool(const char*)> hasExtension;
        // Handed the painted flag at the end of each pass (rendering into
        // the host's platform images); empty otherwise.
        std::function<void(bool painted)> imageRelease;
    };

    static RendererGL* create(Quendril*, uint32_t width, uint32_t height);

    Hooks& hooks() { return m_hooks; }

    int32_t mode() const override { return RendererModeGL; }
    uint32_t width() const override { return m_width; }
    uint32_t height() const override { return m_height; }
    void resizeTo(uint32_t width, uint32_t height) override;
    Canvas* preparePainting() override;
    void willCompositing() override;
    Compositor* prepareCompositor() override;
    bool makeCurrent() override;
    void present() override;
    void markExternalImage() override { m_externalImage = true; }
    int64_t auxiliaryValue() override;
    bool auxiliaryAction(int64_t) override;
    bool unbindTarget() override;
    uint64_t currentTarget() const override { return m_currentTarget; }
    bool bindTarget(uint64_t) override;
    void* procAddress(const char*) override;
    bool hasExtension(const char*) override;
    ScreenMatrix screenMatrix() override;
    bool hasSchedulingCallback() const override { return static_cast<bool>(m_setNeedsRenderingCallback); }
    RenderOutcome render() override;
    void pause() override;
    void destroy() override;
    void onClearDrawnBuffers() override;

    // GLRendererHost
    bool ensureGLCurrent() override;
    GL* gl() override;
    CompositorContextGL* compositorContextGL() override;
    void noteExternalImage() override { markExternalImage(); }
    bool hasEGLExtension(const char* name) override { return hasExtension(name); }
    SkMatrix screenSkMatrix() override;
    uint32_t targetWidth() const override { return m_width; }
    uint32_t targetHeight() const override { return m_height; }
    float viewDevicePixelRatio() const override { return m_unitRatio ? 1.0f : devicePixelRatio(); }
    float compositorScale() const override;

    CanvasSurface* paintingSurface() const { return m_paintingSurface; }

private:
    RendererGL(Quendril*, uint32_t width, uint32_t height);
    void releasePaintingSurface();
    // Draws the painting surface onto the host's surface at the view's size.
    void drawPaintingSurface();
    void handImageRelease(bool painted);

    uint32_t m_width;
    uint32_t m_height;
    CanvasSurface* m_paintingSurface { nullptr };
    bool m_externalImage { false };
    uint64_t m_currentTarget { 0 };
    // A make current found no GL context: the frames are skipped.
    bool m_noGLContext { false };
    // While the painting surface is drawn: compositors scale by 1.
    bool m_unitRatio { false };
    Hooks m_hooks;
    std::unique_ptr<GL> m_gl;
    std::unique_ptr<CompositorContextGL> m_context;
};

} // namespace Quendril
