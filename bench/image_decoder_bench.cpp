// Image decoding throughput by format (bytes of encoded input per second,
// with the decoded size and the process's peak resident memory as counters)
// and the shadow blur per megapixel.
#include "BenchSupport.h"
#include "platform/canvas/ShadowBlur.h"
#include "platform/canvas/image/ImageDecoder.h"
#include "platform/canvas/image/ImageEncoder.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <webp/encode.h>

#include <cstdlib>
#include <vector>

using namespace Quendril;

namespace {

// Draws one synthetic 512x512 picture and feeds it to two benchmarks. The decode benchmark turns
// it into PNG, JPEG, GIF or WebP bytes, picked by its argument, and then decodes those same bytes
// in each iteration. The blur benchmark skips the encoders and pads the raw pixels to a 1000x1000
// buffer. Input is prepared before the timed loops, so encoding cost stays out of the times.
constexpr uint32_t kSide = 512;

// A picture with gradients and hard edges, so that no format finds it trivial.
std::vector<uint8_t> picture()
{
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &pixels[(y * kSide + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            // Squares of 32 pixels alternate between a flat 255 and the x ^ y pattern: at (40, 0)
            // the sum 1 + 0 is odd and gives 255, at (40, 33) it is 2 and gives 40 ^ 33 = 9.
            p[2] = static_cast<uint8_t>((x / 32 + y / 32) % 2 ? 255 : x ^ y);
            p[3] = 255;
        }
    }
    return pixels;
}

// giflib takes a return value other than length as a failed write.
int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

std::vector<uint8_t> encodeGIF(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = { static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
            static_cast<GifByteType>(i / 2) };
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
    std::vector<GifPixelType> line(kSide);
    for (uint32_t y = 0; y < kSide; ++y) {
        // Byte 0 of a pixel is x modulo 256, so it always fits the 256-entry palette: column 300
        // uses entry 44.
        for (uint32_t x = 0; x < kSide; ++x)
            line[x] = pixels[(y * kSide + x) * 4];
        EGifPutLine(gif, line.data(), kSide);
    }
    // Closing writes the GIF trailer through gifWrite, so out is complete only after this call.
    // The screen descriptor holds its own copy of map, which is why map is still freed here.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> encoded(int format)
{
    std::vector<uint8_t> pixels = picture();
    switch (format) {
    case 0:
        return encodePNG(pixels.data(), kSide, kSide, PixelOrderBGRA);
    case 1:
        return encodeJPEG(pixels.data(), kSide, kSide, PixelOrderBGRA);
    case 2:
        return encodeGIF(pixels);
    default: {
        uint8_t* data = nullptr;
        size_t size = WebPEncodeBGRA(pixels.data(), kSide, kSide, kSide * 4, 80, &data);
        // The buffer comes from libwebp's allocator, so its bytes are copied out before WebPFree
        // gives it back.
        std::vector<uint8_t> out(data, data + size);
        WebPFree(data);
        return out;
    }
    }
}

void BM_Decode(benchmark::State& state)
{
    std::vector<uint8_t> data = encoded(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DecodedImage image = decodeImage(data, true, 0, 1);
        if (!image.ok)
            state.SkipWithError("decoding failed");
        free(image.pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["encodedKB"] = static_cast<double>(data.size()) / 1024;
    state.counters["decodedMB"] = kSide * kSide * 4 / 1048576.0;
    state.counters["peakRssMB"] = VexaBench::peakRSSMegabytes();
}
BENCHMARK(BM_Decode)
    ->ArgName("png0_jpeg1_gif2_webp3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

void BM_BlurMegapixel(benchmark::State& state)
{
    std::vector<uint8_t> pixels = picture();
    // The picture fills the first 1,048,576 of 4,000,000 bytes, about 262 of the wider rows; the
    // rest becomes 128.
    pixels.resize(1000 * 1000 * 4, 128);
    for (auto _ : state) {
        ShadowBlur blur(pixels.data(), 1000 * 4, 1000, 1000);
        blur.process(static_cast<float>(state.range(0)));
        blur.release();
    }
    // One iteration blurs 1000 x 1000 pixels, exactly one megapixel, so the iteration count is
    // also the megapixel count.
    state.counters["megapixels/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurMegapixel)->Arg(2)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
