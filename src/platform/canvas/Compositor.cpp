/*
 * Picks a compositor for a renderer mode and answers, per mode, what callers need to know before
 * drawing. GL mode goes through create3D with a context from initCompositorContext, software and
 * headless modes through create2D, and a mode given to the wrong factory is logged and ends the
 * process. In GL builds the size and filter answers come from the shared GLCapabilities, which the
 * first CompositorContextGL fills in.
 */
#include "platform/canvas/Compositor.h"

#include "platform/canvas/CompositorImplCairo.h"
#if VEXA_HAVE_GL
#include "platform/canvas/CompositorContextGL.h"
#include "platform/canvas/CompositorImplGL.h"
#endif
#include "platform/canvas/RendererMode.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Quendril {

Compositor* Compositor::create3D(int32_t rendererMode, CompositorContext* context)
{
    switch (rendererMode) {
    case RendererModeGL:
#if VEXA_HAVE_GL
        // The cast is unchecked, so in GL mode the context must be a CompositorContextGL. A null
        // one falls through to the error and a null result, which callers have to expect.
        if (context)
            return CompositorImplGL::create(static_cast<CompositorContextGL*>(context)->host());
#else
        (void)context;
#endif
        QUENDRIL_LOG_ERROR("Compositor::create3D: no GL compositor");
        return nullptr;
    case RendererModeSoftware:
    case RendererModeHeadless:
        logWithLocation(LogPriorityError, "Compositor.cpp", "create3dCairo", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    default:
        logWithLocation(LogPriorityError, "Compositor.cpp", "create3D", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
}

Compositor* Compositor::create2D(
    int32_t rendererMode, float deviceScale, CompositorContext*, CanvasSurface* target)
{
    switch (rendererMode) {
    case RendererModeGL:
        logWithLocation(LogPriorityError, "Compositor.cpp", "create2dGl", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    case RendererModeSoftware:
    case RendererModeHeadless:
        return new CompositorImplCairo(deviceScale, target);
    default:
        logWithLocation(LogPriorityError, "Compositor.cpp", "create2D", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
}

CompositorContext* Compositor::initCompositorContext() { return nullptr; }

CompositorContext* Compositor::initCompositorContext(GLRendererHost* host)
{
#if VEXA_HAVE_GL
    // A null host gives a null context, which create3D later turns into a null compositor.
    return host ? new CompositorContextGL(host) : nullptr;
#else
    (void)host;
    return nullptr;
#endif
}

uint32_t Compositor::maximumTextureSize(int32_t rendererMode)
{
    switch (rendererMode) {
    case RendererModeGL:
#if VEXA_HAVE_GL
        // 2048 until the first GL context has been asked for its own limit.
        return GLCapabilities::shared().maximumTextureSize;
#else
        return 2048;
#endif
    case RendererModeSoftware:
    case RendererModeHeadless:
        return 65535;
    default:
        logWithLocation(
            LogPriorityError, "Compositor.cpp", "maximumTextureSize", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
}

bool Compositor::supportsFilterEffect(int32_t rendererMode, uint32_t width, uint32_t height)
{
    switch (rendererMode) {
    case RendererModeGL:
#if VEXA_HAVE_GL
    {
        // The blur shaders never exchange red and blue, and the layer is
        // blurred from one texture.
        const GLCapabilities& capabilities = GLCapabilities::shared();
        // The longer edge decides: with a limit of 2048, a layer of 2048 x 10 passes and one of
        // 2049 x 10 does not.
        return !capabilities.swapRedBlue && std::max(width, height) <= capabilities.maximumTextureSize;
    }
#else
        (void)width;
        (void)height;
        return false;
#endif
    case RendererModeSoftware:
    case RendererModeHeadless:
        return false;
    default:
        logWithLocation(
            LogPriorityError, "Compositor.cpp", "supportsFilterEffect", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
}

float Compositor::blurReach(float radius)
{
    // Written as a negated comparison so that NaN also counts as no blur.
    if (!(radius > 0))
        return 0;
    return static_cast<float>(ShadowBlur::reach(radius));
}

float Compositor::blurRadiusForVariance(double variance)
{
    return ShadowBlur::radiusForVariance(variance);
}

LayoutUnit Compositor::deviceLayoutUnit(double pixels)
{
    // A raw unit is 1/64 pixel: 1.51 pixels give 96.64, stored as 96, and -1.51 gives -96.
    double raw = std::trunc(pixels * 64);
    // Only NaN differs from itself. It and the two range ends must be dealt with before the cast,
    // since converting a value that int32_t cannot hold is undefined.
    if (!(raw == raw))
        return LayoutUnit();
    if (raw >= 2147483647.0)
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::max());
    if (raw <= -2147483648.0)
        return LayoutUnit::fromRaw(std::numeric_limits<int32_t>::min());
    return LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

void Compositor::destroy(Compositor* compositor)
{
    if (!compositor)
        return;
    // The virtual destructor runs the concrete class's cleanup first; GC_FREE then gives back just
    // the memory, so the pointer is dead afterwards.
    compositor->~Compositor();
    GC_FREE(compositor);
}

} // namespace Quendril
