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

void Compositor::destroy(Compositor* compositor)
{
    if (!compositor)
        return;
    compositor->~Compositor();
    GC_FREE(compositor);
}

} // namespace Quendril
