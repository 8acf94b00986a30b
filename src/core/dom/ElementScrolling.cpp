// The scroll offsets of an element's box: stored in the element's rare
// members, clamped to the box's scrollable overflow.
#include "core/dom/Element.h"

#include "core/dom/Document.h"
#include "core/dom/RareNodeMembers.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"

namespace Quendril {

namespace {

void layOutElementDocument(const Element& element)
{
    Document* document = element.document();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (!context)
        return;
    if (WebView* view = context->webView())
        view->layoutIfNeeded(false);
    else
        context->layoutIfNeeded();
}

} // namespace

double Element::scrollLeft(bool layoutFirst) const
{
    if (layoutFirst)
        layOutElementDocument(*this);
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? rare->scrollLeft : 0;
}

double Element::scrollTop(bool layoutFirst) const
{
    if (layoutFirst)
        layOutElementDocument(*this);
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? rare->scrollTop : 0;
}

void Element::storeScrollOffsets(double left, double top)
{
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    if (!rare) {
        if (left == 0 && top == 0)
            return;
        rare = static_cast<RareElementMembers*>(ensureRareMembers());
    }
    rare->scrollLeft = left;
    rare->scrollTop = top;
}

void Element::setScrollOffsets(double left, double top)
{
    layOutElementDocument(*this);
    Frame* own = frame();
    if (!own || !own->isFrameBlockBox() || own->isFrameDocument())
        return;
    auto* box = static_cast<FrameBlockBox*>(own);
    LayoutPoint clamped = clampScrollOffset(*box, { LayoutUnit::fromFloat(static_cast<float>(left)),
                                                      LayoutUnit::fromFloat(static_cast<float>(top)) });
    if (!box->overflowX())
        clamped.x = LayoutUnit();
    if (!box->overflowY())
        clamped.y = LayoutUnit();
    double newLeft = clamped.x.toFloat();
    double newTop = clamped.y.toFloat();
    if (newLeft == scrollLeft(false) && newTop == scrollTop(false))
        return;
    storeScrollOffsets(newLeft, newTop);
    // The content moved inside the box: its painted area is repainted.
    setNeedsFrameUpdate();
}

} // namespace Quendril
