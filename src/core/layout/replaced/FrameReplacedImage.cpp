/*
 * Reports a decoded image's pixel size to layout and draws the image into the content box.
 * Painting is a series of early exits: a box the canvas rejects, an image that is not there yet, a
 * tiny transparent one. On the way, URLs of painted images are passed to the view. What remains is
 * drawn either clipped and placed by computeObjectFit, or over the content box snapped to whole
 * pixels.
 */
#include "core/layout/replaced/FrameReplacedImage.h"

#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLImageElement.h"
#include "core/loader/ImageResource.h"
#include "core/page/WebView.h"
#include "core/paint/BoxPainting.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/canvas/image/CompressedNativeImageDataImpl.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <cstring>

namespace Quendril {

namespace {

LayoutUnit pixelsToLayoutUnit(size_t pixels)
{
    double raw = static_cast<double>(pixels) * 64.0;
    return raw >= 2147483647.0 ? LayoutUnit::fromRaw(2147483647) : LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

WebView* viewOf(const Frame& frame)
{
    Document* document = frame.document();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    return context ? context->webView() : nullptr;
}

// Under a pure translation the image's rectangle lands on whole pixels, as
// a box's background colour does (fillLayoutRect): an image and a box of
// one fractional size (1cm) cover the same rows, with no blended edge.
FloatRect snappedImageRect(const Canvas& canvas, const LayoutRect& rect)
{
    SkMatrix matrix = canvas.matrix();
    if (!matrix.isTranslate())
        return toFloatRect(rect);
    float scale = canvas.deviceScaleFactor();
    // The matrix is in device pixels and the rectangle is not, hence the division. The final
    // position is rounded and the translation taken off again, because the canvas adds it when
    // drawing: with tx 10.5 and rect.x 0.25, x is 10.75 and rounds to 11, so 0.5 is returned.
    float tx = matrix.getTranslateX() / scale, ty = matrix.getTranslateY() / scale;
    LayoutUnit x = rect.x + LayoutUnit::fromFloat(tx);
    LayoutUnit y = rect.y + LayoutUnit::fromFloat(ty);
    return { static_cast<float>(x.round()) - tx, static_cast<float>(y.round()) - ty,
        static_cast<float>(rect.width.snapSizeToPixel(x)), static_cast<float>(rect.height.snapSizeToPixel(y)) };
}

} // namespace

bool isInvisibleTinyImage(NativeImageData* image)
{
    // Null is not counted as invisible, while an image with no rows or no pixel data is. The limit
    // keeps the scan, repeated on each paint, to 225 pixels at most.
    if (!image || image->width() > 15 || image->height() > 15)
        return false;
    if (!image->height())
        return true;
    const uint8_t* pixels = image->data();
    if (!pixels)
        return true;
    // Rows lie stride bytes apart, which may be more than width * 4, so each row start is computed
    // from y.
    size_t stride = image->stride();
    for (size_t y = 0; y < image->height(); ++y) {
        const uint8_t* row = pixels + y * stride;
        for (size_t x = 0; x < image->width(); ++x) {
            // Premultiplied ARGB32 in native order: alpha is the top byte
            // of each 32-bit pixel.
            uint32_t pixel;
            memcpy(&pixel, row + x * 4, 4);
            if (pixel >> 24)
                return false;
        }
    }
    return true;
}

HTMLImageElement* FrameReplacedImage::imageElement() const
{
    Node* owner = node();
    return owner && owner->isHTMLImageElement() ? static_cast<HTMLImageElement*>(owner) : nullptr;
}

NativeImageData* FrameReplacedImage::imageData() const
{
    HTMLImageElement* element = imageElement();
    return element ? element->imageData() : nullptr;
}

IntrinsicSize FrameReplacedImage::intrinsicSize() const
{
    IntrinsicSize size;
    NativeImageData* image = imageData();
    if (!image) {
        // The 15 by 15 box is reported with hasSize and hasRatio still false, so it does not pass
        // for a real image size.
        size.width = size.height = LayoutUnit::fromInt(15);
        return size;
    }
    size.hasSize = true;
    size.hasRatio = true;
    size.width = pixelsToLayoutUnit(image->width());
    size.height = pixelsToLayoutUnit(image->height());
    return size;
}

bool FrameReplacedImage::showsBrokenImage() const
{
    NativeImageData* image = imageData();
    Document* document = this->document();
    // Compares pointers: the document's own placeholder object must be the one the element holds.
    return image && document && image == document->brokenImage();
}

void FrameReplacedImage::paintReplaced(Canvas& canvas)
{
    FrameReplaced::paintReplaced(canvas);
    if (canvas.canRejectPainting({ LayoutUnit(), LayoutUnit(), width(), height() }))
        return;
    HTMLImageElement* element = imageElement();
    NativeImageData* image = imageData();
    WebView* view = viewOf(*this);
    if (!image) {
        // Still loading: the loader learns that the image is on screen.
        ImageResource* resource = element ? element->imageResource() : nullptr;
        if (view && resource && resource->url() && resource->url()->urlString())
            view->addPaintedImageURL(resource->url()->urlString()->toUTF8String());
        return;
    }
    if (image->isCompressed()) {
        auto* compressed = static_cast<CompressedNativeImageDataImpl*>(image);
        if (view && compressed->hasEncodedData())
            view->addPaintedImageURL(compressed->url());
    }
    // Stands after the URL report, so a transparent compressed image is still reported. Images
    // that draw themselves are exempt, and their pixels are not read.
    if (!image->drawsItself() && isInvisibleTinyImage(image))
        return;

    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutRect content { border.left + padding.left, border.top + padding.top, contentWidth(), contentHeight() };
    FloatRect target = toFloatRect(content);
    ImageFilterQuality quality = imageFilterQualityOf(style());
    auto draw = [&](const FloatRect& rect) {
        if (image->drawsItself())
            image->draw(&canvas, rect, quality);
        else
            canvas.drawImage(image, rect, quality);
    };
    ComputedStyle* style = this->style();
    if (style && style->findRareData(RareDataKind::ObjectFit)) {
        canvas.save();
        canvas.clipRect(target);
        // The result is relative to the border box, as the content rectangle is, so no offset is
        // added. It can be larger than the content box, hence the clip.
        LayoutRect fitted = computeObjectFit(pixelsToLayoutUnit(image->width()), pixelsToLayoutUnit(image->height()));
        draw({ fitted.x.toFloat(), fitted.y.toFloat(), fitted.width.toFloat(), fitted.height.toFloat() });
        canvas.restore();
        return;
    }
    draw(snappedImageRect(canvas, content));
}

} // namespace Quendril
