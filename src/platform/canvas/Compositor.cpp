#include "platform/canvas/Compositor.h"

#include "Quendril.h"
#include "core/page/WebView.h"
#include "core/util/Assertions.h"
#include "core/util/Logging.h"
#include "platform/canvas/CompositorImplCairo.h"

namespace Quendril {

Compositor* Compositor::create3D(WebView* view, CompositorContext*)
{
    switch (view->engine()->rendererMode()) {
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

Compositor* Compositor::create2D(WebView* view, CompositorContext*, CanvasSurface* target)
{
    switch (view->engine()->rendererMode()) {
    case RendererModeGL:
        logWithLocation(LogPriorityError, "Compositor.cpp", "create2dGl", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    case RendererModeSoftware:
    case RendererModeHeadless:
        return new CompositorImplCairo(view, target);
    default:
        logWithLocation(LogPriorityError, "Compositor.cpp", "create2D", __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        abort();
    }
}

CompositorContext* Compositor::initCompositorContext(Renderer*) { return nullptr; }

void Compositor::destroy(Compositor* compositor)
{
    if (!compositor)
        return;
    compositor->~Compositor();
    GC_FREE(compositor);
}

} // namespace Quendril
