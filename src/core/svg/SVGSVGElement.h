// The svg element: the root of an SVG fragment (an inline svg in HTML, the
// document element of an SVG image or an XML document) and, nested, a new
// viewport. It parses viewBox, answers the default preserveAspectRatio of a
// viewport, gives width and height style from the viewBox when the author
// gave neither, and makes free-standing SVG values for scripts.
#pragma once

#include "core/dom/CollectedArray.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGLengthSlots.h"

namespace Quendril {

class DOMMatrix;
class DOMPoint;
class SVGAngle;
class SVGAnimatedLength;
class SVGLength;
class SVGNumber;
class SVGTransform;
class SVGUseElement;

class SVGSVGElement final : public SVGElement {
public:
    struct ViewBox {
        float minX { 0 };
        float minY { 0 };
        float width { 0 };
        float height { 0 };
    };

    SVGSVGElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(SVGSVGElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The base rows, then, for an element with a viewBox and neither a width
    // nor a height attribute, width and height as percentages that keep the
    // viewBox's ratio with the longer side at 100%.
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    // x, y, width and height write their length's text.
    void synchronizeAttribute(const QualifiedName&) override;

    bool mapsPositionAttributes() const override { return true; }
    bool mapsSizeAttributes() const override { return true; }
    bool hasPreserveAspectRatio() const override { return true; }
    bool isGraphicsElement() const override { return true; }
    bool acceptsClipPath() const override { return false; }
    // Without a preserveAspectRatio attribute: xMidYMid when the element has
    // a viewBox attribute (valid or not), else none.
    int32_t preserveAspectRatioAlign() const override;
    int32_t preserveAspectRatioMeetOrSlice() const override { return SVGElement::preserveAspectRatioMeetOrSlice(); }

    // A valid viewBox of some size: four numbers, the width and height not
    // negative and not both 0. The numbers stay after a later invalid text.
    bool hasViewBox() const { return m_hasViewBox; }
    const ViewBox& viewBox() const { return m_viewBox; }
    // Reads a viewBox text: exactly four numbers separated by white space
    // and commas, the third and fourth not negative.
    static bool parseViewBox(const String* text, ViewBox&);

    // The use pass of the style resolver: every use element below (nested
    // svg elements included, shadow trees not) whose copy is out of date
    // copies its target again, in document order; the list then holds each
    // use element with the element it shows.
    void rebuildUseReferences();
    struct UseReference {
        SVGUseElement* use;
        Element* target;
    };
    const CollectedArray<UseReference>& useReferences() const { return m_useReferences; }
    // A child left node: the use elements that show node or an element
    // around it copy their target again at the next style pass.
    void useReferenceNodeRemoved(Node* parent, Node* child);

    // ---- Script-visible members ----------------------------------------------
    SVGAnimatedLength* x();
    SVGAnimatedLength* y();
    SVGAnimatedLength* width();
    SVGAnimatedLength* height();
    // The viewBox attribute, "" when absent.
    String* viewBoxText() const;
    void setViewBoxText(String*);
    // Values owned by this element and bound to no attribute.
    SVGNumber* createSVGNumber();
    SVGLength* createSVGLength();
    SVGAngle* createSVGAngle();
    // A detached identity transform of kind matrix without arguments.
    SVGTransform* createSVGTransform();
    // A new identity matrix and a new point at the origin (w 1), in the
    // element's context.
    DOMMatrix* createSVGMatrix();
    DOMPoint* createSVGPoint();
    // The first element below this one, in tree order, whose id is id.
    Element* getElementById(String* id) const;
    // Log that they are not supported and do nothing else.
    void pauseAnimations();
    void unpauseAnimations();

private:
    bool m_hasViewBox { false };
    ViewBox m_viewBox;
    // x, y, width and height, each read from its attribute when made.
    SVGLengthSlots<4> m_lengths;
    CollectedArray<UseReference> m_useReferences;
};

} // namespace Quendril
