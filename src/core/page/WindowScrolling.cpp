// The window's scroll members: the document frame's scroll position read
// and moved in layout units, with the content extent that bounds it.
#include "core/page/Window.h"

#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/layout/FrameDocument.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/page/BrowsingContext.h"
#include "core/page/DragScrollState.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

namespace {

    // Null while the window has no document, the document has no frame, or its frame is of another
    // kind. The getters then answer 0 and the scrolling methods false.
    FrameDocument* documentFrameOf(const Window& window)
    {
        Document* document = window.document();
        Frame* frame = document ? document->frame() : nullptr;
        return frame && frame->isFrameDocument() ? static_cast<FrameDocument*>(frame) : nullptr;
    }

    // Lays the view out unless it is in the middle of a rendering (whose
    // own layout has run).
    void layOutWindowView(const Window& window)
    {
        BrowsingContext* context = window.browsingContext();
        if (!context)
            return;
        // With a view the layout goes through the view, which knows whether a rendering is
        // running; without one the browsing context lays itself out.
        if (WebView* view = context->webView()) {
            if (!view->inRendering())
                view->layoutIfNeeded(false);
        } else {
            context->layoutIfNeeded();
        }
    }

    LayoutUnit contentExtent(FrameDocument& frame, bool horizontal)
    {
        LayoutSize extent = scrollExtent(frame);
        return horizontal ? extent.width : extent.height;
    }

} // namespace

// With layoutFirst false the position is read as it stands, without forcing a layout. The frame is
// looked up after the layout, so a frame made by it is found.
double Window::scrollX(bool layoutFirst) const
{
    if (layoutFirst)
        layOutWindowView(*this);
    FrameDocument* frame = documentFrameOf(*this);
    return frame ? frame->scrollPositionX().toDouble() : 0;
}

double Window::scrollY(bool layoutFirst) const
{
    if (layoutFirst)
        layOutWindowView(*this);
    FrameDocument* frame = documentFrameOf(*this);
    return frame ? frame->scrollPositionY().toDouble() : 0;
}

LayoutUnit Window::viewportContentWidth(bool layoutFirst) const
{
    if (layoutFirst)
        layOutWindowView(*this);
    FrameDocument* frame = documentFrameOf(*this);
    return frame ? contentExtent(*frame, true) : LayoutUnit();
}

LayoutUnit Window::viewportContentHeight(bool layoutFirst) const
{
    if (layoutFirst)
        layOutWindowView(*this);
    FrameDocument* frame = documentFrameOf(*this);
    return frame ? contentExtent(*frame, false) : LayoutUnit();
}

// An axis the options leave out keeps its current position: with only top = 100, left is taken
// from scrollX. The result is true only when setScrollPosition accepted the move.
bool Window::scrollTo(const ScrollToOptions& options)
{
    double left = options.hasLeft ? options.left : scrollX(true);
    double top = options.hasTop ? options.top : scrollY(true);
    // Needed even though scrollX and scrollY lay out too: they are not called when both
    // coordinates are given.
    layOutWindowView(*this);
    FrameDocument* frame = documentFrameOf(*this);
    if (!frame)
        return false;
    // A false result ends here, so neither a rendering nor a scroll event follows.
    if (!frame->setScrollPosition(LayoutUnit::fromDouble(left), LayoutUnit::fromDouble(top)))
        return false;
    BrowsingContext* context = browsingContext();
    if (WebView* view = context ? context->webView() : nullptr)
        view->setNeedsRendering();
    auto* event = new Event(
        m_document->executionContext(), String::fromASCII("scroll"), EventInit(false, false));
    // A child frame's event goes through the queue; a top-level window, or one without a context,
    // dispatches it directly.
    if (context && context->parent())
        enqueueEvent(event);
    else
        dispatchEventByUA(event);
    return true;
}

// Both flags are set, so neither axis falls back to the current position.
bool Window::scrollTo(double x, double y)
{
    ScrollToOptions options;
    options.left = x;
    options.top = y;
    options.hasLeft = options.hasTop = true;
    return scrollTo(options);
}

bool Window::handleDefaultEvent(Event* event)
{
    if (!event->isMouseEvent() && !event->isTouchEvent())
        return false;
    FrameDocument* frame = documentFrameOf(*this);
    if (!frame)
        return false;
    // Has to precede scrollLimit, which would otherwise work from outdated overflow.
    updateScrollableOverflowIfNeeded(*frame);
    LayoutPoint limit = scrollLimit(*frame);
    // An axis takes part in dragging only when its limit is above 0.
    return m_dragScrollState->handleEvent(event, this, limit.x > LayoutUnit(), limit.y > LayoutUnit());
}

void Window::handleScrollGesture(void* gesture, int kind)
{
    DragScrollState::forwardGesture(m_dragScrollState, gesture, kind);
}

// Relative moves become absolute ones: at 100 with x = -30 the target is 70. A NaN offset makes
// the sum NaN, which turns into a move to 0 on that axis, not into staying put.
bool Window::scrollBy(double x, double y)
{
    double left = scrollX(true) + x;
    double top = scrollY(true) + y;
    return scrollTo(std::isnan(left) ? 0 : left, std::isnan(top) ? 0 : top);
}

bool Window::scrollBy(const ScrollToOptions& options)
{
    // A missing member becomes an offset of 0, which leaves that axis where it is.
    return scrollBy(options.hasLeft ? options.left : 0, options.hasTop ? options.top : 0);
}

} // namespace Quendril
