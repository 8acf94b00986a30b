// Decodes the input as an image, size only and with pixels, and plays it as
// an animated GIF for a few frames: no input may crash a decoder, write
// outside its buffers, or allocate past the decoder's size limits.
#include "platform/canvas/image/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Quendril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    DecodedImage sizeOnly = decodeImage(bytes, false, 0, 1);
    free(sizeOnly.pixels);
    // A threshold makes large images take the reducing paths.
    DecodedImage image = decodeImage(bytes, true, size & 1 ? 1 : 0, size & 2 ? 0.5f : 1);
    if (image.ok && image.pixels && image.height) {
        // Touch the last row: the buffer must be as large as announced.
        volatile uint8_t last = image.pixels[image.stride * image.height - 1];
        (void)last;
    }
    free(image.pixels);

    if (!sizeOnly.ok || size < 3 || data[0] != 'G')
        return 0;
    // Zeroed pages cost nothing until written: the decoder's work must
    // follow the frames' pixels, not the declared screen.
    auto* target = static_cast<uint8_t*>(calloc(sizeOnly.width * sizeOnly.height, 4));
    if (!target)
        return 0;
    AnimatedGIFState state;
    state.source = &bytes;
    for (int frame = 0; frame < 16; ++frame)
        nextFrameOfAnimatedGIF(state, target);
    closeAnimatedGIFDecoder(state);
    free(target);
    return 0;
}
