#include "core/paint/ScrollbarPainting.h"

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/DragScrollState.h"
#include "core/page/WebView.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Compositor.h"

#include <algorithm>
#include <cmath>

namespace Quendril {

namespace {

constexpr int32_t kThickness = 256; // 4 CSS pixels in layout units.
constexpr Color kThumbColor = Color::rgba(0x40, 0x40, 0x40, 0xff);

float pixels(int64_t units) { return static_cast<float>(units) / 64.0f; }

// One thumb along an axis (layout units): its length, the viewport times
// the viewport-to-content ratio, and its offset along the track, the free
// track times the scroll progress. Both ratios are layout-unit fractions
// rounded toward zero. The ratio of content more than 64 times the
// viewport rounds to 0: the thumb then keeps minimum (one device pixel),
// never more than the track.
void thumb(int64_t viewport, int64_t content, int64_t track, int64_t scroll, int64_t minimum, int64_t& length,
    int64_t& offset)
{
    int64_t ratio = content > 0 ? viewport * 64 / content : 0;
    length = viewport * ratio / 64;
    if (length < minimum)
        length = std::max<int64_t>(0, std::min(minimum, track));
    int64_t range = content - viewport;
    int64_t progress = range > 0 ? scroll * 64 / range : 0;
    offset = (track - length) * progress / 64;
    if (offset < 0)
        offset = 0;
}

// The opacity of the bars now, 0 when nothing is to be painted.
float barOpacity(DragScrollState* state)
{
    if (!state)
        return 0;
    return state->scrollbarFade(state->scrollbarTime()) * 192.0f / 255.0f;
}

// One device pixel in layout units (at least 1).
int64_t devicePixelUnits(const FrameBlockBox& box)
{
    Document* document = box.document();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    WebView* view = context ? context->webView() : nullptr;
    float ratio = view ? view->devicePixelRatio() : 1.0f;
    if (!(ratio > 0))
        ratio = 1.0f;
    ratio = std::min(ratio, 64.0f);
    return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(64.0f / ratio)));
}

void setThumbColor(Canvas& canvas) { canvas.setFillColor(kThumbColor); }
void setThumbColor(Compositor& compositor) { compositor.setColor(kThumbColor); }

// Each bar in its own transparency layer; the colour is set inside it (a
// compositor's colour takes the opacity in force when it is set).
template<typename Target> void paintBars(Target& target, const ScrollbarRects& rects, float opacity)
{
    for (const FloatRect& rect : { rects.vertical, rects.horizontal }) {
        if (!(rect.width > 0) || !(rect.height > 0))
            continue;
        // The layer's bounds hold the thumb's partly covered edge pixels
        // whole: clipped to the fractional rectangle, those edges would be
        // covered twice over on a canvas.
        float left = std::floor(rect.x), top = std::floor(rect.y);
        FloatRect bounds { left, top, std::ceil(rect.x + rect.width) - left, std::ceil(rect.y + rect.height) - top };
        target.beginLayer(bounds, opacity);
        setThumbColor(target);
        target.fillRect(rect);
        target.endLayer();
    }
}

// The canvas and the compositor paint the bars alike.
template<typename Target>
void paintScrollbarsOn(Target& target, DragScrollState* state, FrameBlockBox* box, uint32_t overflowX, uint32_t overflowY)
{
    if (!state || !box)
        return;
    target.save();
    float opacity = barOpacity(state);
    if (opacity > 0)
        paintBars(target, scrollbarRects(*box, overflowX, overflowY), opacity);
    target.restore();
}

} // namespace

ScrollbarRects scrollbarRects(FrameBlockBox& box, uint32_t overflowX, uint32_t overflowY)
{
    ScrollbarRects rects;
    updateScrollableOverflowIfNeeded(box);
    LayoutSize extent = scrollExtent(box);
    LayoutBoxExtent border = box.border();
    int64_t width = box.width().raw();
    int64_t height = box.height().raw();
    int64_t viewportWidth = width - border.left.raw() - border.right.raw();
    int64_t viewportHeight = height - border.top.raw() - border.bottom.raw();
    int64_t contentWidth = extent.width.raw();
    int64_t contentHeight = extent.height.raw();
    bool showVertical = overflowY > ComputedStyle::OverflowHidden && height && contentHeight > box.paddingBoxHeight().raw();
    bool showHorizontal = overflowX > ComputedStyle::OverflowHidden && width && contentWidth > box.paddingBoxWidth().raw();
    LayoutPoint scroll = scrollOffsetOf(box);
    int64_t minimum = devicePixelUnits(box);
    if (showVertical) {
        int64_t track = viewportHeight - (showHorizontal ? kThickness : 0);
        int64_t length, offset;
        thumb(viewportHeight, contentHeight, track, scroll.y.raw(), minimum, length, offset);
        ComputedStyle* style = box.style();
        bool rightToLeft = style && style->direction() == 1;
        int64_t left = rightToLeft ? border.left.raw() : width - kThickness - border.right.raw();
        rects.vertical = { pixels(left), pixels(border.top.raw() + offset), pixels(kThickness), pixels(length) };
    }
    if (showHorizontal) {
        int64_t track = viewportWidth - (showVertical ? kThickness : 0);
        int64_t length, offset;
        thumb(viewportWidth, contentWidth, track, scroll.x.raw(), minimum, length, offset);
        int64_t top = height - kThickness - border.bottom.raw();
        rects.horizontal = { pixels(border.left.raw() + offset), pixels(top), pixels(length), pixels(kThickness) };
    }
    return rects;
}

void paintScrollbars(DragScrollState* state, Canvas* canvas, FrameBlockBox* box, uint32_t overflowX, uint32_t overflowY)
{
    if (canvas)
        paintScrollbarsOn(*canvas, state, box, overflowX, overflowY);
}

void paintScrollbars(
    DragScrollState* state, Compositor* compositor, FrameBlockBox* box, uint32_t overflowX, uint32_t overflowY)
{
    if (compositor)
        paintScrollbarsOn(*compositor, state, box, overflowX, overflowY);
}

void paintScrollbarsOfBox(Canvas& canvas, FrameBlockBox& box)
{
    Node* node = box.node();
    if (!node || !node->isElement())
        return;
    if (DragScrollState* state = static_cast<Element*>(node)->dragScrollState())
        paintScrollbars(state, &canvas, &box, box.overflowX(), box.overflowY());
}

} // namespace Quendril
