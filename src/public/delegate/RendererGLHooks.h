// The host's GL callables as a view's renderer keeps them, with the renderer
// in place of the container, and the image-release hook of GL rendering into
// platform images. The GL renderer calls them around its passes; until it
// keeps them as members they are held here, one set per renderer, and
// dropped when the container is destroyed. Engine thread only.
#pragma once

#include <functional>

namespace Quendril {
class Renderer;
}

namespace VexaDelegate {

struct RendererGLHooks {
    std::function<void()> makeCurrent;
    std::function<void(bool externalImage)> present;
    std::function<unsigned long()> auxiliaryValue;
    std::function<bool(unsigned long)> auxiliaryAction;
    std::function<bool()> unbindTarget;
    std::function<bool(unsigned long)> bindTarget;
    std::function<void*(const char*)> getProcAddress;
    std::function<bool(const char*)> hasExtension;
    // Handed the painted flag at the end of each pass.
    std::function<void(bool painted)> imageRelease;
};

// Null when the renderer has none.
RendererGLHooks* rendererGLHooks(const Quendril::Renderer*);
RendererGLHooks& ensureRendererGLHooks(const Quendril::Renderer*);
void removeRendererGLHooks(const Quendril::Renderer*);

} // namespace VexaDelegate
