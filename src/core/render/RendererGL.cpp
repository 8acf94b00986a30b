/*
 * Draws a view with OpenGL through callables supplied by the host. render() makes sure a context
 * exists, binds the host's target if it names one, runs the base rendering, then draws, presents
 * and hands the target back. Outside composite mode the picture lives in a painting surface that
 * is kept between frames and drawn to the target at the end; when compositing starts that surface
 * is released. GL work depends on makeCurrent(), which also creates the compositor context on its
 * first success, so m_context must not be used before that.
 */
#include "core/render/RendererGL.h"

#include "core/page/WebView.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/CanvasSurfaceGL.h"
#include "platform/canvas/CompositorContextGL.h"
#include "platform/canvas/CompositorImplGL.h"
#include "platform/gl/GenericGL.h"
#include "platform/logging/Logging.h"
#include "platform/time/LongTaskFinder.h"

#include <cmath>

namespace Quendril {

namespace {

// Makes the renderer the one whose context GL canvas surfaces made during a
// pass belong to, and restores the previous one afterwards.
class CurrentGLRenderer {
public:
    // The previous host is kept because passes can nest: render() holds one of these while
    // preparePainting() may open another, and the outer value must return afterwards. A copy would
    // restore twice, so copying is off.
    explicit CurrentGLRenderer(GLRendererHost* host)
        : m_previous(GLRendererHost::current())
    {
        GLRendererHost::setCurrent(host);
    }
    ~CurrentGLRenderer() { GLRendererHost::setCurrent(m_previous); }
    CurrentGLRenderer(const CurrentGLRenderer&) = delete;
    CurrentGLRenderer& operator=(const CurrentGLRenderer&) = delete;

private:
    GLRendererHost* m_previous;
};

} // namespace

RendererGL* RendererGL::create(Quendril* engine, uint32_t width, uint32_t height)
{
    return new RendererGL(engine, width, height);
}

RendererGL::RendererGL(Quendril* engine, uint32_t width, uint32_t height)
    : Renderer(engine)
    , m_width(width)
    , m_height(height)
{
}

void RendererGL::resizeTo(uint32_t width, uint32_t height)
{
    // An unchanged size does not reach the view. The painting surface is not touched here;
    // preparePainting() hands it the new size at the next painting.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    QUENDRIL_LOG_INFO("Renderer::resizeTo %d %d", width, height);
    onResized();
}

float RendererGL::compositorScale() const
{
    float scale = m_view ? m_view->compositorScale() : 1.0f;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

bool RendererGL::makeCurrent()
{
    if (m_destroyed)
        return false;
    if (m_hooks.makeCurrent)
        m_hooks.makeCurrent();
    m_currentTarget = 0;
    if (!m_context) {
        // A host whose make current leaves no GL context current (or one
        // too old to answer) gets no compositor context: its frames are
        // skipped instead of driving GL without a context.
        if (!m_gl)
            gl();
        if (!m_gl->glGetString(GL_VERSION)) {
            // The flag limits the warning to one per run of failures. As no context was stored,
            // the next call tries again.
            if (!m_noGLContext)
                QUENDRIL_LOG_WARN("RendererGL: no GL context is current after make current: frames skipped");
            m_noGLContext = true;
            return false;
        }
        m_noGLContext = false;
        m_context.reset(static_cast<CompositorContextGL*>(Compositor::initCompositorContext(this)));
        m_compositorContext = m_context.get();
    }
    return true;
}

bool RendererGL::ensureGLCurrent() { return makeCurrent(); }

GL* RendererGL::gl()
{
    if (!m_gl) {
        // The lambda captures nothing and gets the renderer as its data argument. Names resolve
        // through procAddress(), which answers null while the host's hook is absent.
        m_gl.reset(GenericGL::create(
            [](void* renderer, const char* name) { return static_cast<RendererGL*>(renderer)->procAddress(name); },
            this));
        m_genericGL = m_gl.get();
    }
    return m_gl.get();
}

CompositorContextGL* RendererGL::compositorContextGL() { return m_context.get(); }

void RendererGL::present()
{
    // Read and cleared before the hook runs, so a mark set during the hook belongs to the next
    // present.
    bool external = m_externalImage;
    m_externalImage = false;
    if (m_hooks.present)
        m_hooks.present(external);
}

int64_t RendererGL::auxiliaryValue()
{
    return m_hooks.auxiliaryValue ? static_cast<int64_t>(m_hooks.auxiliaryValue()) : 0;
}

bool RendererGL::auxiliaryAction(int64_t value)
{
    return m_hooks.auxiliaryAction && m_hooks.auxiliaryAction(static_cast<unsigned long>(value));
}

bool RendererGL::unbindTarget()
{
    bool unbound = m_hooks.unbindTarget && m_hooks.unbindTarget();
    // A refused call leaves the recorded target as it was; bindTarget() keeps the same rule.
    if (unbound)
        m_currentTarget = 0;
    return unbound;
}

bool RendererGL::bindTarget(uint64_t target)
{
    bool bound = m_hooks.bindTarget && m_hooks.bindTarget(static_cast<unsigned long>(target));
    if (bound)
        m_currentTarget = target;
    return bound;
}

void* RendererGL::procAddress(const char* name)
{
    return m_hooks.getProcAddress ? m_hooks.getProcAddress(name) : nullptr;
}

bool RendererGL::hasExtension(const char* name) { return m_hooks.hasExtension && m_hooks.hasExtension(name); }

ScreenMatrix RendererGL::screenMatrix()
{
    if (!m_screenMatrixCallback)
        return ScreenMatrix();
    return m_screenMatrixCallback();
}

SkMatrix RendererGL::screenSkMatrix()
{
    // Both sides use row order, so v[2] and v[5] are the translations; the doubles are narrowed to
    // float.
    ScreenMatrix matrix = screenMatrix();
    const double* v = matrix.values;
    return SkMatrix::MakeAll(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
        static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5]), static_cast<float>(v[6]),
        static_cast<float>(v[7]), static_cast<float>(v[8]));
}

void RendererGL::releasePaintingSurface()
{
    if (!m_paintingSurface)
        return;
    // The member is cleared first so that code run by the release finds no surface to release
    // again.
    CanvasSurface* surface = m_paintingSurface;
    m_paintingSurface = nullptr;
    CanvasSurface::release(surface);
}

Canvas* RendererGL::preparePainting()
{
    LongTaskFinder finder(1, "RendererGL::preparePainting");
    if (!makeCurrent())
        return nullptr;
    CurrentGLRenderer current(this);
    float ratio = devicePixelRatio() > 0 ? devicePixelRatio() : 1.0f;
    // The cast drops fractions: 1280 at ratio 2 gives 640, 1000 at ratio 3 gives 333.
    size_t width = static_cast<size_t>(m_width / ratio);
    size_t height = static_cast<size_t>(m_height / ratio);
    if (!m_paintingSurface) {
        // A new surface holds no earlier picture, so redrawing the damage alone would leave the
        // rest unpainted.
        if (m_view)
            m_view->setNeedsFullRepainting();
        // The memory is kept between paintings: a partial repaint redraws
        // only the damage over the earlier picture.
        m_paintingSurface = CanvasSurfaceGL::create(this, ratio, width, height, 4, 1.0f);
    } else if (m_paintingSurface->attachNativeBuffer(width, height, 4) && m_view) {
        m_view->setNeedsFullRepainting();
    }
    return CanvasCairo::createForSurface(ratio, m_paintingSurface, 0);
}

void RendererGL::willCompositing()
{
    // Freeing GL objects needs their context to be current, so this comes before the release.
    makeCurrent();
    if (m_paintingSurface) {
        QUENDRIL_LOG_INFO("RendererGL::willCompositing - remove m_glPaintingSurface");
        releasePaintingSurface();
    }
}

Compositor* RendererGL::prepareCompositor()
{
    LongTaskFinder finder(1, "RendererGL::prepareCompositor");
    if (m_paintingSurface) {
        QUENDRIL_LOG_INFO("RendererGL::prepareCompositor - remove m_glPaintingSurface");
        releasePaintingSurface();
    }
    if (!makeCurrent())
        return nullptr;
    return Compositor::create3D(RendererModeGL, m_context.get());
}

void RendererGL::drawPaintingSurface()
{
    if (!m_view)
        return;
    // The surface is drawn at the renderer's own size.
    m_unitRatio = true;
    if (Compositor* compositor = Compositor::create3D(RendererModeGL, m_context.get())) {
        compositor->clear(Color::transparent());
        if (m_paintingSurface)
            compositor->drawSurface(
                m_paintingSurface, FloatRect { 0, 0, static_cast<float>(m_width), static_cast<float>(m_height) });
        Compositor::destroy(compositor);
    }
    m_unitRatio = false;
}

void RendererGL::handImageRelease(bool painted)
{
    if (!m_hooks.imageRelease)
        return;
    // With a context the hook is passed along to the unbinding; before one exists no target was
    // bound, and the host is told directly. A painted value of false says that the frame brought
    // no new picture.
    if (m_context)
        m_context->unbindTargetBuffer(m_hooks.imageRelease, painted);
    else
        m_hooks.imageRelease(painted);
}

RenderOutcome RendererGL::render()
{
    if (m_destroyed || !m_view)
        return RenderOutcome();
    if (!m_context && !makeCurrent()) {
        handImageRelease(false);
        return RenderOutcome();
    }
    CurrentGLRenderer current(this);
    m_context->prepareFrame();
    if (m_preRenderingHook) {
        RenderTarget target = callHost(m_preRenderingHook);
        // The hook may have ended the view, and destroy() resets m_context, so this test must
        // precede the next use of it. The same holds after the base rendering below.
        if (hostGone())
            return RenderOutcome();
        if (target.bufferAddress)
            m_context->bindTargetBuffer(target.bufferAddress);
    }
    WebView* view = m_view;
    RenderOutcome outcome = Renderer::render();
    if (m_destroyed || hostGone())
        return outcome;
    if (outcome.rendered) {
        if (!view->compositeMode()) {
            // Host callbacks ran during the base rendering and may have switched contexts, so this
            // one is made current again before drawing.
            if (m_paintingSurface && makeCurrent())
                drawPaintingSurface();
        }
        m_context->releasePooledTextures();
        present();
        handImageRelease(true);
        return outcome;
    }
    if (hasSchedulingCallback()) {
        // The host expects a frame for every call: the last picture again.
        if (!view->compositeMode()) {
            if (makeCurrent())
                drawPaintingSurface();
        } else {
            // Composite mode has no painting surface to show again, so the view is asked to draw
            // everything. The outcome of this second pass is dropped: the caller still sees
            // rendered as false.
            view->setNeedsFullRepainting();
            Renderer::render();
        }
        if (m_destroyed || hostGone())
            return outcome;
        m_context->releasePooledTextures();
        present();
    }
    handImageRelease(false);
    return outcome;
}

void RendererGL::pause()
{
    if (makeCurrent()) {
        if (m_view)
            m_view->clearDrawnBuffers();
        releasePaintingSurface();
        if (m_context)
            m_context->releaseAllResources();
    }
    Renderer::pause();
}

void RendererGL::onClearDrawnBuffers()
{
    QUENDRIL_LOG_INFO("RendererGL::onClearDrawnBuffers");
    // Tested before makeCurrent(), which would otherwise create a context just to empty it.
    if (!m_context)
        return;
    if (makeCurrent()) {
        releasePaintingSurface();
        m_context->releaseAllResources();
    }
}

void RendererGL::destroy()
{
    if (!m_destroyed && m_context && m_hooks.makeCurrent) {
        m_hooks.makeCurrent();
        releasePaintingSurface();
        m_context.reset();
    }
    m_paintingSurface = nullptr;
    m_context.reset();
    detachGLHost();
    // Runs before m_gl is reset, so that the base class's plain pointer m_genericGL is cleared
    // while the object still exists. The hooks go last because the steps above may still call
    // them.
    Renderer::destroy();
    m_gl.reset();
    m_hooks = Hooks();
}

} // namespace Quendril
