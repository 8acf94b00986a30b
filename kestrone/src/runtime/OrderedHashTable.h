// The store behind Map and Set: an open-addressed table of buckets, each one
// cache line holding three entries with their order places and two counts
// (linear probing bucket by bucket under SameValueZero, so a lookup usually
// reads one line of the table and nothing beside it), and beside the table
// the insertion order, a list of slot numbers. Each bucket counts the keys
// stored past it whose probe path runs through it, and among them those
// whose home it is, with a one-byte filter of their hashes; a search for an
// absent key stops after its home bucket when the filter says that no key of
// that bucket like it lies further on, else at the first bucket no key runs
// past, instead of walking on to a free slot (a key deleted and set again,
// in a large table, then finds its place without reading a further cache
// line). An entry records its place in that list; a deleted entry leaves a
// tombstone in the table and a stale place in the list, skipped because no
// entry records it any more. A key deleted and added again takes its
// tombstone back and a new place at the end. Room is made when the order list is full, when seven eighths of the
// slots are taken (live entries and tombstones), or once fewer than an eighth
// of them are live, so a table used as a queue keeps its size and one emptied
// gives its memory back. While the table has the right size for its live
// entries and is at most as full as a rebuild leaves it, only the order list
// is compacted, in place; otherwise both are rebuilt.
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

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ExecutionState;

class OrderedHashTable {
public:
    // A free lane or a tombstone holds the empty value as key and value
    // (fresh zeroed memory reads as such).
    struct Entry {
        Value key;
        Value value;
    };

    // One cache line of the table (the table is allocated line-aligned).
    struct Bucket {
        static constexpr unsigned laneCount = 3;

        Entry entries[laneCount];
        // Each entry's order place + 1; 0 for a lane never used (so fresh
        // zeroed memory is an empty table), removedMark for a tombstone.
        // Lanes are taken in order, so the lanes after a free one are free.
        uint32_t marks[laneCount];
        // How many keys stored in buckets past this one probe through it,
        // and how many of those have this bucket as their home (both 0 in a
        // bucket never used); kept when the bucket's entries change. A count
        // that reaches its largest value stays there until the next rebuild:
        // too high a count only makes searches read further.
        uint16_t passed;
        uint8_t homeOverflow;
        // One bit per hash class (overflowPrint) of the keys counted in
        // homeOverflow since it was last 0: a key whose bit is clear is not
        // stored past its home.
        uint8_t overflowPrints;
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

    // Numbers in one encoding each (-0 as +0, an integral double in int32
    // range as an int32, every NaN as the same NaN): keys are stored that
    // way, so that two keys other than strings and BigInts are the same
    // under SameValueZero exactly when their words are equal.
    static Value normalizedKey(const Value& key);

private:
    // A lane of a bucket. Its number in the order list is bucket * 4 + lane.
    struct Slot {
        Bucket* bucket;
        unsigned lane;

        Entry& entry() const { return bucket->entries[lane]; }
        uint32_t& mark() const { return bucket->marks[lane]; }
        bool isLive() const { return mark() && mark() != removedMark; }
    };

    static uint64_t hashOf(const Value& key);
    // Strings and BigInts: keys equal by content without equal words.
    static bool comparesByContent(const Value& key);
    // Whether a stored key of other words is the same key as `key`, one of
    // those compared by content.
    static bool sameContent(const Value& stored, const Value& key);
    // The hash's bit in a home bucket's overflowPrints: from the top bits,
    // which do not choose the bucket.
    static uint8_t overflowPrint(uint64_t hash) { return static_cast<uint8_t>(1u << (hash >> 61)); }
    size_t slotCount() const { return m_bucketCount * Bucket::laneCount; }
    // Live entries and tombstones together may fill seven eighths of the
    // slots (a probe path of buckets of three stays short at that load), and
    // never all of them: a search for an absent key ends at a free lane.
    size_t loadLimit() const { return slotCount() - std::max<size_t>(slotCount() / 8, 1); }
    Slot slotAt(uint32_t number) const { return Slot { &m_buckets[number >> 2], number & 3 }; }
    uint32_t numberOf(const Slot& slot) const
    {
        return static_cast<uint32_t>((slot.bucket - m_buckets) << 2 | slot.lane);
    }
    // The live entry of the normalized `key` or, when it is absent, the slot
    // a new entry of it takes (the first tombstone on its probe path, else
    // the first free lane after it). The table must have buckets.
    Slot lookup(const Value& key, uint64_t hash);
    // Adds `delta` (1 or -1) to the passed counts of the buckets from the
    // home bucket of `hash` up to, not including, `bucket`, and to the home
    // bucket's overflow count (and filter) when `bucket` is not the home.
    static void countPassed(Bucket* buckets, size_t bucketCount, uint64_t hash, const Bucket* bucket, int delta);
    // Adds an absent normalized key, rebuilding first when the order list is
    // full; `slot` is what lookup gave (bucket null for a table without
    // buckets).
    void insert(const Value& key, uint64_t hash, Slot slot, const Value& value);
    // Makes room for `liveCount` entries and more: drops the stale places in
    // place while the table and the order list have the right size and the
    // table is at most as full as a rebuild leaves it, else rebuilds both.
    void makeRoom(size_t liveCount);
    // Rebuilds with `bucketCount` buckets and an order list of
    // `orderCapacity` places, leaving the stale places and the tombstones
    // out.
    void rebuild(size_t bucketCount, size_t orderCapacity);
    // Moves the live places down over the stale ones, in place.
    void compactOrder();
    // Closes the current compaction record with the stale places of the
    // order list (when a cursor holds one).
    void recordRemovedPlaces();
    CompactionRecord* currentRecord();
    static CompactionRecord* newRecord();

    void* m_block = nullptr; // the collector's block holding m_buckets
    Bucket* m_buckets = nullptr;
    uint32_t* m_order = nullptr; // slot numbers in insertion order (pointer-free)
    size_t m_bucketCount = 0; // a power of two
    size_t m_orderCapacity = 0;
    size_t m_usedPlaces = 0;
    size_t m_liveCount = 0;
    size_t m_tombstones = 0;
    CompactionRecord* m_record = nullptr;
};

} // namespace Kestrone
