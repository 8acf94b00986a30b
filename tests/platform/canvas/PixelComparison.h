// Pixel tests: a rendered image (straight RGBA) is compared with an expected
// PNG under tests/platform/canvas/expected with a per-channel tolerance.
// On a mismatch the actual image and a difference image (red where a
// channel is off by more than the tolerance, the expected image dimmed
// elsewhere) are written beside the build's test binary, and their paths
// are part of the failure message. With VEXA_UPDATE_EXPECTED_IMAGES=1 the
// expected image is (re)written from the render instead; review it before
// committing.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace VexaTest {

struct RGBAImage {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint8_t> pixels;
};

// Finishes a read begun from memory or a file as straight RGBA.
inline bool finishPNGRead(png_image& reader, bool begun, RGBAImage& image)
{
    if (!begun)
        return false;
    reader.format = PNG_FORMAT_RGBA;
    image.width = reader.width;
    image.height = reader.height;
    image.pixels.assign(PNG_IMAGE_SIZE(reader), 0);
    bool ok = png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr);
    png_image_free(&reader);
    return ok;
}

inline bool decodePNG(const void* data, size_t size, RGBAImage& image)
{
    png_image reader {};
    reader.version = PNG_IMAGE_VERSION;
    return finishPNGRead(reader, png_image_begin_read_from_memory(&reader, data, size), image);
}

inline bool readPNGFile(const std::string& path, RGBAImage& image)
{
    png_image reader {};
    reader.version = PNG_IMAGE_VERSION;
    return finishPNGRead(reader, png_image_begin_read_from_file(&reader, path.c_str()), image);
}

inline bool writePNGFile(const std::string& path, const RGBAImage& image)
{
    png_image writer {};
    writer.version = PNG_IMAGE_VERSION;
    writer.width = image.width;
    writer.height = image.height;
    writer.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&writer, path.c_str(), 0, image.pixels.data(), 0, nullptr);
}

inline ::testing::AssertionResult matchesExpectedImage(
    const std::string& name, const RGBAImage& actual, int tolerance)
{
    std::string expectedPath = std::string(VEXA_CANVAS_EXPECTED_DIR) + "/" + name + ".png";
    const char* update = getenv("VEXA_UPDATE_EXPECTED_IMAGES");
    if (update && std::string(update) == "1") {
        if (!writePNGFile(expectedPath, actual))
            return ::testing::AssertionFailure() << "cannot write " << expectedPath;
        return ::testing::AssertionSuccess();
    }
    RGBAImage expected;
    if (!readPNGFile(expectedPath, expected))
        return ::testing::AssertionFailure() << "no expected image " << expectedPath;
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure()
            << name << ": size " << actual.width << "x" << actual.height << ", expected "
            << expected.width << "x" << expected.height;
    }
    RGBAImage difference = expected;
    size_t wrongPixels = 0;
    for (size_t i = 0; i < actual.pixels.size(); i += 4) {
        bool wrong = false;
        for (size_t channel = 0; channel < 4; ++channel)
            wrong |= std::abs(int(actual.pixels[i + channel]) - int(expected.pixels[i + channel]))
                > tolerance;
        if (wrong) {
            ++wrongPixels;
            difference.pixels[i] = 255;
            difference.pixels[i + 1] = 0;
            difference.pixels[i + 2] = 0;
            difference.pixels[i + 3] = 255;
        } else {
            for (size_t channel = 0; channel < 3; ++channel)
                difference.pixels[i + channel] /= 3;
        }
    }
    if (!wrongPixels)
        return ::testing::AssertionSuccess();
    std::string base = std::string(VEXA_CANVAS_FAILURE_DIR) + "/" + name;
    writePNGFile(base + ".actual.png", actual);
    writePNGFile(base + ".difference.png", difference);
    return ::testing::AssertionFailure()
        << name << ": " << wrongPixels << " pixels differ by more than " << tolerance << "; see "
        << base << ".actual.png and " << base << ".difference.png";
}

} // namespace VexaTest
