// The SVG presentation properties: the paints fill, stroke and stop-color,
// their opacities, fill-rule, the stroke's width, caps, joins and miter
// limit, the shape geometry x, y, x1, y1, x2, y2, r, rx, ry, cx, cy and the
// path data d.
//
// fill, stroke, their opacities, fill-rule and the stroke values are
// inherited and live in the shared block: a value equal to the one the
// style already reads is not written, so the style keeps sharing its
// parent's block. stop-color, stop-opacity, the geometry and d are not
// inherited and live in rare data; `inherit` copies the parent's value and
// marks the parent.
#include "core/style/StylePropertyApplication.h"

#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/NamedColors.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

namespace Quendril {

namespace StyleSVGDetail {

using Pair = CSSStyleValuePair;
using Key = CSSStyleValuePair::KeyKind;

// An opacity in [0, 1]; not-a-number counts as 0.
float clampOpacity(float value)
{
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

bool isOpacityValue(const Pair& pair) { return pair.valueKind == Pair::kNumber || pair.valueKind == Pair::kPercentage; }

// The paint of a declared colour, none or url() value; null for the kinds
// the paint parsers never give. none is transparent; a url() keeps its
// address as written (it names an element of the document) with no colour.
SVGPaint* declaredPaint(const Pair& pair)
{
    auto* paint = new SVGPaint;
    switch (pair.valueKind) {
    case Pair::kNone:
        return paint;
    case Pair::kColor:
        paint->color = Color::fromPayload(pair.value);
        return paint;
    case Pair::kNamedColor:
        if (pair.keywordValue() == kNamedColorCurrentColor)
            paint->kind = SVGPaint::CurrentColor;
        else
            paint->color = namedColorToColor(pair.keywordValue());
        return paint;
    case Pair::kUrl:
        paint->url = reinterpret_cast<String*>(pair.value);
        return paint;
    default:
        return nullptr;
    }
}

// fill and stroke. initial is the paint of an undeclared one: opaque black
// for fill, transparent (none) for stroke. inherit and unset take the
// parent's record itself.
void applyPaint(PropertyApplication& application, const Pair& pair, bool isFill)
{
    ComputedStyle& style = *application.style;
    const SVGPaint* current = isFill ? style.fill() : style.stroke();
    auto store = [&](SVGPaint* paint) { isFill ? style.setFillPaint(paint) : style.setStrokePaint(paint); };
    SVGPaint* paint = nullptr;
    switch (pair.valueKind) {
    case Pair::kInherit:
    case Pair::kUnset: {
        const ComputedStyle& parent = *application.parentStyle;
        if (const ComputedStyleSharedData* shared = parent.sharedData()) {
            SVGPaint* inherited = isFill ? shared->m_fill : shared->m_stroke;
            if (inherited != current)
                store(inherited);
            return;
        }
        // A parent without a block reads the defaults.
        paint = new SVGPaint(*(isFill ? parent.fill() : parent.stroke()));
        break;
    }
    case Pair::kInitial:
        paint = new SVGPaint;
        if (isFill)
            paint->color = Color(0, 0, 0, 255);
        break;
    default:
        paint = declaredPaint(pair);
        break;
    }
    if (paint && !paint->equals(*current))
        store(paint);
}

void applyStopColor(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
    case Pair::kNone:
        // Opaque black, as a stop without the property reads.
        return style.setStopColor(nullptr);
    case Pair::kInherit: {
        const ComputedStyleRareDataEntry* entry = application.parentStyle->findRareData(RareDataKind::StopColor);
        style.setStopColor(entry ? static_cast<SVGPaint*>(entry->record()) : nullptr);
        return markExplicitInheritance(application);
    }
    case Pair::kColor:
    case Pair::kNamedColor:
        // currentColor is turned into the element's colour by the fix-up.
        return style.setStopColor(declaredPaint(pair));
    default:
        return;
    }
}

void applyStopOpacity(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        return style.removeRareData(RareDataKind::StopOpacity);
    case Pair::kInherit:
        style.setStopOpacity(application.parentStyle->stopOpacity());
        return markExplicitInheritance(application);
    default:
        if (isOpacityValue(pair))
            style.setStopOpacity(clampOpacity(pair.floatValue()));
        return;
    }
}

// fill-opacity and stroke-opacity, both clamped to [0, 1]: painting scales
// an 8-bit alpha by them.
void applyPaintOpacity(PropertyApplication& application, const Pair& pair, bool isFill)
{
    ComputedStyle& style = *application.style;
    const ComputedStyle& parent = *application.parentStyle;
    float value;
    switch (pair.valueKind) {
    case Pair::kInitial:
        value = 1;
        break;
    case Pair::kInherit:
    case Pair::kUnset:
        value = isFill ? parent.fillOpacity() : parent.strokeOpacity();
        if (!isFill && pair.valueKind == Pair::kInherit)
            markExplicitInheritance(application);
        break;
    default:
        if (!isOpacityValue(pair))
            return;
        value = clampOpacity(pair.floatValue());
        break;
    }
    isFill ? style.setFillOpacity(value) : style.setStrokeOpacity(value);
}

void applyFillRule(PropertyApplication& application, const Pair& pair)
{
    switch (pair.valueKind) {
    case Pair::kInitial:
        return application.style->setFillRule(0);
    case Pair::kInherit:
    case Pair::kUnset:
        return application.style->setFillRule(application.parentStyle->fillRule());
    case Pair::kFillRule:
        return application.style->setFillRule(pair.keywordValue());
    default:
        return;
    }
}

void applyStrokeWidth(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
        return style.setStrokeWidth(Length(1, Length::Fixed));
    case Pair::kInherit:
    case Pair::kUnset:
        return style.setStrokeWidth(application.parentStyle->strokeWidth());
    default: {
        Length width;
        if (!CSSStyleValuePair::valueToLength(pair, width))
            width = Length();
        return style.setStrokeWidth(width);
    }
    }
}

// stroke-linecap, stroke-linejoin and stroke-miterlimit: inherited, so
// unset takes the parent's value as inherit does.
void applyStrokeShape(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    const ComputedStyle& parent = *application.parentStyle;
    Key key = pair.key();
    bool fromParent = pair.valueKind == Pair::kInherit || pair.valueKind == Pair::kUnset;
    if (pair.valueKind == Pair::kInherit)
        markExplicitInheritance(application);
    if (key == Key::StrokeMiterlimit) {
        if (pair.valueKind == Pair::kInitial)
            style.setStrokeMiterLimit(4);
        else if (fromParent)
            style.setStrokeMiterLimit(parent.strokeMiterLimit());
        else if (pair.valueKind == Pair::kNumber)
            style.setStrokeMiterLimit(pair.floatValue());
        return;
    }
    bool cap = key == Key::StrokeLinecap;
    int32_t value;
    if (pair.valueKind == Pair::kInitial)
        value = cap ? 0 : 2;
    else if (fromParent)
        value = cap ? parent.strokeLineCap() : parent.strokeLineJoin();
    else
        value = static_cast<int32_t>(pair.keywordValue());
    cap ? style.setStrokeLineCap(value) : style.setStrokeLineJoin(value);
}

// The rare kind of a geometry property.
RareDataKind geometryKind(Key key)
{
    switch (key) {
    case Key::X:
        return RareDataKind::X;
    case Key::Y:
        return RareDataKind::Y;
    case Key::X1:
        return RareDataKind::X1;
    case Key::Y1:
        return RareDataKind::Y1;
    case Key::X2:
        return RareDataKind::X2;
    case Key::Y2:
        return RareDataKind::Y2;
    case Key::R:
        return RareDataKind::R;
    case Key::Rx:
        return RareDataKind::Rx;
    case Key::Ry:
        return RareDataKind::Ry;
    case Key::Cx:
        return RareDataKind::Cx;
    default:
        return RareDataKind::Cy;
    }
}

void applyGeometry(PropertyApplication& application, const Pair& pair)
{
    RareDataKind kind = geometryKind(pair.key());
    Length value;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        value = Length(0, Length::Fixed);
        break;
    case Pair::kInherit:
        value = application.parentStyle->svgGeometry(kind);
        markExplicitInheritance(application);
        break;
    default:
        // A value that is no length is auto.
        if (!CSSStyleValuePair::valueToLength(pair, value))
            value = Length();
        break;
    }
    application.style->setSVGGeometry(kind, value);
}

void applyPathData(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
        return style.setPathData(String::emptyString);
    case Pair::kInherit:
        style.setPathData(application.parentStyle->pathData());
        return markExplicitInheritance(application);
    case Pair::kPath:
        return style.setPathData(reinterpret_cast<String*>(pair.value));
    default:
        return;
    }
}

} // namespace StyleSVGDetail

void applySVGProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace StyleSVGDetail;
    switch (pair.key()) {
    case Key::Fill:
        return applyPaint(application, pair, true);
    case Key::Stroke:
        return applyPaint(application, pair, false);
    case Key::FillOpacity:
        return applyPaintOpacity(application, pair, true);
    case Key::StrokeOpacity:
        return applyPaintOpacity(application, pair, false);
    case Key::FillRule:
        return applyFillRule(application, pair);
    case Key::StopColor:
        return applyStopColor(application, pair);
    case Key::StopOpacity:
        return applyStopOpacity(application, pair);
    case Key::StrokeWidth:
        return applyStrokeWidth(application, pair);
    case Key::StrokeLinecap:
    case Key::StrokeLinejoin:
    case Key::StrokeMiterlimit:
        return applyStrokeShape(application, pair);
    case Key::X:
    case Key::Y:
    case Key::X1:
    case Key::Y1:
    case Key::X2:
    case Key::Y2:
    case Key::R:
    case Key::Rx:
    case Key::Ry:
    case Key::Cx:
    case Key::Cy:
        return applyGeometry(application, pair);
    case Key::D:
        return applyPathData(application, pair);
    default:
        return;
    }
}

} // namespace Quendril
