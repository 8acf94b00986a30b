// The animated wrappers through which scripts reach SVG attribute values:
// each has a base value and an animated value. The engine runs no SVG
// attribute animation of its own, so there is no timeline: the object
// wrappers hold their base object and, for the lists, a read-only second
// object for the animated value; the enumeration holds two small numbers.
// Elements create their wrappers once and keep them.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/QualifiedName.h"

#include <cstdint>

namespace Quendril {

class Document;
class SVGAngle;
class SVGElement;
class SVGLength;
class SVGLengthList;
class SVGTransformList;

// What the four object wrappers share: the binding instance of the element's
// document, taken at construction, and the two values.
template<typename Value> class SVGAnimatedObject : public ScriptWrappable {
public:
    ScriptBindingInstance* scriptBindingInstance() override { return m_instance; }

    Value* baseVal() const { return m_baseVal; }
    // A wrapper without an animated value of its own shows its base value.
    Value* animVal() const { return m_animVal ? m_animVal : m_baseVal; }
    bool hasOwnAnimVal() const { return m_animVal; }

protected:
    SVGAnimatedObject(Document*, Value* baseVal, Value* animVal);

private:
    ScriptBindingInstance* m_instance;
    Value* m_baseVal;
    Value* m_animVal;
};

// The marker's orient angle.
class SVGAnimatedAngle final : public SVGAnimatedObject<SVGAngle> {
public:
    SVGAnimatedAngle(Document*, SVGAngle* baseVal);
    QUENDRIL_WRAPPER_OF(SVGAnimatedAngle)
};

// One length bound to its attribute (shapes, gradients, image, mask, svg).
// It has no animated length of its own: its animated value is a read-only
// view of the base length, made on first use and kept.
class SVGAnimatedLength final : public SVGAnimatedObject<SVGLength> {
public:
    SVGAnimatedLength(Document*, SVGLength* baseVal);
    QUENDRIL_WRAPPER_OF(SVGAnimatedLength)

    SVGLength* animVal();

private:
    SVGLength* m_animValView { nullptr };
};

// A length list bound to its attribute, and a second list for the same
// attribute, read-only with read-only items, as the animated value.
class SVGAnimatedLengthList final : public SVGAnimatedObject<SVGLengthList> {
public:
    // Both lists made for the owner's attribute and read from it.
    static SVGAnimatedLengthList* create(SVGElement* owner, const QualifiedName& attributeName);
    SVGAnimatedLengthList(Document*, SVGLengthList* baseVal, SVGLengthList* animVal);
    QUENDRIL_WRAPPER_OF(SVGAnimatedLengthList)

    // After the attribute changed: both lists read it again, unless the base
    // list wrote it (its reflecting flag is then cleared instead).
    void attributeChanged();

private:
    void reparseAnimVal();
};

// The transform lists of transform (gradientTransform on gradients): the
// base list and one made as an animated value.
class SVGAnimatedTransformList final : public SVGAnimatedObject<SVGTransformList> {
public:
    // A writable base list and a read-only animated list, both loaded from
    // the owner's attribute.
    static SVGAnimatedTransformList* create(SVGElement* owner, const QualifiedName& attributeName);
    SVGAnimatedTransformList(Document*, SVGTransformList* baseVal, SVGTransformList* animVal);
    QUENDRIL_WRAPPER_OF(SVGAnimatedTransformList)

    // After the attribute changed: each list whose text differs loads it
    // again (the base list is left alone when it wrote the text).
    void attributeChanged(String* newValue);
};

// An attribute of a few keywords, numbered from 1 to a maximum.
class SVGAnimatedEnumeration final : public ScriptWrappable {
public:
    SVGAnimatedEnumeration(SVGElement* owner, const QualifiedName& attributeName, uint16_t baseVal, uint16_t animVal,
        uint16_t maximum);
    QUENDRIL_WRAPPER_OF(SVGAnimatedEnumeration)
    ScriptBindingInstance* scriptBindingInstance() override;

    uint16_t baseVal() const { return m_baseVal; }
    uint16_t animVal() const { return m_animVal; }
    uint16_t maximum() const { return m_maximum; }
    // The script setter: 0 or a value above the maximum is the TypeError
    // "The provided enumeration value is not settable."; otherwise both
    // values change and the attribute is written.
    void setBaseVal(uint16_t);
    // After the owner parsed the attribute: both values, no check, no write.
    void setValueFromAttribute(uint16_t);
    // Writes the keyword of the value into the attribute.
    void reflectToAttribute();
    bool isReflecting() const { return m_reflecting; }
    void clearReflecting() { m_reflecting = false; }
    // The keyword written for a value of the attribute, null for none.
    static const char* keywordFor(const String* attributeLocalName, uint16_t value);

private:
    SVGElement* m_owner;
    QualifiedName m_attributeName;
    uint16_t m_baseVal;
    uint16_t m_animVal;
    uint16_t m_maximum;
    bool m_reflecting { false };
};

} // namespace Quendril
