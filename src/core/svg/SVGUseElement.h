// The use element: shows a copy of another SVG element of its document. The
// reference (href or xlink:href, whichever changed last) is resolved when
// the style pass reaches the enclosing svg element, which then deep-copies
// the referenced element into the use element's shadow root. The copy never
// holds a use element, and the referenced element is never the use element
// itself nor one of its ancestors: together these rules keep references
// from forming cycles. The frames of the copy hang below the use element's
// frame, which places them at its x and y.
#pragma once

#include "core/svg/SVGElement.h"

namespace Quendril {

class SVGUseElement final : public SVGElement {
public:
    SVGUseElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGUseElement)

    // href and xlink:href store the reference and mark the element for the
    // next style pass and frame build.
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    bool mapsPositionAttributes() const override { return true; }
    bool isGroupingElement() const override { return true; }

    String* href() const { return m_href; }
    // The element whose copy the shadow tree shows, or null.
    Element* referencedElement() const { return m_target; }
    // Whether the next use pass must copy the referenced element again: the
    // reference changed, or the referenced element or something below it
    // has style work (an attribute or child of it changed).
    bool needsShadowTreeUpdate() const;
    // Resolves the reference and replaces the shadow root's copy (or empties
    // the root when nothing is referenced); returns the target. Outside a
    // rendered document the old target and copy stay.
    Element* updateShadowTree();
    // The referenced element left the tree: copy again at the next pass.
    void referenceChanged()
    {
        m_referenceChanged = true;
        setNeedsStyleRecalc(0);
    }
    // The instance root: the shadow root's one element child, or null.
    Element* instanceRoot() const;

    // Whether name is href without namespace, xlink:href, or href in the
    // XLink namespace without a prefix.
    static bool isHrefAttribute(const QualifiedName&);

private:
    // The element the reference names in this document, or null.
    Element* resolveReference() const;

    String* m_href;
    Element* m_target { nullptr };
    bool m_referenceChanged { true };
};

} // namespace Quendril
