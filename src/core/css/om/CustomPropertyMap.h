// The custom properties ("--name: value") of one declaration or of one
// element's computed style: names (atomic strings) with their value texts in
// insertion order, and a counting filter over the names so that most
// lookups of absent names stop after two byte reads.
#pragma once

#include "core/util/AtomicString.h"
#include "platform/memory/GCAllocator.h"

#include <cstddef>
#include <cstdint>
#include <tsl/robin_map.h>

namespace Quendril {

class String;

// Interns UTF-8 text (custom-property names and var() items) so that the
// same characters give the same atom whichever path they came by.
String* createAtomicStringFromUTF8(AtomicStringTable&, const char* bytes, size_t length);
// The atom createAtomicStringFromUTF8 would give, or null when the text was
// never interned; the table is left unchanged. Reads use it, so looking up
// names that were never set does not grow the table.
String* findAtomicStringFromUTF8(AtomicStringTable&, const char* bytes, size_t length);

class CustomPropertyMap {
public:
    struct Entry {
        String* name;
        String* value;
    };
    static constexpr size_t filterSize = 4096;

    // A new empty map (typed collected allocation: only the entry array is
    // traced).
    static CustomPropertyMap* create();
    // A new map with copies of other's entries and filter.
    static CustomPropertyMap* createCopy(const CustomPropertyMap& other);

    // Replaces the value of an existing name in place, else appends.
    void set(AtomicString name, String* value);
    int64_t indexOf(AtomicString name) const;
    // The value, or null.
    String* get(AtomicString name) const;
    void remove(AtomicString name);
    // Frees the entries and zeroes the filter; the map stays usable.
    void clear();

    uint64_t size() const { return m_count; }
    const Entry& at(uint64_t index) const { return m_entries[index]; }
    uint8_t filterCount(uint64_t slot) const { return m_filter[slot & (filterSize - 1)]; }

    static uint64_t firstFilterSlot(uint64_t hash) { return hash & 0xfff; }
    static uint64_t secondFilterSlot(uint64_t hash) { return (hash >> 16) & 0xfff; }

private:
    struct NamePointerHash {
        size_t operator()(String* name) const { return reinterpret_cast<uintptr_t>(name) >> 4; }
    };
    // Past a few dozen names an index from name to position answers lookups
    // (a style attribute may hold thousands of custom properties).
    typedef tsl::robin_map<String*, uint64_t, NamePointerHash, std::equal_to<String*>,
        GCAllocator<std::pair<String*, uint64_t>>>
        NameIndex;
    static constexpr uint64_t linearSearchLimit = 32;

    CustomPropertyMap() = default;
    void resize(uint64_t capacity);
    void buildIndex();

    Entry* m_entries { nullptr };
    NameIndex* m_index { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
    uint8_t m_filter[filterSize] {};
};

} // namespace Quendril
