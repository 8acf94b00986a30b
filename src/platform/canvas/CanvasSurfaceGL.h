// The canvas surface of GL rendering. Painting draws into it with cairo on
// the CPU; the GL compositor draws it as textures. Its pixels are either a
// platform buffer the GPU samples through an EGL image on an external-image
// texture (no copy), or process memory uploaded into a grid of 2D textures
// of at most 128 x 128 pixels, only where the drawing changed something.
#pragma once

#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/GLRendererHost.h"

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

namespace Quendril {

class CompositorContextGL;

class CanvasSurfaceGL final : public CanvasSurface {
public:
    // Flags: bit 0 or bit 1: the pixel size is the logical size; bit 0: a
    // platform buffer even where memory is preferred; bit 1: one tile for
    // the whole surface.
    static CanvasSurfaceGL* create(
        GLRendererHost*, float deviceScale, size_t width, size_t height, uint32_t flags, float scale);
    ~CanvasSurfaceGL() override;

    struct Tile {
        GLuint texture;
        uint32_t pixelWidth;
        uint32_t pixelHeight;
        float x;
        float y;
        float width;
        float height;
        uint32_t pixelX;
        uint32_t pixelY;
    };

    bool attachNativeBuffer(size_t width, size_t height, uint32_t flags) override;
    void detachNativeBuffer() override;
    MappedBuffer mapBuffer(size_t x, size_t y, size_t width, size_t height) override;
    // The region in pixels that the CPU changed since mapBuffer.
    void unmapBufferAndNotifyUpdatedRegion(size_t x, size_t y, size_t width, size_t height) override;
    size_t width() const override { return m_width; }
    size_t height() const override { return m_height; }
    size_t pixelWidth() const override { return m_pixelWidth; }
    size_t pixelHeight() const override { return m_pixelHeight; }
    size_t stride() const override { return m_stride; }
    // Adopts a host's platform buffer without owning it.
    void attachPlatformExternalBuffer(void* platformBuffer);

    const std::vector<Tile>& tiles() const { return m_tiles; }
    bool usesPlatformBuffer() const { return m_usesPlatformBuffer; }
    // Whether the compositor samples it upside down.
    bool flipY() const { return m_reserved; }
    void setFlipY(bool flip) { m_reserved = flip; }

private:
    CanvasSurfaceGL(GLRendererHost*, float deviceScale, uint32_t flags, float scale);
    static void finalize(void* object, void*);
    GLRendererHost* host() const { return m_link ? m_link->host : nullptr; }
    // The renderer's GL context made current; false when GL cannot be used.
    bool ensureCurrent() const;
    void ensureGenerateTexture();
    bool attachPlatformBuffer();
    void uploadTile(Tile&, size_t x, size_t y, size_t width, size_t height);
    void release();

    std::shared_ptr<GLRendererHost::Link> m_link;
    float m_deviceScale;
    uint8_t* m_pixels { nullptr };
    size_t m_width { SIZE_MAX };
    size_t m_height { SIZE_MAX };
    size_t m_pixelWidth { SIZE_MAX };
    size_t m_pixelHeight { SIZE_MAX };
    size_t m_stride { SIZE_MAX };
    // The adopted buffer's real size: mappings never reach beyond it.
    size_t m_bufferWidth { 0 };
    size_t m_bufferHeight { 0 };
    std::vector<Tile> m_tiles;
    bool m_usesPlatformBuffer { false };
    bool m_ownsPlatformBuffer { false };
    bool m_counted { false };
    void* m_platformBuffer { nullptr };
    void* m_image { nullptr };
    uint8_t* m_mapped { nullptr };
};

} // namespace Quendril
