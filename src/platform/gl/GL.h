// The engine's only route to OpenGL ES 2: the GL compositor, its context and
// the GL canvas surfaces call every GL function through a GL object that the
// renderer hands out, never directly. One virtual operation per function,
// with that function's parameters and result, and four EGL-image operations.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

namespace Quendril {

class GL {
public:
    virtual ~GL() = default;

#define GL_FUNCTION(result, name, parameters, arguments) virtual result gl##name parameters = 0;
#include "platform/gl/GLFunctionList.h"
#undef GL_FUNCTION

    // Whether platform buffers are imported as Linux dma-buf EGL images.
    virtual bool supportsDmaBufImport() { return false; }
    // An EGL image of the current display, or null.
    virtual void* createImage(uint32_t /* target */, void* /* clientBuffer */, const int32_t* /* attributes */)
    {
        return nullptr;
    }
    virtual void destroyImage(void* /* image */) { }
    virtual void imageTargetTexture2D(uint32_t /* target */, void* /* image */) { }
};

} // namespace Quendril
