/*
 * Finds the fonts and the viewport that a relative length depends on and feeds them to the
 * arithmetic in Length. A node is narrowed to an element and then to a style, whose font size and
 * glyph metrics fill a LengthResolutionContext together with the root's font size and the window's
 * size. The resolvers for nodes, frames and font sizes answer the simple length types directly and
 * build that context for the remaining ones. Conversion arguments for a style are gathered
 * separately, from font sizes and a font that the caller passes in.
 */
#include "core/style/LengthResolution.h"

#include "core/css/values/CalcData.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/layout/Frame.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "core/style/ComputedStyle.h"
#include "platform/canvas/font/Font.h"

namespace Quendril {

namespace {

// A node that is not an element, such as text, is represented by its parent element; null when it
// has none.
const Element* elementOf(const Node* node)
{
    if (!node)
        return nullptr;
    if (node->isElement())
        return static_cast<const Element*>(node);
    Node* parent = node->parentNode();
    return parent && parent->isElement() ? static_cast<const Element*>(parent) : nullptr;
}

// The style whose font sizes a node's lengths use.
const ComputedStyle* styleFor(const Element* element, bool parentMode)
{
    if (!element)
        return nullptr;
    if (!parentMode)
        return element->computedStyle();
    Node* parent = element->parentNode();
    if (parent && parent->isElement())
        return parent->computedStyle();
    return element->document() ? element->document()->computedStyle() : nullptr;
}

// A fixed font size rounded to whole 1/64 px, as layout units do.
float roundedFontSize(const Length& size, float fallback)
{
    // For example, 13.3 px becomes 851/64 = 13.296875. A size that is not fixed has no pixel
    // number to round, so the fallback is returned as it is.
    return size.isFixed() ? LayoutUnit::fromFloat(size.value()).toFloat() : fallback;
}

float xHeightRatioOf(Font* font, float size)
{
    if (font && font->faces && !font->faces->items.empty() && font->faces->items[0])
        return font->faces->items[0]->metrics(size).xHeightRatio;
    return 0.5f;
}

} // namespace

LayoutUnit viewportPixelsToLayoutUnits(int32_t pixels)
{
    // At 64 units per pixel, 33554431 is the last whole pixel count that fits in 32 signed bits
    // (2147483584); one more would overflow in fromInt(). The lower bound, -33554432, still fits
    // exactly.
    if (pixels > 0x1ffffff)
        return LayoutUnit::fromRaw(LayoutUnit::kMax);
    if (pixels < -0x2000000)
        return LayoutUnit::fromRaw(LayoutUnit::kMin);
    return LayoutUnit::fromInt(pixels);
}

Length documentRootFontSize(Document* document)
{
    if (document) {
        Element* html = document->htmlElement();
        if (html && html->computedStyle())
            return html->computedStyle()->fontSize();
        BrowsingContext* context = document->browsingContext();
        if (WebView* view = context ? context->webView() : nullptr)
            return Length(static_cast<float>(view->defaultFontSize()), Length::Fixed);
    }
    return Length(16, Length::Fixed);
}

FontRelativeConversion fontRelativeConversionFor(
    const Length& fontSize, const Length& rootFontSize, Font* font, Document* document)
{
    FontRelativeConversion conversion;
    conversion.fontSize = fontSize;
    conversion.rootFontSize = rootFontSize;
    // A size that is not fixed counts as 0, so without a font the zero advance is 0 as well; a
    // fixed 20 px without a font gives 10.
    float size = fontSize.isFixed() ? fontSize.value() : 0;
    conversion.xHeightRatio = xHeightRatioOf(font, size);
    if (font)
        conversion.zeroAdvance = font->zeroAdvance();
    else
        conversion.zeroAdvance = LayoutUnit::fromFloat(size / 2);
    if (Window* window = document ? document->window() : nullptr) {
        conversion.viewportWidth = viewportPixelsToLayoutUnits(window->innerWidth());
        conversion.viewportHeight = viewportPixelsToLayoutUnits(window->innerHeight());
    }
    // usesViewportUnits is still null here; a caller that wants the flag recorded must point it at
    // its own bool.
    return conversion;
}

LengthResolutionContext lengthResolutionContextForNode(const Node* node, bool parentMode)
{
    LengthResolutionContext context;
    const Element* element = elementOf(node);
    const ComputedStyle* style = styleFor(element, parentMode);
    if (style) {
        context.fontSize = roundedFontSize(style->fontSize(), context.fontSize);
        Font* font = style->font();
        context.exSize = context.fontSize * xHeightRatioOf(font, context.fontSize);
        context.chSize = font ? font->zeroAdvance().toFloat() : context.fontSize / 2;
    }
    // This has to follow the style lookup: without a styled html element, rem falls back to the
    // font size just found, not to the default of 16.
    context.rootFontSize = context.fontSize;
    Document* document = node ? node->document() : nullptr;
    if (Element* html = document ? document->htmlElement() : nullptr) {
        if (const ComputedStyle* rootStyle = html->computedStyle())
            context.rootFontSize = roundedFontSize(rootStyle->fontSize(), context.fontSize);
    }
    if (Window* window = document ? document->window() : nullptr) {
        context.viewportWidth = viewportPixelsToLayoutUnits(window->innerWidth()).toFloat();
        context.viewportHeight = viewportPixelsToLayoutUnits(window->innerHeight()).toFloat();
    }
    return context;
}

float Length::toPixelValueForNode(LayoutUnit percentageBase, const Node* node) const
{
    switch (type()) {
    case Fixed:
        return value();
    case Auto:
    case Number:
    case FitContent:
        return 0;
    case Percent:
        return percentageBase.toFloat() * value();
    default: {
        LengthResolutionContext context = lengthResolutionContextForNode(node, false);
        // A null node gets no context at all, so that relative units give 0 instead of resolving
        // against the default 16 px font.
        return toPixelValue(&percentageBase, node ? &context : nullptr);
    }
    }
}

float Length::toPixelValueForFrame(LayoutUnit percentageBase, const Frame* frame) const
{
    if (isFixed())
        return value();
    const Node* node = nullptr;
    // When no frame on the way up has a node, node stays null and the node resolver works without
    // a context.
    for (const Frame* current = frame; current && !node; current = current->parent())
        node = current->node();
    return toPixelValueForNode(percentageBase, node);
}

// Parent mode is used throughout, because an em or a percentage in font-size cannot refer to the
// size it is defining. With a 20 px parent font, 150% gives 30.
float Length::toPixelValueForFontSize(const Node* node) const
{
    const Element* element = elementOf(node);
    switch (type()) {
    case Fixed:
        return value();
    case Auto:
    case Number:
    case FitContent:
        return 0;
    case Percent: {
        const ComputedStyle* parent = styleFor(element, true);
        float parentSize = parent ? roundedFontSize(parent->fontSize(), 16) : 16;
        return parentSize * value();
    }
    case Calc:
        return calc()->evaluateForElement(element).toFloat();
    default: {
        // A null element still gets a context here, unlike in toPixelValueForNode(): 2em then
        // gives 32 from the default size.
        LengthResolutionContext context = lengthResolutionContextForNode(element, true);
        return toPixelValue(nullptr, &context);
    }
    }
}

// Percentages and em share the parent's font size as their base: with a 20 px parent, calc(50% +
// 1em) is 10 + 20 = 30.
LayoutUnit CalcSum::evaluateForElement(const Element* element) const
{
    LengthResolutionContext context = lengthResolutionContextForNode(element, true);
    LayoutUnit base = LayoutUnit::fromFloat(context.fontSize);
    return evaluate(&base, &context);
}

} // namespace Quendril
