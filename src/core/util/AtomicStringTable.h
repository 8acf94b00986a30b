// The set of interned strings: at most one owning string per content, so
// that interned names compare by pointer. An open-addressing robin-hood hash
// set (robin-map) whose bucket storage lives in the collected heap and keeps
// every interned string reachable. It never shrinks and entries are never
// removed. The engine instance owns one; until it exists, current() gives a
// process-wide table.
//
// Entries are placed by a keyed hash of their content, not by String::hash:
// page text can produce any number of names sharing one String::hash, which
// would pile into one probe run and make the set grow without end.
//
// The table object must live in memory the collector scans (collected or
// uncollectable blocks, static storage or the stack), never in a malloc
// block: its bucket storage is reachable only through it.
#pragma once

#include "core/util/SeededStringHash.h"
#include "platform/memory/GCAllocator.h"
#include "platform/text/String.h"

#include <tsl/robin_set.h>

#include <cstdint>

namespace Quendril {

class AtomicStringTable {
public:
    // Empty (no buckets), maximum load factor 0.5, minimum load factor 0.
    AtomicStringTable();
    AtomicStringTable(const AtomicStringTable&) = delete;
    AtomicStringTable& operator=(const AtomicStringTable&) = delete;

    // The stored string with the same content as key (any width), or null.
    String* find(const String* key) const;
    // The same with the key's seededStringHash already known.
    String* find(const String* key, uint64_t placementHash) const;
    // Stores an owning, never-stored string. Growth past the library's
    // limit throws std::length_error.
    void add(String* string);

    size_t size() const { return m_set.size(); }
    // A number no other table had while this one's contents were alive: it
    // changes when the storage is released, so a cache of this table's
    // answers can tell a table at a reused address from this one.
    uint64_t serial() const { return m_serial; }
    size_t bucketCount() const { return m_set.bucket_count(); }
    // Frees the bucket storage (the instance does this when it is destroyed).
    void releaseStorage();

    // The table interning goes to when no table is named: the one installed
    // with setCurrent (the engine instance's), otherwise a process-wide table
    // created on first use with String::emptyString as its first member.
    static AtomicStringTable& current();
    static void setCurrent(AtomicStringTable*);

private:
    // StoreHash keeps the low 32 bits of each placement hash in its bucket.
    using Set = tsl::robin_set<String*, SeededStringHash, StringEqual, GCAllocator<String*>, true>;
    Set m_set;
    uint64_t m_serial;
};

} // namespace Quendril
