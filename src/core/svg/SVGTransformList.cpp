/*
 * Mirrors one transform attribute as a list of item objects and keeps the two in step. Loading
 * parses the attribute text into items; each change made through the list runs its checks, lets
 * takeIn settle which object is stored, edits m_items and ends in notify, which leaves the write
 * to the owner. The checks come first so that a throw leaves both list and attribute untouched.
 * Items carry the list's owner and attribute name while they belong to it, and lose that tie on
 * detach.
 */
#include "core/svg/SVGTransformList.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/values/CSSTransformFunctionList.h"
#include "core/css/values/StyleValueParsers.h"
#include "core/dom/DOMException.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGException.h"
#include "core/svg/SVGTransform.h"
#include "platform/stubs/engine/skia/SkMatrix.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

SVGTransformList::SVGTransformList(SVGElement* owner, const QualifiedName& attributeName, bool readOnly)
    : m_owner(owner)
    , m_attributeName(attributeName)
    , m_readOnly(readOnly)
{
    // Must stay in the body: the load reads the owner, the attribute name and the read-only flag
    // set above.
    reloadFromAttribute();
}

ScriptBindingInstance* SVGTransformList::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

void SVGTransformList::checkWritable() const
{
    if (m_readOnly)
        throwSVGException(m_owner, DOMException::NoModificationAllowedError);
}

void SVGTransformList::checkIndex(uint64_t index) const
{
    // On an empty list even index 0 is refused.
    if (index >= m_items.count())
        throwSVGException(m_owner, DOMException::IndexSizeError);
}

// Keeps one item object from serving two lists: a detached item is adopted as it is, so the
// script's reference stays live, while an attached one stays where it is and its kind and
// arguments seed a new item. The new item is writable because callers have already passed
// checkWritable. The item must not be null.
SVGTransform* SVGTransformList::takeIn(SVGTransform* item)
{
    if (item->isDetached()) {
        item->attach(m_owner, m_attributeName);
        return item;
    }
    return new SVGTransform(m_owner, m_attributeName, item->functionKind(), item->functionArguments(), false);
}

void SVGTransformList::detachItems()
{
    for (uint64_t i = 0; i < m_items.count(); ++i)
        m_items.at(i)->detach();
    m_items.release();
}

void SVGTransformList::notify()
{
    // Without an owner there is no attribute to write, so the change stays in the list alone.
    if (m_owner)
        m_owner->synchronizeAttribute(m_attributeName);
}

void SVGTransformList::clear()
{
    checkWritable();
    detachItems();
    notify();
}

SVGTransform* SVGTransformList::initialize(SVGTransform* newItem)
{
    checkWritable();
    // Emptying before takeIn matters when newItem is already in this list: it is detached by then,
    // so the same object is stored again, not a copy.
    detachItems();
    SVGTransform* stored = takeIn(newItem);
    m_items.insert(0, stored);
    notify();
    return stored;
}

SVGTransform* SVGTransformList::getItem(uint64_t index) const
{
    checkIndex(index);
    return m_items.at(index);
}

SVGTransform* SVGTransformList::insertItemBefore(SVGTransform* newItem, uint64_t index)
{
    checkWritable();
    SVGTransform* stored = takeIn(newItem);
    m_items.insert(index, stored);
    notify();
    return stored;
}

SVGTransform* SVGTransformList::replaceItem(SVGTransform* newItem, uint64_t index)
{
    checkWritable();
    checkIndex(index);
    // Taken in before the old item is detached. Replacing item A at index 0 by A itself therefore
    // finds A still attached, stores a copy and leaves A detached.
    SVGTransform* stored = takeIn(newItem);
    m_items.at(index)->detach();
    m_items.set(index, stored);
    notify();
    return stored;
}

SVGTransform* SVGTransformList::removeItem(uint64_t index)
{
    checkWritable();
    checkIndex(index);
    SVGTransform* removed = m_items.at(index);
    removed->detach();
    m_items.remove(index);
    notify();
    return removed;
}

SVGTransform* SVGTransformList::appendItem(SVGTransform* newItem)
{
    checkWritable();
    SVGTransform* stored = takeIn(newItem);
    m_items.insert(m_items.count(), stored);
    notify();
    return stored;
}

bool SVGTransformList::setItem(uint64_t index, SVGTransform* newItem)
{
    checkWritable();
    replaceItem(newItem, index);
    return true;
}

String* SVGTransformList::toString() const
{
    std::string text;
    for (uint64_t i = 0; i < m_items.count(); ++i) {
        if (i)
            text += ' ';
        text += m_items.at(i)->toString()->toUTF8String();
    }
    return String::fromUTF8(text);
}

void SVGTransformList::synchronizeToAttribute()
{
    if (m_owner)
        m_owner->setAttribute(m_attributeName, toString());
}

void SVGTransformList::reloadFromAttribute()
{
    // Released before the text is looked at, so a missing owner or an empty attribute leaves an
    // empty list.
    m_items.release();
    String* text = m_owner ? m_owner->getAttributeOrEmptyString(m_attributeName) : nullptr;
    if (!text || text->isEmpty())
        return;
    std::string bytes = text->toUTF8String();
    CSSValueTokenList words;
    tokenizeCSSValue(words, bytes.data(), bytes.size(), nullptr, 0, true, false);
    CSSStyleValuePair pair;
    // The functions read before one that does not parse stay.
    updateValueTransform(pair, words, true, CSSStyleValueList::CommaSpace);
    // The kind tells what the value pointer refers to, so it must be checked before the cast; any
    // other kind leaves the list empty.
    if (pair.valueKind != CSSStyleValuePair::kTransformList || !pair.value)
        return;
    auto* functions = reinterpret_cast<CSSTransformFunctionList*>(pair.value);
    for (uint64_t i = 0; i < functions->size(); ++i) {
        const CSSTransformFunctionList::Entry& entry = functions->at(i);
        m_items.insert(m_items.count(), new SVGTransform(m_owner, m_attributeName, entry.kind, entry.arguments, m_readOnly));
    }
}

void SVGTransformList::consolidate(SkMatrix& out) const
{
    // An empty list yields the identity. Each preConcat puts the next item on the right, so the
    // last item acts on a point first: with translate(10 0) scale(2), the point (1, 0) becomes (2,
    // 0) and then (12, 0).
    out.setIdentity();
    for (uint64_t i = 0; i < m_items.count(); ++i) {
        SkMatrix item;
        m_items.at(i)->toSkMatrix(item);
        out.preConcat(item);
    }
}

} // namespace Quendril
