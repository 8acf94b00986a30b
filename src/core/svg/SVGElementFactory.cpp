// Document::createSVGElement, the one place where SVG elements come into
// being: the HTML tree builder, createElementNS, the XML builder behind
// DOMParser and cloning all end here. The class follows the local name's row
// of the SVG name table; prefix and namespace are kept as given.
#include "core/dom/Document.h"
#include "core/svg/SVGDefsElement.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGGElement.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGSVGElement.h"

namespace Quendril {

SVGElement* Document::createSVGElement(const QualifiedName& name)
{
    switch (svgTagOf(name.localName())) {
    case SVGTag::Svg:
        return new SVGSVGElement(this, name);
    case SVGTag::G:
        return new SVGGElement(this, name);
    case SVGTag::Defs:
        return new SVGDefsElement(this, name);
    default:
        // The rows without a class of their own yet, and names of no row.
        return new SVGElement(this, name);
    }
}

} // namespace Quendril
