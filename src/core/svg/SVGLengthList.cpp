/*
 * Keeps a list of lengths and the text of one attribute in step, in both directions. A script edit
 * runs its checks, settles through bind which object is stored, changes the storage and, when the
 * list is bound, rewrites the whole attribute. The other way, reparse rebuilds the items from the
 * attribute text without writing back. Items get the list's owner and attribute name, which ties
 * them to the same attribute.
 */
#include "core/svg/SVGLengthList.h"

#include "core/dom/DOMException.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGException.h"
#include "core/svg/SVGLength.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

SVGLengthList::SVGLengthList(SVGElement* owner, const QualifiedName& attributeName)
    : m_owner(owner)
    , m_attributeName(attributeName)
{
}

ScriptBindingInstance* SVGLengthList::scriptBindingInstance()
{
    return m_owner ? m_owner->scriptBindingInstance() : nullptr;
}

bool SVGLengthList::isBound() const
{
    // Callers test this before reflectToAttribute, which uses m_owner without a check of its own.
    return m_owner && !m_attributeName.toString()->isEmpty();
}

void SVGLengthList::checkWritable() const
{
    if (m_readOnly)
        throwSVGException(m_owner, DOMException::NoModificationAllowedError);
}

void SVGLengthList::checkIndex(uint64_t index) const
{
    if (index >= m_items.count())
        throwSVGException(m_owner, DOMException::IndexSizeError);
}

SVGLength* SVGLengthList::bind(SVGLength* newItem)
{
    // An item already tied to an attribute stays where it is and a copy goes in. The copy takes
    // the stored number, which needs no layout.
    if (newItem->isFreeStanding()) {
        newItem->attach(m_owner, m_attributeName);
        return newItem;
    }
    return new SVGLength(m_owner, m_attributeName, newItem->unitType(), newItem->storedValueInSpecifiedUnits());
}

void SVGLengthList::detachItems()
{
    // Detaching comes before the release, which forgets the pointers. A script still holding an
    // item is left with a length that has no owner.
    for (uint64_t i = 0; i < m_items.count(); ++i)
        m_items.at(i)->detach();
    m_items.release();
}

SVGLength* SVGLengthList::getItem(uint64_t index) const
{
    checkIndex(index);
    return m_items.at(index);
}

void SVGLengthList::clear()
{
    checkWritable();
    detachItems();
    if (isBound())
        reflectToAttribute();
}

SVGLength* SVGLengthList::initialize(SVGLength* newItem)
{
    checkWritable();
    // The order matters when newItem is already in this list: detaching makes it free-standing, so
    // bind stores the object itself and not a copy.
    detachItems();
    SVGLength* stored = bind(newItem);
    m_items.insert(0, stored);
    if (isBound())
        reflectToAttribute();
    return stored;
}

SVGLength* SVGLengthList::insertItemBefore(SVGLength* newItem, uint64_t index)
{
    checkWritable();
    SVGLength* stored = bind(newItem);
    // There is no index check because the storage clamps: index 9 in a list of 2 inserts at 2.
    m_items.insert(index, stored);
    if (isBound())
        reflectToAttribute();
    return stored;
}

SVGLength* SVGLengthList::replaceItem(SVGLength* newItem, uint64_t index)
{
    checkWritable();
    checkIndex(index);
    // Binding precedes the detach, so replacing a bound item with itself stores a copy and
    // detaches the original.
    SVGLength* stored = bind(newItem);
    m_items.at(index)->detach();
    m_items.set(index, stored);
    if (isBound())
        reflectToAttribute();
    return stored;
}

SVGLength* SVGLengthList::removeItem(uint64_t index)
{
    checkWritable();
    checkIndex(index);
    SVGLength* removed = m_items.at(index);
    removed->detach();
    m_items.remove(index);
    // A list without an attribute has nothing to write to.
    if (isBound())
        reflectToAttribute();
    return removed;
}

SVGLength* SVGLengthList::appendItem(SVGLength* newItem)
{
    checkWritable();
    SVGLength* stored = bind(newItem);
    m_items.insert(m_items.count(), stored);
    if (isBound())
        reflectToAttribute();
    return stored;
}

bool SVGLengthList::setItem(uint64_t index, SVGLength* item)
{
    checkWritable();
    checkIndex(index);
    replaceItem(item, index);
    return true;
}

void SVGLengthList::reparse()
{
    // The old items keep their owner: only list operations detach.
    m_items.release();
    if (!m_owner)
        return;
    String* text = m_owner->getAttributeOrEmptyString(m_attributeName);
    if (text->isEmpty())
        return;
    StringVector pieces;
    text->splitBySpace(pieces);
    // The items belong to the attribute: a change of one writes the list
    // back, and a list given one stores a copy.
    for (String* piece : pieces) {
        auto* item = new SVGLength(m_owner, m_attributeName);
        // A piece that does not parse still takes its place: "10 foo 20" gives three items, with
        // 20 at index 2.
        item->readFromAttribute(piece);
        m_items.insert(m_items.count(), item);
    }
}

void SVGLengthList::reflectToAttribute()
{
    // Set before setAttribute so the flag is already visible while the attribute changes; it stays
    // set until clearReflecting is called.
    m_reflecting = true;
    StringBuilder builder;
    for (uint64_t i = 0; i < m_items.count(); ++i) {
        if (i)
            builder.appendChar(' ');
        builder.appendString(m_items.at(i)->valueAsString());
    }
    m_owner->setAttribute(m_attributeName, builder.finalize());
}

} // namespace Quendril
