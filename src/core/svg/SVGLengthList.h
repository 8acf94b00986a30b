// The script-visible list of SVG lengths that mirrors one attribute holding
// lengths separated by white space (the text element's positions). The list
// parses the attribute when its owner asks and writes its whole text back
// after every change made through it.
#pragma once

#include "binding/ScriptWrappable.h"
#include "core/dom/QualifiedName.h"
#include "core/svg/SVGListStorage.h"

#include <cstdint>

namespace Quendril {

class SVGElement;
class SVGLength;

class SVGLengthList final : public ScriptWrappable {
public:
    SVGLengthList(SVGElement* owner, const QualifiedName& attributeName);

    QUENDRIL_WRAPPER_OF(SVGLengthList)
    ScriptBindingInstance* scriptBindingInstance() override;

    // numberOfItems and length.
    uint64_t numberOfItems() const { return m_items.count(); }
    uint64_t length() const { return m_items.count(); }
    // The item itself; IndexSizeError (1) past the end.
    SVGLength* getItem(uint64_t index) const;
    // The item, or null past the end (indexed reads give no property then).
    SVGLength* itemOrNull(uint64_t index) const { return index < m_items.count() ? m_items.at(index) : nullptr; }

    // The changes throw NoModificationAllowedError (7) on a read-only list
    // and IndexSizeError (1) for an index at or past the end, before anything
    // changes. An item that is bound to no attribute is stored itself (and
    // bound to the list's attribute), any other a copy; the stored item is
    // returned. A bound list writes its attribute back (removeItem always).
    void clear();
    SVGLength* initialize(SVGLength* newItem);
    // An index at or past the end appends.
    SVGLength* insertItemBefore(SVGLength* newItem, uint64_t index);
    SVGLength* replaceItem(SVGLength* newItem, uint64_t index);
    SVGLength* removeItem(uint64_t index);
    SVGLength* appendItem(SVGLength* newItem);
    // list[index] = item.
    bool setItem(uint64_t index, SVGLength* item);

    // The owner's side: drops the items (without detaching them) and reads
    // the attribute again, one length per piece between runs of white space
    // (a piece that is no length gives an unspecified item).
    void reparse();
    // The items' texts joined by single spaces, into the attribute.
    void reflectToAttribute();
    bool isReflecting() const { return m_reflecting; }
    void clearReflecting() { m_reflecting = false; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly() { m_readOnly = true; }

    SVGElement* owner() const { return m_owner; }
    const QualifiedName& attributeName() const { return m_attributeName; }
    uint64_t capacity() const { return m_items.capacity(); }

private:
    bool isBound() const;
    void checkWritable() const;
    void checkIndex(uint64_t index) const;
    // The item to store for newItem: newItem attached, or a copy.
    SVGLength* bind(SVGLength* newItem);
    void detachItems();

    SVGElement* m_owner;
    QualifiedName m_attributeName;
    bool m_reflecting { false };
    bool m_readOnly { false };
    SVGListStorage<SVGLength> m_items;
};

} // namespace Quendril
