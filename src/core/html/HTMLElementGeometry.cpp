// The offset members of HTML elements and the root element's client box:
// each brings layout up to date, then asks the element's (or the
// document's) frame.
#include "core/dom/Document.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLHtmlElement.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameBox.h"
#include "core/layout/OffsetGeometry.h"
#include "core/page/BrowsingContext.h"
#include "platform/logging/Logging.h"

namespace Quendril {

namespace {

    // The element's frame once layout is up to date.
    Frame* laidOutFrame(HTMLElement& element)
    {
        // Without a document or a browsing context no layout runs, and the element's present
        // frame, if any, is returned. The frame is read after layout because layout may change
        // which frame the element has.
        Document* document = element.ownerDocument();
        if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
            context->layoutIfNeeded();
        return element.frame();
    }

} // namespace

Element* HTMLElement::offsetParent()
{
    Frame* frame = laidOutFrame(*this);
    // The leading qualifier picks the free function; the bare name would find this member instead.
    return frame ? ::Quendril::offsetParent(*frame) : nullptr;
}

int32_t HTMLElement::offsetLeft()
{
    Frame* frame = laidOutFrame(*this);
    return frame ? offsetPosition(*frame).x.round() : 0;
}

int32_t HTMLElement::offsetTop()
{
    Frame* frame = laidOutFrame(*this);
    return frame ? offsetPosition(*frame).y.round() : 0;
}

// The size is rounded by itself, without regard to the box's position.
int32_t HTMLElement::offsetWidth() { return offsetRect().width.round(); }

int32_t HTMLElement::offsetHeight() { return offsetRect().height.round(); }

LayoutRect HTMLElement::offsetRect()
{
    Frame* frame = laidOutFrame(*this);
    if (!frame)
        return {};
    if (frame->isFrameBox()) {
        // Position is left at zero because the offset position is worked out separately, from
        // offsetPosition.
        auto* box = static_cast<FrameBox*>(frame);
        return { LayoutUnit(), LayoutUnit(), box->width(), box->height() };
    }
    if (frame->isFrameInline())
        return inlineFragmentsRect(*frame);
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return {};
}

LayoutRect HTMLHtmlElement::clientRect()
{
    Document* document = ownerDocument();
    // In quirks mode the root element answers its own client box like other elements; otherwise it
    // answers that of the document's frame.
    if (!document || document->compatibilityMode() == Document::QuirksMode)
        return HTMLElement::clientRect();
    // Called only to bring layout up to date; the document's frame must be read after it.
    laidOutFrame(*this);
    Frame* viewport = document->frame();
    if (!viewport || !viewport->isFrameBox())
        return HTMLElement::clientRect();
    return clientRectOfFrame(viewport);
}

} // namespace Quendril
