#include "platform/canvas/image/AnimatedGIFNativeImageDataImpl.h"

#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Quendril {

namespace {

// GIF delays below this many hundredths of a second play at it.
constexpr uint64_t kMinimumFrameDuration = 3;

} // namespace

void* AnimatedGIFNativeImageDataImpl::operator new(size_t size)
{
    void* block = GC_MALLOC_ATOMIC(size);
    if (!block)
        throw std::bad_alloc();
    memset(block, 0, size);
    return block;
}

AnimatedGIFNativeImageDataImpl::AnimatedGIFNativeImageDataImpl(const std::string& url)
    : m_url(url)
{
    nativeImageDataList().push_back(this);
    GC_register_finalizer_no_order(this, &AnimatedGIFNativeImageDataImpl::finalize, nullptr, nullptr, nullptr);
}

AnimatedGIFNativeImageDataImpl* AnimatedGIFNativeImageDataImpl::create(
    const std::vector<uint8_t>& encoded, const std::string& url, uint32_t downscaleThreshold, float devicePixelRatio)
{
    // The decoder draws whole GIF screens: the buffer takes the screen's
    // size as the file states it (GIFs are never scaled down).
    DecodedImage probe = decodeImage(encoded, false, 0, 1);
    free(probe.pixels);
    if (!probe.ok || !probe.width || !probe.height)
        return nullptr;
    auto* image = new AnimatedGIFNativeImageDataImpl(url);
    image->m_width = probe.width;
    image->m_height = probe.height;
    image->m_stride = probe.width * 4;
    image->m_encodedData = encoded;
    auto* state = new AnimatedGIFState;
    state->source = &image->m_encodedData;
    state->downscaleThreshold = downscaleThreshold;
    state->scale = devicePixelRatio;
    image->m_decodingState = state;
    return image;
}

AnimatedGIFNativeImageDataImpl::~AnimatedGIFNativeImageDataImpl() { releaseResources(); }

void AnimatedGIFNativeImageDataImpl::finalize(void* object, void*)
{
    static_cast<AnimatedGIFNativeImageDataImpl*>(object)->releaseResources();
}

void AnimatedGIFNativeImageDataImpl::clearPixels()
{
    if (m_pixels)
        memset(m_pixels, 0, bufferSize());
}

bool AnimatedGIFNativeImageDataImpl::prepareNextFrame()
{
    if (!m_width || !m_height || !m_decodingState)
        return false;
    if (!m_pixels) {
        // Zeroed: pixels no frame covers stay transparent.
        m_pixels = static_cast<uint8_t*>(calloc(bufferSize(), 1));
        // Without a buffer there is nothing to draw into: the animation
        // ends instead of the process.
        if (!m_pixels)
            return false;
    }
    DecodedImage frame = nextFrameOfAnimatedGIF(*m_decodingState, m_pixels);
    if (!frame.width && !frame.height)
        return false;
    m_frameDuration = std::max<uint64_t>(frame.frameDelay, kMinimumFrameDuration);
    return true;
}

bool AnimatedGIFNativeImageDataImpl::advance(uint64_t now, uint64_t& delay)
{
    delay = 0;
    if (m_ended)
        return false;
    if (m_pixels && now < m_frameDueTime) {
        delay = m_frameDueTime - now;
        return true;
    }
    if (!prepareNextFrame()) {
        m_ended = true;
        return false;
    }
    delay = m_frameDuration * 10;
    m_frameDueTime = now + delay;
    return true;
}

void AnimatedGIFNativeImageDataImpl::dropDecodedData()
{
    // The file is needed until the last play has been drawn.
    if (!m_decodingState || m_decodingState->loopsLeft)
        return;
    m_encodedData.clear();
}

void AnimatedGIFNativeImageDataImpl::releaseResources()
{
    if (m_decodingState) {
        closeAnimatedGIFDecoder(*m_decodingState);
        delete m_decodingState;
        m_decodingState = nullptr;
    }
    free(m_pixels);
    m_pixels = nullptr;
    std::vector<uint8_t>().swap(m_encodedData);
    std::string().swap(m_url);
    removeFromNativeImageDataList(this);
}

} // namespace Quendril
