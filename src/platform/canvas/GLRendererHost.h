// What the GL compositor, its context and the GL canvas surfaces need from
// the renderer whose GL context they draw in. The GL renderer implements it;
// the platform layer knows the renderer only through it.
#pragma once

#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <memory>

namespace Quendril {

class CompositorContextGL;
class GL;

class GLRendererHost {
public:
    // The renderer whose GL context is in use on the engine thread (set by
    // its make current, cleared when it is destroyed); GL canvas surfaces
    // made by the canvas factory belong to it. Null in software rendering.
    static GLRendererHost* current();
    static void setCurrent(GLRendererHost*);

    // Makes the GL context current; false once the renderer is destroyed.
    virtual bool ensureGLCurrent() = 0;
    virtual GL* gl() = 0;
    // Null before the first make current.
    virtual CompositorContextGL* compositorContextGL() = 0;
    // A pass drew a platform image through an external-image texture.
    virtual void noteExternalImage() = 0;
    virtual bool hasEGLExtension(const char* name) = 0;
    // The host's screen transformation (identity without one).
    virtual SkMatrix screenSkMatrix() = 0;
    virtual uint32_t targetWidth() const = 0;
    virtual uint32_t targetHeight() const = 0;
    virtual float viewDevicePixelRatio() const = 0;
    virtual float compositorScale() const = 0;

    // A link that outlives the renderer: surfaces and compositors reach the
    // renderer through it, and find it empty once the renderer is gone.
    struct Link {
        GLRendererHost* host;
    };
    const std::shared_ptr<Link>& link() const { return m_link; }

protected:
    GLRendererHost()
        : m_link(std::make_shared<Link>(Link { this }))
    {
    }
    virtual ~GLRendererHost();
    // Empties the link (and the current renderer when it is this one).
    void detachGLHost();

private:
    std::shared_ptr<Link> m_link;
};

} // namespace Quendril
