// A GL target for tests and benchmarks: Mesa's EGL on the surfaceless
// platform (software rendering) with a pbuffer surface of the view's size,
// and the container's GL callables made from it. The context is made
// current on whatever thread calls makeCurrent (the engine thread).
#pragma once

#include "public/delegate/WebContainer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace VexaTest {

// Check usable() after construction, then give configuration() to a container. The container makes
// the context current, draws, and calls present, which stores the pixels that frame() returns. The
// callables hold a pointer to this object, so it must outlive the container.
class EGLTestTarget {
public:
    // Nothing is thrown on failure: m_error gets a text, and handles not yet made keep their
    // EGL_NO values, which the destructor checks.
    EGLTestTarget(unsigned width, unsigned height)
        : m_width(width)
        , m_height(height)
    {
        auto getPlatformDisplay
            = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // Covers both a missing entry point and a platform that the EGL library refuses.
        if (m_display == EGL_NO_DISPLAY) {
            m_error = "no surfaceless EGL display";
            return;
        }
        if (!eglInitialize(m_display, nullptr, nullptr)) {
            m_error = "eglInitialize failed";
            // Makes the destructor skip a display that was never initialised.
            m_display = EGL_NO_DISPLAY;
            return;
        }
        const EGLint attributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_STENCIL_SIZE, 8, EGL_NONE };
        EGLint count = 0;
        // eglChooseConfig can succeed with no match at all, so the count is checked as well.
        if (!eglChooseConfig(m_display, attributes, &m_config, 1, &count) || count < 1) {
            m_error = "no EGL configuration with a pbuffer and GLES 2";
            return;
        }
        // eglCreateContext makes a context for the API bound to the calling thread, so this has to
        // come before it.
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
        m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, contextAttributes);
        const EGLint surfaceAttributes[] = { EGL_WIDTH, static_cast<EGLint>(width), EGL_HEIGHT,
            static_cast<EGLint>(height), EGL_NONE };
        m_surface = eglCreatePbufferSurface(m_display, m_config, surfaceAttributes);
        if (m_context == EGL_NO_CONTEXT || m_surface == EGL_NO_SURFACE)
            m_error = "no EGL context or pbuffer";
    }

    // The display is not terminated: EGL hands out the same display for the same request, so
    // ending it would also take it from other targets in the process.
    ~EGLTestTarget()
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
    }

    // A copy would destroy the same handles twice.
    EGLTestTarget(const EGLTestTarget&) = delete;
    EGLTestTarget& operator=(const EGLTestTarget&) = delete;

    bool usable() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // The callables of a GL container drawing into the pbuffer. Each
    // present reads the frame back (premultiplied ARGB words, top row first).
    VexaDelegate::WebContainer::RendererGLConfiguration configuration()
    {
        VexaDelegate::WebContainer::RendererGLConfiguration gl;
        gl.makeCurrent = [this](VexaDelegate::WebContainer*) { makeCurrent(); };
        gl.present = [this](VexaDelegate::WebContainer*, bool) { readBack(); };
        // This and the next three callables do no work and report success or 0, so drawing stays
        // on the pbuffer.
        gl.auxiliaryValue = [](VexaDelegate::WebContainer*) { return 0ul; };
        gl.auxiliaryAction = [](VexaDelegate::WebContainer*, unsigned long) { return true; };
        gl.unbindTarget = [](VexaDelegate::WebContainer*) { return true; };
        gl.bindTarget = [](VexaDelegate::WebContainer*, unsigned long) { return true; };
        gl.getProcAddress = [](VexaDelegate::WebContainer*, const char* name) {
            return reinterpret_cast<void*>(eglGetProcAddress(name));
        };
        gl.hasExtension = [this](VexaDelegate::WebContainer*, const char* name) { return hasExtension(name); };
        return gl;
    }

    // A context can be current on only one thread at a time; call releaseCurrent on the old thread
    // before another one takes over.
    void makeCurrent() { eglMakeCurrent(m_display, m_surface, m_surface, m_context); }
    // Leaves the calling thread without a current context.
    void releaseCurrent() { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    bool hasExtension(const char* name) const
    {
        const char* extensions = eglQueryString(m_display, EGL_EXTENSIONS);
        return extensions && strstr(extensions, name);
    }
    // The current framebuffer as premultiplied ARGB words, top row first.
    std::vector<uint32_t> readFrame()
    {
        // Needs the context current on the calling thread, and counts as one more present.
        readBack();
        return frame();
    }

    int presents() const { return m_presents.load(); }
    std::vector<uint32_t> frame() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frame;
    }

private:
    void readBack()
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(m_width) * m_height * 4);
        // With a larger alignment GL may pad the rows: at 8, a row of 3 pixels takes 16 bytes
        // instead of 12 and would overrun the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), GL_RGBA, GL_UNSIGNED_BYTE,
            rgba.data());
        std::vector<uint32_t> frame(static_cast<size_t>(m_width) * m_height);
        for (unsigned y = 0; y < m_height; ++y) {
            // GL delivers the bottom row first, so for a height of 24 the output row 0 comes from
            // row 23.
            const uint8_t* row = &rgba[static_cast<size_t>(m_height - 1 - y) * m_width * 4];
            for (unsigned x = 0; x < m_width; ++x) {
                const uint8_t* p = row + x * 4;
                // Bytes 11 22 33 ff (R, G, B, A) become the word 0xff112233.
                frame[static_cast<size_t>(y) * m_width + x] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16)
                    | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
            }
        }
        // Taken only for the swap, so readers of frame() do not wait for the slow read-back.
        std::lock_guard<std::mutex> guard(m_lock);
        m_frame.swap(frame);
        // Raised after the frame is in place, so whoever sees the new count gets this frame or a
        // later one.
        ++m_presents;
    }

    unsigned m_width;
    unsigned m_height;
    EGLDisplay m_display { EGL_NO_DISPLAY };
    EGLConfig m_config { nullptr };
    EGLContext m_context { EGL_NO_CONTEXT };
    EGLSurface m_surface { EGL_NO_SURFACE };
    std::string m_error;
    mutable std::mutex m_lock;
    std::vector<uint32_t> m_frame;
    std::atomic<int> m_presents { 0 };
};

// The largest difference of one channel between two ARGB words.
inline int channelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Signed values, since an unsigned difference would wrap below zero. For 0xff102030 and
        // 0xff0c2035 the channels differ by 0, 4, 0 and 5, which gives 5.
        int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}

} // namespace VexaTest
