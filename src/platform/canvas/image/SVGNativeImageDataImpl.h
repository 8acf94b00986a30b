// An SVG image: a laid-out SVG document that paints itself. The document's
// root frame is reached through SVGImageContent, which the SVG frames
// implement (this layer knows no frames); the image paints it as vector
// content into every rectangle it is drawn to, so that only what shows is
// drawn at whatever size. Tiling copies a raster of one tile when the
// tiles are many and small.
#pragma once

#include "platform/canvas/NativeImageData.h"

namespace Quendril {

// The content of an SVG image: paints the document at its natural size
// with its top left corner at the canvas's origin.
class SVGImageContent : public Collected {
public:
    virtual ~SVGImageContent() = default;
    virtual void paint(Canvas&) = 0;
};

class SVGNativeImageDataImpl final : public NativeImageData {
public:
    // width and height: the natural size in pixels (both above 0).
    static SVGNativeImageDataImpl* create(size_t width, size_t height, SVGImageContent*);

    bool drawsItself() const override { return true; }
    // An SVG image has no pixels of its own.
    size_t bufferSize() const override { return 0; }
    uint8_t* data() override { return nullptr; }
    cairo_surface_t* unwrap() override { return nullptr; }
    size_t stride() const override { return 0; }
    void clearPixels() override { }
    size_t width() const override { return m_width; }
    size_t height() const override { return m_height; }

    // The whole picture scaled into rect.
    void draw(Canvas*, const FloatRect& rect, ImageFilterQuality) override;
    // The source part of the picture (in natural pixels) scaled into the
    // destination.
    void drawPiece(Canvas*, const FloatRect& source, const FloatRect& destination, const ImageDrawParams&,
        ImageFilterQuality) override;
    // The area filled with copies of the picture scaled to the tile size.
    void drawTiled(Canvas*, const FloatRect& area, bool repeatX, bool repeatY, ImageFilterQuality, float tileWidth,
        float tileHeight) override;

    SVGImageContent* content() const { return m_content; }

    // The most tiles painted one by one; beyond, one raster tile repeats.
    static constexpr double kMaxVectorTiles = 64;
    // The largest raster tile side.
    static constexpr float kMaxRasterTile = 2048;

private:
    SVGNativeImageDataImpl(size_t width, size_t height, SVGImageContent* content)
        : m_content(content)
        , m_width(width)
        , m_height(height)
    {
    }

    SVGImageContent* m_content;
    size_t m_width;
    size_t m_height;
};

} // namespace Quendril
