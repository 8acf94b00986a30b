// The per-renderer context of a compositor family: a plain heap object the
// renderer owns, made once by Compositor::initCompositorContext and handed
// to every compositor of the renderer. Only the GL family has one.
#pragma once

#include <functional>

namespace Quendril {

class CompositorContext {
public:
    virtual ~CompositorContext() = default;

    // At the start of each rendering.
    virtual void prepareFrame() = 0;
    // Textures kept for reuse within a pass are freed.
    virtual void releasePooledTextures() = 0;
    // Everything the context made is freed; programs are made again on use.
    virtual void releaseAllResources() = 0;
    // The host's platform buffer becomes the pass's render target.
    virtual void bindTargetBuffer(void* platformBuffer) = 0;
    // Ends a pass: the callback hears whether a frame was composited.
    virtual void unbindTargetBuffer(const std::function<void(bool)>& callback, bool finish) = 0;
};

} // namespace Quendril
