// The root background: the html element's background, or the body's when
// the html element has none, painted over the whole viewport under
// everything else.
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/paint/BoxPainting.h"
#include "core/style/BackgroundLayerList.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/Canvas.h"

namespace Quendril {

namespace {

// Picks the element whose background covers the page and hands it to paintBackground. The two
// queries and rootBackgroundElement share the hasBackground test, so they agree on what counts: a
// color with nonzero alpha, or a layer whose image is not of kind None. Nothing is cached;
// document, styles and children of html are read anew on each call, and a missing one means no
// background.
bool hasBackground(const Element* element)
{
    const ComputedStyle* style = element ? element->computedStyle() : nullptr;
    const BackgroundData* background = style ? style->backgroundData() : nullptr;
    if (!background)
        return false;
    if (background->color.alpha)
        return true;
    for (uint32_t i = 0; i < background->imageCount(); ++i) {
        const StyleImageValue* image = background->image(i);
        if (image && image->kind() != StyleImageValue::None)
            return true;
    }
    return false;
}

Element* bodyChildOf(Element* html)
{
    // Only direct children of html are tried, and the first body wins; a null html skips the loop.
    for (Node* child = html ? html->firstChild() : nullptr; child; child = child->nextSibling()) {
        if (child->isHTMLBodyElement())
            return static_cast<Element*>(child);
    }
    return nullptr;
}

} // namespace

bool BrowsingContext::hasRootElementBackground() const
{
    Document* document = this->document();
    return document && hasBackground(document->htmlElement());
}

bool BrowsingContext::hasBodyBackground() const
{
    Document* document = this->document();
    return document && hasBackground(bodyChildOf(document->htmlElement()));
}

Element* BrowsingContext::rootBackgroundElement() const
{
    Document* document = this->document();
    Element* html = document ? document->htmlElement() : nullptr;
    if (!html)
        return nullptr;
    if (hasBackground(html))
        return html;
    // Reached only when html has no background of its own, so a red html hides a body image from
    // this choice.
    Element* body = bodyChildOf(html);
    return hasBackground(body) ? body : nullptr;
}

void BrowsingContext::paintRootBackground(Canvas* canvas)
{
    Element* element = canvas ? rootBackgroundElement() : nullptr;
    if (element)
        paintBackground(*canvas, nullptr, element);
}

} // namespace Quendril
