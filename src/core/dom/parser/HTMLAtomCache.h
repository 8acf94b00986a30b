// A small cache in front of the atom table for one parse. A page repeats
// the same short ASCII texts over and over (tag and attribute names, class
// names, the white space between tags, the words of cells and list items),
// and the atom table, which holds every atom of the process, costs a
// seeded hash and a probe that usually misses the processor's caches. The
// cache maps a cheap hash of the bytes to the atom last made for them, in
// a few kilobytes that stay cached; a miss goes on to the table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

class AtomicStringTable;
class String;

class HTMLAtomCache {
public:
    // The longest text the cache holds.
    static constexpr size_t maximumLength = 32;

    HTMLAtomCache() = default;
    HTMLAtomCache(const HTMLAtomCache&) = delete;
    HTMLAtomCache& operator=(const HTMLAtomCache&) = delete;

    // The atom of table for the bytes (ASCII, at most maximumLength).
    String* intern(AtomicStringTable&, const char* bytes, size_t length);

private:
    static constexpr size_t slotCount = 512;

    struct Key {
        uint32_t length;
        char bytes[maximumLength];
    };

    // The atoms in a scanned collected block made on first use (the keys
    // hold no pointers).
    String** m_atoms { nullptr };
    Key m_keys[slotCount] {};
};

} // namespace Quendril
