/*
 * Keeps a canvas's stack of drawing states and the outline its drawing calls share: return if the
 * canvas is not visible, draw the shadow if the current state asks for one, then draw the shape
 * without it. save and restore move CanvasState records between the stack and a spare pool, so
 * records are reused. The style and alpha setters write to the current state and set m_paintDirty.
 * The path, stroke and text operations further down have bodies that only log a warning.
 */
#include "platform/canvas/Canvas.h"

#include "platform/canvas/font/Font.h"
#include "platform/text/String.h"

#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Path.h"
#include "platform/logging/Logging.h"

namespace Quendril {

void Canvas::destroy(Canvas* canvas)
{
    if (!canvas)
        return;
    // GC_FREE only releases the memory, so the destructor has to be called by hand first.
    canvas->~Canvas();
    GC_FREE(canvas);
}

// The canvas scale times the surface scale, for instance 1.5 * 2 = 3; without a surface the canvas
// scale stands alone.
float Canvas::deviceScaleFactor() const
{
    return m_surface ? m_scale * m_surface->scale() : m_scale;
}

// Pushes a copy of the current state, so drawing goes on unchanged until a setter is called. The
// very first save has nothing to copy.
void Canvas::save()
{
    CanvasState* record;
    if (!m_sparePool.empty()) {
        record = m_sparePool.back();
        m_sparePool.pop_back();
    } else {
        record = new CanvasState;
    }
    if (!m_states.empty())
        record->copyFrom(*m_states.back());
    m_states.push_back(record);
}

void Canvas::restore()
{
    // The first state, pushed at creation, is only popped by the destructor
    // (restoreAll); an unmatched restore keeps it.
    if (m_states.size() <= 1)
        return;
    popState();
}

// Needs at least one state on the stack. Unlike restore it will also take the last one.
void Canvas::popState()
{
    CanvasState* record = m_states.back();
    // Cleared before it enters the pool, so a record taken out by a later save carries nothing
    // over.
    record->zero();
    m_sparePool.push_back(record);
    m_states.pop_back();
    // The state below may have other styles or another alpha.
    m_paintDirty = true;
    // The pool may hold twice as many records as there are states left: 3 states allow 6 spares,
    // and an empty stack allows none.
    while (m_sparePool.size() > 2 * m_states.size())
        m_sparePool.pop_back();
    // Gives memory back once less than half is in use: 3 records in room for 8 shrink, 4 do not.
    if (m_sparePool.size() < m_sparePool.capacity() / 2)
        m_sparePool.shrink_to_fit();
}

// Clips to the fractional rectangle, while the LayoutRect forms of fillRect and strokeRect first
// go to whole pixels.
LayoutRect Canvas::clipRect(const LayoutRect& rect)
{
    clipRect(FloatRect {
        rect.x.toFloat(), rect.y.toFloat(), rect.width.toFloat(), rect.height.toFloat() });
    return rect;
}

void Canvas::setShadowColor(const Color& color)
{
    state().shadowColor = color;
    state().shadowColorSet = true;
}

// Goes through setFillStyle to share its validity check and its dirty mark.
void Canvas::setFillColor(const Color& color) { setFillStyle(CanvasPaintStyle::fromColor(color)); }
void Canvas::setStrokeColor(const Color& color)
{
    setStrokeStyle(CanvasPaintStyle::fromColor(color));
}

void Canvas::setFillStyle(CanvasPaintStyle* style)
{
    // A null or invalid style is ignored and the current one stays in use.
    if (!style || !style->isValid())
        return;
    state().fillStyle = style;
    m_paintDirty = true;
}

void Canvas::setStrokeStyle(CanvasPaintStyle* style)
{
    if (!style || !style->isValid())
        return;
    state().strokeStyle = style;
    m_paintDirty = true;
}

void Canvas::setGlobalAlpha(float alpha)
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0. So -0.5
    // gives 0, 1.5 gives 1 and 0.3 is kept.
    if (!(alpha > 0))
        alpha = 0;
    else if (alpha >= 1)
        alpha = 1;
    state().globalAlpha = alpha;
    m_paintDirty = true;
}

std::vector<double> Canvas::lineDash() const
{
    return std::vector<double>(state().lineDash.begin(), state().lineDash.end());
}

// A shadow needs a colour that is not fully transparent and an offset or a blur. With both offsets
// and the blur at 0 it would lie exactly under the shape, so it is skipped.
bool Canvas::wantsShadow() const
{
    const CanvasState& current = state();
    if (!current.shadowColor.alpha)
        return false;
    return current.shadowOffsetX != 0 || current.shadowOffsetY != 0 || current.shadowBlur != 0;
}

// The shadowed forms draw the shadow, then the shape itself through the
// operation without shadow.
void Canvas::fillRect(const FloatRect& rect)
{
    if (!isVisible())
        return;
    if (wantsShadow())
        drawRectShadow(true, rect);
    fillRectWithoutShadow(rect);
}

// Position and size are converted one by one, so the right edge is the whole x plus the whole
// width.
static FloatRect wholePixels(const LayoutRect& rect)
{
    return FloatRect { static_cast<float>(rect.x.toInt()), static_cast<float>(rect.y.toInt()),
        static_cast<float>(rect.width.toInt()), static_cast<float>(rect.height.toInt()) };
}

void Canvas::fillRect(const LayoutRect& rect) { fillRect(wholePixels(rect)); }

void Canvas::strokeRect(const FloatRect& rect)
{
    if (!isVisible())
        return;
    if (wantsShadow())
        drawRectShadow(false, rect);
    strokeRectWithoutShadow(rect);
}

void Canvas::strokeRect(const LayoutRect& rect) { strokeRect(wholePixels(rect)); }

void Canvas::fillQuad(LayoutPoint p1, LayoutPoint p2, LayoutPoint p3, LayoutPoint p4)
{
    if (!isVisible())
        return;
    if (wantsShadow()) {
        // The shadow call takes a Path object, so the corners are built once for it and again
        // below on the canvas's own path.
        Path* quad = Path::create();
        quad->moveTo(p1.x.toFloat(), p1.y.toFloat());
        quad->lineTo(p2.x.toFloat(), p2.y.toFloat());
        quad->lineTo(p3.x.toFloat(), p3.y.toFloat());
        quad->lineTo(p4.x.toFloat(), p4.y.toFloat());
        quad->closePath();
        drawPathShadow(quad, true);
    }
    save();
    moveTo(p1.x.toFloat(), p1.y.toFloat());
    lineTo(p2.x.toFloat(), p2.y.toFloat());
    lineTo(p3.x.toFloat(), p3.y.toFloat());
    lineTo(p4.x.toFloat(), p4.y.toFloat());
    lineTo(p1.x.toFloat(), p1.y.toFloat());
    closePath();
    fill();
    restore();
}

void Canvas::drawImage(
    NativeImageData* image, const FloatRect& destination, ImageFilterQuality quality)
{
    if (!isVisible())
        return;
    if (wantsShadow())
        drawImageShadow(image, destination, quality);
    drawImageWithoutShadow(image, destination, quality);
}

void Canvas::drawImagePiece(NativeImageData* image, const FloatRect& source,
    const FloatRect& destination, const ImageDrawParams& params, ImageFilterQuality quality)
{
    if (!isVisible())
        return;
    // The source rectangle goes along so that the shadow is made from the same piece of the image;
    // drawImage leaves it out.
    if (wantsShadow())
        drawImageShadow(image, destination, quality, &source);
    drawImagePieceWithoutShadow(image, source, destination, params, quality);
}

static bool drawsText(const Canvas& canvas, String* text)
{
    Font* font = canvas.font();
    return canvas.isVisible() && text && text->length() && font && font->size >= 1;
}

void Canvas::fillText(String* text, float x, float y, float width, bool limitToListedFaces)
{
    if (!drawsText(*this, text))
        return;
    if (wantsShadow())
        drawTextShadow(text, true, x, y, width);
    fillTextWithoutShadow(text, x, y, width, limitToListedFaces);
}

void Canvas::strokeText(String* text, float x, float y, float width, bool limitToListedFaces)
{
    if (!drawsText(*this, text))
        return;
    if (wantsShadow())
        drawTextShadow(text, false, x, y, width);
    strokeTextWithoutShadow(text, x, y, width, limitToListedFaces);
}

void Canvas::fillTextWithoutShadow(String*, float, float, float, bool)
{
    unsupported("fillTextWithoutShadow");
}
void Canvas::strokeTextWithoutShadow(String*, float, float, float, bool)
{
    unsupported("strokeTextWithoutShadow");
}

// File and line are the same for each caller, so the name is what tells the operations apart in
// the log.
void Canvas::unsupported(const char* name) const
{
    logWithLocation(
        LogPriorityWarn, "Canvas.h", name, __LINE__, "Unsupported CanvasPath function: %s", name);
}

bool Canvas::canRejectPainting(const LayoutRect&)
{
    unsupported("canRejectPainting");
    // False means the painting is not rejected, so a caller goes on to paint.
    return false;
}
// fillQuad runs through several of these. With the bodies given here it would log seven warnings,
// four of them from lineTo, and fill nothing.
void Canvas::beginPath() { unsupported("beginPath"); }
void Canvas::closePath() { unsupported("closePath"); }
void Canvas::moveTo(float, float) { unsupported("moveTo"); }
void Canvas::lineTo(float, float) { unsupported("lineTo"); }
void Canvas::referencePath(Path*) { unsupported("referencePath"); }
void Canvas::curveTo(float, float, float, float, float, float) { unsupported("curveTo"); }
void Canvas::quadraticCurveTo(float, float, float, float) { unsupported("quadraticCurveTo"); }
void Canvas::arc(float, float, float, float, float) { unsupported("arc"); }
void Canvas::arcNegative(float, float, float, float, float) { unsupported("arcNegative"); }
void Canvas::stroke() { unsupported("stroke"); }
void Canvas::strokePreserve() { unsupported("strokePreserve"); }
void Canvas::strokePath(Path*) { unsupported("strokePath"); }
void Canvas::setFillRule(bool) { unsupported("setFillRule"); }
void Canvas::fill() { unsupported("fill"); }
void Canvas::fillPreserve() { unsupported("fillPreserve"); }
void Canvas::fillPath(Path*) { unsupported("fillPath"); }
void Canvas::clipPath() { unsupported("clipPath"); }
void Canvas::clipPath(Path*) { unsupported("clipPath(Path)"); }
void Canvas::clipPathPreserve() { unsupported("clipPathPreserve"); }
float Canvas::lineWidth() const
{
    logWithLocation(LogPriorityWarn, "Canvas.h", "lineWidth", __LINE__,
        "Unsupported CanvasPath property: lineWidth");
    // Callers still get a usable width after the warning.
    return 1.0f;
}
void Canvas::setLineWidth(float) { unsupported("setLineWidth"); }
void Canvas::setNeedsNoneAntialias() { unsupported("setNeedsNoneAntialias"); }
void Canvas::setNeedsFastAntialias() { unsupported("setNeedsFastAntialias"); }
void Canvas::setNeedsGoodQualityAntialias() { unsupported("setNeedsGoodQualityAntialias"); }
void Canvas::markDirtyRect(const FloatRect&) { unsupported("markDirtyRect"); }
void Canvas::maskNativeImage(NativeImageData*, const FloatRect&, bool)
{
    unsupported("maskNativeImage");
}

} // namespace Quendril
