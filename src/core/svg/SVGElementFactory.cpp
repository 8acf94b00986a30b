// Document::createSVGElement, the one place where SVG elements come into
// being: the HTML tree builder, createElementNS, the XML builder behind
// DOMParser and cloning all end here. The class follows the local name's row
// of the SVG name table; prefix and namespace are kept as given.
#include "core/dom/Document.h"
#include "core/svg/SVGAnimateElement.h"
#include "core/svg/SVGContainerElements.h"
#include "core/svg/SVGDefsElement.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGGElement.h"
#include "core/svg/SVGGradientElements.h"
#include "core/svg/SVGImageElement.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGPathElement.h"
#include "core/svg/SVGSVGElement.h"
#include "core/svg/SVGScriptElement.h"
#include "core/svg/SVGShapeElements.h"
#include "core/svg/SVGStopElement.h"
#include "core/svg/SVGStyleElement.h"
#include "core/svg/SVGTextElements.h"
#include "core/svg/SVGUseElement.h"

namespace Quendril {

// Only the local name selects the class, so "svg:rect" and "rect" both give an SVGRectElement, and
// the full name goes on to the constructor. The namespace is not checked: the caller must already
// have decided that the element is an SVG one. The result is a new element with this document as
// its owner, not yet inserted anywhere.
SVGElement* Document::createSVGElement(const QualifiedName& name)
{
    switch (svgTagOf(name.localName())) {
    case SVGTag::Svg:
        return new SVGSVGElement(this, name);
    case SVGTag::Rect:
        return new SVGRectElement(this, name);
    // SVGGElement differs from the plain SVGElement only in its answers to two queries. As a
    // graphics element it maps display and starts the animation children inserted under it.
    case SVGTag::G:
        return new SVGGElement(this, name);
    case SVGTag::Path:
        return new SVGPathElement(this, name);
    case SVGTag::Circle:
        return new SVGCircleElement(this, name);
    case SVGTag::Polygon:
        return new SVGPolygonElement(this, name);
    case SVGTag::Polyline:
        return new SVGPolylineElement(this, name);
    case SVGTag::Image:
        return new SVGImageElement(this, name);
    case SVGTag::Text:
        return new SVGTextElement(this, name);
    case SVGTag::Style:
        return new SVGStyleElement(this, name);
    case SVGTag::Line:
        return new SVGLineElement(this, name);
    case SVGTag::Ellipse:
        return new SVGEllipseElement(this, name);
    case SVGTag::Defs:
        return new SVGDefsElement(this, name);
    case SVGTag::LinearGradient:
        return new SVGLinearGradientElement(this, name);
    case SVGTag::RadialGradient:
        return new SVGRadialGradientElement(this, name);
    case SVGTag::Stop:
        return new SVGStopElement(this, name);
    case SVGTag::ClipPath:
        return new SVGClipPathElement(this, name);
    case SVGTag::Script:
        return new SVGScriptElement(this, name);
    case SVGTag::Mask:
        return new SVGMaskElement(this, name);
    case SVGTag::TSpan:
        return new SVGTSpanElement(this, name);
    case SVGTag::Marker:
        return new SVGMarkerElement(this, name);
    case SVGTag::Switch:
        return new SVGSwitchElement(this, name);
    case SVGTag::Animate:
        return new SVGAnimateElement(this, name);
    case SVGTag::Use:
        return new SVGUseElement(this, name);
    // A tag without a case of its own lands here too, so a new element class has no effect until
    // it gets one. The plain SVGElement keeps the default answers: fill, stroke, opacity,
    // transform, clip-path and mask become style, while x, y, width, height and display do not,
    // and animation children are not started.
    default:
        // Names of no row.
        return new SVGElement(this, name);
    }
}

} // namespace Quendril
