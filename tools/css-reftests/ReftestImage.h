// A rendered page as the runner keeps it (premultiplied ARGB words, as the
// engine paints them), the pixel comparison of two renderings, and the PNG
// files that show a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CssReftests {

struct FuzzyTolerance;

struct ReftestImage {
    unsigned width { 0 };
    unsigned height { 0 };
    std::vector<uint32_t> pixels; // row by row, 0xAARRGGBB

    // Every pixel the same colour (an empty image too).
    bool isFlat() const;
};

struct ImageDifference {
    bool sizesDiffer { false };
    // The largest difference of one channel over all pixels, and the
    // number of pixels that differ at all.
    unsigned maxDifference { 0 };
    uint64_t differingPixels { 0 };

    bool identical() const { return !sizesDiffer && !differingPixels; }
};

ImageDifference compareImages(const ReftestImage&, const ReftestImage&);

// Identical renderings always match; others match when both figures lie in
// the tolerance's ranges.
bool withinTolerance(const ImageDifference&, const FuzzyTolerance&);

// The difference image: matching pixels faded to a light grey of the test's
// colour, differing ones in red (every pixel red where the sizes differ).
ReftestImage differenceImage(const ReftestImage& test, const ReftestImage& reference);

// Writes straight 8-bit RGBA; false (with errno's text in `error`) on failure.
bool writePNG(const std::string& path, const ReftestImage&, std::string& error);

} // namespace CssReftests
