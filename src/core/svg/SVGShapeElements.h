// The six basic shapes: circle, ellipse, line, rect, polygon and polyline.
// Their geometry reaches the screen by way of style: each geometry
// attribute becomes a declaration of the property of the same name, which
// the shape frames read from the computed style (polygon and polyline
// frames read their points attribute themselves). Scripts reach the
// geometry as animated lengths made on first use; a script change writes
// the attribute, which then takes the same road into style.
#pragma once

#include "core/svg/SVGElement.h"
#include "core/svg/SVGLengthSlots.h"

namespace Quendril {

class SVGAnimatedLength;
class SVGAnimatedTransformList;

// What the six share: they are geometry elements. Circle and rect hand out
// the transform list of their transform attribute.
class SVGShapeElement : public SVGElement {
public:
    bool isGraphicsElement() const override { return true; }
    bool isGeometryElement() const override { return true; }

protected:
    using SVGElement::SVGElement;

    // The transform list, made on first use from the attribute.
    SVGAnimatedTransformList* transformList();
    // For transform: the list, when made, reads the new text; false for
    // other names.
    bool transformAttributeChanged(const QualifiedName&, String* newValue);
    // For transform: the base list writes the attribute; false for other
    // names.
    bool synchronizeTransform(const QualifiedName&);

private:
    SVGAnimatedTransformList* m_transform { nullptr };
};

class SVGCircleElement final : public SVGShapeElement {
public:
    SVGCircleElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGCircleElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    void synchronizeAttribute(const QualifiedName&) override;

    SVGAnimatedLength* cx() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* cy() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* r() { return m_lengths.get(this, 2); }
    SVGAnimatedTransformList* transform() { return transformList(); }

private:
    SVGLengthSlots<3> m_lengths;
};

class SVGEllipseElement final : public SVGShapeElement {
public:
    SVGEllipseElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGEllipseElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    void synchronizeAttribute(const QualifiedName&) override;

    SVGAnimatedLength* cx() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* cy() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* rx() { return m_lengths.get(this, 2); }
    SVGAnimatedLength* ry() { return m_lengths.get(this, 3); }

private:
    SVGLengthSlots<4> m_lengths;
};

class SVGLineElement final : public SVGShapeElement {
public:
    SVGLineElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGLineElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    void synchronizeAttribute(const QualifiedName&) override;
    bool mapsPositionAttributes() const override { return true; }
    bool mapsSizeAttributes() const override { return true; }

    SVGAnimatedLength* x1() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* y1() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* x2() { return m_lengths.get(this, 2); }
    SVGAnimatedLength* y2() { return m_lengths.get(this, 3); }

private:
    SVGLengthSlots<4> m_lengths;
};

class SVGRectElement final : public SVGShapeElement {
public:
    SVGRectElement(Document*, const QualifiedName&);
    QUENDRIL_WRAPPER_OF(SVGRectElement)

    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;
    // The base rows, then rx and ry.
    void collectPresentationAttributeStyle(CSSStyleDeclaration&, const CustomPropertyScope&) override;
    void synchronizeAttribute(const QualifiedName&) override;
    bool mapsPositionAttributes() const override { return true; }
    bool mapsSizeAttributes() const override { return true; }

    SVGAnimatedLength* x() { return m_lengths.get(this, 0); }
    SVGAnimatedLength* y() { return m_lengths.get(this, 1); }
    SVGAnimatedLength* width() { return m_lengths.get(this, 2); }
    SVGAnimatedLength* height() { return m_lengths.get(this, 3); }
    SVGAnimatedLength* rx() { return m_lengths.get(this, 4); }
    SVGAnimatedLength* ry() { return m_lengths.get(this, 5); }
    SVGAnimatedTransformList* transform() { return transformList(); }

private:
    SVGLengthSlots<6> m_lengths;
};

// Polygon and polyline: a change of points refreshes the frame, which
// reads the attribute itself; no style is involved.
class SVGPolyElement : public SVGShapeElement {
public:
    void attributeChanged(const QualifiedName&, String* oldValue, String* newValue, bool attributeAdded,
        bool attributeRemoved) override;

protected:
    using SVGShapeElement::SVGShapeElement;
};

class SVGPolygonElement final : public SVGPolyElement {
public:
    using SVGPolyElement::SVGPolyElement;
    QUENDRIL_WRAPPER_OF(SVGPolygonElement)
};

class SVGPolylineElement final : public SVGPolyElement {
public:
    using SVGPolyElement::SVGPolyElement;
    QUENDRIL_WRAPPER_OF(SVGPolylineElement)
};

} // namespace Quendril
