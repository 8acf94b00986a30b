#include "core/dom/ElementAttributeStore.h"

#include "core/dom/CollectedArray.h"
#include "core/dom/ElementNameTable.h"
#include "core/dom/XMLNames.h"
#include "platform/memory/CollectedFreeLists.h"

#include <gc.h>

#include <cstring>
#include <new>

namespace Quendril {

namespace {

    // Atoms never move: the address is the key.
    size_t hashAtom(const String* atom)
    {
        auto bits = reinterpret_cast<uintptr_t>(atom);
        bits ^= bits >> 17;
        bits *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits ^ (bits >> 29));
    }

    // The index has the smallest power of two of slots at least twice the
    // capacity, so it is at most half full.
    size_t indexSlots(uint32_t capacity)
    {
        size_t slots = 1;
        while (slots < size_t(capacity) * 2)
            slots <<= 1;
        return slots;
    }

    // Elements of the same class (a list's class="item" on every item) would
    // each keep an equal lone class entry. Such an entry is never written
    // (setValue moves it into a block first) nor freed, so they share one:
    // a small table, one slot per class atom's hash, keeps the entry made
    // last for that slot. The collector scans no static data: the table is
    // an uncollectable block.
    ElementAttribute* sharedClassEntry(const ElementAttribute& attribute)
    {
        constexpr size_t slotCount = 64;
        static ElementAttribute** slots = [] {
            auto** block = static_cast<ElementAttribute**>(
                GC_MALLOC_UNCOLLECTABLE(slotCount * sizeof(ElementAttribute*)));
            if (!block)
                throw std::bad_alloc();
            std::memset(static_cast<void*>(block), 0, slotCount * sizeof(ElementAttribute*));
            return block;
        }();
        ElementAttribute*& slot = slots[hashAtom(attribute.value) & (slotCount - 1)];
        if (!slot || slot->nameRecord != attribute.nameRecord || slot->value != attribute.value) {
            slot = static_cast<ElementAttribute*>(CollectedFreeLists::allocate(sizeof(ElementAttribute)));
            *slot = attribute;
        }
        return slot;
    }

} // namespace

const QualifiedName* ElementAttributeStore::hrefRecord()
{
    // The table of elements without a document lives as long as the engine.
    static const QualifiedName* record = [] {
        // The tagged value word refers to the value (also registered by the
        // script engine's heap for its number boxes).
        GC_register_displacement(kLoneValueTag);
        return ElementNameTable::documentless().find(plainName("href"));
    }();
    return record;
}

bool ElementAttributeStore::holdLoneValue(const ElementAttribute& attribute)
{
    auto value = reinterpret_cast<uintptr_t>(attribute.value);
    if (attribute.nameRecord != hrefRecord() || !value || (value & 7))
        return false;
    m_block = reinterpret_cast<Block*>(value + kLoneValueTag);
    return true;
}

void ElementAttributeStore::reallocate(uint32_t capacity)
{
    uint32_t count = this->count();
    void* classNames = m_block ? m_block->classNames : nullptr;
    Block* block = nullptr;
    if (capacity || classNames) {
        size_t bytes = sizeof(Block) + size_t(capacity) * sizeof(ElementAttribute)
            + (capacity >= hashThreshold ? sizeof(uint32_t*) : 0);
        block = static_cast<Block*>(CollectedFreeLists::allocate(bytes));
        block->count = count;
        block->capacity = capacity;
        block->classNames = classNames;
        if (block->hasIndexWord())
            block->indexWord() = nullptr;
        if (count)
            std::memcpy(static_cast<void*>(block->items()), m_block->items(),
                count * sizeof(ElementAttribute));
    }
    if (m_block) {
        if (uint32_t* index = m_block->index())
            GC_FREE(index);
        GC_FREE(m_block);
    }
    m_block = block;
}

void ElementAttributeStore::unpack()
{
    if (!isLone())
        return;
    auto* block = static_cast<Block*>(CollectedFreeLists::allocate(sizeof(Block) + sizeof(ElementAttribute)));
    block->count = 1;
    block->capacity = 1;
    if (isLoneValue()) {
        block->classNames = nullptr;
        block->items()[0] = { hrefRecord(), loneValue() };
        m_block = block;
        return;
    }
    ElementAttribute* entry = single();
    block->classNames = isSingleClass() ? entry->value : nullptr;
    block->items()[0] = *entry;
    // A lone class entry may be shared with other elements: the collector
    // frees it once none holds it.
    if (!isSingleClass())
        GC_FREE(entry);
    m_block = block;
}

void ElementAttributeStore::pack()
{
    if (!m_block || isLone() || m_block->count != 1 || m_block->capacity != 1)
        return;
    Block* block = m_block;
    // The one class name may stay only where the value slot reads as it: a
    // class attribute whose value is that very atom (a list of names is a
    // tagged word, never equal to a value).
    void* classNames = block->classNames;
    const ElementAttribute& entry = block->items()[0];
    if (classNames && (classNames != entry.value || !entry.name().localName()->equals("class", 5)))
        return;
    if (classNames || !holdLoneValue(entry))
        holdSingle(entry, classNames ? kSingleClassTag : kSingleTag);
    GC_FREE(block);
}

void ElementAttributeStore::holdSingle(const ElementAttribute& attribute, uintptr_t tag)
{
    ElementAttribute* entry;
    if (tag == kSingleClassTag) {
        entry = sharedClassEntry(attribute);
    } else {
        entry = static_cast<ElementAttribute*>(CollectedFreeLists::allocate(sizeof(ElementAttribute)));
        *entry = attribute;
    }
    // The collector knows the entry by its address + 1 or + 3 (registered
    // displacements), like a list of class names.
    m_block = reinterpret_cast<Block*>(reinterpret_cast<char*>(entry) + tag);
}

void ElementAttributeStore::addToIndex(uint32_t itemIndex)
{
    size_t mask = indexSlots(m_block->capacity) - 1;
    size_t slot = hashAtom(m_block->items()[itemIndex].name().localName()) & mask;
    uint32_t* index = m_block->index();
    while (index[slot])
        slot = (slot + 1) & mask;
    index[slot] = itemIndex + 1;
}

void ElementAttributeStore::rebuildIndex()
{
    if (!m_block)
        return;
    if (uint32_t* index = m_block->index()) {
        GC_FREE(index);
        m_block->indexWord() = nullptr;
    }
    if (m_block->count < hashThreshold)
        return;
    size_t bytes = indexSlots(m_block->capacity) * sizeof(uint32_t);
    auto* index = static_cast<uint32_t*>(GC_MALLOC_ATOMIC(bytes));
    if (!index)
        throw std::bad_alloc();
    std::memset(index, 0, bytes);
    m_block->indexWord() = index;
    for (uint32_t i = 0; i < m_block->count; ++i)
        addToIndex(i);
}

void ElementAttributeStore::reserve(size_t count)
{
    // A store of one entry or none takes its first attribute as a lone
    // entry.
    if (count <= 1 && (!m_block || isLone()))
        return;
    unpack();
    if (count <= capacity())
        return;
    reallocate(static_cast<uint32_t>(count));
    rebuildIndex();
}

void ElementAttributeStore::append(ElementAttribute attribute)
{
    if (!m_block) {
        if (!holdLoneValue(attribute))
            holdSingle(attribute, kSingleTag);
        return;
    }
    unpack();
    uint32_t count = this->count();
    if (count == capacity()) {
        // Small stores grow one entry at a time (most elements keep the
        // attributes their tag gave them); large ones double.
        reallocate(count < hashThreshold ? count + 1 : count * 2);
        m_block->items()[m_block->count++] = attribute;
        rebuildIndex();
        pack();
        return;
    }
    m_block->items()[m_block->count++] = attribute;
    if (m_block->index())
        addToIndex(m_block->count - 1);
    else if (m_block->count >= hashThreshold)
        rebuildIndex();
    // The class attribute the parser appends after setting its one class
    // name fills the room the header kept for it.
    pack();
}

bool ElementAttributeStore::appendOnlyClass(ElementAttribute attribute)
{
    if (m_block)
        return false;
    holdSingle(attribute, kSingleClassTag);
    return true;
}

void ElementAttributeStore::setValue(size_t index, String* value)
{
    if (isLoneValue()) {
        ElementAttribute replaced { hrefRecord(), value };
        if (holdLoneValue(replaced))
            return;
        // A value the form cannot hold: the entry goes alone.
        holdSingle(replaced, kSingleTag);
        return;
    }
    if (isSingleClass())
        unpack();
    items()[index].value = value;
}

void ElementAttributeStore::removeAt(size_t index)
{
    unpack();
    ElementAttribute* items = m_block->items();
    std::memmove(static_cast<void*>(items + index), items + index + 1,
        (m_block->count - index - 1) * sizeof(ElementAttribute));
    uint32_t count = --m_block->count;
    if (count < hashThreshold)
        reallocate(count);
    else if (count < m_block->capacity / 4)
        reallocate(m_block->capacity / 2);
    rebuildIndex();
    pack();
}

size_t* ElementAttributeStore::classList() const
{
    auto bits = reinterpret_cast<uintptr_t>(m_block && !isLone() ? m_block->classNames : nullptr);
    return bits & 1 ? reinterpret_cast<size_t*>(bits - 1) : nullptr;
}

size_t ElementAttributeStore::classCount() const
{
    if (isLone())
        return isSingleClass() ? 1 : 0;
    if (!m_block || !m_block->classNames)
        return 0;
    size_t* list = classList();
    return list ? *list : 1;
}

String** ElementAttributeStore::classItems() const
{
    if (isSingleClass())
        return &single()->value;
    size_t* list = classList();
    return list ? reinterpret_cast<String**>(list + 1) : reinterpret_cast<String**>(&m_block->classNames);
}

void ElementAttributeStore::setClassNames(String* const* names, size_t count)
{
    // The collector knows a block by its address + 1 (a registered
    // displacement), so the tagged word keeps the list alive.
    void* classNames = nullptr;
    if (count == 1) {
        classNames = names[0];
    } else if (count) {
        auto* list = static_cast<size_t*>(CollectedFreeLists::allocate(sizeof(size_t) + count * sizeof(String*)));
        *list = count;
        std::memcpy(static_cast<void*>(list + 1), names, count * sizeof(String*));
        classNames = reinterpret_cast<char*>(list) + 1;
    }
    if (!m_block && !count)
        return;
    unpack();
    if (!m_block) {
        // Class names set while the store is empty: the parser sets them
        // just before it appends the class attribute, so the header has
        // room for that one entry.
        m_block = static_cast<Block*>(CollectedFreeLists::allocate(sizeof(Block) + sizeof(ElementAttribute)));
        m_block->count = 0;
        m_block->capacity = 1;
    }
    if (size_t* list = classList())
        GC_FREE(list);
    m_block->classNames = classNames;
    // A header left with neither attributes nor class names goes.
    if (!count && !m_block->count) {
        if (uint32_t* index = m_block->index())
            GC_FREE(index);
        GC_FREE(m_block);
        m_block = nullptr;
    }
    pack();
}

long ElementAttributeStore::find(const QualifiedNameQuery& query) const
{
    if (!m_block)
        return -1;
    if (isLoneValue())
        return query.matches(*hrefRecord()) ? 0 : -1;
    if (isSingle())
        return query.matches(single()->name()) ? 0 : -1;
    ElementAttribute* items = m_block->items();
    const uint32_t* index = m_block->index();
    // A text query for a prefixed name ("xlink:href") matches attributes by
    // their whole text, not by one local name: it takes the ordered search.
    // (Asked only when there is an index to use: the test reads the text.)
    if (index
        && (query.kind() != QualifiedNameQuery::MatchQualifiedNameText || !query.name().localName()
            || !query.name().localName()->contains(":", 1))) {
        String* key = query.name().localName();
        size_t mask = indexSlots(m_block->capacity) - 1;
        long found = -1;
        for (size_t slot = hashAtom(key) & mask; index[slot]; slot = (slot + 1) & mask) {
            uint32_t itemIndex = index[slot] - 1;
            if (items[itemIndex].name().localName() == key && query.matches(items[itemIndex].name())
                && (found < 0 || static_cast<long>(itemIndex) < found))
                found = itemIndex;
        }
        return found;
    }
    for (uint32_t i = 0; i < m_block->count; ++i) {
        if (query.matches(items[i].name()))
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace Quendril
