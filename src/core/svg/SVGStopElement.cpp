/*
 * Feeds a gradient with its colour stops. Changes to the offset, colour or opacity attribute ask
 * for new style and a frame update; colour and opacity then reach the computed style as
 * presentation attributes. gradientStop joins that computed style with the offset, which is parsed
 * straight from the attribute.
 */
#include "core/svg/SVGStopElement.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/svg/SVGNames.h"

#include <cmath>
#include <string>

namespace Quendril {

void SVGStopElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (isPlainAttribute(name, "offset") || isPlainAttribute(name, "stop-opacity")
        || isPlainAttribute(name, "stop-color")) {
        // The offset takes the same road as the two style attributes, although it is no property
        // and gradientStop reads it from the attribute.
        setNeedsStyleRecalc(0);
        setNeedsFrameUpdate();
    }
}

void SVGStopElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGElement::collectPresentationAttributeStyle(declaration, scope);
    collectPresentationAttribute(declaration, scope, "stop-color",
        static_cast<uint32_t>(CSSStyleValuePair::KeyKind::StopColor), PresentationParse::Property);
    collectPresentationAttribute(declaration, scope, "stop-opacity",
        static_cast<uint32_t>(CSSStyleValuePair::KeyKind::StopOpacity), PresentationParse::Property);
}

float SVGStopElement::parseOffset(String* text)
{
    if (!text || text->isEmpty())
        return 0;
    std::string bytes = text->toUTF8String();
    CSSValueScanner scanner(bytes);
    // A lone sign reads as 0 to the number reader; it is no offset.
    if (bytes == "+" || bytes == "-" || !parseNumber(scanner) || !std::isfinite(scanner.number)
        || scanner.number < 0)
        return 0;
    float offset = scanner.number;
    if (!scanner.atEnd()) {
        // After the number, the one thing accepted is a single % as the last character. "50%"
        // gives 50 / 100 = 0.5, while "50%x" and "50px" give 0.
        if (scanner.peek() != '%' || scanner.cursor + 1 != scanner.end)
            return 0;
        offset /= 100;
    }
    // The upper clamp comes after the division, so "150%" becomes 1.5 and then 1, and a plain "50"
    // is also 1.
    return offset > 1 ? 1 : offset;
}

SVGGradientStop* SVGStopElement::gradientStop() const
{
    auto* stop = new SVGGradientStop;
    stop->offset = parseOffset(getAttribute("offset"));
    ComputedStyle* style = computedStyle();
    if (!style) {
        // Without style the stop is opaque black, colorFlags stays 0 and the parsed offset is
        // kept.
        stop->color = Color(0, 0, 0, 255);
        return stop;
    }
    const SVGPaint* paint = style->stopColor();
    stop->colorFlags = paint->kind;
    stop->color = paint->kind == SVGPaint::CurrentColor ? style->color() : paint->color;
    // The opacity is clamped to [0, 1] and the product is cut, not rounded: 0.5 x 255 = 127.5 is
    // stored as 127.
    float opacity = style->stopOpacity();
    // The stop's opacity replaces the colour's own alpha.
    stop->color.alpha = static_cast<uint8_t>(std::fmax(0.f, std::fmin(opacity, 1.f)) * 255);
    return stop;
}

} // namespace Quendril
