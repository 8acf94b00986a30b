// Decodes the encoded bytes of an image resource (PNG, JPEG, GIF, WebP,
// recognised by their first bytes) into 32-bit premultiplied pixels in the
// surfaces' native order (bytes blue, green, red, alpha), or reads only the
// size. Very large images are reduced while decoding (JPEG) or after it
// (PNG, WebP). Animated GIFs are decoded a frame at a time into a
// screen-sized buffer the caller keeps.
//
// Every size read from a header is checked before anything is allocated:
// a side above kMaxImageSide or an area above kMaxImagePixels, a broken
// file, or a refused allocation gives ok = false, never an abort. The
// functions work only on their arguments and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifFileType;

namespace Quendril {

class BufferedNativeImageDataImpl;

constexpr size_t kMaxImageSide = 32767;
constexpr size_t kMaxImagePixels = size_t(1) << 26;

struct DecodedImage {
    bool ok { false };
    // GIF only: the data holds more than one image.
    bool multiFrame { false };
    // malloc'd, owned by the caller (free it also when ok is false); null when
    // only the size was asked for.
    uint8_t* pixels { nullptr };
    size_t width { 0 };
    size_t height { 0 };
    size_t stride { 0 };
    // Animated GIF frames: the frame's delay in hundredths of a second.
    size_t frameDelay { 0 };
};

struct DecodeRequest {
    std::vector<uint8_t> data;
    // A pixel count from which images are reduced; 0 = none.
    uint32_t downscaleThreshold { 0 };
    // The device scale factor: below 1, images larger than 128 x 128 are
    // reduced by it.
    float scale { 1 };
};

DecodedImage decodeImage(
    const std::vector<uint8_t>& data, bool decodePixels, uint32_t downscaleThreshold, float scale);
DecodedImage decodeImageSize(const DecodeRequest&);
DecodedImage decodeImagePixels(const DecodeRequest&);

// Four bytes at least, starting FF D8 FF or (above 10 bytes) "Exif" at 6.
bool isJPEGData(const uint8_t* data, size_t size);
// A GIF holding more than one image.
bool isAnimatedGIF(const std::vector<uint8_t>& data);

// Reduces a decoded image when it reaches the threshold (to 1/2, 1/4 or
// 1/8 by its pixel count) or, without one, by a scale below 1 for images
// wider and higher than 128. Frees the old pixels when it made new ones; a
// refused allocation keeps the image as it was.
DecodedImage scaleDownIfNeeds(
    DecodedImage, bool decodePixels, uint32_t downscaleThreshold, float scale);

// The playing state of an animated GIF, owned by its image data.
struct AnimatedGIFState {
    const std::vector<uint8_t>* source { nullptr };
    GifFileType* gif { nullptr };
    // One line of palette indexes of the frame being read.
    uint8_t* line { nullptr };
    size_t readOffset { 0 };
    uint32_t downscaleThreshold { 0 };
    float scale { 1 };
    // Plays left: -1 forever, 0 finished.
    int32_t loopsLeft { 1 };
    bool loopSeen { false };
    // The parts of the screen frames have drawn since the background was
    // last restored, each frame's own rectangle on the screen (one held in
    // another is kept once): restoring touches only them, so that frames
    // far apart on a large screen never make it fill the space between.
    struct Rectangle {
        size_t left, top, right, bottom;
    };
    std::vector<Rectangle> drawnSinceRestore;
};

// Opens the decoder when needed; false once the animation has ended or when
// the data is no GIF.
bool prepareAnimatedGIF(AnimatedGIFState&);
// Draws the next frame into target (screen width x height x 4 bytes, all
// zero before the first frame, kept by the caller between frames). Restoring
// the background covers the rectangles frames drew; pixels no frame covers
// stay transparent. The work follows the frames' pixels, not the screen's.
// At the end of a play: ok false, delay 0, and the next call starts the next
// play if any is left.
DecodedImage nextFrameOfAnimatedGIF(AnimatedGIFState&, uint8_t* target);
void closeAnimatedGIFDecoder(AnimatedGIFState&);

// A buffered image of ceil(width x scale) by ceil(height x scale) pixels.
BufferedNativeImageDataImpl* createScaledBufferedNativeImageData(
    size_t width, size_t height, float scale);

} // namespace Quendril
