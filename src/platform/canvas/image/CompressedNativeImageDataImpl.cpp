/*
 * Keeps an encoded still image and decodes it when data() is asked for pixels. A probe fixes the
 * size at creation, or a caller hands over finished pixels; after that the file and the pixels may
 * both be held, or just one of them. dropDecodedData() relies on the file to rebuild what it
 * frees, so it does nothing once the file is gone. unwrap() does not decode: the surface exists
 * only after data() or adopted pixels.
 */
#include "platform/canvas/image/CompressedNativeImageDataImpl.h"

#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Quendril {

void* CompressedNativeImageDataImpl::operator new(size_t size)
{
    void* block = GC_MALLOC_ATOMIC(size);
    if (!block)
        throw std::bad_alloc();
    memset(block, 0, size);
    return block;
}

CompressedNativeImageDataImpl::CompressedNativeImageDataImpl(
    const std::string& url, uint32_t downscaleThreshold, float ratio)
    : m_url(url)
    , m_downscaleThreshold(downscaleThreshold)
    , m_devicePixelRatio(ratio)
{
    nativeImageDataList().push_back(this);
    GC_register_finalizer_no_order(
        this, &CompressedNativeImageDataImpl::finalize, nullptr, nullptr, nullptr);
}

CompressedNativeImageDataImpl* CompressedNativeImageDataImpl::createFromEncodedData(
    const std::vector<uint8_t>& encoded, const std::string& url, uint32_t downscaleThreshold,
    float devicePixelRatio)
{
    if (encoded.empty())
        return nullptr;
    // The same threshold and ratio as in data(), so that the probed size is the one the later
    // decoding arrives at.
    DecodedImage probe = decodeImage(encoded, false, downscaleThreshold, devicePixelRatio);
    free(probe.pixels);
    if (!probe.ok || !probe.width || !probe.height)
        return nullptr;
    auto* image = new CompressedNativeImageDataImpl(url, downscaleThreshold, devicePixelRatio);
    image->m_width = probe.width;
    image->m_height = probe.height;
    image->m_stride = probe.stride ? probe.stride : probe.width * 4;
    image->m_encodedData = encoded;
    return image;
}

CompressedNativeImageDataImpl* CompressedNativeImageDataImpl::createFromDecodedData(
    const std::vector<uint8_t>& encoded, const std::string& url, uint32_t downscaleThreshold,
    uint8_t* pixels, size_t width, size_t height, size_t stride, float devicePixelRatio)
{
    auto* image = new CompressedNativeImageDataImpl(url, downscaleThreshold, devicePixelRatio);
    image->m_pixels = pixels;
    image->m_width = width;
    image->m_height = height;
    image->m_stride = stride;
    // Pixels smaller than the file: the file is not worth keeping.
    if (image->bufferSize() >= encoded.size())
        image->m_encodedData = encoded;
    image->makeSurface();
    return image;
}

CompressedNativeImageDataImpl::~CompressedNativeImageDataImpl() { releaseResources(); }

void CompressedNativeImageDataImpl::finalize(void* object, void*)
{
    static_cast<CompressedNativeImageDataImpl*>(object)->releaseResources();
}

// Wraps m_pixels without copying them. If cairo refuses, the surface stays null and the pixels
// remain reachable through data().
void CompressedNativeImageDataImpl::makeSurface()
{
    if (!m_pixels || !m_width || !m_height)
        return;
    m_surface = cairo_image_surface_create_for_data(m_pixels, CAIRO_FORMAT_ARGB32,
        static_cast<int>(m_width), static_cast<int>(m_height), static_cast<int>(m_stride));
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
}

uint8_t* CompressedNativeImageDataImpl::data()
{
    // A failed decoding is remembered and not tried again.
    if (m_pixels || m_decodeFailed || m_encodedData.empty())
        return m_pixels;
    DecodedImage decoded = decodeImage(m_encodedData, true, m_downscaleThreshold, m_devicePixelRatio);
    // width() and height() have been answering with the probed size, so pixels of another size are
    // refused.
    if (!decoded.ok || decoded.width != m_width || decoded.height != m_height || !decoded.pixels) {
        // Nothing to show: no stand-in buffer of the probed size either, so
        // a broken file costs no memory and draws nothing.
        free(decoded.pixels);
        m_decodeFailed = true;
        return nullptr;
    }
    ++m_decodeCount;
    m_pixels = decoded.pixels;
    m_stride = decoded.stride;
    makeSurface();
    // A 100 x 100 image takes 40000 bytes, so a file of 50000 bytes is dropped and the pixels then
    // stay until release.
    if (bufferSize() < m_encodedData.size())
        std::vector<uint8_t>().swap(m_encodedData);
    return m_pixels;
}

void CompressedNativeImageDataImpl::clearPixels()
{
    if (m_pixels)
        memset(m_pixels, 0, bufferSize());
}

void CompressedNativeImageDataImpl::dropDecodedData()
{
    if (!m_pixels || m_encodedData.empty())
        return;
    if (m_surface) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    free(m_pixels);
    m_pixels = nullptr;
}

void CompressedNativeImageDataImpl::releaseResources()
{
    if (m_surface) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    free(m_pixels);
    m_pixels = nullptr;
    // Swapping frees the memory itself, which clear() would keep. The finalizer calls this method
    // and no destructor, so the members' heap memory has to go here.
    std::vector<uint8_t>().swap(m_encodedData);
    std::string().swap(m_url);
    removeFromNativeImageDataList(this);
}

} // namespace Quendril
