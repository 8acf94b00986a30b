// Decodes the input as an image, size only and with pixels, and plays it as
// an animated GIF for a few frames: no input may crash a decoder, write
// outside its buffers, or allocate past the decoder's size limits, and the
// playback's work follows the frames' own rectangles.
#include "platform/canvas/image/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace Quendril;

namespace {

// The screen of the playback, zeroed, mapped from the system rather than
// taken from the sanitizer's allocator, which writes the shadow of the whole
// screen when it is allocated and again when it is freed: untouched pages
// cost nothing, so the playback's work follows the frames' own rectangles
// (as it does in the engine, whose allocator maps a large screen the same
// way), however large the declared screen. The screen ends at a page
// boundary, with a page without access after it and one before it: a write
// outside the screen is a crash.
class PlaybackScreen {
public:
    explicit PlaybackScreen(size_t bytes)
    {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t pages = (bytes + page - 1) / page;
        m_length = (pages + 2) * page;
        void* mapping = mmap(nullptr, m_length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        m_mapping = static_cast<uint8_t*>(mapping);
        if (mprotect(m_mapping + page, pages * page, PROT_READ | PROT_WRITE)) {
            munmap(m_mapping, m_length);
            m_mapping = nullptr;
            return;
        }
        m_pixels = m_mapping + page + (pages * page - bytes);
    }
    ~PlaybackScreen()
    {
        if (m_mapping)
            munmap(m_mapping, m_length);
    }
    PlaybackScreen(const PlaybackScreen&) = delete;
    PlaybackScreen& operator=(const PlaybackScreen&) = delete;
    uint8_t* pixels() const { return m_pixels; }

private:
    uint8_t* m_mapping { nullptr };
    size_t m_length { 0 };
    uint8_t* m_pixels { nullptr };
};

} // namespace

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
    // The decoder's work must follow the frames' pixels, not the declared
    // screen.
    PlaybackScreen screen(sizeOnly.width * sizeOnly.height * 4);
    if (!screen.pixels())
        return 0;
    AnimatedGIFState state;
    state.source = &bytes;
    for (int frame = 0; frame < 16; ++frame)
        nextFrameOfAnimatedGIF(state, screen.pixels());
    closeAnimatedGIFDecoder(state);
    return 0;
}
