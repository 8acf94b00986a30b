/*
 * Runs the 2D drawing calls on a Canvas over a CanvasSurface, both made by initialize and made
 * anew on resize. Most drawing state sits in m_canvas, but the current path and its transform sit
 * in m_canvasPath, so transform changes, save and restore touch both. A drawing call first rejects
 * unusable input, then calls willCanvasSurfaceUpdate, and only then draws. prepareForCompositing
 * goes the other way: it flushes, unmaps the surface and hands out pixels that the next drawing
 * call takes back. Without a canvas, setters do nothing and getters report defaults.
 */
#include "core/html/canvas/CanvasRenderingContext2D.h"

#include "core/dom/DOMMatrix.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/canvas/CanvasColor.h"
#include "core/html/canvas/CanvasGradient.h"
#include "core/html/canvas/CanvasKeywords.h"
#include "core/html/canvas/CanvasPath.h"
#include "core/html/canvas/CanvasPattern.h"
#include "core/html/canvas/CanvasStyleSource.h"
#include "core/html/canvas/Path2D.h"
#include "core/page/WebView.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"
#include "platform/canvas/Path.h"
#include "platform/canvas/RendererMode.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cmath>
#include <cstring>
#include <gc.h>

namespace Quendril {

namespace {

// The position of a name is its CompositeOperator value: the setter casts the index and the getter
// indexes with the operator. The order must follow the enum, and the getter's bound of 14 must
// follow the length.
const char* const kCompositeNames[] = { "clear", "copy", "source-over", "destination-over", "source-in",
    "destination-in", "source-out", "destination-out", "source-atop", "destination-atop", "xor", "lighter",
    "plus-darker", "plus-lighter" };
// Positions are BlendMode values in the same way, with the getter's bound of 16 as the length.
const char* const kBlendNames[] = { "normal", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge",
    "color-burn", "hard-light", "soft-light", "difference", "exclusion", "hue", "saturation", "color",
    "luminosity" };
// This table and the next two are also indexed by enum value and cast back from the index, so
// their order is fixed by LineCap, LineJoin and ImageSmoothingQuality.
const char* const kLineCapNames[] = { "butt", "round", "square" };
const char* const kLineJoinNames[] = { "round", "bevel", "miter" };
const char* const kSmoothingNames[] = { "low", "medium", "high" };

// Null and any text other than "evenodd" select the nonzero rule.
bool isEvenOdd(const String* fillRule) { return fillRule && fillRule->equals("evenodd"); }

} // namespace

CanvasRenderingContext2DMixIn::CanvasRenderingContext2DMixIn(ExecutionContext* context, HTMLCanvasElement* element)
    : CanvasRenderingContext(context, element)
    , CanvasPathInterfaceMixIn(nullptr)
{
    // The path mix-in was built with a null path, and this call gives it one. During construction
    // the virtual call runs this class's initialize, even if a derived class overrides it.
    initialize();
    // finalize casts the untyped pointer straight back to this class, so the pointer registered
    // here has to be of the same class and not of a base or derived one.
    GC_register_finalizer_no_order(this, &CanvasRenderingContext2DMixIn::finalize, nullptr, nullptr, nullptr);
}

// The canvas owns cairo objects and is destroyed explicitly. Its surface
// may be finalized in the same collection (before or after this), which
// frees only the pixel buffer: destroying a software canvas then touches
// neither the pixels nor a destroyed object.
void CanvasRenderingContext2DMixIn::finalize(void* object, void*)
{
    static_cast<CanvasRenderingContext2DMixIn*>(object)->releaseCanvas();
}

void CanvasRenderingContext2DMixIn::releaseCanvas()
{
    // The object may live on after this, as in onResize, so the pointers are cleared: the null
    // checks in the other methods depend on m_canvas, and a leftover m_compositingPixels would be
    // handed out as the pixels of the next surface.
    Canvas::destroy(m_canvas);
    m_canvas = nullptr;
    m_compositingPixels = nullptr;
    m_surface = nullptr;
}

void CanvasRenderingContext2DMixIn::initialize()
{
    uint32_t elementWidth = m_element ? m_element->width() : 300;
    uint32_t elementHeight = m_element ? m_element->height() : 150;
    uint64_t maximum = Compositor::maximumTextureSize(RendererModeSoftware);
    // A side of 0 becomes 1 and a large side is cut to the texture limit, so an element of 0 x 150
    // gets a surface 1 wide. With 64-bit values the product of two 32-bit sides below cannot wrap.
    uint64_t width = std::min<uint64_t>(elementWidth ? elementWidth : 1, maximum);
    uint64_t height = std::min<uint64_t>(elementHeight ? elementHeight : 1, maximum);
    if (width > CanvasSurfaceSimple::kMaxPixelSide || height > CanvasSurfaceSimple::kMaxPixelSide
        || width * height > CanvasSurfaceSimple::kMaxPixelCount) {
        // The surface stays without pixels and the canvas draws nothing.
        QUENDRIL_LOG_WARN("Canvas of %llu x %llu pixels is too large: it draws nothing",
            static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
    }
    m_surface = Canvas::create(1.0f, width, height, 5, 1.0f);
    m_canvas = CanvasCairo::createForSurface(1.0f, m_surface, 0);
    m_compositingPixels = nullptr;
    // A new path also drops the points, the transform and the singular flag of the old one. It is
    // made before the early return because the path calls use m_canvasPath without a null check.
    m_canvasPath = new CanvasPath(m_context);
    if (!m_canvas)
        return;
    m_canvas->undoDeviceScaleFactor();
    m_canvas->clear(Color::transparent());
    // The values set from here on match what the getters report when there is no canvas, such as
    // line width 1 and miter limit 10; a change to one side needs the same change on the other.
    m_canvas->setLineWidth(1);
    m_canvas->setLineCap(LineCapButt);
    m_canvas->setLineJoin(LineJoinMiter);
    m_canvas->setMiterLimit(10);
    m_canvas->setLineDash({});
    m_canvas->setLineDashOffset(0);
    m_canvas->setImageSmoothingEnabled(true);
    m_canvas->setImageSmoothingQuality(SmoothingLow);
    setFont(String::fromASCII("10px sans-serif"));
    m_canvas->setShadowOffsetX(0);
    m_canvas->setShadowOffsetY(0);
    m_canvas->setShadowBlur(0);
    m_canvas->setFillColor(Color(0, 0, 0));
    m_canvas->setStrokeColor(Color(0, 0, 0));
    m_canvas->setGlobalAlpha(1);
}

void CanvasRenderingContext2DMixIn::flush()
{
    if (m_canvas)
        m_canvas->flush();
}

uint8_t* CanvasRenderingContext2DMixIn::prepareForCompositing()
{
    // Runs even when the pixel pointer is already known, so that pending drawing is finished
    // before the caller reads.
    flush();
    // A non-null m_compositingPixels also records that the surface has been unmapped. Repeated
    // calls without drawing in between return the same pointer and do not unmap again.
    if (m_compositingPixels || !m_canvas)
        return m_compositingPixels;
    if (m_surface)
        m_surface->unmapBufferAndNotifyUpdatedRegion(0, 0, m_surface->pixelWidth(), m_surface->pixelHeight());
    m_compositingPixels = m_canvas->pixels();
    return m_compositingPixels;
}

void CanvasRenderingContext2DMixIn::onResize()
{
    // The old canvas must be released first, since initialize overwrites m_canvas and the canvas
    // would then never be destroyed. Pixels, current path and drawing state all start over.
    releaseCanvas();
    initialize();
    if (m_element)
        m_element->scheduleBrowsingContextUpdate();
}

void CanvasRenderingContext2DMixIn::willCanvasSurfaceUpdate()
{
    // Has to run before pixels change. If they were handed out for compositing, the surface is
    // mapped again, and the mapping must come back at the same address; a different one aborts the
    // process.
    if (m_compositingPixels && m_surface) {
        MappedBuffer mapped = m_surface->mapBuffer(0, 0, m_surface->pixelWidth(), m_surface->pixelHeight());
        if (mapped.pixels != m_compositingPixels) {
            logWithLocation(LogPriorityError, "CanvasRenderingContext2D.cpp", "willCanvasSurfaceUpdate", __LINE__,
                "RELEASE_ASSERT");
            std::abort();
        }
    }
    // Makes the next prepareForCompositing unmap the surface and fetch the pixels again.
    m_compositingPixels = nullptr;
    if (!m_element)
        return;
    // A canvas whose box owns a composited layer reaches the screen through
    // its own surface: the view composites the layer again and repaints no
    // tile.
    WebView* view = m_element->isInRenderedDocument() ? m_element->webView() : nullptr;
    if (view && view->recompositeLayerArea(m_element))
        return;
    // Reached when the element is in no rendered document, has no view, or the view could not
    // settle for compositing its layer again.
    m_element->setNeedsRepaint();
    m_element->scheduleBrowsingContextUpdate();
}

// ---- State

void CanvasRenderingContext2DMixIn::save()
{
    if (!m_canvas)
        return;
    // The transform of the current path lives in the path, not in the canvas, so it is copied over
    // first to be saved with the rest of the state. The points of the path are not saved.
    m_canvas->setPathTransform(m_canvasPath->path()->getTransform());
    m_canvas->save();
}

void CanvasRenderingContext2DMixIn::restore()
{
    if (!m_canvas)
        return;
    m_canvas->restore();
    // Read after the canvas was restored, so this is the transform that the matching save put
    // there. The points added since then stay in the path.
    SkMatrix transform = m_canvas->pathTransform();
    m_canvasPath->path()->setTransform(&transform);
}

double CanvasRenderingContext2DMixIn::globalAlpha() const { return m_canvas ? m_canvas->globalAlpha() : 1; }

void CanvasRenderingContext2DMixIn::setGlobalAlpha(double alpha)
{
    // Values outside 0 to 1 are ignored, not clamped: setting 1.5 leaves the old alpha. NaN and
    // infinities are ignored too.
    if (m_canvas && std::isfinite(alpha) && alpha >= 0 && alpha <= 1)
        m_canvas->setGlobalAlpha(static_cast<float>(alpha));
}

String* CanvasRenderingContext2DMixIn::globalCompositeOperation() const
{
    if (!m_canvas)
        return String::fromASCII("source-over");
    // Operator and blend mode are stored apart but are one property to scripts, so a blend mode
    // other than normal takes precedence here. Values outside the tables are reported as
    // "source-over".
    BlendMode blend = m_canvas->blendMode();
    if (blend != BlendNormal && blend >= 0 && blend < 16)
        return String::fromASCII(kBlendNames[blend]);
    CompositeOperator op = m_canvas->compositeOperator();
    return String::fromASCII(op >= 0 && op < 14 ? kCompositeNames[op] : "source-over");
}

void CanvasRenderingContext2DMixIn::setGlobalCompositeOperation(String* text)
{
    if (!m_canvas)
        return;
    // Setting one half resets the other, so the getter can tell which was set last: "multiply"
    // after "xor" puts the operator back to source-over. Text found in neither table changes
    // nothing.
    int composite = canvasKeywordIndex(text, kCompositeNames);
    if (composite >= 0) {
        m_canvas->setCompositeOperation(static_cast<CompositeOperator>(composite), BlendNormal);
        return;
    }
    int blend = canvasKeywordIndex(text, kBlendNames);
    if (blend >= 0)
        m_canvas->setCompositeOperation(CompositeSourceOver, static_cast<BlendMode>(blend));
}

bool CanvasRenderingContext2DMixIn::imageSmoothingEnabled() const
{
    return m_canvas ? m_canvas->imageSmoothingEnabled() : true;
}

void CanvasRenderingContext2DMixIn::setImageSmoothingEnabled(bool enabled)
{
    if (m_canvas)
        m_canvas->setImageSmoothingEnabled(enabled);
}

String* CanvasRenderingContext2DMixIn::imageSmoothingQuality() const
{
    int quality = m_canvas ? m_canvas->imageSmoothingQuality() : SmoothingLow;
    // An unknown quality aborts the process, whereas the getters of line cap and line join fall
    // back to their defaults.
    if (quality < 0 || quality > 2) {
        logWithLocation(LogPriorityError, "CanvasRenderingContext2D.cpp", "imageSmoothingQualityToString",
            __LINE__, "RELEASE_ASSERT_NOT_REACHED");
        std::abort();
    }
    return String::fromASCII(kSmoothingNames[quality]);
}

void CanvasRenderingContext2DMixIn::setImageSmoothingQuality(String* text)
{
    int quality = canvasKeywordIndex(text, kSmoothingNames);
    if (m_canvas && quality >= 0)
        m_canvas->setImageSmoothingQuality(static_cast<ImageSmoothingQuality>(quality));
}

CanvasStyleValue CanvasRenderingContext2DMixIn::styleValueOf(CanvasPaintStyle* style) const
{
    // A missing style reads as opaque black, the default that initialize sets.
    if (!style || style->kind == CanvasPaintStyle::KindNone)
        return CanvasStyleValue::fromText(serializeCanvasColor(Color(0, 0, 0)));
    if (style->kind == CanvasPaintStyle::KindColor)
        return CanvasStyleValue::fromText(serializeCanvasColor(style->color));
    ScriptWrappable* owner = nullptr;
    // An object style carries only its source, and the source leads back to the script object. The
    // getter thus returns the gradient or pattern that was set, not a new wrapper around it.
    if (auto* source = dynamic_cast<CanvasStyleSource*>(style->source))
        owner = source->owner();
    if (owner && owner->isCanvasGradient())
        return CanvasStyleValue::fromGradient(static_cast<CanvasGradient*>(owner));
    if (owner && owner->isCanvasPattern())
        return CanvasStyleValue::fromPattern(static_cast<CanvasPattern*>(owner));
    // The source has no owner, or one that is neither gradient nor pattern: the result is an empty
    // value.
    return CanvasStyleValue();
}

CanvasPaintStyle* CanvasRenderingContext2DMixIn::paintStyleOf(const CanvasStyleValue& value) const
{
    // Null tells the two setters to keep the current style. It comes from text that does not
    // parse, from a null gradient or pattern, and from a value of another kind.
    switch (value.kind) {
    case CanvasStyleValue::Text: {
        Color color;
        return parseCanvasColor(value.text, color) ? CanvasPaintStyle::fromColor(color) : nullptr;
    }
    case CanvasStyleValue::Gradient:
        return value.gradient
            ? CanvasPaintStyle::fromStyleValue(CanvasPaintStyle::SubKindGradient, value.gradient->source())
            : nullptr;
    case CanvasStyleValue::Pattern:
        return value.pattern
            ? CanvasPaintStyle::fromStyleValue(CanvasPaintStyle::SubKindPattern, value.pattern->source())
            : nullptr;
    default:
        return nullptr;
    }
}

CanvasStyleValue CanvasRenderingContext2DMixIn::strokeStyle() const
{
    return styleValueOf(m_canvas ? m_canvas->strokeStyle() : nullptr);
}

void CanvasRenderingContext2DMixIn::setStrokeStyle(const CanvasStyleValue& value)
{
    // Text that is no colour (and "currentcolor") leaves the style as it was.
    if (CanvasPaintStyle* style = m_canvas ? paintStyleOf(value) : nullptr) {
        // Done only once the value is known to give a style, so a rejected value does not change
        // the origin-clean state.
        taintByPattern(value);
        m_canvas->setStrokeStyle(style);
    }
}

void CanvasRenderingContext2DMixIn::taintByPattern(const CanvasStyleValue& value)
{
    // Works in one direction: choosing a plain colour afterwards does not set the flag back, even
    // if nothing was drawn with the pattern.
    if (value.kind == CanvasStyleValue::Pattern && value.pattern && !value.pattern->originClean())
        m_originClean = false;
}

CanvasStyleValue CanvasRenderingContext2DMixIn::fillStyle() const
{
    return styleValueOf(m_canvas ? m_canvas->fillStyle() : nullptr);
}

void CanvasRenderingContext2DMixIn::setFillStyle(const CanvasStyleValue& value)
{
    if (CanvasPaintStyle* style = m_canvas ? paintStyleOf(value) : nullptr) {
        taintByPattern(value);
        m_canvas->setFillStyle(style);
    }
}

double CanvasRenderingContext2DMixIn::shadowOffsetX() const { return m_canvas ? m_canvas->shadowOffsetX() : 0; }
double CanvasRenderingContext2DMixIn::shadowOffsetY() const { return m_canvas ? m_canvas->shadowOffsetY() : 0; }
double CanvasRenderingContext2DMixIn::shadowBlur() const { return m_canvas ? m_canvas->shadowBlur() : 0; }

void CanvasRenderingContext2DMixIn::setShadowOffsetX(double value)
{
    if (m_canvas && std::isfinite(value))
        m_canvas->setShadowOffsetX(static_cast<float>(value));
}

void CanvasRenderingContext2DMixIn::setShadowOffsetY(double value)
{
    if (m_canvas && std::isfinite(value))
        m_canvas->setShadowOffsetY(static_cast<float>(value));
}

void CanvasRenderingContext2DMixIn::setShadowBlur(double value)
{
    // A blur of 0 is accepted, a negative one is ignored.
    if (m_canvas && std::isfinite(value) && value >= 0)
        m_canvas->setShadowBlur(static_cast<float>(value));
}

String* CanvasRenderingContext2DMixIn::shadowColor() const
{
    return serializeCanvasColor(m_canvas ? m_canvas->shadowColor() : Color::transparent());
}

void CanvasRenderingContext2DMixIn::setShadowColor(String* text)
{
    Color color;
    if (m_canvas && parseCanvasColor(text, color))
        m_canvas->setShadowColor(color);
}

double CanvasRenderingContext2DMixIn::lineWidth() const { return m_canvas ? m_canvas->lineWidth() : 1; }

void CanvasRenderingContext2DMixIn::setLineWidth(double value)
{
    // Zero is refused along with negative and non-finite widths, so the last valid width stays.
    if (m_canvas && std::isfinite(value) && value > 0)
        m_canvas->setLineWidth(static_cast<float>(value));
}

String* CanvasRenderingContext2DMixIn::lineCap() const
{
    int cap = m_canvas ? m_canvas->lineCap() : LineCapButt;
    return String::fromASCII(kLineCapNames[cap >= 0 && cap < 3 ? cap : 0]);
}

void CanvasRenderingContext2DMixIn::setLineCap(String* text)
{
    int cap = canvasKeywordIndex(text, kLineCapNames);
    if (m_canvas && cap >= 0)
        m_canvas->setLineCap(static_cast<LineCap>(cap));
}

String* CanvasRenderingContext2DMixIn::lineJoin() const
{
    int join = m_canvas ? m_canvas->lineJoin() : LineJoinMiter;
    // Index 2 is "miter", the default join; for the line cap the fallback is index 0, "butt".
    return String::fromASCII(kLineJoinNames[join >= 0 && join < 3 ? join : 2]);
}

void CanvasRenderingContext2DMixIn::setLineJoin(String* text)
{
    int join = canvasKeywordIndex(text, kLineJoinNames);
    if (m_canvas && join >= 0)
        m_canvas->setLineJoin(static_cast<LineJoin>(join));
}

double CanvasRenderingContext2DMixIn::miterLimit() const { return m_canvas ? m_canvas->miterLimit() : 10; }

void CanvasRenderingContext2DMixIn::setMiterLimit(double value)
{
    if (m_canvas && std::isfinite(value) && value > 0)
        m_canvas->setMiterLimit(static_cast<float>(value));
}

void CanvasRenderingContext2DMixIn::setLineDash(const std::vector<double>& segments)
{
    if (!m_canvas)
        return;
    // One negative or non-finite segment rejects the whole list and the old dashes stay.
    for (double segment : segments) {
        if (!std::isfinite(segment) || segment < 0)
            return;
    }
    // An odd list is repeated to make dashes and gaps pair up: {1, 2, 3} becomes {1, 2, 3, 1, 2,
    // 3}, and getLineDash returns it in that form. The copy is needed because a vector must not
    // insert a range of its own elements.
    std::vector<double> dashes = segments;
    if (dashes.size() % 2)
        dashes.insert(dashes.end(), segments.begin(), segments.end());
    m_canvas->setLineDash(dashes);
}

std::vector<double> CanvasRenderingContext2DMixIn::getLineDash() const
{
    return m_canvas ? m_canvas->lineDash() : std::vector<double>();
}

double CanvasRenderingContext2DMixIn::lineDashOffset() const { return m_canvas ? m_canvas->lineDashOffset() : 0; }

void CanvasRenderingContext2DMixIn::setLineDashOffset(double value)
{
    if (m_canvas && std::isfinite(value))
        m_canvas->setLineDashOffset(value);
}

// ---- Transforms

void CanvasRenderingContext2DMixIn::applyTransform(float a, float b, float c, float d, float e, float f, bool replace)
{
    if (!m_canvas)
        return;
    // Comes before the reset, so a replacing call with a NaN leaves the old transform untouched.
    for (float value : { a, b, c, d, e, f }) {
        if (!std::isfinite(value))
            return;
    }
    // Canvas and path go back to identity together. If the new matrix then turns out to be
    // singular, identity is what remains under the singular flags.
    if (replace) {
        m_canvas->setTransformSingular(false);
        m_canvas->resetMatrix(false);
        m_canvasPath->setSingular(false);
        m_canvasPath->path()->resetTransform();
    }
    // MakeAll takes the matrix row by row, while the arguments come column by column. A
    // translation by (10, 20) has e = 10 and f = 20 and gives the rows 1 0 10 and 0 1 20.
    SkMatrix matrix = SkMatrix::MakeAll(a, c, e, b, d, f, 0, 0, 1);
    SkMatrix inverse;
    // A scale of (0, 1), for example, has determinant 0 and cannot be inverted.
    if (!matrix.isIdentity() && !matrix.invert(&inverse)) {
        // A singular matrix is never applied; drawing stops until a
        // transform can be inverted again.
        m_canvas->setTransformSingular(true);
        m_canvasPath->setSingular(true);
        return;
    }
    m_canvasPath->setSingular(false);
    // The path gets the same matrix as the canvas. If only one of them changed, points added later
    // and the drawing would no longer agree.
    m_canvasPath->path()->transform(&matrix);
    m_canvas->transform(matrix);
    m_canvas->setTransformSingular(false);
}

void CanvasRenderingContext2DMixIn::scale(float x, float y)
{
    // scale, rotate and translate are skipped while the transform is singular, so none of them can
    // end that state.
    if (m_canvas && !m_canvas->isTransformSingular())
        applyTransform(x, 0, 0, y, 0, 0, false);
}

void CanvasRenderingContext2DMixIn::rotate(float angle)
{
    if (m_canvas && !m_canvas->isTransformSingular()) {
        // The angle is in radians. A quarter turn takes (1, 0) to (0, 1), which is clockwise on
        // the canvas, where y grows downwards.
        float cosine = std::cos(angle), sine = std::sin(angle);
        applyTransform(cosine, sine, -sine, cosine, 0, 0, false);
    }
}

void CanvasRenderingContext2DMixIn::translate(float x, float y)
{
    if (m_canvas && !m_canvas->isTransformSingular())
        applyTransform(1, 0, 0, 1, x, y, false);
}

void CanvasRenderingContext2DMixIn::transform(float a, float b, float c, float d, float e, float f)
{
    applyTransform(a, b, c, d, e, f, false);
}

void CanvasRenderingContext2DMixIn::setTransform(float a, float b, float c, float d, float e, float f)
{
    applyTransform(a, b, c, d, e, f, true);
}

void CanvasRenderingContext2DMixIn::resetTransform()
{
    if (!m_canvas)
        return;
    // The same four steps as the replacing branch of applyTransform; the two have to stay in line.
    m_canvas->setTransformSingular(false);
    m_canvas->resetMatrix(false);
    m_canvasPath->setSingular(false);
    m_canvasPath->path()->resetTransform();
}

SkMatrix CanvasRenderingContext2DMixIn::currentTransform() const { return m_canvas ? m_canvas->matrix() : SkMatrix(); }

DOMMatrix* CanvasRenderingContext2DMixIn::getTransform() const
{
    SkMatrix matrix = currentTransform();
    // Puts the values back in the order a to f: b is skewY and c is skewX, the reverse of the
    // unpacking in applyTransform.
    double values[6] = { matrix.getScaleX(), matrix.getSkewY(), matrix.getSkewX(), matrix.getScaleY(),
        matrix.getTranslateX(), matrix.getTranslateY() };
    return DOMMatrix::create(m_context, values, 6);
}

// ---- Rectangles

bool CanvasRenderingContext2DMixIn::paintIsDrawable(CanvasPaintStyle* style) const
{
    // Plain colours and a missing style can always be drawn. Of the object styles, a gradient of
    // zero size and a pattern without an image are held back, so the caller leaves the canvas and
    // its repaint state alone.
    if (!style || style->kind != CanvasPaintStyle::KindObject)
        return true;
    auto* source = dynamic_cast<CanvasStyleSource*>(style->source);
    ScriptWrappable* owner = source ? source->owner() : nullptr;
    if (owner && owner->isCanvasGradient())
        return !static_cast<CanvasGradient*>(owner)->isZeroSize();
    if (owner && owner->isCanvasPattern())
        return static_cast<CanvasPattern*>(owner)->hasImage();
    return true;
}

void CanvasRenderingContext2DMixIn::clearRect(float x, float y, float width, float height)
{
    if (!m_canvas || m_canvas->isTransformSingular())
        return;
    for (float value : { x, y, width, height }) {
        if (!std::isfinite(value))
            return;
    }
    // Called after the checks, so that an ignored call causes no repaint, and before the first
    // change to the pixels.
    willCanvasSurfaceUpdate();
    m_canvas->save();
    // clear takes no area, so the clip confines it to the rectangle. The save and restore around
    // it keep this clip from affecting later drawing.
    m_canvas->clipRect(FloatRect { x, y, width, height });
    m_canvas->clear(Color::transparent());
    m_canvas->restore();
}

void CanvasRenderingContext2DMixIn::fillRect(float x, float y, float width, float height)
{
    // Either side being 0 leaves no area to fill. NaN passes this test, since it is not equal to
    // 0, and is stopped by the loop below.
    if (!m_canvas || m_canvas->isTransformSingular() || !width || !height)
        return;
    for (float value : { x, y, width, height }) {
        if (!std::isfinite(value))
            return;
    }
    if (!paintIsDrawable(m_canvas->fillStyle()))
        return;
    willCanvasSurfaceUpdate();
    // With "copy" the result consists of the new shape alone, so what was drawn outside the
    // rectangle has to go as well.
    if (m_canvas->compositeOperator() == CompositeCopy)
        m_canvas->clear(Color::transparent());
    m_canvas->fillRect(FloatRect { x, y, width, height });
}

void CanvasRenderingContext2DMixIn::strokeRect(float x, float y, float width, float height)
{
    // Only a rectangle with both sides 0 is skipped: 10 x 0 still has a line to stroke.
    if (!m_canvas || m_canvas->isTransformSingular() || (!width && !height))
        return;
    for (float value : { x, y, width, height }) {
        if (!std::isfinite(value))
            return;
    }
    if (!paintIsDrawable(m_canvas->strokeStyle()))
        return;
    willCanvasSurfaceUpdate();
    m_canvas->strokeRect(FloatRect { x, y, width, height });
}

// ---- Paths

void CanvasRenderingContext2DMixIn::beginPath() { m_canvasPath->path()->clear(); }

void CanvasRenderingContext2DMixIn::fillPath(Path* path, String* fillRule)
{
    if (!m_canvas || m_canvas->isTransformSingular() || !paintIsDrawable(m_canvas->fillStyle()))
        return;
    willCanvasSurfaceUpdate();
    if (path->isEmpty())
        return;
    // The fill rule belongs to this one call, so it is set between save and restore.
    m_canvas->save();
    m_canvas->setFillRule(!isEvenOdd(fillRule));
    // As in fillRect, "copy" must also remove what lies outside the path.
    if (m_canvas->compositeOperator() == CompositeCopy)
        m_canvas->clear(Color::transparent());
    m_canvas->fillPath(path);
    m_canvas->restore();
}

void CanvasRenderingContext2DMixIn::strokePath(Path* path)
{
    if (!m_canvas || m_canvas->isTransformSingular() || !paintIsDrawable(m_canvas->strokeStyle()))
        return;
    willCanvasSurfaceUpdate();
    if (path->isEmpty())
        return;
    m_canvas->save();
    if (m_canvas->compositeOperator() == CompositeCopy)
        m_canvas->clear(Color::transparent());
    m_canvas->strokePath(path);
    m_canvas->restore();
}

void CanvasRenderingContext2DMixIn::clipPath(Path* path, String* fillRule)
{
    if (!m_canvas || m_canvas->isTransformSingular() || path->isEmpty())
        return;
    // Not wrapped in save and restore as fillPath is, because the restore would take the new clip
    // away again. The clip lasts until the script restores an earlier state.
    m_canvas->setFillRule(!isEvenOdd(fillRule));
    m_canvas->clipPath(path);
}

void CanvasRenderingContext2DMixIn::fill(String* fillRule) { fillPath(m_canvasPath->path(), fillRule); }

void CanvasRenderingContext2DMixIn::fill(Path2D* path, String* fillRule)
{
    // A null path makes the call do nothing; it does not fall back to the current path.
    if (path)
        fillPath(path->path(), fillRule);
}

void CanvasRenderingContext2DMixIn::stroke() { strokePath(m_canvasPath->path()); }

void CanvasRenderingContext2DMixIn::stroke(Path2D* path)
{
    if (path)
        strokePath(path->path());
}

void CanvasRenderingContext2DMixIn::clip(String* fillRule) { clipPath(m_canvasPath->path(), fillRule); }

void CanvasRenderingContext2DMixIn::clip(Path2D* path, String* fillRule)
{
    if (path)
        clipPath(path->path(), fillRule);
}

// Maps a canvas point back through the inverse of the current transform and overwrites x and y
// with the result. After a translation by (10, 0) the point (15, 5) becomes (5, 5). If the matrix
// cannot be inverted, x and y stay as they were and the hit tests report a miss.
bool CanvasRenderingContext2DMixIn::getPointsUnaffectedByCurrentTransformation(float& x, float& y) const
{
    SkMatrix matrix = currentTransform();
    if (matrix.isIdentity())
        return true;
    SkMatrix inverse;
    if (!matrix.invert(&inverse)) {
        QUENDRIL_LOG_WARN("Failed to invert current transform matrix");
        return false;
    }
    SkPoint point = inverse.mapXY(x, y);
    x = point.fX;
    y = point.fY;
    return true;
}

bool CanvasRenderingContext2DMixIn::pointInPath(Path* path, float x, float y, String* fillRule)
{
    // The finite checks come first, so the mapping sees only usable numbers. It writes to this
    // method's own copies of x and y.
    if (!std::isfinite(x) || !std::isfinite(y) || !getPointsUnaffectedByCurrentTransformation(x, y))
        return false;
    return path->isPointInPath(x, y, isEvenOdd(fillRule) ? 1 : 0);
}

bool CanvasRenderingContext2DMixIn::pointInStroke(Path* path, float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !getPointsUnaffectedByCurrentTransformation(x, y))
        return false;
    float width = m_canvas ? m_canvas->lineWidth() : 1;
    // The hit test uses the same line settings as a stroke would, with half the width as the reach
    // to each side: a width of 4 gives 2. Dashes are not part of the style passed on.
    PathStrokeStyle style { width / 2, m_canvas ? m_canvas->miterLimit() : 10,
        m_canvas ? m_canvas->lineCap() : LineCapButt, m_canvas ? m_canvas->lineJoin() : LineJoinMiter };
    return path->isPointInStroke(&style, x, y);
}

bool CanvasRenderingContext2DMixIn::isPointInPath(float x, float y, String* fillRule)
{
    return pointInPath(m_canvasPath->path(), x, y, fillRule);
}

bool CanvasRenderingContext2DMixIn::isPointInPath(Path2D* path, float x, float y, String* fillRule)
{
    // A null path contains no point, so the answer is false.
    return path && pointInPath(path->path(), x, y, fillRule);
}

bool CanvasRenderingContext2DMixIn::isPointInStroke(float x, float y) { return pointInStroke(m_canvasPath->path(), x, y); }

bool CanvasRenderingContext2DMixIn::isPointInStroke(Path2D* path, float x, float y)
{
    return path && pointInStroke(path->path(), x, y);
}

} // namespace Quendril
