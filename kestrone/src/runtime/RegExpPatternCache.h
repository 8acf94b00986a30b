// The per-VM cache of parsed regular expressions. A literal inside a loop
// evaluates to a new RegExp object every time; all of them share the parse
// (and, once any of them has matched, the byte code) through this map.
//
// Keys are the escaped source text together with the options that shape the
// compiled form; g and d are not part of the key. Equal texts in different
// String objects are one key: the same literal in two scripts, or in two
// evaluations of one text, shares the parse (the first String stays the
// key). Invalid patterns are remembered with their message.
// The map lives in collected, scanned memory, so its entries keep their
// strings and patterns alive until the VM trims or empties it. Each
// collection trims a large map to the entries looked up or added since the
// previous one: a program that loads the same library again and again finds
// its literals parsed, while patterns no longer used go with the next
// collection.
#pragma once

#include "kestrone/GCAllocator.h"

#include <tsl/robin_map.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace RUZ {
namespace Grex {
class CompiledPattern;
class GrexPattern;
}
}

namespace Kestrone {

class String;

struct RegExpCacheEntry {
    // The parser's message for an invalid pattern, else null.
    const char* errorMessage;
    RUZ::Grex::GrexPattern* grexPattern;
    // Null until the first match of any object with this key compiles it.
    RUZ::Grex::CompiledPattern* bytecode;
    // The cache's trim count when the entry was last looked up or added.
    uint32_t lastUse = 0;
};

struct RegExpCacheKey {
    String* source;
    uint8_t options;

    // The map compares keys only when their stored hashes agree.
    bool operator==(const RegExpCacheKey& other) const;
};

class RegExpPatternCache {
public:
    // The options that enter the key: i, m, s, u, v and y.
    static constexpr uint8_t keyOptionMask = 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80;

    // Made in collected memory by the VM instance.
    static RegExpPatternCache* create();

    RegExpCacheEntry* find(String* source, uint8_t options);
    // The same with the hash of `source` (hashText) known.
    RegExpCacheEntry* find(String* source, uint8_t options, size_t hash);
    // Valid until the next insertion, which may move entries.
    RegExpCacheEntry* insert(String* source, uint8_t options, const RegExpCacheEntry& entry);
    // The entries a trim keeps at most: a program that used more since the
    // last trim loses them all.
    static constexpr size_t maximumKeptEntries = 1024;

    // Drops every entry, keeping the bucket array. A collection that starts
    // inside an insertion (the map allocating its buckets) leaves the map
    // alone, as it does in trim: changing it half-way through a rehash
    // would corrupt it.
    void clear()
    {
        if (!m_inserting)
            m_map.clear();
        m_recentSource = RecentSource();
    }
    // Drops the entries not used since the previous trim; empties the map
    // when more than maximumKeptEntries were used. Allocates nothing (a
    // collection calls it as marking starts).
    void trim();
    size_t size() const { return m_map.size(); }

    // The hash of a source text: equal texts hash alike, whatever their
    // storage width or String object.
    static size_t hashText(String* text);

    // The source text last given to a RegExp constructor (or compile), its
    // stored form (see RegExpObject::escapePattern) and that form's hash: a
    // library that builds the same pattern from one String per call (once
    // per element of a page) skips the scan, the copy and the hashing. A
    // String's text never changes, so the same String has the same stored
    // form. Forgotten by each trim, like unused entries.
    struct RecentSource {
        String* given = nullptr;
        String* stored = nullptr;
        size_t hash = 0;
    };
    RecentSource& recentSource() { return m_recentSource; }

private:
    struct KeyHash {
        size_t operator()(const RegExpCacheKey& key) const { return hashText(key.source); }
    };
    typedef tsl::robin_map<RegExpCacheKey, RegExpCacheEntry, KeyHash, std::equal_to<RegExpCacheKey>,
        GCAllocator<std::pair<RegExpCacheKey, RegExpCacheEntry>>, true>
        Map;

    RegExpPatternCache();
    Map m_map;
    RecentSource m_recentSource;
    // Trims so far: an entry used since the last one holds this count.
    uint32_t m_trims = 0;
    bool m_inserting = false;
};

} // namespace Kestrone
