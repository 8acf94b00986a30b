// A still image of an image resource: it keeps the encoded file and holds
// decoded pixels only while they are wanted. It is made either with the
// pixels a worker already decoded (adopted as they are) or with the encoded
// bytes alone, after a size probe; data() then decodes on demand. While the
// encoded bytes are kept, dropDecodedData() frees the pixels again and the
// next data() decodes anew; once the pixels are the smaller of the two the
// encoded bytes go instead and the pixels stay.
//
// Bytes that do not decode give no pixels: the image keeps its probed size
// but data() answers null, so drawing it draws nothing.
//
// Like the buffered kind the object is a pointer-free collected block, in
// nativeImageDataList() until released, with a finalizer that frees its
// memory.
#pragma once

#include "platform/canvas/NativeImageData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class CompressedNativeImageDataImpl final : public NativeImageData {
public:
    // Null when the size cannot be probed (no image, broken header, too
    // large).
    static CompressedNativeImageDataImpl* createFromEncodedData(const std::vector<uint8_t>& encoded,
        const std::string& url, uint32_t downscaleThreshold, float devicePixelRatio);
    // Takes the malloc'd pixels over.
    static CompressedNativeImageDataImpl* createFromDecodedData(const std::vector<uint8_t>& encoded,
        const std::string& url, uint32_t downscaleThreshold, uint8_t* pixels, size_t width,
        size_t height, size_t stride, float devicePixelRatio);
    static void* operator new(size_t);
    ~CompressedNativeImageDataImpl() override;

    bool isCompressed() const override { return true; }
    size_t bufferSize() const override { return m_stride * m_height; }
    uint8_t* data() override;
    cairo_surface_t* unwrap() override { return m_surface; }
    void clearPixels() override;
    size_t width() const override { return m_width; }
    size_t height() const override { return m_height; }
    size_t stride() const override { return m_stride; }
    void dropDecodedData() override;

    bool hasEncodedData() const { return !m_encodedData.empty(); }
    bool isDecoded() const { return !hasEncodedData() || m_pixels; }
    // The bytes failed to decode: the image has no pixels.
    bool decodeFailed() const { return m_decodeFailed; }
    const std::string& url() const { return m_url; }
    // How many times the pixels were decoded here (not counting adopted
    // ones).
    uint32_t decodeCount() const { return m_decodeCount; }

    void releaseResources();

private:
    CompressedNativeImageDataImpl(const std::string& url, uint32_t downscaleThreshold, float ratio);
    static void finalize(void* object, void*);
    void makeSurface();

    uint8_t* m_pixels { nullptr };
    size_t m_width { 0 };
    size_t m_stride { 0 };
    size_t m_height { 0 };
    std::vector<uint8_t> m_encodedData;
    std::string m_url;
    uint32_t m_downscaleThreshold { 0 };
    float m_devicePixelRatio { 1 };
    cairo_surface_t* m_surface { nullptr };
    uint32_t m_decodeCount { 0 };
    bool m_decodeFailed { false };
};

} // namespace Quendril
