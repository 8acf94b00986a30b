/*
 * Judges an image argument of the 2D API and fetches its pixels as a native image. checkUsability
 * and toNativeImageData switch over the same kinds of source. The first answers Usable, NotUsable
 * (nothing to draw) or Error, and for Error it stores an exception in *error instead of throwing
 * it. The second reports no errors, so its image can be null; its sameOrigin flag says whether the
 * pixels count as readable for the drawing context.
 */
#include "core/html/canvas/CanvasImageSource.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/ImageBitmap.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/HTMLImageElement.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/svg/SVGImageElement.h"
#include "platform/canvas/CanvasAttachableNativeImageCairo.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"

namespace Quendril {

namespace {

// An element's decoded image: the broken-image placeholder is an error, an
// image without pixels (none yet, or a zero side) draws nothing.
CanvasImageSourceUtils::Usability checkImage(
    ExecutionContext* context, NativeImageData* image, Document* document, DOMException** error)
{
    if (!image)
        return CanvasImageSourceUtils::NotUsable;
    // Compared by identity and ahead of the size test, so the placeholder is an error whatever its
    // dimensions. Without a document this test is skipped.
    if (document && image == document->brokenImage()) {
        *error = new DOMException(context, DOMException::InvalidStateError);
        return CanvasImageSourceUtils::Error;
    }
    // An image of 0 by 20 is NotUsable, not an error.
    return image->width() && image->height() ? CanvasImageSourceUtils::Usable : CanvasImageSourceUtils::NotUsable;
}

// Whether the drawing context's document may read an element's image that
// the element's own document may read (readable): the two documents are one,
// or may script each other.
bool isReadableFrom(ExecutionContext* context, Node* element, bool readable)
{
    if (!readable)
        return false;
    Document* owner = element->document();
    // Without a context the owner stands in as reader, so the comparison below succeeds and
    // readable alone decides. A context that has no document gives false for an owned element.
    Document* reader = context ? context->document() : owner;
    return reader == owner || (reader && reader->canAccess(owner));
}

} // namespace

CanvasImageSourceUtils::Usability CanvasImageSourceUtils::checkUsability(
    ExecutionContext* context, const CanvasImageSource& source, DOMException** error)
{
    // A null object is treated as None and lands in the default case, so the casts below are not
    // reached with null.
    switch (source.object ? source.kind : CanvasImageSource::None) {
    case CanvasImageSource::ImageElement: {
        auto* element = static_cast<HTMLImageElement*>(source.object);
        // No image yet: still loading or nothing arrived.
        return checkImage(context, element->imageData(), element->document(), error);
    }
    case CanvasImageSource::SVGImageElement: {
        auto* element = static_cast<SVGImageElement*>(source.object);
        // While a load is under way the element shows nothing yet; once it
        // ended, the image it kept decides.
        if (element->pendingResource())
            return NotUsable;
        return checkImage(context, element->image(), element->document(), error);
    }
    case CanvasImageSource::CanvasElement: {
        auto* element = static_cast<HTMLCanvasElement*>(source.object);
        // Only the dimensions count here. A canvas that has no 2D context yet is still Usable,
        // although toNativeImageData then has no canvas to take an image from.
        if (element->width() && element->height())
            return Usable;
        *error = new DOMException(context, DOMException::InvalidStateError,
            "The image argument is a canvas element with a width or height of 0.");
        return Error;
    }
    case CanvasImageSource::ImageBitmap:
        // A bitmap without an image is an error, unlike an element without one, which is merely
        // NotUsable.
        if (static_cast<ImageBitmap*>(source.object)->image())
            return Usable;
        *error = new DOMException(
            context, DOMException::InvalidStateError, "The image argument is a detached ImageBitmap");
        return Error;
    // Reached for a null object and for kinds without a case above.
    default:
        *error = new DOMException(context, DOMException::ScriptTypeErrorAlternate,
            "The image is not of type '(CSSImageValue or HTMLImageElement or SVGImageElement or "
            "HTMLVideoElement or HTMLCanvasElement or ImageBitmap or OffscreenCanvas)");
        return Error;
    }
}

CanvasImageSourceUtils::Image CanvasImageSourceUtils::toNativeImageData(
    ExecutionContext* context, const CanvasImageSource& source)
{
    Image result;
    switch (source.object ? source.kind : CanvasImageSource::None) {
    case CanvasImageSource::ImageElement: {
        auto* element = static_cast<HTMLImageElement*>(source.object);
        result.image = element->imageData();
        // The element's own flag is not enough, because the drawing context may belong to another
        // document; isReadableFrom checks both.
        result.sameOrigin = isReadableFrom(context, element, element->isImageCORSSameOrigin());
        return result;
    }
    case CanvasImageSource::SVGImageElement: {
        auto* element = static_cast<SVGImageElement*>(source.object);
        result.image = element->image();
        result.sameOrigin = isReadableFrom(context, element, element->isImageCORSSameOrigin());
        return result;
    }
    case CanvasImageSource::CanvasElement: {
        auto* element = static_cast<HTMLCanvasElement*>(source.object);
        CanvasRenderingContext* rendering = element->renderingContext();
        // No context, or one of another type: the result goes back as constructed, with neither
        // image nor sameOrigin set here.
        if (!rendering || !rendering->isCanvasRenderingContext2D())
            return result;
        auto* context2D = static_cast<CanvasRenderingContext2D*>(rendering);
        // Flushing has to come before the image is created, so that drawing still pending in the
        // source context is part of what gets copied or painted from it.
        context2D->flush();
        if (CanvasCairo* canvas = context2D->cairoCanvas())
            result.image = CanvasAttachableNativeImageCairo::create(canvas);
        // A canvas may hold pixels from several sources, so its context's own origin-clean state
        // is used in place of a comparison of documents. Bitmaps below carry such a state too.
        result.sameOrigin = context2D->originClean();
        return result;
    }
    case CanvasImageSource::ImageBitmap: {
        auto* bitmap = static_cast<ImageBitmap*>(source.object);
        result.image = bitmap->image();
        result.sameOrigin = bitmap->originClean();
        return result;
    }
    default:
        // An unsupported source is only logged here; the exception for it comes from
        // checkUsability.
        QUENDRIL_LOG_WARN("Unsupported Unsupported image type(%s)",
            "static Quendril::CanvasImageSourceUtils::Image "
            "Quendril::CanvasImageSourceUtils::toNativeImageData(Quendril::ExecutionContext*, const "
            "Quendril::CanvasImageSource&)");
        return result;
    }
}

} // namespace Quendril
