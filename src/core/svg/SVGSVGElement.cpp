/*
 * Keeps the svg element's viewBox and lengths in step with its attributes, derives a default size
 * from the viewBox, and tracks which use elements below show which targets. attributeChanged
 * stores the parsed viewBox, and collectPresentationAttributeStyle later reads only that stored
 * result. The use list is filled by rebuildUseReferences and read by useReferenceNodeRemoved, so a
 * removal is matched against the targets found in the last rebuild. The remaining methods mostly
 * make unattached SVG and geometry values for scripts.
 */
#include "core/svg/SVGSVGElement.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/dom/DOMMatrix.h"
#include "core/dom/DOMPoint.h"
#include "core/svg/SVGAnimatedValues.h"
#include "core/svg/SVGLength.h"
#include "core/svg/SVGNames.h"
#include "core/svg/SVGTransform.h"
#include "core/svg/SVGUseElement.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"

#include <string>

namespace Quendril {

namespace {

// The order is fixed: x(), y(), width() and height() ask m_lengths for slots 0 to 3 by position.
const char* const lengthNames[4] = { "x", "y", "width", "height" };

QualifiedName nullName()
{
    return QualifiedName(nullptr, nullptr, String::emptyString);
}

QualifiedName viewBoxName()
{
    return QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(svgAttributeName(SVGAttribute::ViewBox)));
}

bool hasPlainAttribute(const Element& element, const char* name, size_t length)
{
    for (size_t i = 0; i < element.attributeCount(); ++i) {
        if (isPlainAttribute(element.attributeAt(i).name(), name, length))
            return true;
    }
    return false;
}

bool hasSVGAttribute(const Element& element, SVGAttribute attribute)
{
    for (size_t i = 0; i < element.attributeCount(); ++i) {
        if (isSVGAttribute(element.attributeAt(i).name(), attribute))
            return true;
    }
    return false;
}

// The value is a fraction, so 0.5 stands for 50%.
CSSStyleValuePair percentagePair(CSSStyleValuePair::KeyKind key, float fraction)
{
    CSSStyleValuePair pair;
    pair.setKey(key);
    pair.valueKind = CSSStyleValuePair::kPercentage;
    pair.setFloatValue(fraction);
    return pair;
}

} // namespace

SVGSVGElement::SVGSVGElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , m_lengths(lengthNames)
{
}

// Writes out only on success, so a failed parse leaves the caller's value alone. Runs of
// separators count as one, which makes "0,,0 10 10" valid.
bool SVGSVGElement::parseViewBox(const String* text, ViewBox& out)
{
    // The tokens between runs of white space and commas; a fifth token ends
    // the reading, so a long text costs one pass at most.
    std::string bytes = text->toUTF8String();
    float numbers[4];
    size_t count = 0;
    const char* cursor = bytes.data();
    const char* end = cursor + bytes.size();
    while (true) {
        while (cursor < end && (*cursor == ',' || isCSSValueWhiteSpace(static_cast<unsigned char>(*cursor))))
            ++cursor;
        if (cursor == end)
            break;
        const char* start = cursor;
        while (cursor < end && *cursor != ',' && !isCSSValueWhiteSpace(static_cast<unsigned char>(*cursor)))
            ++cursor;
        if (count == 4)
            return false;
        CSSValueScanner scanner(start, static_cast<size_t>(cursor - start));
        if (!parseNumber(scanner) || !scanner.atEnd() || !isFiniteCSSNumber(scanner.number))
            return false;
        // Only the third and fourth numbers are sizes: "-5 -5 10 10" passes, "0 0 -10 10" does
        // not.
        if (count >= 2 && scanner.number < 0)
            return false;
        numbers[count++] = scanner.number;
    }
    if (count != 4)
        return false;
    out = { numbers[0], numbers[1], numbers[2], numbers[3] };
    return true;
}

void SVGSVGElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    // A removal is passed on as null, whatever newValue holds.
    m_lengths.attributeChanged(name, removed ? nullptr : newValue);
    if (!isSVGAttribute(name, SVGAttribute::ViewBox))
        return;
    // The flag drops first and comes back only for a usable text. Parsing into a local keeps the
    // earlier numbers in m_viewBox when the new text is invalid.
    m_hasViewBox = false;
    ViewBox parsed;
    if (!removed && newValue && parseViewBox(newValue, parsed)) {
        // One positive side is enough: "0 0 100 0" sets the flag, "0 0 0 0" does not.
        m_viewBox = parsed;
        // A viewBox of no size shows nothing and counts as none.
        m_hasViewBox = parsed.width > 0 || parsed.height > 0;
    }
    setNeedsStyleRecalc(0);
    setNeedsRepaint();
}

void SVGSVGElement::collectPresentationAttributeStyle(
    CSSStyleDeclaration& declaration, const CustomPropertyScope& scope)
{
    SVGElement::collectPresentationAttributeStyle(declaration, scope);
    // One of the two attributes is enough to switch the derived size off. The numbers passed are
    // the lengths of the names and must match them.
    if (!m_hasViewBox || hasPlainAttribute(*this, "width", 5) || hasPlainAttribute(*this, "height", 6))
        return;
    // m_hasViewBox rules out 0 / 0 here. A viewBox of 200 by 100 has ratio 2 and gives width 100%,
    // height 50%; 50 by 100 gives width 50%, height 100%. With a height of 0 the ratio is infinite
    // and the height becomes 0%.
    float ratio = m_viewBox.width / m_viewBox.height;
    if (ratio > 1) {
        declaration.addOrReplacePair(percentagePair(CSSStyleValuePair::KeyKind::Width, 1));
        declaration.addOrReplacePair(percentagePair(CSSStyleValuePair::KeyKind::Height, 1 / ratio));
    } else {
        declaration.addOrReplacePair(percentagePair(CSSStyleValuePair::KeyKind::Width, ratio));
        declaration.addOrReplacePair(percentagePair(CSSStyleValuePair::KeyKind::Height, 1));
    }
}

void SVGSVGElement::synchronizeAttribute(const QualifiedName& name)
{
    m_lengths.synchronize(this, name);
}

int32_t SVGSVGElement::preserveAspectRatioAlign() const
{
    if (!hasSVGAttribute(*this, SVGAttribute::PreserveAspectRatio))
        return hasSVGAttribute(*this, SVGAttribute::ViewBox) ? AlignXMidYMid : AlignNone;
    return SVGElement::preserveAspectRatioAlign();
}

SVGAnimatedLength* SVGSVGElement::x() { return m_lengths.get(this, 0); }
SVGAnimatedLength* SVGSVGElement::y() { return m_lengths.get(this, 1); }
SVGAnimatedLength* SVGSVGElement::width() { return m_lengths.get(this, 2); }
SVGAnimatedLength* SVGSVGElement::height() { return m_lengths.get(this, 3); }

String* SVGSVGElement::viewBoxText() const
{
    for (size_t i = 0; i < attributeCount(); ++i) {
        if (isSVGAttribute(attributeAt(i).name(), SVGAttribute::ViewBox))
            return attributeValueAt(i);
    }
    return String::emptyString;
}

void SVGSVGElement::setViewBoxText(String* text)
{
    // Null is written as an empty text; it does not remove the attribute.
    setAttribute(viewBoxName(), text ? text : String::emptyString);
}

SVGNumber* SVGSVGElement::createSVGNumber()
{
    return new SVGNumber(this, nullName(), 0);
}

SVGLength* SVGSVGElement::createSVGLength()
{
    return new SVGLength(this, nullName());
}

SVGAngle* SVGSVGElement::createSVGAngle()
{
    return new SVGAngle(this, nullName());
}

SVGTransform* SVGSVGElement::createSVGTransform()
{
    return new SVGTransform(this, nullName(), CSSTransformFunctionList::Matrix, nullptr, false);
}

DOMMatrix* SVGSVGElement::createSVGMatrix()
{
    return new DOMMatrix(executionContext());
}

DOMPoint* SVGSVGElement::createSVGPoint()
{
    return new DOMPoint(executionContext(), 0, 0, 0, 1);
}

Element* SVGSVGElement::getElementById(String* id) const
{
    return findElementById(this, id);
}

// The list holds plain pointers and is built afresh on each call. Passing this to traverseNext
// keeps the walk inside the element's subtree.
void SVGSVGElement::rebuildUseReferences()
{
    m_useReferences.clear();
    for (Node* node = firstChild(); node; node = node->traverseNext(this)) {
        // The test for an SVG element must stay first, because it guards the cast to Element.
        if (!node->isSVGElement() || !static_cast<Element*>(node)->isSVGUseElement())
            continue;
        auto* use = static_cast<SVGUseElement*>(node);
        if (use->needsShadowTreeUpdate()) {
            use->updateShadowTree();
            // The new copy is styled in this pass.
            use->setNeedsStyleRecalc(0);
        }
        // Asked for after the update, so the list records the target that the fresh copy was made
        // from. A use element without a target gets no entry.
        if (Element* target = use->referencedElement())
            m_useReferences.append({ use, target });
    }
}

void SVGSVGElement::useReferenceNodeRemoved(Node* parent, Node* child)
{
    for (size_t i = 0; i < m_useReferences.size(); ++i) {
        const UseReference& reference = m_useReferences[i];
        Element* target = reference.target;
        // If the target was removed itself or inside child, the use element is told that its
        // reference changed. If the removal happened within the target, which stays in place, the
        // parent is marked for a new style instead: taking a rect out of a shown g marks the g.
        if (target == child || target->isDescendantOf(child)) {
            reference.use->referenceChanged();
        } else if (parent == target || parent->isDescendantOf(target)) {
            parent->setNeedsStyleRecalc(0);
        }
    }
}

void SVGSVGElement::pauseAnimations()
{
    QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "void Quendril::SVGSVGElement::pauseAnimations()");
}

void SVGSVGElement::unpauseAnimations()
{
    QUENDRIL_LOG_WARN("Unsupported Unsupported method %s", "void Quendril::SVGSVGElement::unpauseAnimations()");
}

} // namespace Quendril
