#include "platform/canvas/Compositor.h"

#include "platform/canvas/CompositorImplCairo.h"
#include "platform/canvas/RendererMode.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"

#include <cstdlib>

namespace Quendril {

Compositor* Compositor::create3D(int32_t rendererMode, CompositorContext*)
{
    switch (rendererMode) {
    case RendererModeGL:
        // The GL compositor is not part of the engine yet.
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

uint32_t Compositor::maximumTextureSize(int32_t rendererMode)
{
    switch (rendererMode) {
    case RendererModeGL:
        // Until a GL context has been asked for its own limit.
        return 2048;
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
        // No GL compositor filters yet.
        (void)width;
        (void)height;
        return false;
    case RendererModeSoftware:
    case RendererModeHeadless:
        return false;
    default:
        logWithLocation(
            LogPriorityError, "Compositor.cpp", "supportsFilterEffect", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
}

void Compositor::destroy(Compositor* compositor)
{
    if (!compositor)
        return;
    compositor->~Compositor();
    GC_FREE(compositor);
}

} // namespace Quendril
