// The canvas on the paths painting runs per box: balanced save and restore
// (records are recycled, so a pair allocates nothing after the first),
// small rectangle fills, a path fill, a scaled image, and the PNG and JPEG
// encoders behind data URLs.
#include "BenchSupport.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/ImageEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Quendril;

namespace {

// The canvas draws straight into the vector's storage, so pixels must not be resized while the
// canvas lives. The destructor body runs before the members are destroyed, so the canvas goes
// before its buffer.
struct BenchCanvas {
    explicit BenchCanvas(int32_t size)
        : pixels(static_cast<size_t>(size) * size)
    {
        // Comes before the canvas is created, so that the collector is running for whatever the
        // engine allocates.
        VexaBench::startCollector();
        canvas = CanvasCairo::createForBuffer(
            reinterpret_cast<uint8_t*>(pixels.data()), size, size, size * 4, 1);
    }
    ~BenchCanvas() { Canvas::destroy(canvas); }

    std::vector<uint32_t> pixels;
    CanvasCairo* canvas;
};

void BM_SaveRestore(benchmark::State& state)
{
    BenchCanvas bench(16);
    for (auto _ : state) {
        bench.canvas->save();
        // Gives restore a changed matrix to undo, and each iteration starts from the same state.
        bench.canvas->translate(1.0, 1.0);
        bench.canvas->restore();
    }
}
BENCHMARK(BM_SaveRestore);

void BM_FillRect(benchmark::State& state)
{
    BenchCanvas bench(256);
    bench.canvas->setFillColor(Color::rgba(10, 20, 30, 255));
    int i = 0;
    for (auto _ : state) {
        // Moves the rectangle along the diagonal. At the largest offset, 199, it ends at 239 by
        // 219, still inside the 256 px canvas, so no fill is clipped.
        float offset = static_cast<float>(i++ % 200);
        bench.canvas->fillRect(FloatRect { offset, offset, 40, 20 });
    }
}
BENCHMARK(BM_FillRect);

void BM_FillCircle(benchmark::State& state)
{
    BenchCanvas bench(256);
    // Alpha 128 makes the fill blend with the pixels already there instead of replacing them.
    bench.canvas->setFillColor(Color::rgba(10, 20, 30, 128));
    for (auto _ : state) {
        bench.canvas->arc(128, 128, 60, 0, 2 * M_PI);
        bench.canvas->fill();
    }
}
BENCHMARK(BM_FillCircle);

void BM_DrawScaledImage(benchmark::State& state)
{
    BenchCanvas bench(256);
    // Enlarged from 64 to 200 px a side, a factor of 3.125, so pixels have to be resampled.
    auto* image = BufferedNativeImageDataImpl::create(64, 64);
    image->clearPixels();
    for (auto _ : state)
        bench.canvas->drawImage(image, FloatRect { 0, 0, 200, 200 }, FilterDefault);
    NativeImageData::release(image);
}
BENCHMARK(BM_DrawScaledImage);

// Builds BGRA pixels with the colours premultiplied by alpha: at x = 100 alpha is 178 and blue is
// 100 * 178 / 255 = 69. Size may be at most 256, where alpha ends at 255; beyond that the byte
// casts wrap.
std::vector<uint8_t> gradientPixels(uint32_t size)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t alpha = static_cast<uint8_t>(128 + x / 2);
            pixels.insert(pixels.end(),
                { static_cast<uint8_t>(x * alpha / 255), static_cast<uint8_t>(y * alpha / 255), 0,
                    alpha });
        }
    }
    return pixels;
}

void BM_EncodePNG(benchmark::State& state)
{
    std::vector<uint8_t> pixels = gradientPixels(256);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePNG(pixels.data(), 256, 256, PixelOrderBGRA));
}
BENCHMARK(BM_EncodePNG);

void BM_EncodeJPEG(benchmark::State& state)
{
    // The same input as the PNG run, built outside the timed loop, so the two encoders' times can
    // be compared.
    std::vector<uint8_t> pixels = gradientPixels(256);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeJPEG(pixels.data(), 256, 256, PixelOrderBGRA));
}
BENCHMARK(BM_EncodeJPEG);

} // namespace
