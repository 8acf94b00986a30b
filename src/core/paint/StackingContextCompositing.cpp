// Composite mode: each composited stacking context paints its content into
// tiles of its own (only the damaged and missing ones, and only those in
// the viewport), and the compositor then draws the tiles of every layer in
// painting order under the layer's transform, its ancestors' clips and the
// opacity of it and its ancestors.
#include "core/paint/StackingContext.h"

#include "core/dom/Document.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/layout/FrameBox.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/LayoutStyle.h"
#include "core/page/BrowsingContext.h"
#include "core/paint/BoxPainting.h"
#include "core/paint/ClippingAncestorChain.h"
#include "core/paint/FilterContext.h"
#include "core/paint/LayerTiles.h"
#include "core/paint/PaintRecord.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasCairo.h"
#include "platform/canvas/CanvasSurface.h"
#include "platform/canvas/Compositor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quendril {

namespace {

uint64_t s_paintedTiles = 0;

float compositedOpacityOf(const FrameBox& box)
{
    const ComputedStyle* style = box.style();
    return style ? LayoutStyle::opacity(*style) : 1.0f;
}

LayoutRect tileMovedBy(const LayoutRect& rect, LayoutUnit dx, LayoutUnit dy)
{
    return { rect.x + dx, rect.y + dy, rect.width, rect.height };
}

// Clips the compositor, standing at the view origin, to what clips the box:
// the overflow clips of its ancestors in its document and, for a document
// shown in an iframe, the iframe's content box inside its rounded border
// and what clips the iframe, outward to the view's document.
void clipCompositorToAncestorsOf(Compositor& compositor, FrameBox& start)
{
    FrameBox* box = &start;
    for (unsigned depth = 0; box && depth <= HTMLIFrameElement::kMaxNestingDepth; ++depth) {
        SkMatrix documentMatrix = StackingContext::documentToView(*box);
        ClippingAncestorChain chain;
        chain.compute(box);
        for (const ClippingAncestor& entry : chain.entries()) {
            if (!entry.clips || !entry.frame->isFrameBox() || entry.frame->isFrameDocument())
                continue;
            auto* clipper = static_cast<FrameBox*>(entry.frame);
            SkMatrix clipMatrix = documentMatrix;
            clipMatrix.preConcat(computeAccumulatedTransform(*clipper, 0));
            SkMatrix back;
            if (!clipMatrix.invert(&back))
                continue;
            compositor.transform(clipMatrix);
            compositor.clipRect(clipper->makeRect(1));
            // A rounded box clips its layers to its rounded shape, as
            // painting clips its content.
            clipper->clipCompositorToBorderRadius(
                compositor, { LayoutUnit(), LayoutUnit(), clipper->width(), clipper->height() }, false, 0);
            compositor.transform(back);
        }
        FrameBox* iframe = StackingContext::hostIFrameBoxOf(*box);
        if (!iframe)
            return;
        // The document shows only inside the iframe's content box.
        SkMatrix iframeMatrix = StackingContext::documentToView(*iframe);
        iframeMatrix.preConcat(computeAccumulatedTransform(*iframe, 0));
        SkMatrix back;
        if (iframeMatrix.invert(&back)) {
            compositor.transform(iframeMatrix);
            iframe->clipCompositorToBorderRadius(
                compositor, { LayoutUnit(), LayoutUnit(), iframe->width(), iframe->height() }, false, 0);
            compositor.clipRect(iframe->makeRect(2));
            compositor.transform(back);
        }
        box = iframe;
    }
}

// Whether a tile (view coordinates) is in sight: inside both the viewport
// and the cull rectangle.
bool tileInSight(const LayoutRect& mapped, const LayoutRect& viewport, const LayoutRect& cull)
{
    return !LayoutRect::intersect(mapped, viewport).isEmpty() && !LayoutRect::intersect(mapped, cull).isEmpty();
}

// The block of tiles that may show in the view rectangle inView: those
// meeting it mapped back into the layer (whose origin is at origin in its
// owner) or, under a perspective, the whole grid. False when none can, so a
// long layer's pass looks at the few dozen tiles near the view and not at
// every tile of its grid.
bool tilesNearView(const LayerTiles& tiles, const LayoutRect& inView, const SkMatrix& fromView,
    const LayoutRect& origin, LayerTiles::Span& span)
{
    if (fromView.hasPerspective()) {
        span = tiles.all();
        return true;
    }
    LayoutRect inOwner = transformLayoutRect(inView, fromView);
    return tiles.spanOf(tileMovedBy(inOwner, -origin.x, -origin.y), span);
}

} // namespace

LayoutRect StackingContext::viewportRect(const LayoutRect& viewViewport) const
{
    FrameBox* iframe = m_owner ? hostIFrameBoxOf(*m_owner) : nullptr;
    if (!iframe)
        return viewViewport;
    // The iframe's rectangle in its own document, placed in the view.
    return transformLayoutRect(iframe->absoluteOverflowRect(), documentToView(*iframe));
}

LayoutRect StackingContext::tileCullRect(const LayoutRect& viewViewport) const { return viewportRect(viewViewport); }

LayoutPoint StackingContext::documentOffsetOf(const FrameBox& box)
{
    LayoutPoint position;
    for (const Frame* frame = &box; frame; frame = frame->parent()) {
        if (!frame->isFrameBox())
            continue;
        position.x = position.x + static_cast<const FrameBox*>(frame)->x();
        position.y = position.y + static_cast<const FrameBox*>(frame)->y();
    }
    return position;
}

void StackingContext::paintLayerContent(Canvas& canvas, PaintRecord& record)
{
    canvas.save();
    if (!m_parent) {
        // The root background is painted in document coordinates.
        if (Document* document = m_owner->document()) {
            if (BrowsingContext* context = document->browsingContext()) {
                LayoutPoint origin = StackingContext::documentOffsetOf(*m_owner);
                canvas.translate(-origin.x, -origin.y);
                context->paintRootBackground(&canvas);
                canvas.translate(origin.x, origin.y);
            }
        }
    }
    paintBody(canvas, record);
    canvas.restore();
}

bool StackingContext::prepareTiles(const LayoutRect& viewport, float deviceScale, SkMatrix& toView, SkMatrix& fromView,
    SkMatrix& fromDocument)
{
    if (!isComposited())
        return false;
    const LayoutRect& visible = m_visibleRect;
    SkMatrix toDocument = computeAccumulatedTransform(*m_owner, 0);
    toView = documentToView(*m_owner);
    toView.preConcat(toDocument);
    bool transparent = !(compositedOpacityOf(*m_owner) > 0);
    if (visible.isEmpty() || transparent || !toView.invert(&fromView) || !toDocument.invert(&fromDocument)) {
        if (m_tiles)
            m_tiles->releaseSurfaces();
        return false;
    }
    uint32_t width = static_cast<uint32_t>(visible.width.raw() >> 6);
    uint32_t height = static_cast<uint32_t>(visible.height.raw() >> 6);
    float scale = deviceScale * m_rasterScale;
    bool onCompositor = filtersOnCompositor(width, height, scale);
    if (!m_tiles || !m_tiles->fits(width, height, m_rasterScale) || m_tiles->filtersOnCompositor() != onCompositor) {
        if (m_tiles)
            m_tiles->releaseSurfaces();
        bool inViewport = m_rect.x.raw() >= 0 && m_rect.y.raw() >= 0 && m_rect.maxX() <= viewport.maxX()
            && m_rect.maxY() <= viewport.maxY() && viewport.width >= visible.width && viewport.height >= visible.height;
        // The compositor blurs a layer as one tile (a blur reads across
        // tile edges), which its texture size bounds. Painting's filters
        // read beyond the tile being painted: those layers keep the grid.
        bool single = inViewport || onCompositor;
        m_tiles = LayerTiles::create(width, height, m_rasterScale, deviceScale, single);
    }
    // In tile pixels (the compositor blurs the texture), spread as far as
    // painting's blur would spread the layer.
    m_tiles->setCompositorFilters(onCompositor,
        onCompositor ? Compositor::blurRadiusForVariance(FilterContext::blurVarianceOf(*this) * scale * scale) : 0);
    return true;
}

bool StackingContext::filtersOnCompositor(uint32_t width, uint32_t height, float scale) const
{
    if (!(m_flags & FilterAffected))
        return false;
    double pixelWidth = std::ceil(width * static_cast<double>(scale));
    double pixelHeight = std::ceil(height * static_cast<double>(scale));
    if (!(pixelWidth <= UINT32_MAX && pixelHeight <= UINT32_MAX))
        return false;
    return Compositor::supportsFilterEffect(
        m_rendererMode, static_cast<uint32_t>(pixelWidth), static_cast<uint32_t>(pixelHeight));
}

LayoutRect StackingContext::tileInOwner(uint32_t row, uint32_t column) const
{
    return tileMovedBy(m_tiles->tileRect(row, column), m_visibleRect.x, m_visibleRect.y);
}

void StackingContext::paintTile(size_t index, const LayoutRect& tile, const LayoutRect& clip, const SkMatrix& fromDocument,
    float deviceScale)
{
    CanvasSurface* surface = m_tiles->surface(index);
    if (!surface) {
        surface = Canvas::create(deviceScale, static_cast<size_t>(tile.width.raw() >> 6),
            static_cast<size_t>(tile.height.raw() >> 6), 0, m_rasterScale);
        m_tiles->setSurface(index, surface);
    }
    CanvasCairo* canvas = CanvasCairo::createForSurface(deviceScale * m_rasterScale, surface, 0);
    if (!canvas)
        return;
    canvas->save();
    FloatRect clipRect = toFloatRectOnDevicePixels(clip, deviceScale * m_rasterScale);
    canvas->clipRect(clipRect);
    canvas->clear(Color::transparent());
    PaintRecord record;
    record.composited = true;
    record.filtersOnCompositor = m_tiles->filtersOnCompositor();
    record.damageClip = clipRect;
    record.hasDamageClip = true;
    canvas->translate(-tile.x, -tile.y);
    // Children placed from their document's origin start from this matrix.
    record.rootMatrix = canvas->matrix();
    record.rootMatrix.preConcat(fromDocument);
    paintLayerContent(*canvas, record);
    canvas->restore();
    Canvas::destroy(canvas);
    ++s_paintedTiles;
}

bool StackingContext::updateTiles(const LayoutRect& viewDamage, const LayoutRect& viewport, float deviceScale)
{
    SkMatrix toView, fromView, fromDocument;
    if (!prepareTiles(viewport, deviceScale, toView, fromView, fromDocument))
        return false;
    LayoutRect damage = viewDamage.isEmpty() ? LayoutRect() : transformLayoutRect(viewDamage, fromView);
    LayoutRect inView = viewportRect(viewport), cull = tileCullRect(viewport);
    LayerTiles::Span near;
    if (!tilesNearView(*m_tiles, inView, fromView, m_visibleRect, near)) {
        m_tiles->releaseSurfaces();
        return false;
    }
    // Out of sight: their pixels are given back.
    m_tiles->releaseSurfacesOutside(near);
    bool painted = false;
    for (uint32_t row = near.firstRow; row <= near.lastRow; ++row) {
        for (uint32_t column = near.firstColumn; column <= near.lastColumn; ++column) {
            size_t index = static_cast<size_t>(row) * m_tiles->columns() + column;
            LayoutRect tile = tileInOwner(row, column);
            if (tile.isEmpty() || !tileInSight(transformLayoutRect(tile, toView), inView, cull)) {
                m_tiles->releaseSurface(index);
                continue;
            }
            LayoutRect clip;
            if (!m_tiles->surface(index)) {
                clip = { LayoutUnit(), LayoutUnit(), tile.width, tile.height };
            } else {
                clip = LayoutRect::intersect(damage, tile);
                if (clip.isEmpty())
                    continue;
                clip = tileMovedBy(clip, -tile.x, -tile.y);
            }
            paintTile(index, tile, clip, fromDocument, deviceScale);
            painted = true;
        }
    }
    return painted;
}

bool StackingContext::fillVisibleTiles(const LayoutRect& viewport, float deviceScale, uint8_t scrollDirections,
    bool beyondBudget)
{
    SkMatrix toView, fromView, fromDocument;
    if (!prepareTiles(viewport, deviceScale, toView, fromView, fromDocument))
        return false;
    LayoutRect inView = viewportRect(viewport), cull = tileCullRect(viewport);
    LayerTiles::Span near;
    if (!tilesNearView(*m_tiles, inView, fromView, m_visibleRect, near)) {
        m_tiles->releaseSurfaces();
        return false;
    }
    // The smallest range of rows and columns holding every tile in sight.
    uint32_t firstRow = UINT32_MAX, lastRow = 0, firstColumn = UINT32_MAX, lastColumn = 0;
    for (uint32_t row = near.firstRow; row <= near.lastRow; ++row) {
        for (uint32_t column = near.firstColumn; column <= near.lastColumn; ++column) {
            LayoutRect tile = tileInOwner(row, column);
            if (tile.isEmpty() || !tileInSight(transformLayoutRect(tile, toView), inView, cull))
                continue;
            firstRow = std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    if (firstRow == UINT32_MAX) {
        m_tiles->releaseSurfaces();
        return false;
    }
    uint32_t inFirstRow = firstRow, inLastRow = lastRow, inFirstColumn = firstColumn, inLastColumn = lastColumn;
    // One more row or column ahead of the scrolling.
    if ((scrollDirections & FrameDocument::ScrolledDown) && lastRow + 1 < m_tiles->rows())
        ++lastRow;
    if ((scrollDirections & FrameDocument::ScrolledUp) && firstRow > 0)
        --firstRow;
    if ((scrollDirections & FrameDocument::ScrolledRight) && lastColumn + 1 < m_tiles->columns())
        ++lastColumn;
    if ((scrollDirections & FrameDocument::ScrolledLeft) && firstColumn > 0)
        --firstColumn;
    m_tiles->releaseSurfacesOutside({ firstRow, lastRow, firstColumn, lastColumn });
    for (uint32_t row = firstRow; row <= lastRow; ++row) {
        for (uint32_t column = firstColumn; column <= lastColumn; ++column) {
            size_t index = static_cast<size_t>(row) * m_tiles->columns() + column;
            if (m_tiles->surface(index))
                continue;
            bool margin = row < inFirstRow || row > inLastRow || column < inFirstColumn || column > inLastColumn;
            if (margin && beyondBudget)
                continue;
            LayoutRect tile = tileInOwner(row, column);
            if (tile.isEmpty())
                continue;
            paintTile(index, tile, { LayoutUnit(), LayoutUnit(), tile.width, tile.height }, fromDocument, deviceScale);
        }
    }
    return false;
}

uint64_t StackingContext::paintedTileCount() { return s_paintedTiles; }

bool StackingContext::beginCompositeScope(Compositor& compositor, const LayoutRect& bounds, bool& layer) const
{
    SkMatrix toView = transformToView();
    SkMatrix inverse;
    if (!toView.invert(&inverse))
        return false;
    // The opacities of the contexts it is painted inside, through the
    // iframes that show its document.
    float opacity = 1.0f;
    for (const StackingContext* up = this; up; up = up->paintParent())
        opacity *= compositedOpacityOf(*up->m_owner);
    if (!(opacity > 0))
        return false;
    // The compositor stands at the view origin, clipped to the damage.
    compositor.save();
    clipCompositorToAncestorsOf(compositor, *m_owner);
    compositor.transform(toView);
    layer = opacity < 1.0f;
    if (layer)
        compositor.beginLayer(toFloatRect(bounds), opacity);
    return true;
}

void StackingContext::endCompositeScope(Compositor& compositor, bool layer)
{
    if (layer)
        compositor.endLayer();
    compositor.restore();
}

void StackingContext::composite(Compositor& compositor)
{
    if (!isComposited() || !m_tiles)
        return;
    const LayoutRect& visible = m_visibleRect;
    bool layer = false;
    if (!beginCompositeScope(compositor, visible, layer))
        return;
    // A filtered layer's tiles are painted without the filter: the
    // compositor blurs them (with room for the halo in the tiles).
    float blur = m_tiles->compositorBlur();
    if (blur > 0) {
        compositor.save();
        compositor.setBlurRadius(blur);
    }
    compositor.translate(visible.x, visible.y);
    m_tiles->forEachPainted([&](uint32_t row, uint32_t column, CanvasSurface* surface) {
        compositor.drawSurface(surface, toFloatRect(m_tiles->tileRect(row, column)));
    });
    compositor.translate(-visible.x, -visible.y);
    if (blur > 0)
        compositor.restore();
    // An iframe's bars go over the layers of the document it shows: the
    // layer list draws them after the last of those.
    if (!ownerIsIFrame())
        compositeScrollbars(compositor);
    endCompositeScope(compositor, layer);
}

namespace {

// Whether the frame lies in the document or in one shown inside it.
bool liesInDocument(const Frame& frame, const Document* document)
{
    const Frame* inner = &frame;
    for (unsigned depth = 0; inner && depth <= HTMLIFrameElement::kMaxNestingDepth; ++depth) {
        if (inner->document() == document)
            return true;
        inner = StackingContext::hostIFrameBoxOf(*inner);
    }
    return false;
}

} // namespace

void StackingContext::compositeLayers(const std::vector<StackingContext*, GCAllocator<StackingContext*>>& layers,
    Compositor& compositor)
{
    // The roots of the shown documents whose layers are being drawn, the
    // innermost last. A document's layers follow its root in the list.
    std::vector<StackingContext*> open;
    auto closeDocumentsLeftBy = [&](const StackingContext* next) {
        while (!open.empty() && !(next && liesInDocument(*next->m_owner, open.back()->m_owner->document()))) {
            StackingContext* iframe = open.back()->paintParent();
            open.pop_back();
            if (!iframe)
                continue;
            FrameBox* box = iframe->m_owner;
            LayoutBoxExtent border = box->border();
            LayoutBoxExtent padding = box->padding();
            LayoutRect content { border.left + padding.left, border.top + padding.top, box->contentWidth(),
                box->contentHeight() };
            bool layer = false;
            if (!iframe->beginCompositeScope(compositor, content, layer))
                continue;
            iframe->compositeScrollbars(compositor);
            endCompositeScope(compositor, layer);
        }
    };
    for (StackingContext* layer : layers) {
        closeDocumentsLeftBy(layer);
        layer->composite(compositor);
        if (layer->isSubDocumentRoot() && layer->isComposited())
            open.push_back(layer);
    }
    closeDocumentsLeftBy(nullptr);
}

} // namespace Quendril
