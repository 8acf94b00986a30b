// The painting of SVG content: the svg element's frame paints its viewport
// (clipped, mapped by the viewBox) and its children; every SVG frame paints
// in one order (visibility, own transform, group opacity, clip path, mask,
// own content, children); shapes fill and then stroke their path with a
// colour or with a gradient paint server; masks render their content
// offscreen and hand it to the canvas as a mask.
#include "core/dom/Document.h"
#include "core/layout/LayoutStyle.h"
#include "core/layout/svg/FrameSVGBox.h"
#include "core/layout/svg/FrameSVGResourceBoxes.h"
#include "core/layout/svg/FrameSVGSVGBox.h"
#include "core/paint/PaintingContext.h"
#include "core/paint/SVGPaintServers.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "core/svg/SVGElement.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasState.h"
#include "platform/canvas/Path.h"
#include "platform/canvas/image/BufferedNativeImageDataImpl.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

// Larger offscreen masks are not made (the content is then not masked
// away, but not drawn unmasked either: the mask is empty).
constexpr double kSVGMaxMaskSide = 16384;
// Wider strokes cover any surface; cairo's fixed-point stroker is kept
// within its range.
constexpr float kSVGMaxStrokeWidth = 1e7f;

FrameSVGSVGBox* svgEnclosingSVGFrame(const Frame* frame)
{
    for (Frame* up = frame->parent(); up; up = up->parent()) {
        if (up->isFrameSVGSVGBox())
            return static_cast<FrameSVGSVGBox*>(up);
    }
    return nullptr;
}

// The frame's box in the content coordinates of its svg frame's border
// box: its own position plus those of the groups it sits in.
FloatRect svgBoxInSVGFrame(const FrameSVGBox& frame, const FrameSVGSVGBox* svgFrame)
{
    LayoutUnit x = frame.x(), y = frame.y();
    for (Frame* up = frame.parent(); up && up != svgFrame; up = up->parent()) {
        if (!up->isFrameBox())
            continue;
        x += static_cast<FrameBox*>(up)->x();
        y += static_cast<FrameBox*>(up)->y();
    }
    return { x.toFloat(), y.toFloat(), frame.width().toFloat(), frame.height().toFloat() };
}

FloatRect svgInflated(const FloatRect& rect, float by)
{
    return { rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by };
}

Color svgPaintColor(const SVGPaint* paint, const ComputedStyle* style)
{
    if (paint->kind == SVGPaint::CurrentColor && style)
        return style->color();
    return paint->color;
}

bool svgHasReference(const SVGPaint* paint) { return paint && paint->url && paint->url->length(); }

uint8_t svgScaledAlpha(uint8_t alpha, float opacity)
{
    float scaled = static_cast<float>(alpha) * std::clamp(opacity, 0.0f, 1.0f);
    return static_cast<uint8_t>(scaled);
}

// The fill bounds of a frame in its own user space: its geometry's, or for
// a group the union of its children's (each without its own transform).
FloatRect svgObjectBoundingBox(FrameSVGBox& frame)
{
    SVGElement* element = frame.svgElement();
    if (element && element->isGeometryElement()) {
        Path* path = frame.shapePath();
        return path ? path->boundingRect() : FloatRect { 0, 0, 0, 0 };
    }
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (Frame* child = frame.firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameSVGBox())
            continue;
        Path* path = static_cast<FrameSVGBox*>(child)->shapePath();
        if (!path)
            continue;
        FloatRect bounds = path->boundingRect();
        if (!any) {
            left = bounds.x, top = bounds.y, right = bounds.x + bounds.width, bottom = bounds.y + bounds.height;
            any = true;
            continue;
        }
        left = std::min(left, bounds.x);
        top = std::min(top, bounds.y);
        right = std::max(right, bounds.x + bounds.width);
        bottom = std::max(bottom, bounds.y + bounds.height);
    }
    return { left, top, right - left, bottom - top };
}

// Each SVG child of parent in its own canvas state: nested svg elements
// through their replaced painting, the others through the SVG order.
void svgPaintChildren(const Frame& parent, PaintingContext& context)
{
    for (Frame* child = parent.firstChild(); child; child = child->nextSibling()) {
        context.canvas.save();
        if (child->isFrameSVGSVGBox())
            static_cast<FrameSVGSVGBox*>(child)->paintReplaced(context.canvas);
        else if (child->isFrameSVGBox())
            static_cast<FrameSVGBox*>(child)->paintContent(context);
        context.canvas.restore();
    }
}

} // namespace

// ---- The svg element's frame ---------------------------------------------------------

void FrameSVGSVGBox::paintReplaced(Canvas& canvas)
{
    ViewBoxTransform painted = viewBoxTransform();
    if (!painted.valid)
        return;
    FrameReplaced::paintReplaced(canvas);
    canvas.setNeedsGoodQualityAntialias();
    canvas.save();
    if (m_nested)
        canvas.translate(x(), y());
    LayoutBoxExtent borders = border(), paddings = padding();
    LayoutUnit left = borders.left + paddings.left, top = borders.top + paddings.top;
    canvas.translate(left, top);
    // Layout mapped the children's boxes through the viewBox matrix without
    // a drawing override; the paint matrix maps those boxes (which include
    // the border and padding) onto the canvas.
    SkMatrix contentToCanvas = canvas.matrix();
    if (m_hasDrawingOverride) {
        bool override = m_hasDrawingOverride;
        m_hasDrawingOverride = false;
        ViewBoxTransform laidOut = viewBoxTransform();
        m_hasDrawingOverride = override;
        SkMatrix inverse;
        if (laidOut.valid && laidOut.matrix.invert(&inverse)) {
            contentToCanvas.preConcat(painted.matrix);
            contentToCanvas.preConcat(inverse);
        }
    }
    m_paintMatrix = contentToCanvas;
    m_paintMatrix.preTranslate(-left.toFloat(), -top.toFloat());

    if (!m_hasDrawingOverride)
        canvas.clipRect(FloatRect { 0, 0, contentWidth().toFloat(), contentHeight().toFloat() });
    canvas.transform(painted.matrix);
    PaintingContext context { canvas, 0 };
    svgPaintChildren(*this, context);
    canvas.restore();
    canvas.setNeedsFastAntialias();
}

// ---- Every SVG frame -------------------------------------------------------------------

void FrameSVGBox::paintContent(PaintingContext& context)
{
    Canvas& canvas = context.canvas;
    ComputedStyle* style = this->style();
    canvas.save();
    canvas.setVisible(!style || style->visibility() == 0);
    if (!applyOwnTransform(canvas, nearestSVGViewportSize())) {
        canvas.restore();
        return;
    }

    FrameSVGSVGBox* svgFrame = svgEnclosingSVGFrame(this);
    float opacity = style ? LayoutStyle::opacity(*style) : 1;
    bool layer = false;
    if (opacity != 1 && svgFrame) {
        if (!(opacity > 0)) {
            canvas.restore();
            return;
        }
        SkMatrix before = canvas.matrix();
        canvas.setMatrix(svgFrame->paintMatrix());
        // A pixel more on each side for the antialiased edges.
        canvas.beginLayer(svgInflated(svgBoxInSVGFrame(*this, svgFrame), 1), opacity);
        canvas.setMatrix(before);
        layer = true;
    }

    SVGElement* element = svgElement();
    if (hasClipPath() && element) {
        Element* target = element->clipPathElement();
        Frame* frame = target ? target->frame() : nullptr;
        if (frame && frame->isFrameSVGClipPathBox()) {
            auto* clip = static_cast<FrameSVGClipPathBox*>(frame);
            bool nonZero = true;
            if (Path* path = clip->clipShape(nonZero)) {
                // In bounding-box units the clip's unit square spans the
                // clipped element's box.
                SkMatrix before = canvas.matrix();
                if (clip->usesObjectBoundingBox()) {
                    FloatRect box = svgObjectBoundingBox(*this);
                    SkMatrix toBox = SkMatrix::MakeTrans(box.x, box.y);
                    toBox.preScale(box.width, box.height);
                    canvas.transform(toBox);
                }
                canvas.setFillRule(nonZero);
                canvas.clipPath(path);
                // The clip stays in device space; the matrix goes back.
                canvas.setMatrix(before);
            }
        }
    }

    // The mask takes a state of its own: the restore that pops it
    // composites everything painted below through the mask.
    bool masked = false;
    if (hasMask() && element) {
        Element* target = element->maskElement();
        Frame* frame = target ? target->frame() : nullptr;
        if (frame && frame->isFrameSVGMaskBox()) {
            canvas.save();
            masked = true;
            static_cast<FrameSVGMaskBox*>(frame)->paintMask(context, this);
        }
    }

    canvas.save();
    paintOwnContent(context);
    canvas.restore();
    willPaintChildren(canvas);
    svgPaintChildren(*this, context);
    if (masked)
        canvas.restore();
    if (layer)
        canvas.endLayer();
    canvas.restore();
}

void FrameSVGBox::paintOwnContent(PaintingContext& context)
{
    SVGElement* element = svgElement();
    if (!element || !element->isGeometryElement())
        return;
    Path* path = shapePath();
    if (!path)
        return;
    Canvas& canvas = context.canvas;
    ComputedStyle* style = this->style();
    const SVGPaint* fill = style ? style->fill() : ComputedStyle::opaqueBlackPaint();
    const SVGPaint* stroke = style ? style->stroke() : nullptr;

    float strokeWidth = resolvedStrokeWidth(normalizedDiagonal());
    if (!std::isfinite(strokeWidth) || strokeWidth < 0)
        strokeWidth = 0;
    strokeWidth = std::min(strokeWidth, kSVGMaxStrokeWidth);
    // Gradients in bounding-box units span the fill's bounds.
    FloatRect fillBounds = path->boundingRect();

    SVGGradientGeometry fillGradient;
    bool fillHasGradient = svgHasReference(fill) && resolveSVGGradient(this, fill->url, fillBounds, fillGradient);
    CanvasPaintStyle* fillPattern = svgHasReference(fill) && !fillHasGradient
        ? makeSVGPatternSource(canvas, this, fill->url, fillBounds)
        : nullptr;
    CanvasPaintStyle* strokeSource = nullptr;
    if (strokeWidth > 0 && svgHasReference(stroke)) {
        strokeSource = makeCanvasFillStrokeSource(this, stroke->url, fillBounds);
        if (!strokeSource)
            strokeSource = makeSVGPatternSource(canvas, this, stroke->url, fillBounds);
    }
    bool nonZero = !style || style->fillRule() == 0;

    canvas.save();
    float fillOpacity = style ? style->fillOpacity() : 1;
    if (fillHasGradient) {
        bool layer = fillOpacity != 1;
        if (layer)
            canvas.beginLayer(svgInflated(fillBounds, 1), fillOpacity);
        if (!fillWithCachedGradient(canvas, this, path, nonZero, fillGradient)) {
            if (CanvasPaintStyle* source = makeCanvasFillStrokeSource(fillGradient)) {
                canvas.referencePath(path);
                canvas.setFillRule(nonZero);
                canvas.setFillStyle(source);
                canvas.fill();
            }
        }
        if (layer)
            canvas.endLayer();
    } else if (fillPattern) {
        bool layer = fillOpacity != 1;
        if (layer)
            canvas.beginLayer(svgInflated(fillBounds, 1), fillOpacity);
        canvas.referencePath(path);
        canvas.setFillRule(nonZero);
        canvas.setFillStyle(fillPattern);
        canvas.fill();
        if (layer)
            canvas.endLayer();
    } else if (fill) {
        Color color = svgPaintColor(fill, style);
        color.alpha = svgScaledAlpha(color.alpha, fillOpacity);
        if (color.alpha) {
            canvas.referencePath(path);
            canvas.setFillRule(nonZero);
            canvas.setFillColor(color);
            canvas.fill();
        }
    }

    if (strokeWidth > 0 && stroke) {
        float strokeOpacity = style ? style->strokeOpacity() : 1;
        Color color = svgPaintColor(stroke, style);
        color.alpha = svgScaledAlpha(color.alpha, strokeOpacity);
        if (strokeSource || color.alpha) {
            PathStrokeStyle record = strokeStyle(strokeWidth);
            bool layer = strokeSource && strokeOpacity != 1;
            if (layer)
                canvas.beginLayer(svgInflated(path->strokeBoundingRect(&record), 1), strokeOpacity);
            canvas.setLineWidth(strokeWidth);
            canvas.setLineCap(static_cast<LineCap>(record.lineCap));
            canvas.setLineJoin(static_cast<LineJoin>(record.lineJoin));
            canvas.setMiterLimit(record.miterLimit);
            if (strokeSource)
                canvas.setStrokeStyle(strokeSource);
            else
                canvas.setStrokeColor(color);
            canvas.referencePath(path);
            canvas.stroke();
            if (layer)
                canvas.endLayer();
        }
    }
    canvas.restore();
}

// ---- Masks -----------------------------------------------------------------------------

void FrameSVGMaskBox::paintMask(PaintingContext& context, FrameSVGBox* masked)
{
    // A mask reached again while its own content paints (a mask naming
    // itself, or a cycle of masks) masks nothing more.
    if (m_painting)
        return;
    Canvas& target = context.canvas;
    // Nothing shows outside the mask's region.
    FloatRect objectBox = svgObjectBoundingBox(*masked);
    bool contentInBoxUnits = false;
    Node* maskNode = node();
    if (maskNode && maskNode->isElement()) {
        FloatRect region = svgMaskRegion(masked, static_cast<Element*>(maskNode), objectBox, contentInBoxUnits);
        target.clipRect(region);
    }
    SkMatrix before = target.matrix();

    // The mask covers what the target can still draw: its clip in device
    // pixels, within its surface.
    SkRect device = SkRect::MakeXYWH(0, 0, static_cast<float>(target.width()), static_cast<float>(target.height()));
    FloatRect clip;
    if (target.userClipBounds(clip)) {
        SkRect mapped = SkRect::MakeXYWH(clip.x, clip.y, clip.width, clip.height);
        before.mapRect(&mapped);
        if (target.width() && target.height()) {
            mapped.fLeft = std::max(mapped.fLeft, device.fLeft);
            mapped.fTop = std::max(mapped.fTop, device.fTop);
            mapped.fRight = std::min(mapped.fRight, device.fRight);
            mapped.fBottom = std::min(mapped.fBottom, device.fBottom);
        }
        device = mapped;
    }
    double left = std::floor(device.fLeft), top = std::floor(device.fTop);
    double right = std::ceil(device.fRight), bottom = std::ceil(device.fBottom);
    if (!(right > left) || !(bottom > top) || right - left > kSVGMaxMaskSide || bottom - top > kSVGMaxMaskSide) {
        // Nothing of the target is visible, or the mask would be too large:
        // an empty mask.
        target.clipRect(FloatRect { 0, 0, 0, 0 });
        return;
    }
    size_t width = static_cast<size_t>(right - left), height = static_cast<size_t>(bottom - top);
    BufferedNativeImageDataImpl* image = BufferedNativeImageDataImpl::tryCreate(width, height);
    if (!image)
        return;
    CanvasCairo* maskCanvas = CanvasCairo::createForNativeImageData(1, image);
    if (!maskCanvas) {
        NativeImageData::release(image);
        return;
    }
    maskCanvas->clear(Color::transparent());
    SkMatrix placed = SkMatrix::MakeTrans(static_cast<float>(-left), static_cast<float>(-top));
    placed.preConcat(before);
    if (contentInBoxUnits) {
        placed.preTranslate(objectBox.x, objectBox.y);
        placed.preScale(objectBox.width, objectBox.height);
    }
    maskCanvas->setMatrix(placed);
    maskCanvas->setNeedsGoodQualityAntialias();
    m_painting = true;
    PaintingContext maskContext { *maskCanvas, 0 };
    for (Frame* child = firstChild(); child; child = child->nextSibling()) {
        if (!child->isFrameSVGBox())
            continue;
        maskCanvas->save();
        static_cast<FrameSVGBox*>(child)->paintContent(maskContext);
        maskCanvas->restore();
    }
    m_painting = false;
    Canvas::destroy(maskCanvas);

    ComputedStyle* style = this->style();
    BackgroundLayerList* layers = style ? style->maskLayers() : nullptr;
    if (!layers || !layers->maskType())
        luminanceToAlpha(image->data(), image->width(), image->height(), image->stride());

    target.setMatrix(SkMatrix::I());
    target.maskNativeImage(image,
        FloatRect { static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
            static_cast<float>(height) },
        true);
    target.setMatrix(before);
}

} // namespace Quendril
