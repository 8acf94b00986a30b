// The SVG element and attribute names whose letter case matters, in one
// table, with the spelling each element class reads.
//
// Markup reaches the elements three ways. The HTML tree builder lower-cases
// every name, keeps element names lower-case (clippath, lineargradient) and
// gives back their mixed case to the attribute names marked restored below;
// the XML builder behind DOMParser and createElementNS keep names as they are
// written. The factory and the attribute hooks look names up here, so the
// three ways reach the same class and the same attribute reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

class QualifiedName;
class String;

// The element names of the factory's rows.
enum class SVGTag : uint8_t {
    Svg,
    Rect,
    G,
    Path,
    Circle,
    Polygon,
    Polyline,
    Image,
    Text,
    Style,
    Line,
    Ellipse,
    Use,
    Defs,
    LinearGradient,
    RadialGradient,
    Stop,
    ClipPath,
    Script,
    Mask,
    TSpan,
    Marker,
    Switch,
    Animate,
    // A name of no row.
    Other,
};

// The row of an element's local name: its spelling in the SVG standard, or
// for a name with capitals also its all-lower-case form (exact otherwise:
// "CLIPPATH" and "Rect" name no row).
SVGTag svgTagOf(const String* localName);
// The standard spelling of a row ("clipPath"); "" for Other.
const char* svgTagName(SVGTag);

// The attribute names with capitals that element classes read.
enum class SVGAttribute : uint8_t {
    ViewBox,
    PreserveAspectRatio,
    GradientUnits,
    SpreadMethod,
    GradientTransform,
    MarkerUnits,
    ClipPathUnits,
    AttributeName,
    CalcMode,
    PatternUnits,
    PatternContentUnits,
    PatternTransform,
    MaskUnits,
    MaskContentUnits,
    Count,
};

// The standard spelling ("viewBox").
const char* svgAttributeName(SVGAttribute);
// Whether the HTML tree builder gives the name its mixed case back; the
// others arrive from HTML lower-cased.
bool svgAttributeRestoredByHTMLParser(SVGAttribute);

// Whether name is the attribute: no prefix, no namespace (null or empty),
// and the standard spelling, or the lower-case form of a name the HTML tree
// builder leaves lower-case (attributename and attributeName both read as
// attributeName; viewbox is not viewBox).
bool isSVGAttribute(const QualifiedName&, SVGAttribute);

// The name of an attribute without prefix or namespace.
QualifiedName plainAttributeName(const char* localName);

// Whether name is the attribute of this local name without prefix or
// namespace (null or empty), exactly as spelt; for the names whose case
// does not matter ("x", "fill", "stroke-width").
bool isPlainAttribute(const QualifiedName&, const char* localName, size_t length);
template<size_t N> bool isPlainAttribute(const QualifiedName& name, const char (&localName)[N])
{
    return isPlainAttribute(name, localName, N - 1);
}

} // namespace Quendril
