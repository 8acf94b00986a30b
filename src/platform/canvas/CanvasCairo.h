// The software canvas: cairo drawing on an image surface that wraps the
// canvas's pixel buffer. The graphics state the drawing interface leaves to
// the back end (transform, clip, line style, dash, fill rule, antialias,
// operator, source) lives in the cairo context and is saved and restored
// with every state of the stack.
#pragma once

#include "platform/canvas/Canvas.h"

#include <cairo.h>

namespace Quendril {

class FontFaceImplCairo;


class CanvasCairo final : public Canvas {
public:
    // A canvas on the surface's whole mapped buffer; its scale is the view's
    // device pixel ratio (1 without a view). A surface without a buffer
    // gives a canvas on which drawing does nothing; a buffer cairo cannot
    // wrap gives null. A non-zero bilinearFiltering draws images at the
    // default quality with the bilinear filter.
    static CanvasCairo* createForSurface(float deviceScale, CanvasSurface*, uint32_t bilinearFiltering);
    // A canvas on a caller's buffer; null when cairo cannot wrap it.
    static CanvasCairo* createForBuffer(
        uint8_t* pixels, int32_t width, int32_t height, int32_t stride, float scale);
    // A canvas on an image's pixels at the view's device pixel ratio.
    static CanvasCairo* createForNativeImageData(float deviceScale, NativeImageData*);
    ~CanvasCairo() override;

    // Scales one ARGB32 buffer into another (pad extend, default filter).
    static void scaleImageBuffer(uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
        int32_t sourceStride, uint8_t* destination, int32_t destinationWidth,
        int32_t destinationHeight, int32_t destinationStride);

    void clear(const Color&) override;
    void flush() override;
    void save() override;
    void restore() override;
    void scale(float sx, float sy) override;
    void rotate(float radians) override;
    void translate(double dx, double dy) override;
    using Canvas::translate;
    void transform(const SkMatrix&) override;
    void setMatrix(const SkMatrix&) override;
    SkMatrix matrix() const override;

    LineCap lineCap() const override;
    void setLineCap(LineCap) override;
    LineJoin lineJoin() const override;
    void setLineJoin(LineJoin) override;
    float miterLimit() const override;
    void setMiterLimit(float) override;
    void clipRect(const FloatRect&) override;
    LayoutRect clipRect(const LayoutRect&) override;
    void undoDeviceScaleFactor() override;
    void resetClipAndMatrix(bool applyDeviceScale) override;
    void resetClip() override;
    void resetMatrix(bool applyDeviceScale) override;

    void setCompositeOperation(CompositeOperator, BlendMode) override;
    void beginLayer(const FloatRect& clip, float opacity) override;
    void endLayer() override;
    void setLineDash(const std::vector<double>&) override;
    void setLineDashOffset(double) override;
    void clearRect(const FloatRect&) override;
    void fillRectWithGradient(const FloatRect&, NativeGradient*) override;
    void fillRectWithEllipticalGradient(
        const FloatRect&, const GradientDescription&, NativeGradient*) override;
    void mapPoint(LayoutPoint&) const override;

    bool canRejectPainting(const LayoutRect&) override;
    void beginPath() override;
    void closePath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void referencePath(Path*) override;
    void curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void quadraticCurveTo(float cx, float cy, float x, float y) override;
    void arc(float cx, float cy, float radius, float startAngle, float endAngle) override;
    void arcNegative(float cx, float cy, float radius, float startAngle, float endAngle) override;
    void stroke() override;
    void strokePreserve() override;
    void strokePath(Path*) override;
    void setFillRule(bool nonZero) override;
    void fill() override;
    void fillPreserve() override;
    void fillPath(Path*) override;
    void clipPath() override;
    void clipPath(Path*) override;
    void clipPathPreserve() override;
    float lineWidth() const override;
    void setLineWidth(float) override;
    void setNeedsNoneAntialias() override;
    void setNeedsFastAntialias() override;
    void setNeedsGoodQualityAntialias() override;
    void markDirtyRect(const FloatRect&) override;
    void maskNativeImage(NativeImageData*, const FloatRect& rect, bool releaseAtRestore) override;

    bool clipBounds(FloatRect&) const override;
    void fillRectWithoutShadow(const FloatRect&) override;
    void strokeRectWithoutShadow(const FloatRect&) override;
    void fillPathWithoutShadow(Path*) override;
    void strokePathWithoutShadow(Path*) override;
    void drawImageWithoutShadow(
        NativeImageData*, const FloatRect& destination, ImageFilterQuality) override;
    void drawImagePieceWithoutShadow(NativeImageData*, const FloatRect& source,
        const FloatRect& destination, const ImageDrawParams&, ImageFilterQuality) override;
    void drawImageTiled(NativeImageData*, const FloatRect& area, bool repeatX, bool repeatY,
        ImageFilterQuality, float tileWidth, float tileHeight) override;
    void fillTextWithoutShadow(
        String*, float x, float y, float width, bool limitToListedFaces) override;
    void strokeTextWithoutShadow(
        String*, float x, float y, float width, bool limitToListedFaces) override;

    cairo_t* context() const { return m_context; }
    cairo_surface_t* cairoSurface() const { return m_cairoSurface; }

    // The cairo operator a composite operation and blend mode select.
    static cairo_operator_t cairoOperatorFor(int32_t compositeOperator, int32_t blendMode);

private:
    CanvasCairo() = default;
    bool initialize(uint8_t* pixels, size_t width, size_t height, size_t stride, float scale);
    // Finishes a pending mask of the current state, pops it and the cairo
    // state.
    void popStateAndGraphicsState();
    // Text drawing (CanvasCairoText.cpp).
    void drawText(String*, float x, float y, float width, bool stroke, bool limitToListedFaces);
    void drawTextRun(
        LayoutUnit x, LayoutUnit y, String* text, bool stroke, bool limitToListedFaces);
    void drawGlyphs(
        FontFaceImplCairo*, const cairo_glyph_t*, size_t count, bool stroke, bool allowOutlines);
    void drawMissingGlyphBox(double x, double top, double width, double height);
    void drawTextDecorations(LayoutUnit width, LayoutUnit x, LayoutUnit y);
    void finishMask();
    // Sets the cairo source from the fill or stroke paint.
    void applyPaintStyle(bool forStroke);
    // Fills or strokes the current path with its paint, consuming it
    // unless preserve is set.
    void paintPath(bool forStroke, bool preserve);
    void applyGradientEllipse(const GradientDescription*);
    void applyDash();
    void setFilter(cairo_pattern_t*, ImageFilterQuality) const;
    // Paints the pattern clipped to (0, 0, width, height) of the current
    // user space with the state's layer opacity and global alpha.
    void paintClipped(cairo_pattern_t*, double width, double height);
    // Paints the surface's sourceWidth x sourceHeight pixels stretched over
    // the destination (edges padded).
    void paintStretched(cairo_surface_t*, double sourceWidth, double sourceHeight,
        const FloatRect& destination, ImageFilterQuality);

    cairo_surface_t* m_cairoSurface { nullptr };
    cairo_t* m_context { nullptr };
    bool m_ownsContext { true };
    bool m_ownsSurface { true };
    uint32_t m_bilinearFiltering { 0 };
};

} // namespace Quendril
