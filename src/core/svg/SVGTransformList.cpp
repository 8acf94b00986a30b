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
#include <gc.h>
#include "platform/stubs/engine/skia/SkMatrix.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

// 2^(floor(log2 n) + 1): the capacity for n items.
uint64_t capacityAbove(uint64_t count)
{
    uint64_t capacity = 1;
    while (capacity <= count)
        capacity <<= 1;
    return capacity;
}

SVGTransform** allocateItems(uint64_t capacity)
{
    return static_cast<SVGTransform**>(GC_MALLOC(capacity * sizeof(SVGTransform*)));
}

} // namespace

SVGTransformList::SVGTransformList(SVGElement* owner, const QualifiedName& attributeName, bool readOnly)
    : m_owner(owner)
    , m_attributeName(attributeName)
    , m_readOnly(readOnly)
{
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
    if (index >= m_count)
        throwSVGException(m_owner, DOMException::IndexSizeError);
}

SVGTransform* SVGTransformList::takeIn(SVGTransform* item)
{
    if (item->isDetached()) {
        item->attach(m_owner, m_attributeName);
        return item;
    }
    return new SVGTransform(m_owner, m_attributeName, item->functionKind(), item->functionArguments(), false);
}

void SVGTransformList::insertAt(uint64_t index, SVGTransform* item)
{
    if (m_count + 1 > m_capacity) {
        uint64_t capacity = capacityAbove(m_count + 1);
        SVGTransform** items = allocateItems(capacity);
        if (m_count)
            std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(SVGTransform*));
        m_items = items;
        m_capacity = capacity;
    }
    if (index > m_count)
        index = m_count;
    std::memmove(static_cast<void*>(m_items + index + 1), m_items + index, (m_count - index) * sizeof(SVGTransform*));
    m_items[index] = item;
    ++m_count;
}

void SVGTransformList::removeAt(uint64_t index)
{
    std::memmove(static_cast<void*>(m_items + index), m_items + index + 1, (m_count - index - 1) * sizeof(SVGTransform*));
    --m_count;
    if (!m_count) {
        dropBuffer();
    } else if (m_count < m_capacity / 2) {
        uint64_t capacity = capacityAbove(m_count);
        SVGTransform** items = allocateItems(capacity);
        std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(SVGTransform*));
        m_items = items;
        m_capacity = capacity;
    }
}

void SVGTransformList::dropBuffer()
{
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void SVGTransformList::notify()
{
    if (m_owner)
        m_owner->synchronizeAttribute(m_attributeName);
}

void SVGTransformList::clear()
{
    checkWritable();
    for (uint64_t i = 0; i < m_count; ++i)
        m_items[i]->detach();
    dropBuffer();
    notify();
}

SVGTransform* SVGTransformList::initialize(SVGTransform* newItem)
{
    checkWritable();
    for (uint64_t i = 0; i < m_count; ++i)
        m_items[i]->detach();
    dropBuffer();
    SVGTransform* stored = takeIn(newItem);
    insertAt(m_count, stored);
    notify();
    return stored;
}

SVGTransform* SVGTransformList::getItem(uint64_t index) const
{
    checkIndex(index);
    return m_items[index];
}

SVGTransform* SVGTransformList::insertItemBefore(SVGTransform* newItem, uint64_t index)
{
    checkWritable();
    SVGTransform* stored = takeIn(newItem);
    insertAt(index, stored);
    notify();
    return stored;
}

SVGTransform* SVGTransformList::replaceItem(SVGTransform* newItem, uint64_t index)
{
    checkWritable();
    checkIndex(index);
    SVGTransform* stored = takeIn(newItem);
    m_items[index]->detach();
    m_items[index] = stored;
    notify();
    return stored;
}

SVGTransform* SVGTransformList::removeItem(uint64_t index)
{
    checkWritable();
    checkIndex(index);
    SVGTransform* removed = m_items[index];
    removed->detach();
    removeAt(index);
    notify();
    return removed;
}

SVGTransform* SVGTransformList::appendItem(SVGTransform* newItem)
{
    checkWritable();
    SVGTransform* stored = takeIn(newItem);
    insertAt(m_count, stored);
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
    for (uint64_t i = 0; i < m_count; ++i) {
        if (i)
            text += ' ';
        text += m_items[i]->toString()->toUTF8String();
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
    dropBuffer();
    String* text = m_owner ? m_owner->getAttributeOrEmptyString(m_attributeName) : nullptr;
    if (!text || text->isEmpty())
        return;
    std::string bytes = text->toUTF8String();
    CSSValueTokenList words;
    tokenizeCSSValue(words, bytes.data(), bytes.size(), nullptr, 0, true, false);
    CSSStyleValuePair pair;
    // The functions read before one that does not parse stay.
    updateValueTransform(pair, words, true, CSSStyleValueList::CommaSpace);
    if (pair.valueKind != CSSStyleValuePair::kTransformList || !pair.value)
        return;
    auto* functions = reinterpret_cast<CSSTransformFunctionList*>(pair.value);
    for (uint64_t i = 0; i < functions->size(); ++i) {
        const CSSTransformFunctionList::Entry& entry = functions->at(i);
        insertAt(m_count, new SVGTransform(m_owner, m_attributeName, entry.kind, entry.arguments, m_readOnly));
    }
}

void SVGTransformList::consolidate(SkMatrix& out) const
{
    out.setIdentity();
    for (uint64_t i = 0; i < m_count; ++i) {
        SkMatrix item;
        m_items[i]->toSkMatrix(item);
        out.preConcat(item);
    }
}

} // namespace Quendril
