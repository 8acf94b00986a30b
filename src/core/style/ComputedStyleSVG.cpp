// The SVG values a computed style keeps in its rare data: the geometry
// lengths, the path data and the gradient stop's colour and opacity.
#include "core/style/ComputedStyle.h"

#include "platform/text/String.h"

namespace Quendril {

void ComputedStyle::setSVGGeometry(RareDataKind kind, const Length& value) { *ensureLength(kind) = value; }

// Never null: a missing entry and an entry with a null record both read as the empty string.
String* ComputedStyle::pathData() const
{
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::D);
    String* text = entry ? static_cast<String*>(entry->record()) : nullptr;
    return text ? text : String::emptyString;
}

void ComputedStyle::setPathData(String* text)
{
    replaceRareData(RareDataKind::D, text ? text : String::emptyString);
}

// Without a stop colour of its own the style answers opaque black, the initial value in SVG.
const SVGPaint* ComputedStyle::stopColor() const
{
    const SVGPaint* paint = rareRecord<const SVGPaint>(RareDataKind::StopColor);
    return paint ? paint : opaqueBlackPaint();
}

void ComputedStyle::setStopColor(SVGPaint* paint) { replaceRareData(RareDataKind::StopColor, paint); }

float ComputedStyle::stopOpacity() const
{
    // The opacity sits in the entry's payload as a Length, not in a separate record; a missing
    // entry means fully opaque.
    const ComputedStyleRareDataEntry* entry = findRareData(RareDataKind::StopOpacity);
    return entry ? entry->payload.value() : 1;
}

void ComputedStyle::setStopOpacity(float value)
{
    *ensureLength(RareDataKind::StopOpacity) = Length(value, Length::Number);
}

// Turns a currentColor stop into a fixed colour. m_color must be final by then, because it is
// copied and later changes do not reach the stop. An unset stop colour is left unset and stays
// black.
void ComputedStyle::resolveStopColor()
{
    const SVGPaint* current = rareRecord<const SVGPaint>(RareDataKind::StopColor);
    if (!current || current->kind != SVGPaint::CurrentColor)
        return;
    auto* resolved = new SVGPaint;
    resolved->color = m_color;
    setStopColor(resolved);
}

} // namespace Quendril
