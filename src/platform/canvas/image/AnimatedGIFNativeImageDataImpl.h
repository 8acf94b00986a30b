// An animated GIF of an image resource: it keeps the encoded file and one
// frame buffer of the GIF's screen size, into which the decoder draws the
// next frame each time the animation advances. No frame exists before the
// first advance; once the plays the file asks for have ended, advancing
// answers false and the last frame stays.
//
// Every img element showing the image drives it from its own timer; the
// image keeps the time its current frame is due to end, so the animation
// moves on once per frame duration however many elements ask.
//
// Like the other decoded kinds the object is a pointer-free collected
// block, in nativeImageDataList() until released, with a finalizer that
// frees its memory.
#pragma once

#include "platform/canvas/NativeImageData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

struct AnimatedGIFState;

class AnimatedGIFNativeImageDataImpl final : public NativeImageData {
public:
    // The frame buffer takes the GIF's screen size as the file states it;
    // null when the file does not read as a GIF.
    static AnimatedGIFNativeImageDataImpl* create(
        const std::vector<uint8_t>& encoded, const std::string& url, uint32_t downscaleThreshold, float devicePixelRatio);
    static void* operator new(size_t);
    ~AnimatedGIFNativeImageDataImpl() override;

    bool isAnimatedGIF() const override { return true; }
    size_t bufferSize() const override { return m_stride * m_height; }
    // The frame buffer; null before the first frame.
    uint8_t* data() override { return m_pixels; }
    // Never a surface of its own: the canvas wraps data().
    cairo_surface_t* unwrap() override { return nullptr; }
    void clearPixels() override;
    size_t width() const override { return m_width; }
    size_t height() const override { return m_height; }
    size_t stride() const override { return m_stride; }
    // Once the animation has played out the encoded bytes go; the last
    // frame stays.
    void dropDecodedData() override;

    // Draws the next frame into the buffer; false when there is none (the
    // plays have ended, the file cannot be read or the buffer cannot be
    // allocated). At the end of a play the buffer keeps the last frame.
    bool prepareNextFrame();
    // The shown frame's delay in hundredths of a second, at least 3.
    uint64_t frameDuration() const { return m_frameDuration; }
    bool hasEncodedData() const { return !m_encodedData.empty(); }
    const std::string& url() const { return m_url; }

    // The animation's clock, for the elements that show the image: at the
    // time now (milliseconds) moves to the next frame when none is shown
    // yet or the shown one is due to end, else keeps it. Answers whether
    // the animation goes on, with the milliseconds until the next frame is
    // due in delay.
    bool advance(uint64_t now, uint64_t& delay);

    void releaseResources();

private:
    explicit AnimatedGIFNativeImageDataImpl(const std::string& url);
    static void finalize(void* object, void*);

    uint8_t* m_pixels { nullptr };
    size_t m_width { 0 };
    size_t m_stride { 0 };
    size_t m_height { 0 };
    std::vector<uint8_t> m_encodedData;
    std::string m_url;
    uint64_t m_frameDuration { 0 };
    AnimatedGIFState* m_decodingState { nullptr };
    uint64_t m_frameDueTime { 0 };
    bool m_ended { false };
};

} // namespace Quendril
