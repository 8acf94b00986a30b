// The pixel stores that canvases draw into and compositors read from.
// Every software surface holds 32-bit premultiplied ARGB words in native
// byte order (blue, green, red, alpha in memory), rows of stride bytes.
#pragma once

#include "platform/memory/Collected.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {


// Where a mapped surface's pixels are. The software surfaces always answer
// the whole buffer with origin (0, 0).
struct MappedBuffer {
    void* pixels;
    size_t originX;
    size_t originY;
    size_t pixelWidth;
    size_t pixelHeight;
    size_t stride;
};

class CanvasSurface : public Collected {
public:
    virtual ~CanvasSurface() = default;

    // Gives the surface a buffer for a logical size; false when nothing
    // changed.
    virtual bool attachNativeBuffer(size_t width, size_t height, uint32_t flags) = 0;
    virtual void detachNativeBuffer() = 0;
    virtual MappedBuffer mapBuffer(size_t x, size_t y, size_t width, size_t height) = 0;
    virtual void unmapBufferAndNotifyUpdatedRegion(size_t, size_t, size_t, size_t) { }
    virtual size_t width() const = 0;
    virtual size_t height() const = 0;
    virtual size_t pixelWidth() const = 0;
    virtual size_t pixelHeight() const = 0;
    virtual size_t stride() const = 0;

    float scale() const { return m_scale; }
    uint32_t flags() const { return m_flags; }

    // Deletes a surface explicitly: runs its destructor and frees the block.
    static void release(CanvasSurface*);

protected:
    CanvasSurface(float scale, uint32_t flags)
        : m_scale(scale)
        , m_flags(flags)
    {
    }

    float m_scale;
    uint32_t m_flags;
    bool m_reserved { false };
};

// A surface over a pixel buffer the host owns (the software renderer's
// target). It never allocates, resizes or frees the pixels.
class CanvasSurfaceCanvasTarget final : public CanvasSurface {
public:
    CanvasSurfaceCanvasTarget(void* pixels, size_t width, size_t height, size_t stride);

    bool attachNativeBuffer(size_t, size_t, uint32_t) override { return false; }
    void detachNativeBuffer() override { }
    MappedBuffer mapBuffer(size_t, size_t, size_t, size_t) override;
    size_t width() const override { return m_targetWidth; }
    size_t height() const override { return m_targetHeight; }
    size_t pixelWidth() const override { return m_pixelWidth; }
    size_t pixelHeight() const override { return m_pixelHeight; }
    size_t stride() const override { return m_stride; }
    size_t targetCount() const { return m_targetCount; }

private:
    uint8_t* m_pixels;
    [[maybe_unused]] size_t m_width;
    [[maybe_unused]] size_t m_height;
    size_t m_targetWidth;
    size_t m_targetHeight;
    size_t m_pixelWidth;
    size_t m_pixelHeight;
    size_t m_stride;
    size_t m_targetCount { 1 };
};

// A software surface that owns a zeroed heap buffer sized from a logical
// size times its scale and the view's device pixel ratio. Sizes are
// computed in 64 bits; a buffer beyond the side or area limit, or one the
// allocator refuses, leaves the surface without backing store: its mapping
// answers no pixels and a canvas on it draws nothing.
class CanvasSurfaceSimple final : public CanvasSurface {
public:
    // cairo's largest image side, and 2^28 pixels (1 GiB).
    static constexpr uint64_t kMaxPixelSide = 32767;
    static constexpr uint64_t kMaxPixelCount = uint64_t(1) << 28;

    // SIZE_MAX for both sides gives a surface without a buffer yet.
    static CanvasSurfaceSimple* create(float deviceScale, size_t width, size_t height, float scale);
    ~CanvasSurfaceSimple() override;

    bool attachNativeBuffer(size_t width, size_t height, uint32_t flags) override;
    void detachNativeBuffer() override;
    MappedBuffer mapBuffer(size_t, size_t, size_t, size_t) override;
    size_t width() const override { return m_width; }
    size_t height() const override { return m_height; }
    size_t pixelWidth() const override { return m_pixelWidth; }
    size_t pixelHeight() const override { return m_pixelHeight; }
    size_t stride() const override { return m_stride; }
    bool hasBackingStore() const { return m_pixels; }

private:
    CanvasSurfaceSimple(float deviceScale, float scale);
    void allocate(size_t width, size_t height);
    static void finalize(void* object, void*);

    float m_deviceScale;
    uint8_t* m_pixels { nullptr };
    size_t m_width { SIZE_MAX };
    size_t m_height { SIZE_MAX };
    size_t m_pixelWidth { SIZE_MAX };
    size_t m_pixelHeight { SIZE_MAX };
    size_t m_stride { SIZE_MAX };
};

// A surface over a host-owned buffer of the given size and stride.
CanvasSurface* createBufferCanvasSurface(void* pixels, size_t width, size_t height, size_t stride);

// Bytes of pixel memory held by surfaces that allocate their own buffers.
uint64_t totalAllocatedCanvasSurfaceSize();
void addAllocatedCanvasSurfaceSize(int64_t bytes);

} // namespace Quendril
