// A canvas over a buffer the test owns, and pixel access in the engine's
// premultiplied ARGB words.
#pragma once

#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/ImageEncoder.h"
#include "support/GCTestEnvironment.h"

#include "PixelComparison.h"

#include <cstdint>
#include <vector>

namespace VexaTest {

struct TestCanvas {
    TestCanvas(int32_t width, int32_t height, float scale = 1)
        : width(width)
        , height(height)
        , pixels(static_cast<size_t>(width) * height, 0)
    {
        initializeCollectorForTests();
        canvas = Quendril::CanvasCairo::createForBuffer(
            reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4, scale);
    }
    ~TestCanvas() { finish(); }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    // Ends the canvas (restores its states, flushes); pixels stay.
    void finish()
    {
        Quendril::Canvas::destroy(canvas);
        canvas = nullptr;
    }
    uint32_t at(int32_t x, int32_t y)
    {
        if (canvas)
            canvas->flush();
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // The pixels encoded as PNG and decoded again (straight RGBA).
    RGBAImage rendered()
    {
        if (canvas)
            canvas->flush();
        std::vector<uint8_t> png
            = Quendril::encodePNG(reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                Quendril::PixelOrderBGRA);
        RGBAImage image;
        decodePNG(png.data(), png.size(), image);
        return image;
    }

    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
    Quendril::CanvasCairo* canvas { nullptr };
};

} // namespace VexaTest
