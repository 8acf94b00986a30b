/*
 * Builds the base and animated values behind SVG attributes and keeps the lists and enumerations
 * in step with the attribute text. A value changed by script is written to the attribute, and the
 * change that follows must not be read back over it: the length list and the enumeration mark this
 * with a reflecting flag, while the transform list compares texts. The animated lists follow the
 * attribute whoever wrote it.
 */
#include "core/svg/SVGAnimatedValues.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGException.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGLengthList.h"
#include "core/svg/SVGTransformList.h"

namespace Quendril {

template<typename Value>
SVGAnimatedObject<Value>::SVGAnimatedObject(Document* document, Value* baseVal, Value* animVal)
    : m_instance(document ? document->scriptBindingInstance() : nullptr)
    , m_baseVal(baseVal)
    , m_animVal(animVal)
{
}

template class SVGAnimatedObject<SVGAngle>;
template class SVGAnimatedObject<SVGLength>;
template class SVGAnimatedObject<SVGLengthList>;
template class SVGAnimatedObject<SVGTransformList>;

SVGAnimatedAngle::SVGAnimatedAngle(Document* document, SVGAngle* baseVal)
    : SVGAnimatedObject(document, baseVal, nullptr)
{
}

SVGAnimatedLength::SVGAnimatedLength(Document* document, SVGLength* baseVal)
    : SVGAnimatedObject(document, baseVal, nullptr)
{
}

// The view is made once, so scripts get the same object each time. This method hides the base
// class's animVal without overriding it: a call through the base type returns the base length
// itself.
SVGLength* SVGAnimatedLength::animVal()
{
    if (!m_animValView)
        m_animValView = SVGLength::createReadOnlyView(baseVal());
    return m_animValView;
}

SVGAnimatedLengthList::SVGAnimatedLengthList(Document* document, SVGLengthList* baseVal, SVGLengthList* animVal)
    : SVGAnimatedObject(document, baseVal, animVal)
{
}

SVGAnimatedLengthList* SVGAnimatedLengthList::create(SVGElement* owner, const QualifiedName& attributeName)
{
    auto* list = new SVGAnimatedLengthList(owner->ownerDocument(), new SVGLengthList(owner, attributeName),
        new SVGLengthList(owner, attributeName));
    list->baseVal()->reparse();
    list->reparseAnimVal();
    return list;
}

// Items are marked after the reparse so that those it has just read are covered; marking them
// earlier would miss these.
void SVGAnimatedLengthList::reparseAnimVal()
{
    SVGLengthList* animated = animVal();
    animated->reparse();
    for (uint64_t i = 0; i < animated->numberOfItems(); ++i)
        animated->itemOrNull(i)->setReadOnly();
    animated->setReadOnly();
}

void SVGAnimatedLengthList::attributeChanged()
{
    if (baseVal()->isReflecting())
        baseVal()->clearReflecting();
    else
        baseVal()->reparse();
    reparseAnimVal();
}

SVGAnimatedTransformList::SVGAnimatedTransformList(
    Document* document, SVGTransformList* baseVal, SVGTransformList* animVal)
    : SVGAnimatedObject(document, baseVal, animVal)
{
}

SVGAnimatedTransformList* SVGAnimatedTransformList::create(SVGElement* owner, const QualifiedName& attributeName)
{
    return new SVGAnimatedTransformList(owner->ownerDocument(), new SVGTransformList(owner, attributeName, false),
        new SVGTransformList(owner, attributeName, true));
}

void SVGAnimatedTransformList::attributeChanged(String* newValue)
{
    // The animated list follows every change (painting reads it), also one
    // the base list wrote.
    String* text = newValue ? newValue : String::emptyString;
    // When a script changed the base list, the new text equals the list's own and it is left
    // alone, while the animated list still has the old text and reloads below.
    if (baseVal() && !text->equals(baseVal()->toString()))
        baseVal()->reloadFromAttribute();
    // animVal() falls back to the base list, so the test for an own list keeps the base from being
    // reloaded here.
    if (hasOwnAnimVal() && !text->equals(animVal()->toString()))
        animVal()->reloadFromAttribute();
}

// ---- SVGAnimatedEnumeration ----------------------------------------------------------

SVGAnimatedEnumeration::SVGAnimatedEnumeration(
    SVGElement* owner, const QualifiedName& attributeName, uint16_t baseVal, uint16_t animVal, uint16_t maximum)
    : m_owner(owner)
    , m_attributeName(attributeName)
    , m_baseVal(baseVal)
    , m_animVal(animVal)
    , m_maximum(maximum)
{
}

ScriptBindingInstance* SVGAnimatedEnumeration::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

void SVGAnimatedEnumeration::setBaseVal(uint16_t value)
{
    // With a maximum of 2, the values 1 and 2 pass while 0 and 3 throw before anything is stored.
    if (!value || value > m_maximum)
        throwSVGException(m_owner, DOMException::ScriptTypeErrorAlternate,
            "The provided enumeration value is not settable.");
    // Stored before reflectToAttribute, which picks the keyword from m_baseVal.
    m_baseVal = value;
    m_animVal = value;
    reflectToAttribute();
}

void SVGAnimatedEnumeration::setValueFromAttribute(uint16_t value)
{
    m_baseVal = value;
    m_animVal = value;
}

// A name not listed, such as clipPathUnits, reaches the last line: 1 is userSpaceOnUse and any
// other value objectBoundingBox. For orient, 2 gives the text "0", since no angle is known here.
const char* SVGAnimatedEnumeration::keywordFor(const String* name, uint16_t value)
{
    if (!name || name->isEmpty())
        return nullptr;
    if (name->equals("orient"))
        return value == 1 ? "auto" : value == 2 ? "0" : nullptr;
    if (name->equals("markerUnits"))
        return value == 1 ? "userSpaceOnUse" : value == 2 ? "strokeWidth" : nullptr;
    if (name->equals("spreadMethod"))
        return value == 1 ? "pad" : value == 2 ? "reflect" : value == 3 ? "repeat" : nullptr;
    return value == 1 ? "userSpaceOnUse" : "objectBoundingBox";
}

void SVGAnimatedEnumeration::reflectToAttribute()
{
    // Set before the attribute is written, so that the owner's attributeChanged finds the flag and
    // does not parse the keyword back.
    m_reflecting = true;
    const char* keyword = keywordFor(m_attributeName.localName(), m_baseVal);
    if (keyword && m_owner)
        m_owner->setAttribute(m_attributeName, String::fromASCII(keyword));
}

} // namespace Quendril
