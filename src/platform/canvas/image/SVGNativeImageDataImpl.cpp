/*
 * Paints an SVG document as vector content onto whatever canvas asks for it. A whole-picture draw
 * is a piece draw whose source is the full natural size, so the mapping from picture to canvas is
 * worked out in one place. Tiling takes that same path, once per tile or once into a temporary
 * raster that the canvas repeats.
 */
#include "platform/canvas/image/SVGNativeImageDataImpl.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

SVGNativeImageDataImpl* SVGNativeImageDataImpl::create(size_t width, size_t height, SVGImageContent* content)
{
    if (!width || !height || !content)
        return nullptr;
    return new SVGNativeImageDataImpl(width, height, content);
}

void SVGNativeImageDataImpl::draw(Canvas* canvas, const FloatRect& rect, ImageFilterQuality)
{
    FloatRect whole { 0, 0, static_cast<float>(m_width), static_cast<float>(m_height) };
    drawPiece(canvas, whole, rect, ImageDrawParams(), FilterDefault);
}

void SVGNativeImageDataImpl::drawPiece(
    Canvas* canvas, const FloatRect& source, const FloatRect& destination, const ImageDrawParams&, ImageFilterQuality)
{
    // Negated comparisons turn away NaN sizes along with zero and negative ones.
    if (!canvas || !(source.width > 0) || !(source.height > 0) || !(destination.width > 0)
        || !(destination.height > 0))
        return;
    float scaleX = destination.width / source.width, scaleY = destination.height / source.height;
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY))
        return;
    canvas->save();
    canvas->clipRect(destination);
    // Puts the source corner on the destination corner. With source x 10, width 50 and destination
    // x 20, width 100, the scale is 2 and the shift 20 - 10 * 2 = 0, so picture x 10 lands on 20.
    canvas->translate(destination.x - source.x * scaleX, destination.y - source.y * scaleY);
    canvas->scale(scaleX, scaleY);
    // This clip is in natural pixels: a source reaching past the picture shows nothing painted
    // outside its natural box.
    canvas->clipRect({ 0, 0, static_cast<float>(m_width), static_cast<float>(m_height) });
    m_content->paint(*canvas);
    canvas->restore();
}

void SVGNativeImageDataImpl::drawTiled(Canvas* canvas, const FloatRect& area, bool repeatX, bool repeatY,
    ImageFilterQuality quality, float tileWidth, float tileHeight)
{
    if (!canvas || !(tileWidth > 0) || !(tileHeight > 0) || !(area.width > 0) || !(area.height > 0))
        return;
    // The tiles that cover the area, the first at its corner.
    double firstX = area.x, firstY = area.y;
    double columns = repeatX ? std::ceil(area.width / tileWidth) : 1;
    double rows = repeatY ? std::ceil(area.height / tileHeight) : 1;
    // An area 100 wide with tiles 30 wide takes ceil(3.33) = 4 columns, the last cut by the clip.
    // Counting in double keeps a huge product from overflowing.
    if (columns * rows <= kMaxVectorTiles) {
        canvas->save();
        canvas->clipRect(area);
        for (double row = 0; row < rows; ++row) {
            for (double column = 0; column < columns; ++column) {
                FloatRect tile { static_cast<float>(firstX + column * tileWidth),
                    static_cast<float>(firstY + row * tileHeight), tileWidth, tileHeight };
                draw(canvas, tile, quality);
            }
        }
        canvas->restore();
        return;
    }
    // Many tiles: one raster tile, no larger than kMaxRasterTile a side,
    // repeated by the canvas.
    size_t rasterWidth = static_cast<size_t>(std::ceil(std::min(tileWidth, kMaxRasterTile)));
    // Rounding up gives a tile 0.5 high one pixel row instead of none.
    size_t rasterHeight = static_cast<size_t>(std::ceil(std::min(tileHeight, kMaxRasterTile)));
    BufferedNativeImageDataImpl* raster = BufferedNativeImageDataImpl::tryCreate(rasterWidth, rasterHeight);
    if (!raster)
        return;
    raster->clearPixels();
    if (CanvasCairo* tileCanvas = CanvasCairo::createForNativeImageData(1, raster)) {
        draw(tileCanvas, { 0, 0, static_cast<float>(rasterWidth), static_cast<float>(rasterHeight) }, quality);
        Canvas::destroy(tileCanvas);
    }
    // The exact tile size goes along, not the rounded raster size; the raster is released only
    // after this use.
    canvas->drawImageTiled(raster, area, repeatX, repeatY, quality, tileWidth, tileHeight);
    NativeImageData::release(raster);
}

} // namespace Quendril
