// The scroll state of an element's box: offsets stored in the element's
// rare members (layout units) and clamped to the box's scrollable
// overflow; the root element and the quirks-mode body stand for the
// viewport and scroll the window instead.
#include "core/dom/Element.h"

#include "core/dom/DOMRect.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentLayout.h"
#include "core/dom/Event.h"
#include "core/dom/RareNodeMembers.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/DragScrollState.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/text/String.h"

#include <cmath>
#include <optional>

namespace Quendril {

namespace {

RareElementMembers* rareOf(const Element& element)
{
    return static_cast<RareElementMembers*>(element.rareMembers());
}

// The element's box when it is a block box.
FrameBlockBox* blockBoxOf(const Element& element)
{
    Frame* frame = element.frame();
    if (!frame || !frame->isFrameBlockBox() || frame->isFrameDocument())
        return nullptr;
    return static_cast<FrameBlockBox*>(frame);
}

Window* windowOf(const Element& element)
{
    Document* document = element.document();
    return document ? document->window() : nullptr;
}

bool inQuirksMode(const Element& element)
{
    Document* document = element.document();
    return document && document->compatibilityMode() == Document::QuirksMode;
}

bool isRootElement(const Element& element)
{
    Document* document = element.document();
    return document && document->htmlElement() == &element;
}

// The quirks-mode body that does not scroll itself stands for the
// viewport.
bool isViewportBody(const Element& element)
{
    return element.isHTMLBodyElement() && inQuirksMode(element)
        && !element.isPotentiallyScrollableBody();
}

// The offset to store for a requested one: the maximum above it, 0 for
// a negative or NaN request.
LayoutUnit clampedOffset(double requested, int32_t maximum)
{
    if (maximum < 0)
        maximum = 0;
    double target = requested > maximum
        ? maximum
        : (requested < 0 || std::isnan(requested) ? 0 : requested);
    return LayoutUnit::fromDouble(target);
}

// The largest offset on one axis: the content extent less the padding
// box, in whole pixels.
int32_t maximumOffset(Element& element, FrameBlockBox& box, bool horizontal)
{
    LayoutUnit size = horizontal ? box.width() : box.height();
    if (box.boxModelData()) {
        LayoutBoxExtent border = box.border();
        size = size - (horizontal ? border.horizontal() : border.vertical());
    }
    int32_t extent = horizontal ? element.scrollWidth() : element.scrollHeight();
    return extent - size.raw() / 64;
}

double pixelsOr0(double value) { return std::isnan(value) ? 0 : value; }

// The script getters: the viewport's offset for the root element (none in
// quirks mode) and for the quirks-mode body, else the element's own.
double scriptOffset(Element& element, bool horizontal)
{
    layOutDocumentView(element.document());
    bool root = isRootElement(element);
    if (root || isViewportBody(element)) {
        Window* window = windowOf(element);
        if (!window || (root && inQuirksMode(element)))
            return 0;
        return horizontal ? window->scrollX(false) : window->scrollY(false);
    }
    return horizontal ? element.scrollLeft(false) : element.scrollTop(false);
}

// The setters' viewport cases: without a window nothing scrolls (false);
// the root element (not in quirks mode) and the quirks-mode body scroll the
// window, a missing axis keeping its offset, and answer whether it moved.
// Nothing for any other element: it scrolls its own box.
std::optional<bool> scrollViewportFor(Element& element, std::optional<double> x, std::optional<double> y)
{
    Window* window = windowOf(element);
    if (!window)
        return false;
    bool root = isRootElement(element);
    if (!root && !isViewportBody(element))
        return std::nullopt;
    if (root && inQuirksMode(element))
        return false;
    double left = x ? *x : window->scrollX(false);
    double top = y ? *y : window->scrollY(false);
    return window->scrollTo(pixelsOr0(left), pixelsOr0(top));
}

// Clamps the requested offset on one axis into offset when the box scrolls
// on that axis; true when that changed it.
bool clampAxisOffset(Element& element, bool horizontal, double requested, LayoutPoint& offset)
{
    FrameBlockBox* box = blockBoxOf(element);
    if (!box || !(horizontal ? box->overflowX() : box->overflowY()))
        return false;
    LayoutUnit value = clampedOffset(requested, maximumOffset(element, *box, horizontal));
    LayoutUnit& slot = horizontal ? offset.x : offset.y;
    if (value == slot)
        return false;
    slot = value;
    return true;
}

} // namespace

// ---- Stored offsets ----------------------------------------------------------------

LayoutPoint Element::storedScrollOffset() const
{
    RareElementMembers* rare = rareOf(*this);
    return rare ? LayoutPoint { rare->scrollLeft, rare->scrollTop } : LayoutPoint();
}

void Element::storeScrollOffsets(LayoutUnit left, LayoutUnit top)
{
    RareElementMembers* rare = rareOf(*this);
    if (!rare) {
        if (!left.raw() && !top.raw())
            return;
        rare = static_cast<RareElementMembers*>(ensureRareMembers());
    }
    rare->scrollLeft = left;
    rare->scrollTop = top;
}

bool Element::isPotentiallyScrollableBody() const
{
    Frame* own = frame();
    Node* parent = parentNode();
    if (!own || !parent || !parent->isElement())
        return false;
    Frame* parentFrame = parent->frame();
    return parentFrame && parentFrame->overflowX() && parentFrame->overflowY() && own->overflowX()
        && own->overflowY();
}

// ---- Getters ------------------------------------------------------------------------------

double Element::scrollLeft(bool layoutFirst)
{
    if (layoutFirst)
        layOutDocumentView(document());
    FrameBlockBox* box = blockBoxOf(*this);
    if (!box || !(isHTMLInputElement() || box->overflowX()))
        return 0;
    return storedScrollOffset().x.toDouble();
}

double Element::scrollTop(bool layoutFirst)
{
    if (layoutFirst)
        layOutDocumentView(document());
    FrameBlockBox* box = blockBoxOf(*this);
    if (!box || !box->overflowY())
        return 0;
    return storedScrollOffset().y.toDouble();
}

double Element::scrollLeft() { return scriptOffset(*this, true); }

double Element::scrollTop() { return scriptOffset(*this, false); }

int32_t Element::scrollWidth()
{
    layOutDocumentView(document());
    FrameBlockBox* box = blockBoxOf(*this);
    return box ? scrollExtent(*box).width.raw() / 64 : 0;
}

int32_t Element::scrollHeight()
{
    layOutDocumentView(document());
    FrameBlockBox* box = blockBoxOf(*this);
    return box ? scrollExtent(*box).height.raw() / 64 : 0;
}

bool Element::canScrollHorizontally(bool layoutFirst)
{
    if (layoutFirst)
        layOutDocumentView(document());
    FrameBlockBox* box = blockBoxOf(*this);
    return box && box->overflowX() && scrollExtent(*box).width > box->paddingBoxWidth();
}

bool Element::canScrollVertically(bool layoutFirst)
{
    if (layoutFirst)
        layOutDocumentView(document());
    FrameBlockBox* box = blockBoxOf(*this);
    return box && box->overflowY() && scrollExtent(*box).height > box->paddingBoxHeight();
}

// ---- Setters ------------------------------------------------------------------------------

bool Element::setScrollLeft(bool layoutFirst, double x)
{
    if (layoutFirst)
        layOutDocumentView(document());
    if (std::optional<bool> scrolled = scrollViewportFor(*this, x, std::nullopt))
        return *scrolled;
    LayoutPoint offset = storedScrollOffset();
    if (!clampAxisOffset(*this, true, x, offset))
        return false;
    storeScrollOffsets(offset.x, offset.y);
    didScroll();
    return true;
}

bool Element::setScrollTop(bool layoutFirst, double y)
{
    if (layoutFirst)
        layOutDocumentView(document());
    if (std::optional<bool> scrolled = scrollViewportFor(*this, std::nullopt, y))
        return *scrolled;
    LayoutPoint offset = storedScrollOffset();
    if (!clampAxisOffset(*this, false, y, offset))
        return false;
    storeScrollOffsets(offset.x, offset.y);
    didScroll();
    return true;
}

void Element::scrollTo(double x, double y)
{
    layOutDocumentView(document());
    if (scrollViewportFor(*this, x, y))
        return;
    LayoutPoint offset = storedScrollOffset();
    bool movedX = clampAxisOffset(*this, true, x, offset);
    bool movedY = clampAxisOffset(*this, false, y, offset);
    if (!movedX && !movedY)
        return;
    storeScrollOffsets(offset.x, offset.y);
    didScroll();
}

void Element::scrollTo(const ScrollToOptions& options)
{
    double left = options.hasLeft ? options.left : scrollLeft();
    double top = options.hasTop ? options.top : scrollTop();
    scrollTo(left, top);
}

void Element::scrollBy(double x, double y)
{
    double left = scrollLeft();
    double top = scrollTop();
    scrollTo(left + (std::isfinite(x) ? x : 0), top + (std::isfinite(y) ? y : 0));
}

void Element::scrollBy(const ScrollToOptions& options)
{
    scrollBy(options.hasLeft ? options.left : 0, options.hasTop ? options.top : 0);
}

void Element::didScroll()
{
    // The content moved inside the box: its painted area is repainted, and
    // its scroll bars show and fade.
    setNeedsFrameUpdate();
    if (scrollsOnSomeAxis())
        ensureDragScrollState()->didScroll();
    Document* document = this->document();
    if (!document)
        return;
    auto* event = new Event(
        document->executionContext(), String::fromASCII("scroll"), EventInit(false, false));
    BrowsingContext* context = document->browsingContext();
    if (context && context->parent())
        enqueueEvent(event);
    else
        dispatchEventByUA(event);
}

// ---- Scrolling into view ---------------------------------------------------------------

namespace {

    // An element's bounding rectangle in layout units, one axis: its start
    // and end edges.
    struct AxisSpan {
        LayoutUnit start;
        LayoutUnit end;
        LayoutUnit size() const { return end - start; }
    };

    AxisSpan spanOf(const DOMRect& rect, bool vertical)
    {
        if (vertical)
            return { LayoutUnit::fromDouble(rect.top()), LayoutUnit::fromDouble(rect.bottom()) };
        return { LayoutUnit::fromDouble(rect.left()), LayoutUnit::fromDouble(rect.right()) };
    }

    LayoutUnit half(LayoutUnit value) { return LayoutUnit::fromRaw(value.raw() / 2); }

    LayoutUnit referenceOf(const AxisSpan& span, uint8_t alignment)
    {
        switch (alignment) {
        case ScrollIntoViewOptions::Start:
            return span.start;
        case ScrollIntoViewOptions::Center:
            return half(span.start + span.end);
        default:
            return span.end;
        }
    }

    // Scrolls the element's scrollable ancestors on one axis so that its
    // reference position meets each one's edge of that alignment; the
    // distance left over for the viewport.
    LayoutUnit scrollAncestors(
        Element& element, const AxisSpan& span, uint8_t alignment, bool vertical)
    {
        LayoutUnit remaining = referenceOf(span, alignment);
        for (Element* ancestor = element.parentElement(); ancestor && remaining.raw();
             ancestor = ancestor->parentElement()) {
            bool scrolls = vertical ? ancestor->canScrollVertically(true)
                                    : ancestor->canScrollHorizontally(true);
            if (!scrolls)
                continue;
            LayoutPoint stored = ancestor->storedScrollOffset();
            LayoutUnit before = vertical ? stored.y : stored.x;
            AxisSpan box = spanOf(*ancestor->getBoundingClientRect(false), vertical);
            LayoutBoxExtent padding, border;
            if (Frame* frame = ancestor->frame(); frame && frame->isFrameBox()) {
                padding = static_cast<FrameBox*>(frame)->padding();
                border = static_cast<FrameBox*>(frame)->border();
            }
            LayoutUnit edge;
            if (alignment == ScrollIntoViewOptions::Start)
                edge = box.start
                    + (vertical ? padding.top + border.top : padding.left + border.left);
            else if (alignment == ScrollIntoViewOptions::Center)
                edge = half(box.start + box.end);
            else
                edge = box.end
                    - (vertical ? padding.bottom + border.bottom : padding.right + border.right);
            double target = (remaining + before - edge).toDouble();
            if (vertical)
                ancestor->setScrollTop(false, target);
            else
                ancestor->setScrollLeft(false, target);
            stored = ancestor->storedScrollOffset();
            LayoutUnit after = vertical ? stored.y : stored.x;
            remaining = remaining - (after - before);
        }
        return remaining;
    }

    // The alignment that nearest stands for on one axis, judged against the
    // parent element's box; none (0xff) when the element needs no scroll.
    uint8_t resolveNearest(Element& element, const AxisSpan& span, bool vertical)
    {
        Element* parent = element.parentElement();
        if (!parent)
            return 0xff;
        AxisSpan outer = spanOf(*parent->getBoundingClientRect(false), vertical);
        bool before = span.start < outer.start;
        bool after = span.end > outer.end;
        bool smaller = span.size() < outer.size();
        bool larger = span.size() > outer.size();
        if ((before && smaller) || (after && larger))
            return ScrollIntoViewOptions::Start;
        if ((before && larger) || (after && smaller))
            return ScrollIntoViewOptions::End;
        return 0xff;
    }

    // The distance the viewport has to scroll on one axis: what the
    // ancestors left of the reference position, less the part of the
    // viewport the alignment keeps before it.
    LayoutUnit viewportDistance(Element& element, const AxisSpan& span, uint8_t alignment,
        bool vertical, int32_t viewportSize)
    {
        if (alignment == ScrollIntoViewOptions::Nearest)
            alignment = resolveNearest(element, span, vertical);
        if (alignment > ScrollIntoViewOptions::End)
            return LayoutUnit();
        LayoutUnit distance = scrollAncestors(element, span, alignment, vertical);
        LayoutUnit viewport = LayoutUnit::fromInt(viewportSize);
        if (alignment == ScrollIntoViewOptions::End)
            distance = distance - viewport;
        else if (alignment == ScrollIntoViewOptions::Center)
            distance = distance - half(viewport);
        return distance;
    }

} // namespace

void Element::scrollIntoView(bool alignToTop)
{
    ScrollIntoViewOptions options;
    options.block = alignToTop ? ScrollIntoViewOptions::Start : ScrollIntoViewOptions::End;
    options.inlineAlignment = ScrollIntoViewOptions::Nearest;
    scrollIntoView(options);
}

void Element::scrollIntoView(const ScrollIntoViewOptions& options)
{
    DOMRect* rect = getBoundingClientRect(true);
    Window* window = windowOf(*this);
    int32_t innerWidth = window ? window->innerWidth() : 0;
    int32_t innerHeight = window ? window->innerHeight() : 0;
    LayoutUnit y = viewportDistance(*this, spanOf(*rect, true), options.block, true, innerHeight);
    LayoutUnit x
        = viewportDistance(*this, spanOf(*rect, false), options.inlineAlignment, false, innerWidth);
    if (!window || (!x.raw() && !y.raw()))
        return;
    window->scrollTo(window->scrollX(true) + x.toDouble(), window->scrollY(true) + y.toDouble());
}

void Element::scrollIntoViewIfNeeded()
{
    DOMRect* rect = getBoundingClientRect(true);
    Window* window = windowOf(*this);
    if (!window)
        return;
    LayoutUnit width = LayoutUnit::fromInt(window->innerWidth());
    LayoutUnit height = LayoutUnit::fromInt(window->innerHeight());
    auto inside = [&](double x, double y) {
        LayoutUnit px = LayoutUnit::fromDouble(x), py = LayoutUnit::fromDouble(y);
        return px.raw() >= 0 && px < width && py.raw() >= 0 && py < height;
    };
    if (inside(rect->left(), rect->top()) && inside(rect->right(), rect->top())
        && inside(rect->left(), rect->bottom()) && inside(rect->right(), rect->bottom()))
        return;
    ScrollIntoViewOptions options;
    options.block = ScrollIntoViewOptions::Start;
    options.inlineAlignment = ScrollIntoViewOptions::Nearest;
    scrollIntoView(options);
}

} // namespace Quendril
