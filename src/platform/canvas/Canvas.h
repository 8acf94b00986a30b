// The drawing interface that all painting uses. A canvas draws into a pixel
// buffer of premultiplied ARGB words that belongs to a canvas surface, an
// image or a caller. Its user space starts in CSS pixels: a new canvas's
// transform is its device scale. It keeps a stack of drawing states; the
// back end keeps the transform, clip, line style, fill rule and antialias
// mode in its own graphics state, pushed and popped with the stack. The
// current path belongs to no state and survives save and restore.
#pragma once

#include "platform/canvas/CanvasState.h"
#include "platform/canvas/Color.h"
#include "platform/geometry/LayoutGeometry.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class CanvasSurface;
class NativeGradient;
class NativeImageData;
class Path;
struct GradientDescription;

class Canvas : public Collected {
public:
    // Restores every state still on the stack (subclasses do, finishing
    // pending masks) and releases what the canvas owns.
    virtual ~Canvas() = default;

    // A surface of a logical size, scaled by scale and the view's device
    // pixel ratio deviceScale: a GL canvas surface inside a GL renderer's
    // pass, a software one otherwise. SIZE_MAX for both sides gives a
    // surface without a buffer yet.
    static CanvasSurface* create(
        float deviceScale, size_t width, size_t height, uint32_t flags, float scale);

    // Deletes a canvas explicitly: restores its states, flushes its drawing,
    // runs its destructor and frees the block. The surface is not released.
    static void destroy(Canvas*);

    // Lifetime, state and transform.
    virtual void clear(const Color&) = 0;
    virtual void flush() = 0;
    virtual void save();
    virtual void restore();
    virtual void scale(float sx, float sy) = 0;
    virtual void rotate(float radians) = 0;
    virtual void translate(double dx, double dy) = 0;
    void translate(LayoutUnit dx, LayoutUnit dy) { translate(dx.toFloat(), dy.toFloat()); }
    // Applies the matrix to user coordinates before the current transform.
    virtual void transform(const SkMatrix&) = 0;
    virtual void setMatrix(const SkMatrix&) = 0;
    virtual SkMatrix matrix() const = 0;

    // Line style, shadow, smoothing, clip and reset.
    virtual LineCap lineCap() const = 0;
    virtual void setLineCap(LineCap) = 0;
    virtual LineJoin lineJoin() const = 0;
    virtual void setLineJoin(LineJoin) = 0;
    virtual float miterLimit() const = 0;
    virtual void setMiterLimit(float) = 0;
    float shadowOffsetX() const { return state().shadowOffsetX; }
    void setShadowOffsetX(float value) { state().shadowOffsetX = value; }
    float shadowOffsetY() const { return state().shadowOffsetY; }
    void setShadowOffsetY(float value) { state().shadowOffsetY = value; }
    float shadowBlur() const { return state().shadowBlur; }
    void setShadowBlur(float value) { state().shadowBlur = value; }
    Color shadowColor() const { return state().shadowColor; }
    void setShadowColor(const Color&);
    bool imageSmoothingEnabled() const { return state().imageSmoothingEnabled; }
    void setImageSmoothingEnabled(bool enabled) { state().imageSmoothingEnabled = enabled; }
    ImageSmoothingQuality imageSmoothingQuality() const
    {
        return static_cast<ImageSmoothingQuality>(state().imageSmoothingQuality);
    }
    void setImageSmoothingQuality(ImageSmoothingQuality quality)
    {
        state().imageSmoothingQuality = quality;
    }
    // Intersects the clip with a rectangle in user space.
    virtual void clipRect(const FloatRect&) = 0;
    // The same for a rectangle in layout units; answers the rectangle used.
    virtual LayoutRect clipRect(const LayoutRect&);
    // Scales the transform so that one unit is one buffer pixel.
    virtual void undoDeviceScaleFactor() = 0;
    virtual void resetClipAndMatrix(bool applyDeviceScale) = 0;
    virtual void resetClip() = 0;
    virtual void resetMatrix(bool applyDeviceScale) = 0;

    // Paints, layers, rectangles, text settings.
    void setFillColor(const Color&);
    void setFillStyle(CanvasPaintStyle*);
    CanvasPaintStyle* fillStyle() const { return state().fillStyle; }
    void setStrokeColor(const Color&);
    void setStrokeStyle(CanvasPaintStyle*);
    CanvasPaintStyle* strokeStyle() const { return state().strokeStyle; }
    // Clamped to [0, 1].
    void setGlobalAlpha(float);
    float globalAlpha() const { return state().globalAlpha; }
    virtual void setCompositeOperation(CompositeOperator, BlendMode) = 0;
    CompositeOperator compositeOperator() const
    {
        return static_cast<CompositeOperator>(state().compositeOperator);
    }
    BlendMode blendMode() const { return static_cast<BlendMode>(state().blendMode); }
    // save, clip, then draw into an offscreen group that endLayer composites
    // with the opacity (clamped to [0, 1]) and pops.
    virtual void beginLayer(const FloatRect& clip, float opacity) = 0;
    virtual void endLayer() = 0;
    void setFont(Font* font) { state().font = font; }
    Font* font() const { return state().font; }
    void clearTextDecoration() { state().textDecoration = TextDecoration(); }
    TextDecoration textDecoration() const { return state().textDecoration; }
    void setTextDecoration(const TextDecoration& decoration)
    {
        state().textDecoration = decoration;
    }

    void fillRect(const FloatRect&);
    // Whole pixels: each field divided by 64, truncated toward zero.
    void fillRect(const LayoutRect&);
    void strokeRect(const FloatRect&);
    void strokeRect(const LayoutRect&);
    void fillQuad(LayoutPoint, LayoutPoint, LayoutPoint, LayoutPoint);
    // An array of only zeros (or none) turns dashing off.
    virtual void setLineDash(const std::vector<double>&) = 0;
    std::vector<double> lineDash() const;
    double lineDashOffset() const { return state().lineDashOffset; }
    virtual void setLineDashOffset(double) = 0;
    // Makes the rectangle transparent.
    virtual void clearRect(const FloatRect&) = 0;
    virtual void fillRectWithGradient(const FloatRect&, NativeGradient*) = 0;
    virtual void fillRectWithEllipticalGradient(
        const FloatRect&, const GradientDescription&, NativeGradient*)
        = 0;
    // Maps the point in place from user to device space.
    virtual void mapPoint(LayoutPoint&) const = 0;
    void mapLocation(LayoutPoint& point) const { mapPoint(point); }
    void setVisible(bool visible) { state().visible = visible; }
    bool isVisible() const { return state().visible; }
    void setTransformSingular(bool singular) { state().transformSingular = singular; }
    bool isTransformSingular() const { return state().transformSingular; }
    void setPathTransform(const SkMatrix& matrix) { state().pathTransform = matrix; }
    SkMatrix pathTransform() const { return state().pathTransform; }
    void setFontString(String* text) { state().fontString = text; }
    String* fontString() const { return state().fontString; }
    void setFontVersion(uint64_t version) { state().fontVersion = version; }
    uint64_t fontVersion() const { return state().fontVersion; }
    void setTextAlign(TextAlign align) { state().textAlign = align; }
    TextAlign textAlign() const { return static_cast<TextAlign>(state().textAlign); }
    void setTextBaseline(TextBaseline baseline) { state().textBaseline = baseline; }
    TextBaseline textBaseline() const { return static_cast<TextBaseline>(state().textBaseline); }
    void setDirection(TextDirection direction) { state().direction = direction; }
    TextDirection direction() const { return static_cast<TextDirection>(state().direction); }

    // Paths, clips and line settings. A back end that lacks one of these
    // logs "Unsupported CanvasPath function: <name>" and does nothing.
    // True when the rectangle (user space) cannot touch the clip.
    virtual bool canRejectPainting(const LayoutRect&);
    // The clip's bounds in user space; false when the back end cannot tell.
    bool userClipBounds(FloatRect& bounds) const { return clipBounds(bounds); }
    virtual void beginPath();
    virtual void closePath();
    virtual void moveTo(float x, float y);
    virtual void lineTo(float x, float y);
    // Replaces the current path by a copy of the path.
    virtual void referencePath(Path*);
    virtual void curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    virtual void quadraticCurveTo(float cx, float cy, float x, float y);
    virtual void arc(float cx, float cy, float radius, float startAngle, float endAngle);
    virtual void arcNegative(float cx, float cy, float radius, float startAngle, float endAngle);
    virtual void stroke();
    virtual void strokePreserve();
    virtual void strokePath(Path*);
    // True selects the non-zero winding rule, false even-odd.
    virtual void setFillRule(bool nonZero);
    virtual void fill();
    virtual void fillPreserve();
    virtual void fillPath(Path*);
    virtual void clipPath();
    virtual void clipPath(Path*);
    virtual void clipPathPreserve();
    virtual float lineWidth() const;
    virtual void setLineWidth(float);
    virtual void setNeedsNoneAntialias();
    virtual void setNeedsFastAntialias();
    virtual void setNeedsGoodQualityAntialias();
    // The buffer pixels of the rectangle were changed from outside.
    virtual void markDirtyRect(const FloatRect&);
    // Until the restore that pops the current state, drawing is collected
    // and then composited through the mask image stretched over rect.
    virtual void maskNativeImage(NativeImageData*, const FloatRect& rect, bool releaseAtRestore);

    // Drawing without shadow, and images.
    virtual void fillRectWithoutShadow(const FloatRect&) = 0;
    virtual void strokeRectWithoutShadow(const FloatRect&) = 0;
    virtual void fillPathWithoutShadow(Path*) = 0;
    virtual void strokePathWithoutShadow(Path*) = 0;
    virtual void drawImageWithoutShadow(
        NativeImageData*, const FloatRect& destination, ImageFilterQuality)
        = 0;
    virtual void drawImagePieceWithoutShadow(NativeImageData*, const FloatRect& source,
        const FloatRect& destination, const ImageDrawParams&, ImageFilterQuality)
        = 0;
    void drawImage(NativeImageData*, const FloatRect& destination, ImageFilterQuality);
    // Text in the current font, its line's top at y, with the shadow and
    // the decorations (width long). Nothing is drawn for an empty text, no
    // font, or a font size below 1. With limitToListedFaces, glyphs of the
    // faces from the font's first pending web font on are left out.
    void fillText(String* text, float x, float y, float width, bool limitToListedFaces = false);
    void strokeText(String* text, float x, float y, float width, bool limitToListedFaces = false);
    virtual void fillTextWithoutShadow(
        String*, float x, float y, float width, bool limitToListedFaces);
    virtual void strokeTextWithoutShadow(
        String*, float x, float y, float width, bool limitToListedFaces);
    void drawImagePiece(NativeImageData*, const FloatRect& source, const FloatRect& destination,
        const ImageDrawParams&, ImageFilterQuality);
    // Fills the area with copies of the image scaled to the tile size,
    // repeated along the axes whose flag is set, anchored at the area.
    virtual void drawImageTiled(NativeImageData*, const FloatRect& area, bool repeatX, bool repeatY,
        ImageFilterQuality, float tileWidth, float tileHeight)
        = 0;

    // The target buffer.
    uint8_t* pixels() const { return m_pixels; }
    size_t width() const { return m_width; }
    size_t height() const { return m_height; }
    size_t stride() const { return m_stride; }
    CanvasSurface* surface() const { return m_surface; }
    // The creation scale, times the surface's own scale when there is one.
    float deviceScaleFactor() const;

    // The state stack, for the 2D API and tests.
    const CanvasState& currentState() const { return *m_states.back(); }
    size_t stateDepth() const { return m_states.size(); }
    size_t spareStateCount() const { return m_sparePool.size(); }
    bool paintDirty() const { return m_paintDirty; }

    // The clip's bounds in user space; false when the canvas cannot tell
    // (shadows are then as large as their shape).
    virtual bool clipBounds(FloatRect&) const { return false; }

protected:
    Canvas() = default;
    CanvasState& state() { return *m_states.back(); }
    const CanvasState& state() const { return *m_states.back(); }
    // A shadow is wanted when its colour is not transparent and an offset or
    // the blur is non-zero.
    bool wantsShadow() const;
    // The shadow of a shape, drawn before the shape (CanvasShadow.cpp).
    void drawRectShadow(bool fill, const FloatRect&);
    void drawPathShadow(Path*, bool fill);
    void drawTextShadow(String* text, bool fill, float x, float y, float width);
    // The shadow of the image drawn into the destination; a source
    // rectangle narrows it to a piece of the image.
    void drawImageShadow(NativeImageData*, const FloatRect& destination, ImageFilterQuality,
        const FloatRect* source = nullptr);
    // Pops the current state into the spare pool, even the first one.
    void popState();

    uint8_t* m_pixels { nullptr };
    size_t m_width { 0 };
    size_t m_height { 0 };
    size_t m_stride { 0 };
    float m_scale { 1 };
    CanvasSurface* m_surface { nullptr };
    std::vector<CanvasState*, GCAllocator<CanvasState*>> m_states;
    std::vector<CanvasState*, GCAllocator<CanvasState*>> m_sparePool;
    bool m_paintDirty { false };

private:
    void unsupported(const char* name) const;
};

} // namespace Quendril
