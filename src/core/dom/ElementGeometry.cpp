// The client box and the client rectangles of an element, read from its
// frames once layout is up to date.
#include "core/dom/Element.h"

#include "core/dom/DOMQuad.h"
#include "core/dom/DOMRect.h"
#include "core/dom/DOMRectList.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentLayout.h"
#include "core/layout/FrameBox.h"
#include "core/paint/ClientRects.h"

#include <vector>

namespace Quendril {

namespace {

    // A client value in whole pixels: value / 64 + 0.5 in single precision,
    // truncated; negative results are 0.
    uint32_t clientPixels(LayoutUnit value)
    {
        // Halves round up: raw 96 is 1.5, plus 0.5 gives 2; raw 95 gives about 1.98, so 1.
        float pixels = static_cast<float>(value.raw()) / 64.0f + 0.5f;
        // The sign is tested before the cast, since converting a float of -1 or less to an
        // unsigned integer is undefined.
        return pixels > 0 ? static_cast<uint32_t>(pixels) : 0;
    }

} // namespace

LayoutRect Element::clientRect()
{
    layOutDocumentView(document());
    return clientRectOfFrame(frame());
}

// Runs no layout itself, so the caller must have done it, as clientRect() does. A missing frame or
// one that isn't a box gives an empty rectangle, so the four client values read 0.
LayoutRect Element::clientRectOfFrame(const Frame* frame)
{
    if (!frame || !frame->isFrameBox())
        return {};
    auto* box = static_cast<const FrameBox*>(frame);
    if (!box->boxModelData())
        return { LayoutUnit(), LayoutUnit(), box->width(), box->height() };
    // The origin is the border's left and top widths: a box 100 wide with borders of 2 and 3 gives
    // x 2 and width 95.
    LayoutBoxExtent border = box->border();
    return { border.left, border.top, box->width() - border.left - border.right,
        box->height() - border.top - border.bottom };
}

uint32_t Element::clientLeft() { return clientPixels(clientRect().x); }

uint32_t Element::clientTop() { return clientPixels(clientRect().y); }

uint32_t Element::clientWidth() { return clientPixels(clientRect().width); }

uint32_t Element::clientHeight() { return clientPixels(clientRect().height); }

// Appends to quads, and leaves it untouched without a frame or document. With layoutFirst false
// the frames are read as they stand.
void Element::getClientQuads(GCVector<DOMQuad*>& quads, bool layoutFirst)
{
    if (layoutFirst)
        layOutDocumentView(document());
    // Read after the layout above, which can change the element's frame.
    Frame* own = frame();
    Document* document = this->document();
    if (!own || !document)
        return;
    std::vector<LayoutRect> rects;
    collectElementClientRects(*own, rects);
    for (const LayoutRect& rect : rects)
        quads.append(quadOfLayoutRect(document->executionContext(), rect));
}

// An element without a frame gets an empty list, not null.
DOMRectList* Element::getClientRects()
{
    GCVector<DOMQuad*> quads;
    getClientQuads(quads, true);
    Document* document = this->document();
    return new DOMRectList(document ? document->executionContext() : nullptr, quads);
}

DOMRect* Element::getBoundingClientRect(bool layoutFirst)
{
    GCVector<DOMQuad*> quads;
    getClientQuads(quads, layoutFirst);
    Document* document = this->document();
    return boundingRectOfQuads(document ? document->executionContext() : nullptr, quads);
}

} // namespace Quendril
