/*
 * Keeps name and value pointers in a garbage-collected array and finds a name in stages: a
 * counting filter that can rule it out, then a hash index if one was built, else a scan of the
 * array. Names are compared by pointer, so they must be interned first, which the two UTF-8
 * functions do. set(), remove() and clear() keep array, index and filter in step, and a change to
 * one has to reach the others. A removal moves later entries down, so a position from indexOf()
 * holds only until the next remove() or clear().
 */
#include "core/css/om/CustomPropertyMap.h"

#include "core/css/values/CSSHeapPointerList.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <gc.h>
#include <gc/gc_typed.h>

#include <cstring>
#include <new>

namespace Quendril {

namespace {

// Only the first two words (the entry array and the name index) hold
// collected pointers.
GC_descr mapDescriptor()
{
    // Built once, on the first call. The value 3 sets bits 0 and 1, so the collector skips the
    // counts and filter bytes and cannot mistake them for pointers; a new pointer member needs its
    // own bit.
    static GC_descr descriptor = [] {
        GC_word bitmap[1] = { 3 };
        return GC_make_descriptor(bitmap, 2);
    }();
    return descriptor;
}

CustomPropertyMap::Entry* allocateEntries(uint64_t capacity)
{
    // GC_MALLOC returns zeroed memory that the collector scans, so the strings in the entries stay
    // alive through the array.
    auto* entries = static_cast<CustomPropertyMap::Entry*>(
        GC_MALLOC(capacity * sizeof(CustomPropertyMap::Entry)));
    RELEASE_ASSERT(entries);
    return entries;
}

} // namespace

String* createAtomicStringFromUTF8(AtomicStringTable& table, const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        // Without the cast, a platform with signed char would see bytes such as 0xC3 as negative
        // and take them for ASCII.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return AtomicString::createAtomicString(table, String::fromUTF8(bytes, length));
    }
    return AtomicString::createAtomicString(table, bytes, length);
}

String* findAtomicStringFromUTF8(AtomicStringTable& table, const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return table.find(String::fromUTF8(bytes, length));
    }
    StringDataOnStackASCII key(reinterpret_cast<const LChar*>(bytes), length, false);
    return table.find(&key);
}

CustomPropertyMap* CustomPropertyMap::create()
{
    static_assert(offsetof(CustomPropertyMap, m_entries) == 0, "the entry array is the traced first word");
    static_assert(offsetof(CustomPropertyMap, m_index) == sizeof(void*), "the name index is the traced second word");
    void* memory = GC_malloc_explicitly_typed(sizeof(CustomPropertyMap), mapDescriptor());
    RELEASE_ASSERT(memory);
    return new (memory) CustomPropertyMap();
}

CustomPropertyMap* CustomPropertyMap::createCopy(const CustomPropertyMap& other)
{
    CustomPropertyMap* map = create();
    if (other.m_count) {
        map->m_capacity = cssGrowthCapacity(other.m_count);
        map->m_entries = allocateEntries(map->m_capacity);
        std::memcpy(map->m_entries, other.m_entries, other.m_count * sizeof(Entry));
        map->m_count = other.m_count;
    }
    // Copied as it stands, stuck counters included, since the copy holds the same names.
    std::memcpy(map->m_filter, other.m_filter, filterSize);
    if (other.m_index)
        map->buildIndex();
    return map;
}

void CustomPropertyMap::buildIndex()
{
    void* memory = GC_MALLOC(sizeof(NameIndex));
    RELEASE_ASSERT(memory);
    m_index = new (memory) NameIndex();
    m_index->reserve(m_count * 2);
    for (uint64_t i = 0; i < m_count; ++i)
        m_index->insert({ m_entries[i].name, i });
}

void CustomPropertyMap::resize(uint64_t capacity)
{
    Entry* entries = allocateEntries(capacity);
    if (m_entries) {
        std::memcpy(entries, m_entries, m_count * sizeof(Entry));
        GC_FREE(m_entries);
    }
    m_entries = entries;
    m_capacity = capacity;
}

void CustomPropertyMap::set(AtomicString name, String* value)
{
    int64_t index = indexOf(name);
    if (index >= 0) {
        m_entries[index].value = value;
        return;
    }
    if (m_count == m_capacity)
        resize(cssGrowthCapacity(m_count + 1));
    // m_count is still the position the new entry is about to take, so this has to come before the
    // increment below.
    if (m_index)
        m_index->insert({ name.string(), m_count });
    m_entries[m_count++] = { name.string(), value };
    // The 33rd entry triggers this, after it was stored, so that the index covers it too. Later
    // removals keep the index even below the limit.
    if (!m_index && m_count > linearSearchLimit)
        buildIndex();
    uint64_t hash = name.hash();
    for (uint64_t slot : { firstFilterSlot(hash), secondFilterSlot(hash) }) {
        if (m_filter[slot] != 255)
            ++m_filter[slot];
    }
}

int64_t CustomPropertyMap::indexOf(AtomicString name) const
{
    // A hash of 0x12345678 reads slots 0x678 and 0x234. A zero in either proves the name absent;
    // two nonzero counters may come from other names, so the search still has to run.
    uint64_t hash = name.hash();
    if (!m_filter[firstFilterSlot(hash)] || !m_filter[secondFilterSlot(hash)])
        return -1;
    if (m_index) {
        auto found = m_index->find(name.string());
        return found == m_index->end() ? -1 : static_cast<int64_t>(found->second);
    }
    for (uint64_t i = 0; i < m_count; ++i) {
        if (m_entries[i].name == name.string())
            return static_cast<int64_t>(i);
    }
    return -1;
}

String* CustomPropertyMap::get(AtomicString name) const
{
    int64_t index = indexOf(name);
    return index < 0 ? nullptr : m_entries[index].value;
}

void CustomPropertyMap::remove(AtomicString name)
{
    int64_t found = indexOf(name);
    if (found < 0)
        return;
    uint64_t index = static_cast<uint64_t>(found);
    // The ranges overlap, hence memmove. Removing index 1 of 5 moves 5 - 1 - 1 = 3 entries.
    std::memmove(m_entries + index, m_entries + index + 1, (m_count - index - 1) * sizeof(Entry));
    --m_count;
    if (m_index) {
        // The entries after the removed one moved down by one.
        m_index->erase(name.string());
        for (auto it = m_index->begin(); it != m_index->end(); ++it) {
            if (it->second > index)
                it.value()--;
        }
    }
    if (!m_count) {
        GC_FREE(m_entries);
        m_entries = nullptr;
        m_capacity = 0;
    } else if (m_count < m_capacity / 2) {
        resize(cssGrowthCapacity(m_count));
    } else {
        // Clears the vacated last slot, so that the array does not keep the strings alive.
        m_entries[m_count] = { nullptr, nullptr };
    }
    uint64_t hash = name.hash();
    for (uint64_t slot : { firstFilterSlot(hash), secondFilterSlot(hash) }) {
        // A counter at 255 may have missed increments. Lowering it could bring it to 0 while a
        // name still uses the slot, and indexOf() would then miss that name.
        if (m_filter[slot] != 255)
            --m_filter[slot];
    }
}

void CustomPropertyMap::clear()
{
    if (m_entries)
        GC_FREE(m_entries);
    m_entries = nullptr;
    m_index = nullptr;
    m_count = m_capacity = 0;
    std::memset(m_filter, 0, filterSize);
}

} // namespace Quendril
