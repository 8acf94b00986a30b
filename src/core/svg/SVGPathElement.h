// The path element: its d attribute becomes the d property, and each new
// computed style rebuilds the element's path from the computed text, so the
// path follows style sheets as well as the attribute. The frame paints and
// hit-tests the path and never parses.
#pragma once

#include "core/svg/SVGElement.h"

namespace Quendril {

class Path;

class SVGPathElement final : public SVGElement {
public:
    SVGPathElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGPathElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The base rows, then d as a path value.
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    // Empties the path and reads the new style's d into it.
    void computeStyle(ComputedStyle* oldStyle, ComputedStyle* newStyle, void* context) override;

    bool isGraphicsElement() const override { return true; }
    bool isGeometryElement() const override { return true; }

    // The element's one path, emptied and refilled in place.
    Path* path() const { return m_path; }

private:
    Path* m_path;
};

} // namespace Quendril
