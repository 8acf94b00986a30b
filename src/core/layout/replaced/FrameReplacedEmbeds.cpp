/*
 * Sizes and draws what canvases, inline frames and objects show inside the box that the base class
 * lays out. Content is painted after the base class has clipped, into the area inside border and
 * padding. An inline frame hands control on to a second document: layout sizes its window, a later
 * pass makes its stacking contexts, and painting draws the root's context, so it shows nothing
 * until that context exists. A canvas instead copies pixels from its 2D context, unless the
 * compositor draws them.
 */
#include "core/layout/replaced/FrameReplacedEmbeds.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLCanvasElement.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/PaintRecord.h"
#include "core/paint/StackingContext.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasAttachableNativeImageCairo.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// LayoutUnit counts 64ths of a pixel in an int32, and casting a larger double would be undefined,
// so 33554432 px and up give the largest raw value; 300 px gives 19200.
LayoutUnit clampedPixels(double pixels)
{
    double raw = pixels * 64.0;
    return raw >= 2147483647.0 ? LayoutUnit::fromRaw(2147483647) : LayoutUnit::fromRaw(static_cast<int32_t>(raw));
}

} // namespace

LayoutUnit inlineFrameDimension(String* text, uint32_t fallback)
{
    uint32_t value = !text || text->isEmpty() ? fallback : parseCanvasDimension(text, fallback);
    // 33554430 * 64 is 2147483520 and fits an int32; 33554432 * 64 would be one past the end. The
    // test precedes the multiplication because the uint32 product could wrap to a small number.
    if (value > 0x1fffffe)
        return LayoutUnit::fromRaw(2147483647);
    return LayoutUnit::fromRaw(static_cast<int32_t>(value * 64));
}

IntrinsicSize FrameReplacedCanvas::intrinsicSize() const
{
    IntrinsicSize size;
    size.hasSize = true;
    size.hasRatio = true;
    Node* owner = node();
    uint32_t width = 300, height = 150;
    if (owner && owner->isHTMLCanvasElement()) {
        width = static_cast<HTMLCanvasElement*>(owner)->width();
        height = static_cast<HTMLCanvasElement*>(owner)->height();
    }
    size.width = clampedPixels(width);
    size.height = clampedPixels(height);
    return size;
}

CanvasRenderingContext2D* FrameReplacedCanvas::context2D() const
{
    Node* owner = node();
    auto* element = owner && owner->isHTMLCanvasElement() ? static_cast<HTMLCanvasElement*>(owner) : nullptr;
    CanvasRenderingContext* context = element ? element->renderingContext() : nullptr;
    return context && context->isCanvasRenderingContext2D() ? static_cast<CanvasRenderingContext2D*>(context) : nullptr;
}

bool FrameReplacedCanvas::ownsCompositedLayer() const
{
    // The stacking context found here may belong to another frame, so being composited is not
    // enough: it must also name this frame as its owner.
    StackingContext* context = stackingContext();
    return context && context->owner() == this && context->isComposited();
}

CanvasSurface* FrameReplacedCanvas::directCompositingSurface() const
{
    CanvasRenderingContext2D* context = context2D();
    return context && context->cairoCanvas() ? context->surface() : nullptr;
}

void FrameReplacedCanvas::prepareDirectCompositing(Compositor&)
{
    if (CanvasRenderingContext2D* context = context2D())
        context->prepareForCompositing();
}

void FrameReplacedCanvas::paintReplaced(Canvas& canvas)
{
    FrameReplaced::paintReplaced(canvas);
    CanvasRenderingContext2D* context2D = this->context2D();
    // With a layer of its own and a surface to give, painting the pixels here as well would show
    // them twice; if either is lacking, they are painted below.
    if (!context2D || (ownsCompositedLayer() && directCompositingSurface()))
        return;
    // Must come before the pixels are read: drawing the context has not finished would otherwise
    // be missing from the image.
    context2D->prepareForCompositing();
    CanvasCairo* source = context2D->cairoCanvas();
    if (!source || !source->pixels())
        return;
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    LayoutRect content { border.left + padding.left, border.top + padding.top, contentWidth(), contentHeight() };
    canvas.drawImage(CanvasAttachableNativeImageCairo::create(source), toFloatRect(content), imageFilterQualityOf(style()));
}

IntrinsicSize FrameReplacedIFrame::intrinsicSize() const
{
    IntrinsicSize size;
    size.hasSize = true;
    Node* owner = node();
    const Element* element = owner && owner->isElement() ? static_cast<const Element*>(owner) : nullptr;
    // The attributes count as the intrinsic size, and hasRatio stays false, so the height is not
    // scaled along with a changed width.
    size.width = inlineFrameDimension(element ? element->getAttribute("width") : nullptr, 300);
    size.height = inlineFrameDimension(element ? element->getAttribute("height") : nullptr, 150);
    return size;
}

BrowsingContext* FrameReplacedIFrame::childContext() const
{
    Node* owner = node();
    return owner && owner->isHTMLIFrameElement() ? static_cast<HTMLIFrameElement*>(owner)->childContext() : nullptr;
}

void FrameReplacedIFrame::layout(LayoutContext& context, LayoutWantToResolve want)
{
    FrameReplaced::layout(context, want);
    // Only a real pass that resolves the height may touch the child window; a measuring pass would
    // resize it to a trial size.
    if (!(want & ResolveHeight) || context.hasFlag(LayoutContext::MeasuringOnly))
        return;
    BrowsingContext* child = childContext();
    Window* window = child ? child->window() : nullptr;
    if (!window)
        return;
    // Content sizes are never negative, so dividing the raw value truncates.
    int32_t width = contentWidth().raw() / 64;
    int32_t height = contentHeight().raw() / 64;
    // Comparing whole pixels spares the child a restyle and layout when its box only goes from
    // 300.2 to 300.9 px wide.
    if (width == window->innerWidth() && height == window->innerHeight())
        return;
    window->resize(width, height);
    // Media queries and viewport units read the new size; the child's
    // layout runs after this document's.
    child->setNeedsFullStyleUpdate();
    child->markDirty(BrowsingContext::NeedsLayout);
}

void FrameReplacedIFrame::establishesStackingContextIfNeedsAndComputingPaintingFlags()
{
    FrameReplaced::establishesStackingContextIfNeedsAndComputingPaintingFlags();
    BrowsingContext* child = childContext();
    Document* document = child && child->window() ? child->document() : nullptr;
    Frame* documentFrame = document ? document->frame() : nullptr;
    Frame* root = documentFrame ? documentFrame->firstChild() : nullptr;
    if (!root || !root->isFrameBox())
        return;
    // Goes first, since updateLayers is given the root's stacking context, which this pass may
    // make.
    documentFrame->establishesStackingContextIfNeedsAndComputingPaintingFlags();
    StackingContext::updateLayers(static_cast<FrameBox*>(root)->stackingContext());
}

void FrameReplacedIFrame::paintReplaced(Canvas& canvas)
{
    FrameReplaced::paintReplaced(canvas);
    BrowsingContext* child = childContext();
    Document* document = child && child->window() ? child->document() : nullptr;
    Frame* documentFrame = document ? document->frame() : nullptr;
    Frame* root = documentFrame ? documentFrame->firstChild() : nullptr;
    StackingContext* rootContext = root && root->isFrameBox() ? static_cast<FrameBox*>(root)->stackingContext() : nullptr;
    // A document whose root is a layer paints its background and content
    // into tiles of its own.
    if (!rootContext || rootContext->isComposited())
        return;
    LayoutBoxExtent padding = this->padding();
    LayoutBoxExtent border = this->border();
    FloatRect content { (border.left + padding.left).toFloat(), (border.top + padding.top).toFloat(),
        contentWidth().toFloat(), contentHeight().toFloat() };
    canvas.save();
    canvas.clipRect(content);
    canvas.translate(content.x, content.y);
    // Contexts placed from the document's origin start at its viewport,
    // and apply its scrolling themselves.
    PaintRecord record;
    // Taken after the move to the content box but before the scroll is subtracted; taken later,
    // contexts that apply the scrolling themselves would be shifted by it twice.
    record.rootMatrix = canvas.matrix();
    // The document moves under the iframe's viewport by its scroll position
    // (its root background is painted over the viewport, in document
    // coordinates).
    LayoutPoint scroll = scrollOffsetOf(*documentFrame);
    canvas.translate(-scroll.x, -scroll.y);
    child->paintRootBackground(&canvas);
    auto* rootBox = static_cast<FrameBox*>(root);
    auto* documentBox = static_cast<FrameBox*>(documentFrame);
    // The root's context paints from the root box's own corner, so both box offsets are added.
    // With the content box at 10, a scroll of 40 and a root at 8, it starts at 10 - 40 + 8 = -22,
    // partly outside the clip.
    canvas.translate(documentBox->x() + rootBox->x(), documentBox->y() + rootBox->y());
    rootContext->paint(canvas, record);
    canvas.restore();
}

IntrinsicSize FrameReplacedObject::intrinsicSize() const
{
    // The placeholder content of an object answers 300 by 300.
    IntrinsicSize size;
    size.hasSize = true;
    size.hasRatio = true;
    size.width = size.height = LayoutUnit::fromInt(300);
    return size;
}

} // namespace Quendril
