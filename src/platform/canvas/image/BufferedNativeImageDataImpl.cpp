/*
 * Makes plain pixel-buffer images and keeps the process-wide list that the other image kinds join
 * too. create() and tryCreate() share one constructor, which enters the list, registers the
 * finalizer, then allocates the pixels and wraps them in a cairo surface; mayFail decides between
 * a failed assertion and null pixels. The destructor and the finalizer both end in
 * releaseResources(), which may run more than once.
 */
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include "platform/logging/Assertions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Quendril {

void removeFromNativeImageDataList(NativeImageData* image)
{
    auto& list = nativeImageDataList();
    auto found = std::find(list.begin(), list.end(), image);
    if (found != list.end())
        list.erase(found);
}

std::vector<NativeImageData*>& nativeImageDataList()
{
    // Allocated once and not deleted, so code that still runs during process exit finds a valid
    // list.
    static auto* list = new std::vector<NativeImageData*>;
    return *list;
}

void* BufferedNativeImageDataImpl::operator new(size_t size)
{
    void* block = GC_MALLOC_ATOMIC(size);
    if (!block)
        throw std::bad_alloc();
    memset(block, 0, size);
    return block;
}

BufferedNativeImageDataImpl* BufferedNativeImageDataImpl::create(size_t width, size_t height)
{
    return new BufferedNativeImageDataImpl(width, height, false);
}

BufferedNativeImageDataImpl* BufferedNativeImageDataImpl::tryCreate(size_t width, size_t height)
{
    auto* image = new BufferedNativeImageDataImpl(width, height, true);
    if (image->m_pixels)
        return image;
    // The constructor has already listed the object, so it must leave the list here; its block is
    // left to the collector.
    image->releaseResources();
    return nullptr;
}

BufferedNativeImageDataImpl::BufferedNativeImageDataImpl(size_t width, size_t height, bool mayFail)
{
    nativeImageDataList().push_back(this);
    GC_register_finalizer_no_order(
        this, &BufferedNativeImageDataImpl::finalize, nullptr, nullptr, nullptr);
    size_t bytes = 0;
    // Both products are checked for wrap-around, so a huge size cannot end up with a small buffer.
    bool fits = !__builtin_mul_overflow(width, height, &bytes)
        && !__builtin_mul_overflow(bytes, 4, &bytes);
    if (!fits && mayFail)
        return;
    RELEASE_ASSERT(fits);
    // At least one byte, since malloc(0) may return null and would pass for a failure.
    m_pixels = static_cast<uint8_t*>(malloc(std::max<size_t>(bytes, 1)));
    if (!m_pixels && mayFail)
        return;
    RELEASE_ASSERT(m_pixels);
    m_width = width;
    m_stride = width * 4;
    m_height = height;
    if (width && height) {
        m_surface = cairo_image_surface_create_for_data(m_pixels, CAIRO_FORMAT_ARGB32,
            static_cast<int>(width), static_cast<int>(height), static_cast<int>(m_stride));
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
            // Larger than cairo handles: the pixels stay usable without it.
            cairo_surface_destroy(m_surface);
            m_surface = nullptr;
        }
    }
}

BufferedNativeImageDataImpl::~BufferedNativeImageDataImpl() { releaseResources(); }

void BufferedNativeImageDataImpl::finalize(void* object, void*)
{
    static_cast<BufferedNativeImageDataImpl*>(object)->releaseResources();
}

void BufferedNativeImageDataImpl::releaseResources()
{
    // The surface points into the pixels, so it goes first.
    if (m_surface) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    free(m_pixels);
    m_pixels = nullptr;
    removeFromNativeImageDataList(this);
}

void BufferedNativeImageDataImpl::clearPixels()
{
    if (m_pixels)
        memset(m_pixels, 0, bufferSize());
}

} // namespace Quendril
