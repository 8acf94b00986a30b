// An element's attributes in insertion order: {items, count, capacity} in a
// scanned collected block. Small stores stay exactly sized and are searched
// in order; from hashThreshold attributes on, the capacity grows by doubling
// and a hash index on the local name's atom finds an attribute in constant
// time, so a tag with many thousands of attributes costs linear time.
#pragma once

#include "core/dom/QualifiedName.h"
#include "platform/memory/Collected.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class QualifiedNameQuery;
struct ElementAttribute;

// Supplies an attribute's current value on every read (the style attribute
// mirrors its declaration block this way). The stored value is still written
// by every set.
struct AttributeValueProvider : public Collected {
    using Callback = String* (*)(void* userData, const ElementAttribute&);
    void* userData;
    Callback callback;
};

struct ElementAttribute {
    QualifiedName name;
    String* value;
    AttributeValueProvider* provider;

    // The provided value when there is a provider, else the stored one.
    String* currentValue() const
    {
        return provider && provider->callback ? provider->callback(provider->userData, *this)
                                              : value;
    }
};

class ElementAttributeStore {
public:
    static constexpr uint32_t hashThreshold = 16;

    ElementAttributeStore() = default;
    ElementAttributeStore(const ElementAttributeStore&) = delete;
    ElementAttributeStore& operator=(const ElementAttributeStore&) = delete;

    size_t size() const { return m_count; }
    bool isEmpty() const { return !m_count; }
    ElementAttribute& operator[](size_t index) const { return m_items[index]; }
    ElementAttribute* begin() const { return m_items; }
    ElementAttribute* end() const { return m_items + m_count; }

    // Makes room for count attributes in all (a parsed tag sets all of its
    // attributes at once).
    void reserve(size_t count);
    // By value: the argument may live in the block that growing replaces.
    void append(ElementAttribute);
    void removeAt(size_t index);
    // The index of the first attribute the query matches, or -1.
    long find(const QualifiedNameQuery&) const;

private:
    void reallocate(uint32_t capacity);
    void rebuildIndex();
    void addToIndex(uint32_t itemIndex);

    ElementAttribute* m_items { nullptr };
    // Open addressing: slot values are item index + 1, 0 for empty; at least
    // twice the capacity's slots. Null below the threshold.
    uint32_t* m_index { nullptr };
    uint32_t m_count { 0 };
    uint32_t m_capacity { 0 };
};

} // namespace Quendril
