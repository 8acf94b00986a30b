#include "core/layout/FrameDocument.h"

#include "core/dom/Document.h"
#include "core/layout/LayoutContext.h"
#include "core/page/Window.h"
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
    FrameBlockBox::layout(context, ResolveWidthAndHeight);
}

} // namespace Quendril
