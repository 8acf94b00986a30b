// The GL of every renderer: each operation calls the OpenGL ES function of
// the same name; the EGL-image operations call entry points the renderer
// resolves when the object is made (a renderer without GL resolves none).
#pragma once

#include "platform/gl/GL.h"

namespace Quendril {

class GenericGL final : public GL {
public:
    // Asks `procAddress` for the four EGL-image entry points, in order.
    using ProcAddressLookup = void* (*)(void* context, const char* name);
    static GenericGL* create(ProcAddressLookup, void* context);

#define GL_FUNCTION(result, name, parameters, arguments) result gl##name parameters override;
#include "platform/gl/GLFunctionList.h"
#undef GL_FUNCTION

    bool supportsDmaBufImport() override { return true; }
    // Each logs and does nothing (answers null) when its entry point was
    // not resolved.
    void* createImage(uint32_t target, void* clientBuffer, const int32_t* attributes) override;
    void destroyImage(void* image) override;
    void imageTargetTexture2D(uint32_t target, void* image) override;

    bool hasImageEntryPoints() const
    {
        return m_eglGetCurrentDisplay && m_eglCreateImageKHR && m_eglDestroyImageKHR
            && m_glEGLImageTargetTexture2DOES;
    }

private:
    GenericGL() = default;

    using GetCurrentDisplay = void* (*)();
    using CreateImage = void* (*)(void* display, void* context, uint32_t target, void* buffer, const int32_t*);
    using DestroyImage = unsigned (*)(void* display, void* image);
    using ImageTargetTexture = void (*)(uint32_t target, void* image);

    GetCurrentDisplay m_eglGetCurrentDisplay { nullptr };
    CreateImage m_eglCreateImageKHR { nullptr };
    DestroyImage m_eglDestroyImageKHR { nullptr };
    ImageTargetTexture m_glEGLImageTargetTexture2DOES { nullptr };
};

} // namespace Quendril
