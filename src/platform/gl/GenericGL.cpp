/*
 * Forwards GL calls to the linked OpenGL ES library and EGL-image calls to function pointers
 * looked up at creation. The pointers are set once and tested before use, so an object made
 * without a lookup still serves the plain GL calls.
 */
#include "platform/gl/GenericGL.h"

#include "platform/logging/Logging.h"

#include <memory>

// Part of GLES 3 (and of the vertex-array extension): libGLESv2 exports it.
extern "C" GL_APICALL void GL_APIENTRY glGenVertexArrays(GLsizei n, GLuint* arrays);

namespace Quendril {

// The caller owns the result. Each pointer is looked up separately, so some may be null while
// others are set.
GenericGL* GenericGL::create(ProcAddressLookup lookup, void* context)
{
    std::unique_ptr<GenericGL> gl(new GenericGL);
    if (lookup) {
        gl->m_eglGetCurrentDisplay = reinterpret_cast<GetCurrentDisplay>(lookup(context, "eglGetCurrentDisplay"));
        gl->m_eglCreateImageKHR = reinterpret_cast<CreateImage>(lookup(context, "eglCreateImageKHR"));
        gl->m_eglDestroyImageKHR = reinterpret_cast<DestroyImage>(lookup(context, "eglDestroyImageKHR"));
        gl->m_glEGLImageTargetTexture2DOES
            = reinterpret_cast<ImageTargetTexture>(lookup(context, "glEGLImageTargetTexture2DOES"));
    }
    return gl.release();
}

// Expands the function list into one forwarding definition per entry. The leading "::" selects the
// library function; without it the member would call itself.
#define GL_FUNCTION(result, name, parameters, arguments)                                                   \
    result GenericGL::gl##name parameters { return ::gl##name arguments; }
#include "platform/gl/GLFunctionList.h"
#undef GL_FUNCTION

void* GenericGL::createImage(uint32_t target, void* clientBuffer, const int32_t* attributes)
{
    if (!m_eglCreateImageKHR || !m_eglGetCurrentDisplay) {
        QUENDRIL_LOG_WARN("eglCreateImageKHR was not resolved: no EGL image");
        return nullptr;
    }
    // Always without a context: the image is made from a client buffer.
    return m_eglCreateImageKHR(m_eglGetCurrentDisplay(), nullptr, target, clientBuffer, attributes);
}

void GenericGL::destroyImage(void* image)
{
    if (!m_eglDestroyImageKHR || !m_eglGetCurrentDisplay) {
        QUENDRIL_LOG_WARN("eglDestroyImageKHR was not resolved: EGL image left");
        return;
    }
    // The display is asked for at each call, so the one the image was created on must be current
    // here too.
    m_eglDestroyImageKHR(m_eglGetCurrentDisplay(), image);
}

void GenericGL::imageTargetTexture2D(uint32_t target, void* image)
{
    if (!m_glEGLImageTargetTexture2DOES) {
        QUENDRIL_LOG_WARN("glEGLImageTargetTexture2DOES was not resolved: texture left without image");
        return;
    }
    // Acts on the texture bound to target in the current context, so bind it first.
    m_glEGLImageTargetTexture2DOES(target, image);
}

} // namespace Quendril
