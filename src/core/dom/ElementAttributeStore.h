// An element's attributes in insertion order. The element holds one word: a
// scanned collected block that starts with the count, the capacity and the
// class names, followed by the items (null while there are neither
// attributes nor class names). An element with one attribute and no class
// names (a link's href, an image's src) keeps the entry alone, a 16-byte
// block the word holds with its address + 1, instead of a 32-byte one with
// the header. So does an element whose one attribute is a class naming one
// class (a list item's class="item"): the value is then that class's atom,
// the entry's value slot is the class list, and the word holds the address
// + 3; such an entry is read only, so elements of one class share it (a
// list's items keep one between them). A lone href (a link's) needs no entry
// at all: the word holds the value itself, tagged, and the name is the one
// record every document's elements share for a plain href, so a link keeps
// only its value string. The class names come from the class
// attribute, so an element that has them nearly always has the block
// already, and the element needs no word of its own for them. Small stores
// stay exactly sized and are searched in order; from hashThreshold
// attributes on, the capacity grows by doubling and a hash index on the
// local name's atom, held in a word after the items, finds an attribute in
// constant time, so a tag with many thousands of attributes costs linear time.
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
// by every set. The element keeps it with its rare members, not in the
// attribute: one attribute of a few elements has one.
struct AttributeValueProvider : public Collected {
    using Callback = String* (*)(void* userData, const ElementAttribute&);
    void* userData;
    Callback callback;
};

// The stored value; Element::attributeValueAt gives the current one. The
// name is a shared record (the document's ElementNameTable), so an entry
// takes two words: an element with one attribute keeps a 32-byte block.
struct ElementAttribute {
    const QualifiedName& name() const { return *nameRecord; }

    const QualifiedName* nameRecord;
    String* value;
};

class ElementAttributeStore {
public:
    static constexpr uint32_t hashThreshold = 16;

    ElementAttributeStore() = default;
    ElementAttributeStore(const ElementAttributeStore&) = delete;
    ElementAttributeStore& operator=(const ElementAttributeStore&) = delete;

    size_t size() const { return isLone() ? 1 : m_block ? m_block->count : 0; }
    bool isEmpty() const { return !size(); }
    // A copy: the lone href form keeps no entry in memory. A value is
    // written through setValue.
    ElementAttribute operator[](size_t index) const
    {
        return isLoneValue() ? ElementAttribute { hrefRecord(), loneValue() } : items()[index];
    }

    // The name record of a plain href (no prefix, no namespace), one for
    // every document: a lone href's value alone stands for the attribute.
    static const QualifiedName* hrefRecord();

    // Makes room for count attributes in all (a parsed tag sets all of its
    // attributes at once).
    void reserve(size_t count);
    // By value: the argument may live in the block that growing replaces.
    void append(ElementAttribute);
    void removeAt(size_t index);
    // Replaces an attribute's stored value. A lone class entry first moves
    // into a block, so that the class list keeps the old names until the
    // class hook replaces them.
    void setValue(size_t index, String* value);
    // The index of the first attribute the query matches, or -1.
    long find(const QualifiedNameQuery&) const;

    // The element's class names (atoms, in order).
    size_t classCount() const;
    String* classAt(size_t index) const { return classItems()[index]; }
    String** classBegin() const { return classCount() ? classItems() : nullptr; }
    String** classEnd() const { return classCount() ? classItems() + classCount() : nullptr; }
    // Replaces the class names with a copy of count atoms.
    void setClassNames(String* const* names, size_t count);
    // Takes a class attribute, without a prefix or namespace, whose value
    // is the atom of the one class it names, as the first thing an empty
    // store holds: the store is then the shared lone class entry, as
    // setClassNames with that atom and append would leave it, without the
    // block between. False, and nothing done, when the store has
    // attributes or class names.
    bool appendOnlyClass(ElementAttribute attribute);

private:
    struct Block {
        uint32_t count;
        uint32_t capacity;
        // The class names: null for none, the atom itself for one (most
        // elements), else the address + 1 of a block holding the count,
        // then the atoms.
        void* classNames;
        ElementAttribute* items() { return reinterpret_cast<ElementAttribute*>(this + 1); }
        // The hash index's word, after the items; only a block of
        // hashThreshold items or more has it. Open addressing: slot values
        // are item index + 1, 0 for empty; at least twice the capacity's
        // slots. Null while the count is below the threshold.
        bool hasIndexWord() const { return capacity >= hashThreshold; }
        uint32_t*& indexWord() { return *reinterpret_cast<uint32_t**>(items() + capacity); }
        uint32_t* index() { return hasIndexWord() ? indexWord() : nullptr; }
    };
    static_assert(sizeof(Block) % alignof(ElementAttribute) == 0, "items follow the header");
    static_assert(sizeof(ElementAttribute) % alignof(uint32_t*) == 0, "the index word follows");

    // The word holds a lone entry (tagged with + 1, or + 3 when its value
    // is also the one class name), or a lone href's value (+ 4), rather
    // than a block. The collector takes each as a reference to the block
    // (registered displacements).
    static constexpr uintptr_t kSingleTag = 1;
    static constexpr uintptr_t kSingleClassTag = 3;
    static constexpr uintptr_t kLoneValueTag = 4;
    uintptr_t tag() const { return reinterpret_cast<uintptr_t>(m_block) & 7; }
    bool isSingle() const { return tag() & kSingleTag; }
    bool isSingleClass() const { return tag() == kSingleClassTag; }
    bool isLoneValue() const { return tag() == kLoneValueTag; }
    bool isLone() const { return tag(); }
    String* loneValue() const
    {
        return reinterpret_cast<String*>(reinterpret_cast<char*>(m_block) - kLoneValueTag);
    }
    // Holds attribute in the lone href form when its name and value allow
    // it; false otherwise.
    bool holdLoneValue(const ElementAttribute& attribute);
    ElementAttribute* single() const
    {
        return reinterpret_cast<ElementAttribute*>(reinterpret_cast<char*>(m_block) - tag());
    }
    ElementAttribute* items() const
    {
        return isSingle() ? single() : m_block ? m_block->items() : nullptr;
    }
    // Moves a lone entry or value into a block of one (before any change; a
    // shared class entry is left to the collector), and a block of one entry
    // without class names, or with the one class name its value is, back to
    // a lone entry or value.
    void unpack();
    void pack();
    // Puts a copy of attribute in a new lone entry the word holds (with
    // tag); a class's may be the one other elements of that class hold.
    void holdSingle(const ElementAttribute& attribute, uintptr_t tag);

    // The block of several class names, or null for none or one.
    size_t* classList() const;
    String** classItems() const;
    uint32_t count() const { return m_block ? m_block->count : 0; }
    uint32_t capacity() const { return m_block ? m_block->capacity : 0; }
    // A new block of the capacity with the items and class names carried
    // over; none for 0 when there are no class names either.
    void reallocate(uint32_t capacity);
    void rebuildIndex();
    void addToIndex(uint32_t itemIndex);

    Block* m_block { nullptr };
};

} // namespace Quendril
