// The store behind Map and Set: entries in insertion order in one collected
// array, found through a hash index under SameValueZero (O(1) on average per
// operation), with the live count kept. A deleted entry leaves a hole (its
// key becomes the empty value) until the table is rebuilt: when it is full
// (the capacity doubles and the holes go) or once holes outnumber the live
// entries (the table compacts), so a table used as a queue keeps its size.
//
// Iteration is a cursor over slot positions, so that entries added behind it
// are visited and entries deleted ahead of it are skipped. A rebuild moves
// entries down over the holes; to keep the cursors right, each rebuild
// closes a compaction record that lists the removed positions and links to
// the next record. A cursor holds the record current when it last looked and
// replays the records it missed. Records exist only once a cursor has asked
// for one; the old ones go with the last cursor that holds them.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;

class OrderedHashTable {
public:
    struct Entry {
        Value key; // empty for a deleted entry
        Value value;
        uint32_t chain; // the next entry of the same bucket, or noEntry
    };

    struct CompactionRecord {
        CompactionRecord* next; // null while current
        uint32_t* removed; // ascending removed positions (pointer-free)
        size_t removedCount;
        size_t clearedCount; // a clear: every position below it removed
        bool closed;

        // A cursor position before this record's rebuild, after it.
        size_t translate(size_t position) const;
    };

    // A position in the table that survives rebuilds.
    class Cursor {
    public:
        Cursor() = default;
        explicit Cursor(OrderedHashTable& table);
        // The next live entry at or after the position, moving past it;
        // null at the end.
        const Entry* next(OrderedHashTable& table);

    private:
        CompactionRecord* m_record = nullptr;
        size_t m_position = 0;
    };

    static constexpr uint32_t noEntry = UINT32_MAX;

    size_t size() const { return m_liveCount; }
    // The entry of `key` or null.
    Entry* find(ExecutionState& state, const Value& key);
    // Adds the key with the value, or replaces the value of an existing key.
    void set(ExecutionState& state, const Value& key, const Value& value);
    // Adds the key (value undefined) unless it is there.
    void add(ExecutionState& state, const Value& key);
    bool remove(ExecutionState& state, const Value& key);
    void clear();

    // -0 as +0: keys are stored that way.
    static Value normalizedKey(const Value& key);

private:
    static uint64_t hashOf(const Value& key);
    static bool sameValueZero(const Value& a, const Value& b);
    uint32_t bucketOf(uint64_t hash) const { return static_cast<uint32_t>(hash & (m_capacity - 1)); }
    void append(ExecutionState& state, const Value& key, const Value& value);
    // Rebuilds with `capacity` slots (a power of two), leaving the holes out.
    void rebuild(size_t capacity);
    CompactionRecord* currentRecord();
    static CompactionRecord* newRecord();

    Entry* m_entries = nullptr;
    uint32_t* m_buckets = nullptr;
    size_t m_capacity = 0;
    size_t m_usedSlots = 0;
    size_t m_liveCount = 0;
    CompactionRecord* m_record = nullptr;
};

} // namespace Kestrone
