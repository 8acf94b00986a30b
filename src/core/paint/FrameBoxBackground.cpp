// A box's shadows, background and borders in their painting order, and the
// background colour and image layers of a box or of the root.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/loader/ImageResource.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/paint/BoxPainting.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/GradientData.h"
#include "core/style/Length.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/NativeImageData.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quendril {

namespace {

// Compared with the style's visibility in paintBackground: the background colour is filled only
// when the two are equal.
constexpr uint32_t kVisibilityVisible = 0;

// The value of a layer property: index i modulo the number of values given.
template<typename Getter> auto backgroundLayerValue(size_t index, uint32_t count, Getter get, decltype(get(0)) fallback)
{
    // Lists shorter than the image list repeat: with 2 values, layer 3 takes value 3 % 2 = 1.
    // Testing count first also keeps the modulo from dividing by zero.
    return count ? get(index % count) : fallback;
}

// The document frame of a box's document (null without one).
FrameDocument* backgroundDocumentFrame(const Frame* frame)
{
    Document* document = frame->document();
    return document ? document->frameDocument() : nullptr;
}

// The sum of the positions of the box and its ancestors below the document
// frame.
LayoutPoint boxPositionInDocument(const FrameBox* box)
{
    LayoutUnit x, y;
    // The walk ends at the frame that has no ancestor box, whose own position is left out. A box
    // at x 10 inside one at x 20 below the document frame gives 30. Scrolling is not subtracted,
    // so callers bring in the document's scroll position themselves.
    for (const Frame* frame = box; frame && frame->ancestorBox(); frame = frame->ancestorBox()) {
        x += static_cast<const FrameBox*>(frame)->x();
        y += static_cast<const FrameBox*>(frame)->y();
    }
    return { x, y };
}

} // namespace

// CSS paints the root's background over the whole canvas, so the html box never paints its own.
// The body's is handed to the canvas unless the root element has one, so the body paints its own
// only in that case; otherwise it would be drawn twice. Boxes without a node paint theirs.
bool boxPaintsOwnBackground(const FrameBox& box)
{
    Node* node = box.node();
    if (!node)
        return true;
    if (node->isHTMLHtmlElement())
        return false;
    if (node->isHTMLBodyElement()) {
        Document* document = node->document();
        Window* window = document ? document->window() : nullptr;
        BrowsingContext* context = window ? window->browsingContext() : nullptr;
        return context && context->hasRootElementBackground();
    }
    return true;
}

// Draws layer i, from image when it is set and from gradient otherwise. Both area, which clips the
// layer, and positioning, which sizes and places it, are in the canvas's coordinates on entry. The
// canvas state is restored at the end.
void paintImageLayer(Canvas& canvas, FrameBox* box, const BackgroundLayerList& layers, uint32_t i, NativeImageData* image,
    GradientData* gradient, float intrinsicWidth, float intrinsicHeight, const FloatRect& area, const FloatRect& positioning,
    ImageFilterQuality quality)
{
    const BackgroundLayerList* background = &layers;
    canvas.save();
    // From here on the origin is the corner of area, which is why area.x and area.y are subtracted
    // from the tile position below.
    canvas.translate(area.x, area.y);
    canvas.clipRect(FloatRect { 0, 0, area.width, area.height });

    // The drawn size.
    float w = intrinsicWidth, h = intrinsicHeight;
    bool sizedByLengths = false;
    int32_t keyword = background->sizeCount() ? background->sizeKeyword(i % background->sizeCount()) : 0;
    // Without any size value, hasLengths is true and sizeCount is 0, so none of the three branches
    // below runs and the intrinsic size stays.
    bool hasLengths = background->sizeCount() ? background->hasSizeLengths(i % background->sizeCount()) : true;
    float ratio = intrinsicHeight > 0 ? intrinsicWidth / intrinsicHeight : 1;
    if (!hasLengths && keyword == BackgroundLayer::Cover) {
        // Cover takes the larger scale. A 100 x 100 image in a 200 x 100 positioning area compares
        // 2 < 1, which fails, so it is drawn 200 x 200 and the excess height is left to the clip.
        if (positioning.width / positioning.height < ratio)
            w = positioning.height * ratio, h = positioning.height;
        else
            w = positioning.width, h = positioning.width / ratio;
    } else if (!hasLengths && keyword == BackgroundLayer::Contain) {
        // Contain takes the smaller scale: the same image and area compare 2 <= 1, which fails, so
        // it is drawn 100 x 100.
        if (positioning.width / positioning.height <= ratio)
            w = positioning.width, h = positioning.width / ratio;
        else
            w = positioning.height * ratio, h = positioning.height;
    } else if (hasLengths && background->sizeCount()) {
        LengthSize size = background->sizeLengths(i % background->sizeCount());
        // Two auto lengths count as no size at all: the intrinsic size stays and sizedByLengths
        // remains false, which decides below how a gradient is tiled.
        if (!size.width.isAuto() || !size.height.isAuto()) {
            sizedByLengths = true;
            if (!size.width.isAuto())
                w = size.width.toPixelValueForFrame(LayoutUnit::fromFloat(positioning.width), box);
            if (!size.height.isAuto())
                h = size.height.toPixelValueForFrame(LayoutUnit::fromFloat(positioning.height), box);
            // A single auto side follows the intrinsic ratio: a 400 x 200 image given a width of
            // 100 gets the height 200 * 100 / 400 = 50. An intrinsic side of zero yields 0 instead
            // of a division by zero.
            if (size.height.isAuto())
                h = intrinsicWidth > 0 ? intrinsicHeight * w / intrinsicWidth : 0;
            else if (size.width.isAuto())
                w = intrinsicHeight > 0 ? intrinsicWidth * h / intrinsicHeight : 0;
        }
    }

    // The position.
    Length positionX = backgroundLayerValue(
        i, background->positionXCount(), [&](size_t k) { return background->positionX(k); }, Length(0, Length::Percent));
    Length positionY = backgroundLayerValue(
        i, background->positionYCount(), [&](size_t k) { return background->positionY(k); }, Length(0, Length::Percent));
    // Percentages apply to the space left over beside the tile: 50% with a 300 wide area and a 100
    // wide tile gives 100, which centres it. A tile larger than the area makes the space negative,
    // so 50% of -100 shifts it by -50.
    float px = positionX.toPixelValueForFrame(LayoutUnit::fromFloat(positioning.width - w), box);
    float py = positionY.toPixelValueForFrame(LayoutUnit::fromFloat(positioning.height - h), box);
    // Going through LayoutUnit rounds the position to a value that layout can represent.
    float x = LayoutUnit::fromFloat(positioning.x + px - area.x).toFloat();
    float y = LayoutUnit::fromFloat(positioning.y + py - area.y).toFloat();

    // Zero, also the fallback, means the layer repeats along the axis; any other value means it
    // does not. The tiling flags passed on below are therefore the negated values.
    int32_t repeatX = backgroundLayerValue(i, background->repeatXCount(), [&](size_t k) { return background->repeatX(k); }, 0);
    int32_t repeatY = backgroundLayerValue(i, background->repeatYCount(), [&](size_t k) { return background->repeatY(k); }, 0);
    if (image) {
        auto drawOne = [&](const FloatRect& destination) {
            if (image->drawsItself())
                image->draw(&canvas, destination, quality);
            else
                canvas.drawImage(image, destination, quality);
        };
        auto drawTiled = [&](const FloatRect& tiledArea, bool alongX, bool alongY) {
            if (image->drawsItself())
                image->drawTiled(&canvas, tiledArea, alongX, alongY, quality, w, h);
            else
                canvas.drawImageTiled(image, tiledArea, alongX, alongY, quality, w, h);
        };
        if (!repeatX && !repeatY) {
            if (positioning.x == area.x && positioning.y == area.y && w == area.width && h == area.height)
                drawOne({ x, y, w, h });
            else
                drawTiled({ x, y, area.width, area.height }, true, true);
        } else if (repeatX && !repeatY) {
            drawTiled({ x, y, w, area.height }, false, true);
        } else if (!repeatX && repeatY) {
            drawTiled({ x, y, area.width, h }, true, false);
        } else {
            drawOne({ x, y, w, h });
        }
    } else if (!sizedByLengths) {
        // A gradient without explicit lengths is painted as a single w x h tile, whatever the
        // repeat values say.
        paintGradientBackgroundTiles(canvas, box, gradient, w, h, false, false, quality, x, y, w, h);
    } else {
        paintGradientBackgroundTiles(canvas, box, gradient, w, h, !repeatX, !repeatY, quality, x, y,
            !repeatX ? area.width : w, !repeatY ? area.height : h);
    }
    canvas.restore();
}

namespace {

// The root background's areas: it is painted over `painting` (the viewport
// and whatever else the canvas is clipped to); gradients take the size of
// the viewport and fixed layers are placed in it.
struct BackgroundLayerAreas {
    // In document coordinates, like the viewport; it becomes the clip of every root layer.
    FloatRect painting;
    // Its corner is the document's scroll position, not zero.
    FloatRect viewport;
};

// A null rootAreas means an ordinary box, painted in coordinates relative to its border box
// corner; otherwise the areas and the layer positions are in document coordinates.
void paintBackgroundImageLayers(Canvas& canvas, FrameBox* box, Element* element, const ComputedStyle* style,
    const BackgroundLayerAreas* rootAreas)
{
    BackgroundData* background = style->backgroundData();
    if (!background || !background->imageCount())
        return;
    ImageFilterQuality quality = imageFilterQualityOf(style);
    uint32_t count = background->imageCount();
    // The first image is the topmost, so painting runs from the last index down. A skipped layer
    // keeps its index, so the other property lists stay matched to their images.
    for (uint32_t i = count; i-- > 0;) {
        StyleImageValue* value = background->image(i);
        if (!value || (value->kind() != StyleImageValue::Url && value->kind() != StyleImageValue::Gradient))
            continue;
        NativeImageData* image = nullptr;
        GradientData* gradient = nullptr;
        // Clip and origin values are makeRect types: by default a layer is clipped to the border
        // box (0) and placed in the padding box (1). Attachment 1 is a fixed layer.
        uint32_t clip = backgroundLayerValue(i, background->clipCount(), [&](size_t k) { return background->clip(k); }, 0u);
        uint32_t origin = backgroundLayerValue(i, background->originCount(), [&](size_t k) { return background->origin(k); }, 1u);
        uint32_t attachment
            = backgroundLayerValue(i, background->attachmentCount(), [&](size_t k) { return background->attachment(k); }, 0u);
        float intrinsicWidth, intrinsicHeight;
        if (value->kind() == StyleImageValue::Url) {
            // The URL is recorded before the image is looked at, so a layer that is still loading
            // is recorded too.
            if (box->node() && value->url()) {
                if (WebView* view = box->node()->webView())
                    view->addPaintedImageURL(value->url()->toUTF8String());
            }
            image = StyleImageValue::imageData(background->imageResource(i));
            // Not decoded yet: this layer and the ones above wait for the
            // paint after the load.
            if (!image || !image->width() || !image->height())
                return;
            intrinsicWidth = static_cast<float>(image->width());
            intrinsicHeight = static_cast<float>(image->height());
        } else {
            gradient = value->gradient();
            // A missing gradient skips this layer alone, whereas an image that is not ready ends
            // the loop.
            if (!gradient)
                continue;
            if (rootAreas) {
                intrinsicWidth = rootAreas->viewport.width;
                intrinsicHeight = rootAreas->viewport.height;
            } else {
                // A gradient has no size of its own, so it takes the padding box, even when the
                // layer's origin names another box.
                FloatRect padding = box->makeRect(1);
                intrinsicWidth = padding.width;
                intrinsicHeight = padding.height;
            }
        }

        FloatRect area;
        FloatRect positioning;
        if (rootAreas) {
            area = rootAreas->painting;
            FloatRect own = box->makeRect(static_cast<int>(origin));
            positioning = { own.x + box->x().toFloat(), own.y + box->y().toFloat(), own.width, own.height };
            // A fixed root layer is placed in the viewport, as it is painted.
            if (attachment == 1)
                positioning = rootAreas->viewport;
        } else {
            area = box->makeRect(static_cast<int>(clip));
            positioning = box->makeRect(static_cast<int>(origin));
            // A fixed layer is placed in the viewport, expressed in the box's coordinates: scroll
            // position minus the box's position in the document. Scrolled to 500, a box at 800
            // gets -300, so the viewport's top lies 300 above the box and the image stays still
            // while the box moves.
            if (attachment == 1) {
                FrameDocument* documentFrame = backgroundDocumentFrame(box);
                LayoutPoint position = boxPositionInDocument(box);
                float sx = documentFrame ? documentFrame->scrollPositionX().toFloat() : 0;
                float sy = documentFrame ? documentFrame->scrollPositionY().toFloat() : 0;
                FloatRect size = documentFrame ? documentFrame->makeRect(static_cast<int>(origin)) : positioning;
                positioning = { sx - position.x.toFloat(), sy - position.y.toFloat(), size.width, size.height };
            }
        }
        (void)element;
        paintImageLayer(canvas, box, *background, i, image, gradient, intrinsicWidth, intrinsicHeight, area, positioning,
            quality);
    }
}

} // namespace

// Rectangles are relative to the border box corner. With width 100, borders of 5 and paddings of
// 10, type 0 is 100 wide at 0, type 1 is 90 wide at 5 and type 2 is 70 wide at 15. Any other type
// asserts, so clip and origin values must stay within 0 to 2.
FloatRect FrameBox::makeRect(int type) const
{
    LayoutBoxExtent border = this->border();
    LayoutBoxExtent padding = this->padding();
    switch (type) {
    case 0:
        return { 0, 0, width().toFloat(), height().toFloat() };
    case 1:
        return { border.left.toFloat(), border.top.toFloat(), (width() - border.left - border.right).toFloat(),
            (height() - border.top - border.bottom).toFloat() };
    case 2:
        return { (border.left + padding.left).toFloat(), (border.top + padding.top).toFloat(),
            (width() - padding.left - padding.right - border.left - border.right).toFloat(),
            (height() - padding.top - padding.bottom - border.top - border.bottom).toFloat() };
    default:
        RELEASE_ASSERT_NOT_REACHED();
    }
}

void FrameBox::paintBackgroundAndBorders(Canvas& canvas)
{
    LayoutRect borderBox { LayoutUnit(), LayoutUnit(), width(), height() };
    // Tested with the visual overflow rather than the border box, since a shadow can be visible
    // while the box itself is outside the clip.
    if (canvas.canRejectPainting(visualOverflowRect(*this)))
        return;
    canvas.save();
    // The outer shadow comes before the rounded clip because it lies outside the border box and
    // would be cut away by it.
    paintBoxShadow(canvas);
    clipToBorderRadius(canvas, borderBox, false, 0);
    if (boxPaintsOwnBackground(*this))
        paintBackground(canvas, this, nullptr);
    // Inset shadows lie over the background but under the borders, so this call has to stay
    // between the two.
    paintInsetBoxShadow(canvas);
    paintBorders(*this, canvas, borderBox);
    canvas.restore();
    dropPathsOfInvisiblePainting(canvas);
}

// With a box, paints that box's background; with a null box, paints the root background using the
// style of element, which must then be given. The colour goes first because the image layers lie
// on top of it.
void paintBackground(Canvas& canvas, FrameBox* box, Element* element)
{
    BackgroundLayerAreas rootAreas;
    bool root = !box;
    if (root) {
        // The root background: a stand-in box with the element's style and
        // the geometry of the html element's frame, painted over the
        // viewport and the rest of the canvas's clip.
        Document* document = element ? element->document() : nullptr;
        // The element may be one other than html, such as a body whose background goes to the
        // canvas; the geometry still comes from the html element's frame.
        Element* html = element && element->isHTMLHtmlElement() ? element : (document ? document->htmlElement() : nullptr);
        Frame* rootFrame = html ? html->frame() : nullptr;
        Window* window = document ? document->window() : nullptr;
        if (!rootFrame || !rootFrame->isFrameBox() || !window)
            return;
        auto* frame = static_cast<FrameBox*>(rootFrame);
        auto* stand = new FrameBlockBox(element, nullptr);
        LayoutPoint position = boxPositionInDocument(frame);
        stand->setX(position.x);
        stand->setY(position.y);
        stand->setWidth(frame->width());
        stand->setHeight(frame->height());
        // Padding and border are copied so that makeRect gives the html element's padding and
        // content boxes for the layers' origins.
        stand->setPadding(frame->padding());
        stand->setBorder(frame->border());
        box = stand;
        FrameDocument* documentFrame = document->frameDocument();
        float sx = documentFrame ? documentFrame->scrollPositionX().toFloat() : 0;
        float sy = documentFrame ? documentFrame->scrollPositionY().toFloat() : 0;
        FloatRect area { sx, sy, static_cast<float>(window->innerWidth()), static_cast<float>(window->innerHeight()) };
        // Layer tiles are painted ahead of the scrolling and kept: the root
        // background covers whatever the canvas is clipped to, not only
        // the viewport of the moment.
        FloatRect clip;
        if (canvas.userClipBounds(clip) && clip.width > 0 && clip.height > 0) {
            // The area becomes the union of viewport and clip: a viewport from 0 to 600 and a tile
            // from 512 to 1024 give 0 to 1024. The right and bottom edges are taken first, since
            // they need the corner before it moves.
            float right = std::max(area.x + area.width, clip.x + clip.width);
            float bottom = std::max(area.y + area.height, clip.y + clip.height);
            area.x = std::min(area.x, clip.x);
            area.y = std::min(area.y, clip.y);
            area.width = right - area.x;
            area.height = bottom - area.y;
        }
        rootAreas.painting = area;
        // Kept apart from the enlarged area: if gradients were sized by it, tiles with different
        // clips would each show a differently scaled gradient and would not join up.
        rootAreas.viewport = { sx, sy, static_cast<float>(window->innerWidth()), static_cast<float>(window->innerHeight()) };
    }
    const ComputedStyle* style = box->style();
    if (!style)
        return;
    BackgroundData* background = style->backgroundData();
    if (background && background->color.alpha && style->visibility() == kVisibilityVisible) {
        canvas.save();
        FloatRect rect;
        if (root) {
            rect = rootAreas.painting;
        } else {
            uint32_t clipCount = background->clipCount();
            uint16_t bottom = static_cast<uint16_t>(background->imageCount() - 1);
            // The colour lies under the bottom image and shares its clip: with 3 images and 2 clip
            // values, the bottom index 2 takes value 2 % 2 = 0.
            uint32_t clip = clipCount ? background->clip(bottom % clipCount) : 0;
            rect = box->makeRect(static_cast<int>(clip));
        }
        canvas.setFillColor(background->color);
        LayoutRect layoutRect = toLayoutRect(rect);
        // The root colour fills its whole area even if the html element has rounded corners, as
        // these shape the element's box and not the canvas.
        if (root || !box->hasBorderRadius()) {
            fillLayoutRect(canvas, layoutRect);
        } else {
            box->buildBorderRadiusPath(canvas, layoutRect, false, 0);
            canvas.fill();
        }
        canvas.restore();
    }
    paintBackgroundImageLayers(canvas, box, element, style, root ? &rootAreas : nullptr);
}

} // namespace Quendril
