// One transform function of an SVG transform list as scripts see it: its
// kind, its arguments, a live DOMMatrix and the setters that replace the
// function. A transform belongs to an owner element and, while it sits in a
// list, to the attribute that list mirrors: a change made through a setter
// (or through the live matrix) asks the owner to write that attribute again.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/QualifiedName.h"

#include <cstdint>

class SkMatrix;

namespace Quendril {

class CSSStyleValueList;
class DOMMatrix;
class DOMMatrixReadOnly;
class SVGElement;
class String;

class SVGTransform final : public ScriptWrappable {
public:
    // The type constants of the interface.
    enum Type : uint16_t {
        Unknown = 0,
        Matrix = 1,
        Translate = 2,
        Scale = 3,
        Rotate = 4,
        SkewX = 5,
        SkewY = 6,
    };

    // kind is a transform function kind (CSSTransformFunctionList); arguments
    // may be null (the identity matrix of createSVGTransform).
    SVGTransform(SVGElement* owner, const QualifiedName& attributeName, uint32_t kind, CSSStyleValueList* arguments,
        bool readOnly);
    QUENDRIL_WRAPPER_OF(SVGTransform)
    ScriptBindingInstance* scriptBindingInstance() override;

    // Each first takes in a change a script made to the live matrix (which
    // throws on a read-only transform).
    uint16_t type();
    DOMMatrix* matrix();
    // The angle of rotate, skewX and skewY; 0 for the others.
    float angle();

    // Replace the function; NoModificationAllowedError (7) on a read-only
    // transform, the TypeError "The provided float value is non-finite" for
    // a NaN or infinite argument (setMatrix checks nothing).
    void setMatrix(DOMMatrixReadOnly*);
    void setTranslate(float tx, float ty);
    void setScale(float sx, float sy);
    void setRotate(float angle, float cx, float cy);
    void setSkewX(float angle);
    void setSkewY(float angle);

    uint32_t functionKind() const { return m_kind; }
    CSSStyleValueList* functionArguments() const { return m_arguments; }
    SVGElement* owner() const { return m_owner; }
    const QualifiedName& attributeName() const { return m_attributeName; }
    bool isReadOnly() const { return m_readOnly; }
    bool isDetached() const;
    void detach();
    void attach(SVGElement* owner, const QualifiedName& attributeName);

    // The function's text: name(arguments separated by one space).
    String* toString() const;
    // The 2D part of the function's matrix, for drawing: the CSS kinds
    // (translateX, scale3d, skew, ...) included; identity for the others.
    void toSkMatrix(SkMatrix&) const;

    // The interface's name of a kind ("" for 0); fatal outside 0 to 18.
    static const char* functionName(uint32_t kind);
    // The type constant of a kind.
    static uint16_t typeOfKind(uint32_t kind);

private:
    void updateMatrix();
    void takeInLiveMatrixChange();
    void checkWritable() const;
    void replaceFunction(uint32_t kind, CSSStyleValueList* arguments);

    SVGElement* m_owner;
    QualifiedName m_attributeName;
    uint32_t m_kind;
    CSSStyleValueList* m_arguments;
    DOMMatrix* m_matrix;
    // The matrix as last computed, in column order.
    double m_snapshot[16];
    bool m_readOnly;
};

} // namespace Quendril
