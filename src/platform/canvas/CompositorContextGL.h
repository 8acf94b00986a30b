// The GL compositor context of one GL renderer: shader programs compiled on
// first use, the unit-quad and per-draw vertex buffers, the framebuffer a
// host's platform buffer is rendered into, and the pool where textures wait
// for reuse within a pass. The first context of the process also probes the
// GL implementation once into the capability record.
#pragma once

#include "platform/canvas/CompositorContext.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quendril {

class GL;
class GLRendererHost;

// What the GL implementation offers; written once by the first context.
struct GLCapabilities {
    uint32_t maximumTextureSize { 2048 };
    int32_t screenStencilBits { 0 };
    bool gles3 { false };
    bool externalImage { false };
    bool bgraTexture { false };
    bool textureSwizzle { false };
    bool nativeSurfaceImages { false };
    // Canvas bytes are BGRA: without a BGRA upload or swizzle, shaders swap.
    bool swapRedBlue { true };
    bool preferPlatformBuffers { true };
    bool notYetProbed { true };

    static GLCapabilities& shared();
};

// The canvas-surface tile edge.
constexpr uint32_t kCanvasSurfaceTileSize = 128;

class CompositorContextGL final : public CompositorContext {
public:
    explicit CompositorContextGL(GLRendererHost*);
    ~CompositorContextGL() override;

    void prepareFrame() override { }
    void releasePooledTextures() override;
    void releaseAllResources() override;
    void bindTargetBuffer(void* platformBuffer) override;
    void unbindTargetBuffer(const std::function<void(bool)>& callback, bool finish) override;

    struct TextureProgram {
        GLuint fragmentShader { 0 };
        GLuint program { 0 };
        GLint texPosition { -1 };
        GLint position { -1 };
        GLint texture { -1 };
        GLint alpha { -1 };
        // The box pass's uniforms: the pass's direction, (1, 0) across
        // the rows or (0, 1) down the columns; the texture's size in
        // texels; the first tap's offset (texels) with the number of taps.
        GLint blurDirection { -1 };
        GLint textureWidth { -1 };
        GLint textureHeight { -1 };
        GLint blurBox { -1 };
    };

    GLuint useColorProgram();
    GLuint useTextureProgram() { return useTexture(m_textureProgram, false); }
    GLuint useExternalTextureProgram() { return useTexture(m_externalProgram, true); }
    // One box pass of the blur: each channel byte becomes the truncated
    // mean of the taps, sampled at texel centres (nearest filtering).
    GLuint useBlurProgram() { return useBlur(m_blurProgram, false); }
    GLuint useExternalBlurProgram() { return useBlur(m_externalBlurProgram, true); }
    GLint colorPosition() const { return m_colorPosition; }
    GLint colorUniform() const { return m_colorUniform; }
    // The program last made current through the use operations.
    const TextureProgram* currentTextureProgram() const { return m_currentTextureProgram; }
    GLuint currentProgram() const { return m_currentProgram; }
    void forgetCurrentProgram()
    {
        m_currentProgram = 0;
        m_currentTextureProgram = nullptr;
    }

    GLuint textureVertexShader();
    GLuint loadShader(GLenum type, const std::string& source);
    void checkError();
    static std::string blurFragmentShaderSource(bool external);
    // The most taps a box pass takes.
    static constexpr int32_t kLargestBlurBox = 501;

    GLuint dynamicBuffer() const { return m_dynamicBuffer; }
    GLuint framebuffer() const { return m_framebuffer; }
    bool hasTargetBuffer() const { return m_targetImage != nullptr; }

    // A pooled texture of exactly this size (removed from the pool), or 0.
    GLuint takePooledTexture(uint32_t width, uint32_t height);
    void poolTexture(uint32_t width, uint32_t height, GLuint texture);

    // The dma-buf import attributes of a platform buffer (EGL_NONE ended);
    // false when the buffer's description cannot be read or does not fit.
    static bool dmaBufAttributes(void* platformBuffer, std::vector<int32_t>& attributes);
    // An EGL image of a platform buffer, as the context and the surfaces
    // make them; null when it cannot be made.
    void* createPlatformImage(void* platformBuffer);

    GL& gl() const { return *m_gl; }
    GLRendererHost* host() const;

private:
    void probe();
    // Makes an existing program current; false when it is not made yet.
    bool makeProgramCurrent(TextureProgram&);
    GLuint useTexture(TextureProgram&, bool external);
    GLuint useBlur(TextureProgram&, bool external);
    GLuint buildTextureProgram(TextureProgram&, const std::string& fragmentSource);
    void pointTexPositionAtUnitQuad(GLint location);
    void deleteProgramsAndShaders();

    GLRendererHost* m_host;
    GL* m_gl;
    GLuint m_colorVertexShader { 0 };
    GLuint m_colorFragmentShader { 0 };
    GLuint m_colorProgram { 0 };
    GLint m_colorPosition { -1 };
    GLint m_colorUniform { -1 };
    GLuint m_textureVertexShader { 0 };
    TextureProgram m_textureProgram;
    TextureProgram m_externalProgram;
    TextureProgram m_blurProgram;
    TextureProgram m_externalBlurProgram;
    GLuint m_unitQuadBuffer { 0 };
    GLuint m_dynamicBuffer { 0 };
    GLuint m_currentProgram { 0 };
    const TextureProgram* m_currentTextureProgram { nullptr };
    struct PooledTexture {
        uint32_t width;
        uint32_t height;
        GLuint texture;
    };
    std::vector<PooledTexture> m_texturePool;
    GLuint m_targetTexture { 0 };
    GLuint m_framebuffer { 0 };
    GLuint m_renderbuffer { 0 };
    void* m_targetImage { nullptr };
};

} // namespace Quendril
