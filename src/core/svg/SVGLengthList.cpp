#include "core/svg/SVGLengthList.h"

#include "core/dom/DOMException.h"
#include "core/svg/SVGElement.h"
#include "core/svg/SVGException.h"
#include "core/svg/SVGLength.h"
#include "platform/logging/Assertions.h"
#include "platform/text/StringBuilder.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

namespace {

// The smallest power of two above count.
uint64_t capacityAbove(uint64_t count)
{
    uint64_t capacity = 1;
    while (capacity <= count)
        capacity <<= 1;
    return capacity;
}

SVGLength** allocateItems(uint64_t capacity)
{
    auto* items = static_cast<SVGLength**>(GC_MALLOC(capacity * sizeof(SVGLength*)));
    RELEASE_ASSERT(items);
    return items;
}

} // namespace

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
    return m_owner && !m_attributeName.toString()->isEmpty();
}

void SVGLengthList::checkWritable() const
{
    if (m_readOnly)
        throwSVGException(m_owner, DOMException::NoModificationAllowedError);
}

void SVGLengthList::checkIndex(uint64_t index) const
{
    if (index >= m_count)
        throwSVGException(m_owner, DOMException::IndexSizeError);
}

SVGLength* SVGLengthList::bind(SVGLength* newItem)
{
    if (newItem->isFreeStanding()) {
        newItem->attach(m_owner, m_attributeName);
        return newItem;
    }
    return new SVGLength(m_owner, m_attributeName, newItem->unitType(), newItem->storedValueInSpecifiedUnits());
}

void SVGLengthList::insertAt(uint64_t index, SVGLength* item)
{
    if (m_capacity < m_count + 1) {
        uint64_t capacity = capacityAbove(m_count + 1);
        SVGLength** items = allocateItems(capacity);
        if (m_items) {
            std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(SVGLength*));
            GC_FREE(m_items);
        }
        m_items = items;
        m_capacity = capacity;
    }
    std::memmove(static_cast<void*>(m_items + index + 1), m_items + index, (m_count - index) * sizeof(SVGLength*));
    m_items[index] = item;
    ++m_count;
}

void SVGLengthList::releaseItems()
{
    if (m_items)
        GC_FREE(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

SVGLength* SVGLengthList::getItem(uint64_t index) const
{
    checkIndex(index);
    return m_items[index];
}

void SVGLengthList::clear()
{
    checkWritable();
    for (uint64_t i = 0; i < m_count; ++i)
        m_items[i]->detach();
    releaseItems();
    if (isBound())
        reflectToAttribute();
}

SVGLength* SVGLengthList::initialize(SVGLength* newItem)
{
    checkWritable();
    for (uint64_t i = 0; i < m_count; ++i)
        m_items[i]->detach();
    releaseItems();
    SVGLength* stored = bind(newItem);
    insertAt(0, stored);
    if (isBound())
        reflectToAttribute();
    return stored;
}

SVGLength* SVGLengthList::insertItemBefore(SVGLength* newItem, uint64_t index)
{
    checkWritable();
    SVGLength* stored = bind(newItem);
    insertAt(index < m_count ? index : m_count, stored);
    if (isBound())
        reflectToAttribute();
    return stored;
}

SVGLength* SVGLengthList::replaceItem(SVGLength* newItem, uint64_t index)
{
    checkWritable();
    checkIndex(index);
    SVGLength* stored = bind(newItem);
    m_items[index]->detach();
    m_items[index] = stored;
    if (isBound())
        reflectToAttribute();
    return stored;
}

SVGLength* SVGLengthList::removeItem(uint64_t index)
{
    checkWritable();
    checkIndex(index);
    SVGLength* removed = m_items[index];
    removed->detach();
    if (m_count == 1) {
        releaseItems();
    } else {
        uint64_t remaining = m_count - 1;
        if (remaining < m_capacity / 2) {
            uint64_t capacity = capacityAbove(remaining);
            SVGLength** items = allocateItems(capacity);
            std::memcpy(static_cast<void*>(items), m_items, index * sizeof(SVGLength*));
            std::memcpy(static_cast<void*>(items + index), m_items + index + 1, (remaining - index) * sizeof(SVGLength*));
            GC_FREE(m_items);
            m_items = items;
            m_capacity = capacity;
        } else {
            std::memmove(static_cast<void*>(m_items + index), m_items + index + 1, (remaining - index) * sizeof(SVGLength*));
            m_items[remaining] = nullptr;
        }
        m_count = remaining;
    }
    // A list without an attribute has nothing to write to.
    if (isBound())
        reflectToAttribute();
    return removed;
}

SVGLength* SVGLengthList::appendItem(SVGLength* newItem)
{
    checkWritable();
    SVGLength* stored = bind(newItem);
    insertAt(m_count, stored);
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
    releaseItems();
    if (!m_owner)
        return;
    String* text = m_owner->getAttributeOrEmptyString(m_attributeName);
    if (text->isEmpty())
        return;
    StringVector pieces;
    text->splitBySpace(pieces);
    QualifiedName noName(nullptr, nullptr, String::emptyString);
    for (String* piece : pieces) {
        auto* item = new SVGLength(m_owner, noName);
        item->setValueAsString(piece, false);
        insertAt(m_count, item);
    }
}

void SVGLengthList::reflectToAttribute()
{
    m_reflecting = true;
    StringBuilder builder;
    for (uint64_t i = 0; i < m_count; ++i) {
        if (i)
            builder.appendChar(' ');
        builder.appendString(m_items[i]->valueAsString());
    }
    m_owner->setAttribute(m_attributeName, builder.finalize());
}

} // namespace Quendril
