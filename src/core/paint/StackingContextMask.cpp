// The mask of a stacking context: its owner's mask layers are drawn into an
// offscreen image (sized, placed and repeated as background layers are),
// and the canvas composites everything the context paints afterwards
// through that image's alpha.
//
// The image covers only what can show: the owner's border box within the
// canvas's clip (the damage of the pass, or the tile being painted), grown
// by the filter margin and snapped out to whole pixels. A mask on an
// element many screens tall therefore costs one screen of pixels. An image
// that cannot be allocated skips the mask: the content is painted unmasked.
#include "core/paint/StackingContext.h"

#include "core/dom/Node.h"
#include "core/layout/FrameBox.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/WebView.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/FilterContext.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

uint64_t s_largestMaskPixels = 0;

// Device pixels per user unit under the matrix (the longer of the two
// mapped unit vectors).
float maskDeviceScale(const SkMatrix& matrix)
{
    float x = std::hypot(matrix.getScaleX(), matrix.getSkewY());
    float y = std::hypot(matrix.getSkewX(), matrix.getScaleY());
    float scale = std::max(x, y);
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

// The area the mask layers are positioned in: the padding box, or for a
// block the extent of its scrollable content, moved by its scrolling.
FloatRect maskPositioningArea(FrameBox& owner)
{
    FloatRect padding = owner.makeRect(1);
    if (!owner.isFrameBlockBox() || !owner.hasFlag(Frame::ClipsOverflow))
        return padding;
    auto& block = static_cast<FrameBlockBox&>(owner);
    LayoutRect overflow = childrenOverflowRect(block, false);
    LayoutPoint scroll = scrollOffsetOf(block);
    return { padding.x - scroll.x.toFloat(), padding.y - scroll.y.toFloat(),
        std::max(padding.width, (overflow.maxX() - overflow.x).toFloat() - (padding.x - overflow.x.toFloat())),
        std::max(padding.height, (overflow.maxY() - overflow.y).toFloat() - (padding.y - overflow.y.toFloat())) };
}

} // namespace

uint64_t StackingContext::largestMaskImagePixels() { return s_largestMaskPixels; }

void StackingContext::paintMask(Canvas& canvas)
{
    const ComputedStyle* style = m_owner->style();
    BackgroundLayerList* masks = style ? style->maskLayers() : nullptr;
    if (!masks || !masks->imageCount())
        return;
    FloatRect clipArea = m_owner->makeRect(0);
    FloatRect positioning = maskPositioningArea(*m_owner);

    // What of the clip area can show, grown by the filter margin, in whole
    // CSS pixels.
    float left = clipArea.x, top = clipArea.y;
    float right = clipArea.x + clipArea.width, bottom = clipArea.y + clipArea.height;
    FloatRect clip;
    if (canvas.clipBounds(clip)) {
        float margin = std::ceil(FilterContext::marginOf(*this)) + 1;
        left = std::max(left, clip.x - margin);
        top = std::max(top, clip.y - margin);
        right = std::min(right, clip.x + clip.width + margin);
        bottom = std::min(bottom, clip.y + clip.height + margin);
    }
    left = std::floor(left);
    top = std::floor(top);
    right = std::ceil(right);
    bottom = std::ceil(bottom);
    if (!(left < right && top < bottom)) {
        // Nothing of the box can show.
        canvas.clipRect(FloatRect { 0, 0, 0, 0 });
        return;
    }
    float scale = maskDeviceScale(canvas.matrix());
    double width = std::ceil((right - left) * static_cast<double>(scale));
    double height = std::ceil((bottom - top) * static_cast<double>(scale));

    ImageFilterQuality quality = imageFilterQualityOf(style);
    BufferedNativeImageDataImpl* image = nullptr;
    CanvasCairo* maskCanvas = nullptr;
    for (uint32_t i = 0; i < masks->imageCount(); ++i) {
        StyleImageValue* value = masks->image(i);
        if (!value || (value->kind() != StyleImageValue::Url && value->kind() != StyleImageValue::Gradient))
            continue;
        NativeImageData* layerImage = nullptr;
        GradientData* gradient = nullptr;
        float intrinsicWidth, intrinsicHeight;
        if (value->kind() == StyleImageValue::Url) {
            if (m_owner->node() && value->url()) {
                if (WebView* view = m_owner->node()->webView())
                    view->addPaintedImageURL(value->url()->toUTF8String());
            }
            layerImage = StyleImageValue::imageData(masks->imageResource(i));
            // Not decoded yet: the mask ends here (the layers drawn so far
            // still apply).
            if (!layerImage || !layerImage->width() || !layerImage->height())
                break;
            intrinsicWidth = static_cast<float>(layerImage->width());
            intrinsicHeight = static_cast<float>(layerImage->height());
        } else {
            gradient = value->gradient();
            if (!gradient)
                continue;
            FloatRect padding = m_owner->makeRect(1);
            intrinsicWidth = padding.width;
            intrinsicHeight = padding.height;
        }
        if (!maskCanvas) {
            // Beyond cairo's image side, or refused by the allocator: no mask.
            if (width > 32767 || height > 32767)
                return;
            image = BufferedNativeImageDataImpl::tryCreate(static_cast<size_t>(width), static_cast<size_t>(height));
            if (!image) {
                QUENDRIL_LOG_WARN("no memory for a mask image of %.0fx%.0f: painted without its mask", width, height);
                return;
            }
            maskCanvas = CanvasCairo::createForNativeImageData(scale, image);
            if (!maskCanvas) {
                image->releaseResources();
                return;
            }
            s_largestMaskPixels = std::max<uint64_t>(s_largestMaskPixels, static_cast<uint64_t>(width * height));
            maskCanvas->clear(Color::transparent());
            maskCanvas->translate(-left, -top);
        }
        // The layers add up in one image: the canvas holds one mask per
        // state.
        paintImageLayer(*maskCanvas, m_owner, *masks, i, layerImage, gradient, intrinsicWidth, intrinsicHeight, clipArea,
            positioning, quality);
    }
    if (!maskCanvas)
        return;
    Canvas::destroy(maskCanvas);
    // The image is laid over the area it was drawn for; the canvas releases
    // it when the state that holds the mask is restored.
    canvas.maskNativeImage(image,
        FloatRect { left, top, static_cast<float>(width / scale), static_cast<float>(height / scale) }, true);
}

} // namespace Quendril
