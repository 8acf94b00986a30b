// The list of SVGTransform items that mirrors one transform attribute of an
// SVG element (transform, gradientTransform). It loads its items by parsing
// the attribute; every change made through the list, or through one of its
// items, makes the owner write the attribute again from the list's text.
// The animated side of an attribute is a read-only list over the same text.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/QualifiedName.h"
#include "core/svg/SVGListStorage.h"

#include <cstdint>

class SkMatrix;

namespace Quendril {

class SVGElement;
class SVGTransform;
class String;

class SVGTransformList final : public ScriptWrappable {
public:
    SVGTransformList(SVGElement* owner, const QualifiedName& attributeName, bool readOnly);
    QUENDRIL_WRAPPER_OF(SVGTransformList)
    ScriptBindingInstance* scriptBindingInstance() override;

    // numberOfItems and length.
    uint64_t numberOfItems() const { return m_items.count(); }
    uint64_t length() const { return m_items.count(); }
    // The changes throw NoModificationAllowedError (7) on the read-only
    // list and IndexSizeError (1) for an index at or past the end, before
    // anything changes. A detached item is stored itself (attached to the
    // list's attribute), an attached one as a copy; the stored item is
    // returned. Items that leave the list are detached.
    void clear();
    SVGTransform* initialize(SVGTransform* newItem);
    SVGTransform* getItem(uint64_t index) const;
    SVGTransform* itemOrNull(uint64_t index) const { return index < m_items.count() ? m_items.at(index) : nullptr; }
    // An index at or past the end appends.
    SVGTransform* insertItemBefore(SVGTransform* newItem, uint64_t index);
    SVGTransform* replaceItem(SVGTransform* newItem, uint64_t index);
    SVGTransform* removeItem(uint64_t index);
    SVGTransform* appendItem(SVGTransform* newItem);
    // list[index] = item.
    bool setItem(uint64_t index, SVGTransform* newItem);

    // The items' texts separated by one space.
    String* toString() const;
    // Writes toString into the owner's attribute.
    void synchronizeToAttribute();
    // Replaces the items by those parsed from the attribute: one per
    // function, up to the first that does not parse. The items carry the
    // list's attribute, so that their own setters write it back.
    void reloadFromAttribute();
    // The product of the items' matrices, first item outermost.
    void consolidate(SkMatrix&) const;

    bool isReadOnly() const { return m_readOnly; }
    uint64_t capacity() const { return m_items.capacity(); }

private:
    void checkWritable() const;
    void checkIndex(uint64_t index) const;
    SVGTransform* takeIn(SVGTransform*);
    void detachItems();
    void notify();

    SVGElement* m_owner;
    QualifiedName m_attributeName;
    bool m_readOnly;
    SVGListStorage<SVGTransform> m_items;
};

} // namespace Quendril
