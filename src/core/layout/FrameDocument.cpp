/*
 * Lays the root frame out to the window's viewport, keeps its scroll position and answers hit
 * tests. Each layout leaves the viewport size in the document's style, and the next one compares
 * against it to flag the axes that changed before the block layout runs. A scroll request is
 * clamped first and then compared with the stored position, so only a real move touches the
 * direction bits and the scroll bars.
 */
#include "core/layout/FrameDocument.h"

#include "core/dom/Document.h"
#include "core/layout/LayoutContext.h"
#include "core/layout/ScrollableOverflow.h"
#include "core/page/DragScrollState.h"
#include "core/page/Window.h"
#include "core/paint/StackingContext.h"
#include "core/style/ComputedStyle.h"

namespace Quendril {

namespace {

    // The whole pixels of a px entry of the style, 0 otherwise.
    int32_t storedPixels(ComputedStyle* style, RareDataKind kind)
    {
        const ComputedStyleRareDataEntry* entry = style->findRareData(kind);
        return entry && entry->payload.isFixed() ? static_cast<int32_t>(entry->payload.value()) : 0;
    }

} // namespace

FrameDocument::FrameDocument(Document* document)
    : FrameBlockBox(FrameClass::FrameDocument, document, nullptr)
{
}

void FrameDocument::layout(LayoutContext& context, LayoutWantToResolve)
{
    auto* document = static_cast<Document*>(node());
    ComputedStyle* style = this->style();
    if (!document || !style)
        return;
    Window* window = document->window();
    int32_t viewportWidth = window ? window->innerWidth() : 0;
    int32_t viewportHeight = window ? window->innerHeight() : 0;
    // The old size must be read before the new one overwrites it. A style without these entries
    // gives 0, so a viewport 800 px wide then counts as changed.
    int32_t oldWidth = storedPixels(style, RareDataKind::Width);
    int32_t oldHeight = storedPixels(style, RareDataKind::Height);
    *style->ensureLength(RareDataKind::Width) = Length(static_cast<float>(viewportWidth), Length::Fixed);
    *style->ensureLength(RareDataKind::Height) = Length(static_cast<float>(viewportHeight), Length::Fixed);
    if (!firstChild())
        return;
    if (ComputedStyle* rootStyle = firstChild()->style())
        style->setDirection(rootStyle->direction());
    context.setFlag(LayoutContext::ViewportWidthChanged, viewportWidth != oldWidth);
    context.setFlag(LayoutContext::ViewportHeightChanged, viewportHeight != oldHeight);
    // Both axes are resolved whatever the caller asked for.
    FrameBlockBox::layout(context, ResolveWidthAndHeight);
}

bool FrameDocument::setScrollPosition(LayoutUnit x, LayoutUnit y)
{
    // Comparing the clamped value matters: at a limit of 300, a request for 500 from 300 is no
    // move and returns false.
    LayoutPoint clamped = clampScrollOffset(*this, { x, y });
    bool moved = clamped.x != m_scrollPositionX || clamped.y != m_scrollPositionY;
    if (clamped.x != m_scrollPositionX) {
        // Both bits of this axis are cleared before one is set; the other axis keeps the direction
        // of its own last move.
        m_scrollDirections = static_cast<uint8_t>((m_scrollDirections & ~(ScrolledLeft | ScrolledRight))
            | (clamped.x > m_scrollPositionX ? ScrolledRight : ScrolledLeft));
    }
    if (clamped.y != m_scrollPositionY) {
        m_scrollDirections = static_cast<uint8_t>((m_scrollDirections & ~(ScrolledUp | ScrolledDown))
            | (clamped.y > m_scrollPositionY ? ScrolledDown : ScrolledUp));
    }
    m_scrollPositionX = clamped.x;
    m_scrollPositionY = clamped.y;
    // Whoever moved the document, its viewport's bars show and fade.
    if (moved) {
        auto* document = static_cast<Document*>(node());
        Window* window = document ? document->window() : nullptr;
        if (window && window->dragScrollState())
            window->dragScrollState()->didScroll();
    }
    return moved;
}

Frame* FrameDocument::hitTest(LayoutUnit x, LayoutUnit y)
{
    Frame* root = firstChild();
    StackingContext* context = root && root->isFrameBox() ? static_cast<FrameBox*>(root)->stackingContext() : nullptr;
    if (!context)
        return nullptr;
    auto* rootBox = static_cast<FrameBox*>(root);
    // The context takes the point relative to the root box: with that box at y 20, a document y of
    // 50 becomes 30.
    Frame* hit = context->hitTest(x - rootBox->x(), y - rootBox->y());
    return hit ? hit : this;
}

} // namespace Quendril
