// An image that is a plain pixel buffer in process memory (malloc'd,
// width x height x 4 bytes, not initialised), wrapped in a cairo image
// surface. Off-screen images (shadows, masks, rasterised vector images,
// scaled copies) are made of it.
//
// The object is a pointer-free collected block: the collector never scans
// it and it keeps nothing alive. A finalizer frees the buffer, and every
// live buffered image is listed in nativeImageDataList() so that idle
// handling and cache pruning can reach it.
#pragma once

#include "platform/canvas/NativeImageData.h"

#include <vector>

namespace Quendril {

class BufferedNativeImageDataImpl final : public NativeImageData {
public:
    // Fatal when the buffer cannot be allocated.
    static BufferedNativeImageDataImpl* create(size_t width, size_t height);
    // Null instead when the buffer cannot be allocated.
    static BufferedNativeImageDataImpl* tryCreate(size_t width, size_t height);
    static void* operator new(size_t);
    ~BufferedNativeImageDataImpl() override;

    size_t bufferSize() const override { return m_stride * m_height; }
    uint8_t* data() override { return m_pixels; }
    cairo_surface_t* unwrap() override { return m_surface; }
    void clearPixels() override;
    size_t width() const override { return m_width; }
    size_t height() const override { return m_height; }
    size_t stride() const override { return m_stride; }

    // Frees the pixels and the surface and leaves the image list.
    void releaseResources();

private:
    BufferedNativeImageDataImpl(size_t width, size_t height, bool mayFail);
    static void finalize(void* object, void*);

    uint8_t* m_pixels { nullptr };
    size_t m_width { 0 };
    size_t m_stride { 0 };
    size_t m_height { 0 };
    cairo_surface_t* m_surface { nullptr };
};

// The live buffered images, in creation order. Plain memory: the list does
// not keep its members alive; each leaves it when it is released.
std::vector<NativeImageData*>& nativeImageDataList();
// Takes an image off the list (nothing when it is not there).
void removeFromNativeImageDataList(NativeImageData*);

} // namespace Quendril
