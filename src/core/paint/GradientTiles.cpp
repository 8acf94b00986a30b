// The tiles of a gradient background layer: rendered once into an image the
// document keeps when the gradient allows it, else filled one by one. Only
// the tiles that meet the canvas's clip are drawn.
#include "core/dom/Document.h"
#include "core/layout/FrameBox.h"
#include "core/page/WebView.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/NativeGradientCache.h"
#include "core/style/GradientData.h"
#include "core/style/LengthResolution.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/NativeGradient.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quendril {

namespace {

// The limit is in units before the device pixel ratio: at ratio 2, a side of 512 becomes 1024
// image pixels.
constexpr float kMaxCachedGradientSide = 512;

std::unique_ptr<GradientDescription> describeResolvedGradient(const ResolvedGradient& gradient)
{
    auto description = std::make_unique<GradientDescription>();
    description->type = gradient.kind == GradientData::Radial ? GradientDescription::Radial : GradientDescription::Linear;
    description->x0 = gradient.x0;
    description->y0 = gradient.y0;
    description->x1 = gradient.x1;
    description->y1 = gradient.y1;
    description->r0 = gradient.r0;
    description->r1 = gradient.r1;
    if (gradient.kind == GradientData::Radial) {
        description->ellipseWidth = gradient.rx;
        description->ellipseHeight = gradient.ry;
    }
    for (const GradientStop* stop : gradient.stops)
        description->stops.push_back(ColorStop { stop->color, stop->position.value() });
    return description;
}

void fillTileWithGradient(Canvas& canvas, const FloatRect& rect, NativeGradient* native)
{
    // An elliptical fill needs the radii in the description as well as the native gradient; a
    // linear one needs only the latter.
    const GradientDescription* description = native->description();
    if (description->type == GradientDescription::Radial)
        canvas.fillRectWithEllipticalGradient(rect, *description, native);
    else
        canvas.fillRectWithGradient(rect, native);
}

// The first and last tile index along an axis that meet [low, high).
void gradientTileRange(float start, float tile, float end, float low, float high, long long& first, long long& last)
{
    float from = std::max(start, low);
    float to = std::min(end, high);
    first = 0;
    last = -1;
    // The range 0 to -1 set above stays as the empty answer. The negated tests also send NaN
    // values here, before they could reach the integer casts.
    if (!(to > from) || !(tile > 0))
        return;
    // With start -20, tile 50, end 200 and a clip from 40 to 120, first is floor(60 / 50) = 1 and
    // last is ceil(140 / 50) - 1 = 2: the tiles at 30 and 80.
    first = std::max(0LL, static_cast<long long>(std::floor((from - start) / tile)));
    last = static_cast<long long>(std::ceil((to - start) / tile)) - 1;
    // A tile starting at or past the end is not drawn.
    while (last >= first && start + static_cast<float>(last) * tile >= end)
        --last;
}

} // namespace

// Works out which columns and rows meet the clip, then takes one of two ways: one image drawn into
// each tile, or the gradient filled afresh at each tile. Nothing is painted when no tile meets the
// clip or when the image for the first way cannot be allocated.
void paintGradientBackgroundTiles(Canvas& canvas, FrameBox* box, GradientData* gradient, float tileWidth,
    float tileHeight, bool repeatX, bool repeatY, ImageFilterQuality quality, float x, float y, float extentX,
    float extentY)
{
    if (tileWidth == 0 || tileHeight == 0 || !gradient)
        return;
    auto startOf = [](float position, float tile, bool repeat) {
        if (!repeat)
            return position;
        // Moves the start back by whole tiles to the last one at or before 0, so that the tiles
        // cover the area from its edge. With tile 50, position 30 becomes -20 and position -70
        // also becomes -20.
        float start = std::fmod(position, tile);
        return start > 0 ? start - tile : start;
    };
    float startX = startOf(x, tileWidth, repeatX);
    float startY = startOf(y, tileHeight, repeatY);
    // Without repetition the span is exactly one tile long, so the range below yields at most one
    // column.
    float endX = repeatX ? extentX : x + tileWidth;
    float endY = repeatY ? extentY : y + tileHeight;

    // Only the tiles that meet the clip.
    FloatRect clip { startX, startY, endX - startX, endY - startY };
    FloatRect bounds;
    // If the canvas reports no clip, the whole tiled span set above stands in for it.
    if (canvas.userClipBounds(bounds))
        clip = bounds;
    long long firstColumn, lastColumn, firstRow, lastRow;
    gradientTileRange(startX, tileWidth, endX, clip.x, clip.x + clip.width, firstColumn, lastColumn);
    gradientTileRange(startY, tileHeight, endY, clip.y, clip.y + clip.height, firstRow, lastRow);
    if (lastColumn < firstColumn || lastRow < firstRow)
        return;

    LengthResolutionContext context = lengthResolutionContextForNode(box ? box->node() : nullptr, false);
    // Without a node there is nothing to resolve relative lengths against, so the gradient is
    // given null.
    const LengthResolutionContext* contextPointer = box && box->node() ? &context : nullptr;
    // Each position is computed from the tile's index, not added up from tile to tile, so rounding
    // errors do not pile up over a long row.
    auto tileRect = [&](long long column, long long row) {
        LayoutRect tile { LayoutUnit::fromFloat(startX + static_cast<float>(column) * tileWidth),
            LayoutUnit::fromFloat(startY + static_cast<float>(row) * tileHeight), LayoutUnit::fromFloat(tileWidth),
            LayoutUnit::fromFloat(tileHeight) };
        return toFloatRect(snapRectToPixels(tile));
    };

    bool cached = gradient->canCacheTile(tileWidth, tileHeight) && gradient->canCacheTile(extentX, extentY);
    if (cached) {
        // The gradient is resolved for whole-number sizes: tiles 99.7 and 100.2 wide both resolve
        // at 100.
        float width = std::round(tileWidth);
        float height = std::round(tileHeight);
        ResolvedGradient* resolved = gradient->resolveForBox(0, 0, width, height, contextPointer);
        Document* document = box ? box->document() : nullptr;
        WebView* view = document ? document->webView() : nullptr;
        float ratio = view ? view->devicePixelRatio() : 1;
        float imageWidth = width, imageHeight = height;
        if (gradient->kind() == GradientData::Linear) {
            // A gradient that varies along one axis only is rendered one
            // pixel thick and stretched.
            if (std::fmod(resolved->angle, 180.0f) == 0)
                imageWidth = 1;
            else if (std::fmod(resolved->angle, 90.0f) == 0)
                imageHeight = 1;
        }
        float scale = 1;
        // Neither side of the image passes the limit.
        while (imageWidth / scale > kMaxCachedGradientSide || imageHeight / scale > kMaxCachedGradientSide) {
            // A side of 1200 steps up to scale 2.5, as 1200 / 2.25 is still about 533 while 1200 /
            // 2.5 is 480. The image is then enlarged when drawn, hence the better filter.
            scale += 0.25f;
            quality = FilterHigh;
        }
        NativeGradientCache* cache = document ? document->nativeGradientCache() : nullptr;
        // The ratio is part of the key because the image's pixel size is multiplied by it.
        NativeGradientCacheKey key { resolved, ratio };
        NativeGradientHandle handle
            = cache ? cache->cachedNativeGradient(key) : NativeGradientHandle();
        NativeImageData* image = handle.image;
        // Remembers who owns the image: one that came from the cache must not be released at the
        // end.
        bool keptByCache = image;
        if (!image) {
            // At least one pixel a side: a one-pixel-thick image at scale 2.5 and ratio 1 would
            // otherwise floor 0.4 to 0.
            size_t pixelsWide = std::max<size_t>(1, static_cast<size_t>(std::floor(imageWidth / scale * ratio)));
            size_t pixelsHigh = std::max<size_t>(1, static_cast<size_t>(std::floor(imageHeight / scale * ratio)));
            BufferedNativeImageDataImpl* buffer = BufferedNativeImageDataImpl::tryCreate(pixelsWide, pixelsHigh);
            if (!buffer)
                return;
            std::shared_ptr<NativeGradient> native
                = NativeGradient::initialize(describeResolvedGradient(*resolved));
            if (CanvasCairo* imageCanvas = CanvasCairo::createForNativeImageData(ratio, buffer)) {
                // Shrinks the drawing to the reduced image, so the fill below can use the tile's
                // full coordinates.
                imageCanvas->scale(1 / scale, 1 / scale);
                imageCanvas->clear(Color::transparent());
                // The full tile is filled even when the image is one pixel thick. The gradient
                // keeps its geometry and the rest falls outside the image.
                fillTileWithGradient(*imageCanvas, FloatRect { 0, 0, width, height }, native.get());
                imageCanvas->fill();
                Canvas::destroy(imageCanvas);
            }
            image = buffer;
            if (cache) {
                cache->cacheNativeGradient(key, NativeGradientHandle { native, image });
                // The cache may decline the image, so it is asked again: only if it returns this
                // very image has it taken over ownership.
                keptByCache = cache->cachedNativeGradient(key).image == image;
            }
        }
        canvas.save();
        for (long long row = firstRow; row <= lastRow; ++row) {
            for (long long column = firstColumn; column <= lastColumn; ++column) {
                // The target is the full tile, so a thin or reduced image is stretched back to
                // size here.
                FloatRect tile = tileRect(column, row);
                if (image->drawsItself())
                    image->draw(&canvas, tile, quality);
                else
                    canvas.drawImage(image, tile, quality);
            }
        }
        canvas.restore();
        // An image the cache did not take (no document, or too large for
        // it) is the painter's to release.
        if (!keptByCache)
            NativeImageData::release(image);
        return;
    }

    // The snapped size of the first visible tile serves them all, so the gradient is resolved and
    // built only once.
    FloatRect first = tileRect(firstColumn, firstRow);
    ResolvedGradient* resolved = gradient->resolveForBox(0, 0, first.width, first.height, contextPointer);
    std::shared_ptr<NativeGradient> native = NativeGradient::initialize(describeResolvedGradient(*resolved));
    canvas.save();
    for (long long row = firstRow; row <= lastRow; ++row) {
        for (long long column = firstColumn; column <= lastColumn; ++column) {
            FloatRect tile = tileRect(column, row);
            canvas.save();
            // The gradient was resolved for a box at 0, 0, so the canvas moves to the tile
            // instead. The save and restore around it keep the moves from adding up.
            canvas.translate(tile.x, tile.y);
            fillTileWithGradient(canvas, FloatRect { 0, 0, first.width, first.height }, native.get());
            canvas.restore();
        }
    }
    canvas.restore();
}

} // namespace Quendril
