// The store behind Map and Set: an open-addressed table of entries (linear
// probing under SameValueZero, so a lookup usually touches one cache line of
// the table), and beside it the insertion order, a list of slot numbers. Each
// slot counts the keys stored past it whose probe path runs through it; a
// search for an absent key stops at the first slot no key runs past, instead
// of walking on to a free slot (a key deleted and set again, in a large
// table, then finds its place without reading a further cache line). An
// entry records its place in that list; a deleted entry leaves a tombstone in
// the table and a stale place in the list, skipped because no entry records
// it any more. A key deleted and added again takes its tombstone back and a
// new place at the end. Room is made when the order list is full, when the
// table is three quarters full (live entries and tombstones), or once fewer
// than an eighth of its slots are live, so a table used as a queue keeps its
// size and one emptied gives its memory back. While the table has the right
// size for its live entries and is at most half full, only the order list is
// compacted, in place; otherwise both are rebuilt.
//
// Iteration is a cursor over order places, so that entries added behind it
// are visited and entries deleted ahead of it are skipped. A rebuild drops
// the stale places; to keep the cursors right, each rebuild closes a
// compaction record that lists the removed places and links to the next
// record. A cursor holds the record current when it last looked and replays
// the records it missed. Records exist only once a cursor has asked for one;
// the old ones go with the last cursor that holds them.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;

class OrderedHashTable {
public:
    struct Entry {
        Value key;
        Value value;
        // The entry's order place + 1; 0 for a slot never used (so fresh
        // zeroed memory is an empty table), removedMark for a tombstone.
        uint32_t mark;
        // How many keys stored past this slot probe through it (0 in a slot
        // never used); kept when the slot's entry changes.
        uint32_t passed;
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

    static constexpr uint32_t removedMark = UINT32_MAX;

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
    static bool isLive(const Entry& entry) { return entry.mark && entry.mark != removedMark; }
    // The live entry of the normalized `key` or, when it is absent, the slot
    // a new entry of it takes (the first tombstone on its probe path, else
    // the first free slot after it). The table must have slots.
    Entry* lookup(const Value& key, uint64_t hash);
    // Adds `delta` to the passed counts of the slots from the home slot of
    // `hash` up to, not including, `slot`.
    static void countPassed(Entry* slots, size_t capacity, uint64_t hash, const Entry* slot, uint32_t delta);
    // Adds an absent normalized key, rebuilding first when the order list is full.
    void insert(const Value& key, uint64_t hash, Entry* slot, const Value& value);
    // Makes room for `liveCount` entries and more: drops the stale places in
    // place while the table and the order list have the right size and the
    // table is at most half full, else rebuilds both.
    void makeRoom(size_t liveCount);
    // Rebuilds with `capacity` slots and an order list of `orderCapacity`
    // places, leaving the stale places and the tombstones out.
    void rebuild(size_t capacity, size_t orderCapacity);
    // Moves the live places down over the stale ones, in place.
    void compactOrder();
    // Closes the current compaction record with the stale places of the
    // order list (when a cursor holds one).
    void recordRemovedPlaces();
    CompactionRecord* currentRecord();
    static CompactionRecord* newRecord();

    Entry* m_slots = nullptr;
    uint32_t* m_order = nullptr; // slot numbers in insertion order (pointer-free)
    size_t m_capacity = 0; // slots, a power of two
    size_t m_orderCapacity = 0;
    size_t m_usedPlaces = 0;
    size_t m_liveCount = 0;
    size_t m_tombstones = 0;
    CompactionRecord* m_record = nullptr;
};

} // namespace Kestrone
