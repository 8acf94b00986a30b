// createImageBitmap: a new ImageBitmap drawn from an image element, a
// canvas, another bitmap, an ImageData or the encoded image of a Blob,
// optionally cropped to a rectangle, scaled to a size, flipped and filtered
// as the options ask. The work is done at once; the caller settles its
// promise with the outcome (a bitmap, or the error to reject with).
#pragma once

#include "core/dom/ImageBitmap.h"
#include "core/html/canvas/CanvasImageSource.h"

#include <cstdint>

namespace Quendril {

class Blob;
class DOMException;
class ExecutionContext;
class ImageData;

// The image argument: one of the drawable sources, an ImageData or a Blob.
struct ImageBitmapSource {
    CanvasImageSource drawable;
    ImageData* imageData { nullptr };
    Blob* blob { nullptr };
};

// The crop rectangle in source pixels.
struct ImageBitmapCropRect {
    int32_t sx { 0 };
    int32_t sy { 0 };
    int32_t sw { 0 };
    int32_t sh { 0 };
};

class ImageBitmapFactory {
public:
    // Exactly one of the two is set.
    struct Outcome {
        ImageBitmap* bitmap { nullptr };
        DOMException* error { nullptr };
    };

    static Outcome createImageBitmap(
        ExecutionContext*, const ImageBitmapSource&, const ImageBitmapOptions&);
    // A negative sw or sh crops leftwards or upwards from sx or sy.
    static Outcome createImageBitmap(ExecutionContext*, const ImageBitmapSource&, int32_t sx,
        int32_t sy, int32_t sw, int32_t sh, const ImageBitmapOptions&);

private:
    static Outcome createImageBitmapInternal(ExecutionContext*, const ImageBitmapSource&,
        const ImageBitmapCropRect*, const ImageBitmapOptions&);
};

} // namespace Quendril
