// The 2D context of a canvas element. It owns the element's pixel store (a
// canvas surface), the Cairo canvas that draws into it and the current
// default path. Nearly all drawing state lives in the canvas's state stack,
// so save and restore are the canvas's; the context checks and converts
// arguments (invalid ones are ignored without an error, as the API wants),
// maps keywords to the canvas's enumerations, keeps the path's transform in
// step with the canvas's, and reports every pixel change to the element so
// that the page repaints the canvas.
#pragma once

#include "core/html/canvas/CanvasImageSource.h"
#include "core/html/canvas/CanvasPath.h"
#include "core/html/canvas/CanvasRenderingContext.h"
#include "platform/canvas/CanvasState.h"
#include "platform/stubs/engine/skia/SkMatrix.h"

#include <vector>

namespace Quendril {

class CanvasCairo;
class CanvasGradient;
class CanvasPattern;
class DOMMatrix;
class ImageData;
class Path;
class Path2D;
class String;
class TextMetrics;

// A fillStyle or strokeStyle value: colour text, a gradient or a pattern.
struct CanvasStyleValue {
    enum Kind : int32_t { None = 0, Text = 1, Gradient = 2, Pattern = 3 };
    int32_t kind { None };
    String* text { nullptr };
    CanvasGradient* gradient { nullptr };
    CanvasPattern* pattern { nullptr };

    static CanvasStyleValue fromText(String* value) { return { Text, value, nullptr, nullptr }; }
    static CanvasStyleValue fromGradient(CanvasGradient* value) { return { Gradient, nullptr, value, nullptr }; }
    static CanvasStyleValue fromPattern(CanvasPattern* value) { return { Pattern, nullptr, nullptr, value }; }
};

// Every operation of the 2D context; CanvasRenderingContext2D below gives
// it its binding identity.
class CanvasRenderingContext2DMixIn : public CanvasRenderingContext, public CanvasPathInterfaceMixIn {
public:
    // The element's context operations.
    void initialize() override;
    CanvasSurface* surface() override { return m_surface; }
    void flush() override;
    uint8_t* prepareForCompositing() override;
    void onResize() override;

    // The drawing canvas; null when the surface was refused.
    CanvasCairo* cairoCanvas() const { return m_canvas; }

    // State.
    void save();
    void restore();
    double globalAlpha() const;
    void setGlobalAlpha(double);
    String* globalCompositeOperation() const;
    void setGlobalCompositeOperation(String*);
    bool imageSmoothingEnabled() const;
    void setImageSmoothingEnabled(bool);
    String* imageSmoothingQuality() const;
    void setImageSmoothingQuality(String*);
    CanvasStyleValue strokeStyle() const;
    void setStrokeStyle(const CanvasStyleValue&);
    CanvasStyleValue fillStyle() const;
    void setFillStyle(const CanvasStyleValue&);
    double shadowOffsetX() const;
    void setShadowOffsetX(double);
    double shadowOffsetY() const;
    void setShadowOffsetY(double);
    double shadowBlur() const;
    void setShadowBlur(double);
    String* shadowColor() const;
    void setShadowColor(String*);
    double lineWidth() const;
    void setLineWidth(double);
    String* lineCap() const;
    void setLineCap(String*);
    String* lineJoin() const;
    void setLineJoin(String*);
    double miterLimit() const;
    void setMiterLimit(double);
    void setLineDash(const std::vector<double>&);
    std::vector<double> getLineDash() const;
    double lineDashOffset() const;
    void setLineDashOffset(double);

    // Transforms.
    void scale(float x, float y);
    void rotate(float angle);
    void translate(float x, float y);
    void transform(float a, float b, float c, float d, float e, float f);
    void setTransform(float a, float b, float c, float d, float e, float f);
    void resetTransform();
    SkMatrix currentTransform() const;
    DOMMatrix* getTransform() const;

    // Rectangles and paths.
    void clearRect(float x, float y, float width, float height);
    void fillRect(float x, float y, float width, float height);
    void strokeRect(float x, float y, float width, float height);
    void beginPath();
    void fill(String* fillRule = nullptr);
    void fill(Path2D*, String* fillRule = nullptr);
    void stroke();
    void stroke(Path2D*);
    void clip(String* fillRule = nullptr);
    void clip(Path2D*, String* fillRule = nullptr);
    bool isPointInPath(float x, float y, String* fillRule = nullptr);
    bool isPointInPath(Path2D*, float x, float y, String* fillRule = nullptr);
    bool isPointInStroke(float x, float y);
    bool isPointInStroke(Path2D*, float x, float y);

    // The path-building calls (the mixin) go to the current default path.
    CanvasPath* currentPath() const { return m_canvasPath; }

    // Gradients, patterns and images (CanvasRenderingContext2DImages.cpp).
    CanvasGradient* createLinearGradient(double x0, double y0, double x1, double y1);
    CanvasGradient* createRadialGradient(double x0, double y0, double r0, double x1, double y1, double r1);
    CanvasGradient* createConicGradient(double startAngle, double x, double y);
    // Null when the image cannot be drawn yet.
    CanvasPattern* createPattern(const CanvasImageSource&, String* repetition);
    void drawImage(const CanvasImageSource&, float dx, float dy);
    void drawImage(const CanvasImageSource&, float dx, float dy, float dw, float dh);
    void drawImage(const CanvasImageSource&, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
        float dh);

    // Pixels (CanvasRenderingContext2DPixels.cpp).
    ImageData* createImageData(double width, double height);
    ImageData* createImageData(ImageData*);
    ImageData* getImageData(int32_t x, int32_t y, int32_t width, int32_t height);
    void putImageData(ImageData*, int32_t dx, int32_t dy);
    void putImageData(ImageData*, int32_t dx, int32_t dy, int32_t dirtyX, int32_t dirtyY, int32_t dirtyWidth,
        int32_t dirtyHeight);

    // Text (CanvasRenderingContext2DText.cpp).
    String* font() const;
    void setFont(String*);
    String* textAlign() const;
    void setTextAlign(String*);
    String* textBaseline() const;
    void setTextBaseline(String*);
    String* direction() const;
    void setDirection(String*);
    void fillText(String* text, float x, float y);
    void fillText(String* text, float x, float y, float maxWidth);
    void strokeText(String* text, float x, float y);
    void strokeText(String* text, float x, float y, float maxWidth);
    TextMetrics* measureText(String* text);

    // Called before every change of pixels: takes the surface back from the
    // compositor and tells the element that the canvas must be repainted.
    void willCanvasSurfaceUpdate();

protected:
    CanvasRenderingContext2DMixIn(ExecutionContext*, HTMLCanvasElement*);

private:
    static void finalize(void* object, void*);
    void releaseCanvas();
    // The shared transform routine; replace resets first.
    void applyTransform(float a, float b, float c, float d, float e, float f, bool replace);
    // A gradient without extent or a pattern without an image paints
    // nothing.
    bool paintIsDrawable(CanvasPaintStyle*) const;
    void fillPath(Path*, String* fillRule);
    void strokePath(Path*);
    void clipPath(Path*, String* fillRule);
    bool pointInPath(Path*, float x, float y, String* fillRule);
    bool pointInStroke(Path*, float x, float y);
    // The point mapped into user space; false when the transform cannot be
    // inverted.
    bool getPointsUnaffectedByCurrentTransformation(float& x, float& y) const;
    CanvasStyleValue styleValueOf(CanvasPaintStyle*) const;
    CanvasPaintStyle* paintStyleOf(const CanvasStyleValue&) const;
    // A style that is a pattern of an image the scripts may not read makes
    // the context not origin-clean.
    void taintByPattern(const CanvasStyleValue&);
    void drawImageRect(const CanvasImageSource&, float sx, float sy, float sw, float sh, float dx, float dy,
        float dw, float dh);
    void drawText(String* text, float x, float y, const float* maxWidth, bool stroke);
    // Text that is not plain left-to-right text at the alphabetic baseline,
    // start-aligned and unsqueezed: laid out as a block of its own, whose
    // runs are drawn one by one (CanvasRenderingContext2DTextLayout.cpp).
    void drawTextNormal(String* text, float x, float y, float maxWidth, bool scale, bool stroke);
    // The text has a left-to-right base direction and no right-to-left
    // characters.
    static bool isPlainLeftToRight(const String& text);
    // The move from the given baseline to the top of the font's ascent, in
    // px, for the current text baseline.
    float baselineShift() const;
    // Loads the font again when the document's fonts changed.
    void refreshFont();
    // The counter the document's font table raises when its fonts change.
    uint64_t documentFontVersion() const;
    bool resolvesRightToLeft() const;

    uint8_t* m_compositingPixels { nullptr };
    CanvasSurface* m_surface { nullptr };
    CanvasCairo* m_canvas { nullptr };
};

// The context a canvas element's getContext("2d") makes.
class CanvasRenderingContext2D final : public CanvasRenderingContext2DMixIn {
public:
    CanvasRenderingContext2D(ExecutionContext* context, HTMLCanvasElement* element)
        : CanvasRenderingContext2DMixIn(context, element)
    {
    }

    QUENDRIL_WRAPPER_OF(CanvasRenderingContext2D)
};

} // namespace Quendril
