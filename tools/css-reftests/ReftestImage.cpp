/*
 * Compares two page renderings pixel by pixel, decides whether their difference is acceptable, and
 * produces pictures for inspection. The figures from compareImages are what withinTolerance weighs
 * against a test's allowed ranges. differenceImage does not use those figures but walks both
 * images again, and writePNG turns the premultiplied words into the straight RGBA that PNG stores.
 * The functions keep no state between calls.
 */
#include "ReftestImage.h"

#include "ReftestManifest.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace CssReftests {

bool ReftestImage::isFlat() const
{
    // For an empty image all_of returns true without calling the lambda, so front() is not reached
    // on an empty vector.
    return std::all_of(pixels.begin(), pixels.end(), [this](uint32_t pixel) { return pixel == pixels.front(); });
}

ImageDifference compareImages(const ReftestImage& first, const ReftestImage& second)
{
    ImageDifference difference;
    // The pixel counts are compared as well as the sides, because the loop below indexes both
    // vectors by the length of the first.
    if (first.width != second.width || first.height != second.height
        || first.pixels.size() != second.pixels.size()) {
        difference.sizesDiffer = true;
        return difference;
    }
    for (size_t index = 0; index < first.pixels.size(); ++index) {
        uint32_t a = first.pixels[index];
        uint32_t b = second.pixels[index];
        if (a == b)
            continue;
        // A pixel counts once however many of its channels differ. For 0xff102030 against
        // 0xff14202f, red differs by 4 and blue by 1, so this adds one pixel and raises
        // maxDifference to at least 4.
        ++difference.differingPixels;
        for (int shift = 0; shift < 32; shift += 8) {
            int channelA = static_cast<int>((a >> shift) & 0xff);
            int channelB = static_cast<int>((b >> shift) & 0xff);
            difference.maxDifference = std::max(difference.maxDifference, static_cast<unsigned>(abs(channelA - channelB)));
        }
    }
    return difference;
}

bool withinTolerance(const ImageDifference& difference, const FuzzyTolerance& tolerance)
{
    // Identical images pass even when the ranges start above zero. Without this test a range of
    // 5-10 would reject a perfect match.
    if (difference.identical())
        return true;
    if (difference.sizesDiffer)
        return false;
    // Both ends of each range are inclusive, and a difference below the low end fails just like
    // one above the high end.
    return difference.maxDifference >= tolerance.maxDifferenceLow && difference.maxDifference <= tolerance.maxDifferenceHigh
        && difference.differingPixels >= tolerance.totalPixelsLow && difference.differingPixels <= tolerance.totalPixelsHigh;
}

ReftestImage differenceImage(const ReftestImage& test, const ReftestImage& reference)
{
    ReftestImage image;
    image.width = test.width;
    image.height = test.height;
    // Every pixel starts as opaque red and the loop overwrites the matching ones, so images of
    // different sizes can be returned as they are.
    image.pixels.resize(test.pixels.size(), 0xffff0000u);
    if (test.width != reference.width || test.height != reference.height || test.pixels.size() != reference.pixels.size())
        return image;
    for (size_t index = 0; index < test.pixels.size(); ++index) {
        if (test.pixels[index] != reference.pixels[index])
            continue;
        uint32_t pixel = test.pixels[index];
        uint32_t faded = 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            // Premultiplied channel over white, then three quarters of the
            // way to white.
            unsigned alpha = pixel >> 24;
            // A premultiplied channel is at most its alpha, so the sum stays within 255. Opaque
            // black gives 0 and then (0 + 765) / 4 = 191, a light grey, while white stays at 255.
            unsigned channel = ((pixel >> shift) & 0xff) + (255 - alpha);
            faded |= ((channel + 3 * 255) / 4) << shift;
        }
        image.pixels[index] = faded;
    }
    return image;
}

bool writePNG(const std::string& path, const ReftestImage& image, std::string& error)
{
    std::vector<unsigned char> rows(image.pixels.size() * 4);
    for (size_t index = 0; index < image.pixels.size(); ++index) {
        uint32_t word = image.pixels[index];
        unsigned alpha = word >> 24;
        auto straight = [alpha](unsigned channel) -> unsigned char {
            if (!alpha)
                return 0;
            // Undoes the premultiplication, rounding to nearest: channel 64 at alpha 128 gives
            // (16320 + 64) / 128 = 128. The cap below covers a channel larger than its alpha,
            // which would not fit a byte.
            unsigned value = (channel * 255 + alpha / 2) / alpha;
            return static_cast<unsigned char>(std::min(value, 255u));
        };
        unsigned char* out = &rows[index * 4];
        out[0] = straight((word >> 16) & 0xff);
        out[1] = straight((word >> 8) & 0xff);
        out[2] = straight(word & 0xff);
        out[3] = static_cast<unsigned char>(alpha);
    }
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // Cleared so that an errno left by an earlier call is not reported. If it is still zero after
    // a failure, libpng's own message is used.
    errno = 0;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rows.data(), 0, nullptr)) {
        error = errno ? strerror(errno) : png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

} // namespace CssReftests
