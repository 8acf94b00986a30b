/*
 * Turns a drawable, an ImageData or a Blob into a new bitmap in one synchronous pass. Both public
 * entry points lead to one internal routine, which checks the arguments, obtains a source image,
 * works out the output size, draws the cropped piece scaled into a fresh buffer and wraps that
 * buffer in an ImageBitmap. Failures come back as an exception object in the outcome. Pixels made
 * only for the call are tracked beside the source image, and each exit that follows a usable
 * source releases them.
 */
#include "core/html/canvas/ImageBitmapFactory.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "core/fileapi/Blob.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/ImageData.h"
#include "core/page/WebView.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/canvas/image/CompressedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Quendril {

namespace {

    struct SourceImage {
        // Null with no error set still means failure; the caller then reports InvalidStateError.
        NativeImageData* image { nullptr };
        // Stays true for an ImageData or a Blob; only a drawable source overwrites it.
        bool originClean { true };
        DOMException* error { nullptr };
        // Images decoded or converted for this call alone: their pixels are
        // freed once drawn.
        BufferedNativeImageDataImpl* temporaryBuffered { nullptr };
        CompressedNativeImageDataImpl* temporaryCompressed { nullptr };
    };

    DOMException* invalidState(ExecutionContext* context)
    {
        return new DOMException(context, DOMException::InvalidStateError);
    }

    // The ImageData's rows as premultiplied native words (the pixels of an
    // ImageData are straight RGBA bytes); null when its buffer is detached or
    // the image cannot be allocated.
    BufferedNativeImageDataImpl* imageFromImageData(ImageData* data)
    {
        const uint8_t* source = data->pixels();
        size_t width = data->width(), height = data->height();
        // A 2 by 3 image needs 24 bytes; with fewer, the loops below would read past the end.
        if (!source || data->byteLength() < width * height * 4)
            return nullptr;
        BufferedNativeImageDataImpl* image = BufferedNativeImageDataImpl::tryCreate(width, height);
        if (!image)
            return nullptr;
        for (size_t y = 0; y < height; ++y) {
            const uint8_t* in = source + y * width * 4;
            // Source rows are packed at four bytes a pixel, but output rows start a stride apart,
            // so each row's start is computed afresh.
            uint8_t* out = image->data() + y * image->stride();
            for (size_t x = 0; x < width; ++x, in += 4, out += 4) {
                uint8_t alpha = in[3];
                auto premultiply = [alpha](uint8_t channel) {
                    // The division rounds up: channel 100 at alpha 128 gives (12800 + 254) / 255 =
                    // 51. The result never exceeds alpha, since channel 255 gives exactly alpha,
                    // and alpha 0 gives 0.
                    return alpha == 255 ? channel
                                        : static_cast<uint8_t>((channel * alpha + 254) / 255);
                };
                // Red and blue change places: the output's byte 0 is blue and byte 2 is red.
                out[0] = premultiply(in[2]);
                out[1] = premultiply(in[1]);
                out[2] = premultiply(in[0]);
                out[3] = alpha;
            }
        }
        return image;
    }

    // The decoded image of the blob's bytes; null when they hold no image.
    CompressedNativeImageDataImpl* imageFromBlob(Blob* blob, WebView* view)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(blob->data());
        std::vector<uint8_t> encoded(bytes, bytes + blob->size());
        // Clamped before the cast, since a negative threshold would wrap to a huge unsigned value.
        uint32_t threshold = static_cast<uint32_t>(std::max(view->downScaleThreshold(), 0));
        CompressedNativeImageDataImpl* image = CompressedNativeImageDataImpl::createFromEncodedData(
            encoded, std::string(), threshold, view->devicePixelRatio());
        if (!image)
            return nullptr;
        // An image object can exist without usable pixels. It is released here because the caller
        // gets only null and could not do it.
        if (!image->data() || !image->width() || !image->height()) {
            image->releaseResources();
            return nullptr;
        }
        return image;
    }

    // Picks the first source present, in the order drawable, ImageData, Blob, and notes which
    // image, if any, was made for this call and must be released after drawing.
    SourceImage sourceImage(
        ExecutionContext* context, const ImageBitmapSource& source, WebView* view)
    {
        SourceImage result;
        if (source.drawable.kind != CanvasImageSource::None && source.drawable.object) {
            DOMException* error = nullptr;
            CanvasImageSourceUtils::Usability usability
                = CanvasImageSourceUtils::checkUsability(context, source.drawable, &error);
            if (usability != CanvasImageSourceUtils::Usable) {
                // The check's own exception is passed on only for the Error result; any other
                // unusable state becomes InvalidStateError.
                result.error = usability == CanvasImageSourceUtils::Error && error
                    ? error
                    : invalidState(context);
                return result;
            }
            CanvasImageSourceUtils::Image image
                = CanvasImageSourceUtils::toNativeImageData(context, source.drawable);
            // This image is not recorded as a temporary, so its pixels are left alone after
            // drawing.
            result.image = image.image;
            result.originClean = image.sameOrigin;
            // A canvas that never drew holds transparent pixels of its size.
            if (!result.image && source.drawable.kind == CanvasImageSource::CanvasElement) {
                auto* canvas = static_cast<HTMLCanvasElement*>(source.drawable.object);
                // A canvas beyond the limits, or a failed allocation, leaves the image null, which
                // the caller reports as an error.
                if (ImageData::sizeWithinLimits(canvas->width(), canvas->height()))
                    result.temporaryBuffered
                        = BufferedNativeImageDataImpl::tryCreate(canvas->width(), canvas->height());
                if (result.temporaryBuffered)
                    result.temporaryBuffered->clearPixels();
                result.image = result.temporaryBuffered;
            }
            return result;
        }
        if (source.imageData) {
            // One pointer goes into both fields: the first is drawn from, the second marks it for
            // release.
            result.image = result.temporaryBuffered = imageFromImageData(source.imageData);
            return result;
        }
        if (source.blob) {
            result.image = result.temporaryCompressed = imageFromBlob(source.blob, view);
            return result;
        }
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        result.error = invalidState(context);
        return result;
    }

    // pixelated keeps the nearest pixel, high asks for the best filter, low and
    // medium leave the choice to the back end.
    ImageFilterQuality filterQualityFor(const ImageBitmapOptions& options)
    {
        switch (options.resizeQuality) {
        case ImageBitmapOptions::Pixelated:
            return FilterNearest;
        case ImageBitmapOptions::High:
            return FilterHigh;
        default:
            return FilterDefault;
        }
    }

} // namespace

ImageBitmapFactory::Outcome ImageBitmapFactory::createImageBitmap(
    ExecutionContext* context, const ImageBitmapSource& source, const ImageBitmapOptions& options)
{
    // A null crop selects the whole image.
    return createImageBitmapInternal(context, source, nullptr, options);
}

ImageBitmapFactory::Outcome ImageBitmapFactory::createImageBitmap(ExecutionContext* context,
    const ImageBitmapSource& source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
    const ImageBitmapOptions& options)
{
    // A negative extent reaches back from the start; the most negative
    // integer has no positive counterpart and stays as far out as it goes.
    auto normalize = [](int32_t& start, int32_t& extent) {
        if (extent >= 0)
            return;
        // Widened to 64 bits because negating INT32_MIN would overflow 32. For start 10 and extent
        // -4, size is 4 and moved is 6, so the range becomes 6 with extent 4.
        int64_t size = -static_cast<int64_t>(extent);
        int64_t moved = static_cast<int64_t>(start) - size;
        start = static_cast<int32_t>(std::max<int64_t>(moved, INT32_MIN));
        extent = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
    };
    normalize(sx, sw);
    normalize(sy, sh);
    ImageBitmapCropRect crop { sx, sy, sw, sh };
    return createImageBitmapInternal(context, source, &crop, options);
}

ImageBitmapFactory::Outcome ImageBitmapFactory::createImageBitmapInternal(ExecutionContext* context,
    const ImageBitmapSource& source, const ImageBitmapCropRect* crop,
    const ImageBitmapOptions& options)
{
    Outcome outcome;
    WebView* view = context ? context->webView() : nullptr;
    if (!view) {
        QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
        outcome.error = invalidState(context);
        return outcome;
    }
    // Both argument checks come before the source is obtained, so these exits have no temporaries
    // to release.
    if (crop && (!crop->sw || !crop->sh)) {
        outcome.error = new DOMException(context, DOMException::ScriptTypeError, "sw or sh is 0.");
        return outcome;
    }
    if ((options.hasResizeWidth && !options.resizeWidth)
        || (options.hasResizeHeight && !options.resizeHeight)) {
        outcome.error = invalidState(context);
        return outcome;
    }
    SourceImage input = sourceImage(context, source, view);
    if (input.error || !input.image) {
        outcome.error = input.error ? input.error : invalidState(context);
        return outcome;
    }
    // The pixels of a converted or decoded source go as soon as they are
    // drawn (or not needed).
    auto releaseTemporaries = [&input] {
        if (input.temporaryBuffered)
            input.temporaryBuffered->releaseResources();
        if (input.temporaryCompressed)
            input.temporaryCompressed->releaseResources();
    };
    // Doubles hold every 32-bit integer and the sum of two exactly, so sx + sw below cannot
    // overflow.
    double imageWidth = static_cast<double>(input.image->width());
    double imageHeight = static_cast<double>(input.image->height());
    double sx = crop ? crop->sx : 0, sy = crop ? crop->sy : 0;
    double sw = crop ? crop->sw : imageWidth, sh = crop ? crop->sh : imageHeight;

    double outputWidth = sw, outputHeight = sh;
    if (options.hasResizeWidth && options.hasResizeHeight) {
        outputWidth = options.resizeWidth;
        outputHeight = options.resizeHeight;
    } else if (options.hasResizeWidth) {
        outputWidth = options.resizeWidth;
        // The missing side keeps the source rectangle's proportions: a 300 by 200 rectangle at
        // width 100 gets round(100 * 200 / 300) = 67.
        outputHeight = std::round(options.resizeWidth * sh / sw);
    } else if (options.hasResizeHeight) {
        outputWidth = std::round(sw * options.resizeHeight / sh);
        outputHeight = options.resizeHeight;
    }
    // The output is allocated at once: sizes an ImageData could not have are
    // refused rather than allocated, as is an empty one.
    if (outputWidth < 1 || outputHeight < 1
        || !ImageData::sizeWithinLimits(
            static_cast<uint64_t>(outputWidth), static_cast<uint64_t>(outputHeight))) {
        // Rounding can bring a derived side to 0: a 1000 by 1 crop resized to width 100 gets
        // height round(0.1) = 0 and ends here.
        releaseTemporaries();
        outcome.error = invalidState(context);
        return outcome;
    }
    auto width = static_cast<size_t>(outputWidth), height = static_cast<size_t>(outputHeight);
    BufferedNativeImageDataImpl* output = BufferedNativeImageDataImpl::tryCreate(width, height);
    CanvasCairo* canvas = output ? CanvasCairo::createForNativeImageData(1, output) : nullptr;
    if (!canvas) {
        // The buffer may exist although the canvas could not be made; nothing else would take it
        // over.
        if (output)
            output->releaseResources();
        releaseTemporaries();
        outcome.error = invalidState(context);
        return outcome;
    }
    // Cleared before drawing, so whatever the source does not cover stays transparent.
    output->clearPixels();
    if (options.imageOrientation == ImageBitmapOptions::FlipY) {
        // Together these map y to height - y: at height 100, row edge 0 lands at 100 and 100 at 0.
        // Scaling alone would put the image above the output.
        canvas->translate(0.0, static_cast<double>(height));
        canvas->scale(1, -1);
    }
    // The source rectangle is cut to the image; what is left of it fills
    // the whole output.
    double left = std::max(sx, 0.0), top = std::max(sy, 0.0);
    // With an image 100 wide, sx -20 and sw 50 leave left 0 and right 30.
    double right = std::min(sx + sw, imageWidth), bottom = std::min(sy + sh, imageHeight);
    // A crop wholly outside the image draws nothing and still succeeds, with a transparent bitmap.
    if (right > left && bottom > top) {
        FloatRect piece { static_cast<float>(left), static_cast<float>(top),
            static_cast<float>(right - left), static_cast<float>(bottom - top) };
        FloatRect whole { 0, 0, static_cast<float>(width), static_cast<float>(height) };
        canvas->drawImagePiece(
            input.image, piece, whole, ImageDrawParams(), filterQualityFor(options));
    }
    // Drawing is completed before the canvas is destroyed and the temporary source pixels are
    // released; releasing them earlier could pull them from under pending work.
    canvas->flush();
    Canvas::destroy(canvas);
    releaseTemporaries();
    // On success the output buffer is not released here, because the bitmap is built on it.
    auto* bitmap = new ImageBitmap(context, output);
    // A bitmap made from a drawable of another origin keeps that mark, so copying does not lose
    // it.
    bitmap->setOriginClean(input.originClean);
    outcome.bitmap = bitmap;
    return outcome;
}

} // namespace Quendril
