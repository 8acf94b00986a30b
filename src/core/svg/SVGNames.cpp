/*
 * Looks up element and attribute names in two constant tables. Element names are found by
 * scanning, in either direction between spelling and tag, while attributes index their table
 * directly by enum value. The comparisons are exact, and lower-case forms match only where a row
 * allows them. Attribute matches also require a name without prefix or namespace, a test that both
 * attribute predicates share.
 */
#include "core/svg/SVGNames.h"

#include "core/dom/QualifiedName.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

namespace {

// A null lowerCase means the spelling has no capitals and is the one form accepted.
struct TagRow {
    const char* spelling;
    // The form the HTML tree builder produces, for a spelling with capitals.
    const char* lowerCase;
    SVGTag tag;
};

// In the factory's order.
const TagRow tagRows[] = {
    { "svg", nullptr, SVGTag::Svg },
    { "rect", nullptr, SVGTag::Rect },
    { "g", nullptr, SVGTag::G },
    { "path", nullptr, SVGTag::Path },
    { "circle", nullptr, SVGTag::Circle },
    { "polygon", nullptr, SVGTag::Polygon },
    { "polyline", nullptr, SVGTag::Polyline },
    { "image", nullptr, SVGTag::Image },
    { "text", nullptr, SVGTag::Text },
    { "style", nullptr, SVGTag::Style },
    { "line", nullptr, SVGTag::Line },
    { "ellipse", nullptr, SVGTag::Ellipse },
    { "use", nullptr, SVGTag::Use },
    { "defs", nullptr, SVGTag::Defs },
    { "linearGradient", "lineargradient", SVGTag::LinearGradient },
    { "radialGradient", "radialgradient", SVGTag::RadialGradient },
    { "stop", nullptr, SVGTag::Stop },
    { "clipPath", "clippath", SVGTag::ClipPath },
    { "script", nullptr, SVGTag::Script },
    { "mask", nullptr, SVGTag::Mask },
    { "tspan", nullptr, SVGTag::TSpan },
    { "marker", nullptr, SVGTag::Marker },
    { "switch", nullptr, SVGTag::Switch },
    { "animate", nullptr, SVGTag::Animate },
};

// A row is found by position, not by a stored enum value, so rows must move together with
// SVGAttribute. The flag decides whether isSVGAttribute accepts the lower-case form.
struct AttributeRow {
    const char* spelling;
    const char* lowerCase;
    bool restoredByHTMLParser;
};

// In SVGAttribute order.
const AttributeRow attributeRows[] = {
    { "viewBox", "viewbox", true },
    { "preserveAspectRatio", "preserveaspectratio", true },
    { "gradientUnits", "gradientunits", true },
    { "spreadMethod", "spreadmethod", true },
    { "gradientTransform", "gradienttransform", true },
    { "markerUnits", "markerunits", true },
    { "clipPathUnits", "clippathunits", true },
    { "attributeName", "attributename", false },
    { "calcMode", "calcmode", false },
    { "patternUnits", "patternunits", true },
    { "patternContentUnits", "patterncontentunits", true },
    { "patternTransform", "patterntransform", true },
    { "maskUnits", "maskunits", true },
    { "maskContentUnits", "maskcontentunits", true },
};
// Catches a missing or extra row, but not two rows swapped; the order has to be kept by hand.
static_assert(sizeof(attributeRows) / sizeof(attributeRows[0]) == static_cast<size_t>(SVGAttribute::Count),
    "one row per attribute");

bool spelledAs(const String* name, const char* text)
{
    // The null test lets callers pass a row's lowerCase without looking at it first.
    return text && name->equals(text, std::strlen(text));
}

bool hasNoPrefixOrNamespace(const QualifiedName& name)
{
    // An empty namespace string counts the same as a null one.
    return !name.prefix() && (!name.namespaceURI() || name.namespaceURI()->isEmpty());
}

} // namespace

SVGTag svgTagOf(const String* localName)
{
    if (!localName)
        return SVGTag::Other;
    for (const TagRow& row : tagRows) {
        // Both forms lead to one tag: "clipPath" matches the first test and "clippath" the second,
        // while "Clippath" matches neither and ends as Other.
        if (spelledAs(localName, row.spelling) || spelledAs(localName, row.lowerCase))
            return row.tag;
    }
    return SVGTag::Other;
}

const char* svgTagName(SVGTag tag)
{
    for (const TagRow& row : tagRows) {
        if (row.tag == tag)
            return row.spelling;
    }
    // Other has no row, so it falls through to here.
    return "";
}

const char* svgAttributeName(SVGAttribute attribute)
{
    // The value must be a real attribute: Count would index one past the last row.
    return attributeRows[static_cast<size_t>(attribute)].spelling;
}

bool svgAttributeRestoredByHTMLParser(SVGAttribute attribute)
{
    return attributeRows[static_cast<size_t>(attribute)].restoredByHTMLParser;
}

bool isSVGAttribute(const QualifiedName& name, SVGAttribute attribute)
{
    if (!hasNoPrefixOrNamespace(name))
        return false;
    const AttributeRow& row = attributeRows[static_cast<size_t>(attribute)];
    // For "viewbox" the first test fails and the row's true flag blocks the second, so the result
    // is false. For "calcmode" the flag is false and the lower-case form matches.
    return spelledAs(name.localName(), row.spelling)
        || (!row.restoredByHTMLParser && spelledAs(name.localName(), row.lowerCase));
}

QualifiedName plainAttributeName(const char* localName)
{
    return QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(localName));
}

bool isPlainAttribute(const QualifiedName& name, const char* localName, size_t length)
{
    // The length excludes the terminating null; the array overload in the header passes N - 1 for
    // this reason. The local name is dereferenced, so it must not be null.
    return hasNoPrefixOrNamespace(name) && name.localName()->equals(localName, length);
}

} // namespace Quendril
