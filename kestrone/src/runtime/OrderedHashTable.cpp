#include "runtime/OrderedHashTable.h"

#include "heap/LargePages.h"
#include "kestrone/HeapStress.h"
#include "runtime/BigInt.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionBudget.h"
#include "runtime/SeededStringHash.h"
#include "runtime/String.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

// Two buckets (six slots) at least.
constexpr size_t minimumBucketCount = 2;
// How many places ahead the walks over the order list fetch the buckets they
// will read: the slot numbers are known, so the memory reads of a large
// table overlap instead of following one another. Tables below
// fetchedTableBytes stay in the caches, and their compaction fetches nothing.
constexpr size_t fetchDistance = 8;
constexpr size_t fetchedTableBytes = size_t(1) << 20;

static_assert(sizeof(Value) == 8, "a bucket is laid out for 8-byte values");
static_assert(sizeof(OrderedHashTable::Bucket) == 64, "a bucket is one cache line");

uint64_t mix(uint64_t word)
{
    word ^= word >> 30;
    word *= 0xbf58476d1ce4e5b9ull;
    word ^= word >> 27;
    word *= 0x94d049bb133111ebull;
    return word ^ (word >> 31);
}

template<typename T>
T* allocate(size_t count, bool scanned)
{
    HeapStress::countAllocation();
    void* memory = scanned ? GC_MALLOC(count * sizeof(T)) : GC_MALLOC_ATOMIC(count * sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<T*>(memory);
}

} // namespace

// Records and cursors ---------------------------------------------------------------

size_t OrderedHashTable::CompactionRecord::translate(size_t position) const
{
    if (clearedCount)
        return position > clearedCount ? position - clearedCount : 0;
    return position - (std::lower_bound(removed, removed + removedCount, position) - removed);
}

OrderedHashTable::CompactionRecord* OrderedHashTable::newRecord()
{
    auto* record = allocate<CompactionRecord>(1, true);
    *record = CompactionRecord { nullptr, nullptr, 0, 0, false };
    return record;
}

OrderedHashTable::CompactionRecord* OrderedHashTable::currentRecord()
{
    if (!m_record)
        m_record = newRecord();
    return m_record;
}

OrderedHashTable::Cursor::Cursor(OrderedHashTable& table)
    : m_record(table.currentRecord())
{
}

const OrderedHashTable::Entry* OrderedHashTable::Cursor::next(OrderedHashTable& table)
{
    if (!m_record)
        m_record = table.currentRecord();
    while (m_record->closed) {
        m_position = m_record->translate(m_position);
        m_record = m_record->next;
    }
    while (m_position < table.m_usedPlaces) {
        size_t place = m_position++;
        Slot slot = table.slotAt(table.m_order[place]);
        if (slot.mark() == place + 1)
            return &slot.entry();
    }
    return nullptr;
}

// Keys -------------------------------------------------------------------------------

Value OrderedHashTable::normalizedKey(const Value& key)
{
    if (!key.isDouble())
        return key;
    double number = key.asDouble();
    if (std::isnan(number))
        return Value(std::numeric_limits<double>::quiet_NaN());
    if (number == 0)
        return Value(static_cast<int32_t>(0));
    // An integral double in int32 range becomes an int32.
    return Value(number);
}

uint64_t OrderedHashTable::hashOf(const Value& key)
{
    // Normalized numbers, like every key other than strings and BigInts, are
    // the same key exactly when their words are equal.
    if (key.isPointerValue()) {
        PointerValue* pointer = key.asPointerValue();
        if (pointer->isString())
            return seededStringHash(key.asString()->bufferAccess());
        if (pointer->isBigInt()) {
            auto* bigInt = static_cast<BigInt*>(pointer);
            return mix(bigInt->toUint64() ^ (bigInt->isNegative() ? 0x5555555555555555ull : 0));
        }
    }
    return mix(key.word());
}

bool OrderedHashTable::comparesByContent(const Value& key)
{
    if (!key.isPointerValue())
        return false;
    PointerValue* pointer = key.asPointerValue();
    return pointer->isString() || pointer->isBigInt();
}

bool OrderedHashTable::sameContent(const Value& stored, const Value& key)
{
    if (!stored.isPointerValue())
        return false;
    if (key.isString())
        return stored.isString() && stored.asString()->equals(key.asString());
    return stored.isBigInt()
        && static_cast<BigInt*>(stored.asPointerValue())->equals(static_cast<BigInt*>(key.asPointerValue()));
}

// Operations -------------------------------------------------------------------------

OrderedHashTable::Slot OrderedHashTable::lookup(const Value& key, uint64_t hash)
{
    size_t mask = m_bucketCount - 1;
    Slot tombstone { nullptr, 0 };
    bool byContent = comparesByContent(key);
    size_t index = hash & mask;
    const Bucket& home = m_buckets[index];
    uint8_t print = overflowPrint(hash);
    for (;; index = (index + 1) & mask) {
        Bucket& bucket = m_buckets[index];
        // Free lanes and tombstones hold the empty value, which no key is:
        // a key of equal words is the key.
        for (unsigned lane = 0; lane < Bucket::laneCount; lane++) {
            if (bucket.entries[lane].key == key)
                return Slot { &bucket, lane };
        }
        for (unsigned lane = 0; lane < Bucket::laneCount; lane++) {
            uint32_t mark = bucket.marks[lane];
            if (!mark)
                return tombstone.bucket ? tombstone : Slot { &bucket, lane };
            if (mark == removedMark) {
                if (!tombstone.bucket)
                    tombstone = Slot { &bucket, lane };
            } else if (byContent && sameContent(bucket.entries[lane].key, key)) {
                return Slot { &bucket, lane };
            }
        }
        // No key of its home bucket with its print is stored further on, or
        // no key comes through here: the key is absent.
        if (!(home.overflowPrints & print) || !bucket.passed)
            break;
    }
    if (tombstone.bucket)
        return tombstone;
    // This bucket is full of live entries: the new entry goes further on.
    for (;;) {
        index = (index + 1) & mask;
        Bucket& bucket = m_buckets[index];
        for (unsigned lane = 0; lane < Bucket::laneCount; lane++) {
            if (!bucket.marks[lane] || bucket.marks[lane] == removedMark)
                return Slot { &bucket, lane };
        }
    }
}

void OrderedHashTable::countPassed(Bucket* buckets, size_t bucketCount, uint64_t hash, const Bucket* bucket, int delta)
{
    size_t mask = bucketCount - 1;
    size_t home = hash & mask;
    if (&buckets[home] == bucket)
        return;
    Bucket& homeBucket = buckets[home];
    if (homeBucket.homeOverflow != UINT8_MAX) {
        homeBucket.homeOverflow = static_cast<uint8_t>(homeBucket.homeOverflow + delta);
        if (!homeBucket.homeOverflow)
            homeBucket.overflowPrints = 0;
    }
    if (delta > 0)
        homeBucket.overflowPrints |= overflowPrint(hash);
    for (size_t index = home; &buckets[index] != bucket; index = (index + 1) & mask) {
        if (buckets[index].passed != UINT16_MAX)
            buckets[index].passed = static_cast<uint16_t>(buckets[index].passed + delta);
    }
}

OrderedHashTable::Entry* OrderedHashTable::find(ExecutionState&, const Value& key)
{
    if (!m_liveCount)
        return nullptr;
    Value normalized = normalizedKey(key);
    Slot slot = lookup(normalized, hashOf(normalized));
    return slot.isLive() ? &slot.entry() : nullptr;
}

void OrderedHashTable::set(ExecutionState&, const Value& key, const Value& value)
{
    Value normalized = normalizedKey(key);
    uint64_t hash = hashOf(normalized);
    Slot slot = m_bucketCount ? lookup(normalized, hash) : Slot { nullptr, 0 };
    if (slot.bucket && slot.isLive()) {
        slot.entry().value = value;
        return;
    }
    insert(normalized, hash, slot, value);
}

void OrderedHashTable::add(ExecutionState&, const Value& key)
{
    Value normalized = normalizedKey(key);
    uint64_t hash = hashOf(normalized);
    Slot slot = m_bucketCount ? lookup(normalized, hash) : Slot { nullptr, 0 };
    if (!slot.bucket || !slot.isLive())
        insert(normalized, hash, slot, Value());
}

void OrderedHashTable::insert(const Value& key, uint64_t hash, Slot slot, const Value& value)
{
    if (m_usedPlaces == m_orderCapacity || m_liveCount + m_tombstones == loadLimit()) {
        makeRoom(m_liveCount + 1);
        slot = lookup(key, hash);
    }
    if (slot.mark() == removedMark)
        m_tombstones--;
    uint32_t place = static_cast<uint32_t>(m_usedPlaces++);
    // Most entries sit in their home bucket: no count changes.
    if (slot.bucket != &m_buckets[hash & (m_bucketCount - 1)])
        countPassed(m_buckets, m_bucketCount, hash, slot.bucket, 1);
    slot.entry() = Entry { key, value };
    slot.mark() = place + 1;
    m_order[place] = numberOf(slot);
    m_liveCount++;
}

bool OrderedHashTable::remove(ExecutionState&, const Value& key)
{
    if (!m_liveCount)
        return false;
    Value normalized = normalizedKey(key);
    uint64_t hash = hashOf(normalized);
    Slot slot = lookup(normalized, hash);
    if (!slot.isLive())
        return false;
    // The slot stays a tombstone (probe paths run through it) and the order
    // place goes stale until the next rebuild.
    if (slot.bucket != &m_buckets[hash & (m_bucketCount - 1)])
        countPassed(m_buckets, m_bucketCount, hash, slot.bucket, -1);
    slot.entry() = Entry { Value(Value::EmptyValue), Value(Value::EmptyValue) };
    slot.mark() = removedMark;
    m_liveCount--;
    m_tombstones++;
    // A table left with few entries shrinks.
    if (m_bucketCount > minimumBucketCount && m_liveCount * 8 < slotCount())
        makeRoom(m_liveCount);
    return true;
}

void OrderedHashTable::clear()
{
    if (m_record && m_usedPlaces) {
        // The next record first: a record closed without a successor would
        // leave its cursors nowhere to go.
        CompactionRecord* next = newRecord();
        m_record->clearedCount = m_usedPlaces;
        m_record->closed = true;
        m_record->next = next;
        m_record = next;
    }
    m_block = nullptr;
    m_buckets = nullptr;
    m_order = nullptr;
    m_bucketCount = 0;
    m_orderCapacity = 0;
    m_usedPlaces = 0;
    m_liveCount = 0;
    m_tombstones = 0;
}

void OrderedHashTable::makeRoom(size_t liveCount)
{
    // Slots for at least one and a half times the live entries, so that the
    // table is at most two thirds full after a rebuild. The order list has
    // three times the live entries, and at least twice the most the table
    // takes before it grows (so a table filled up to its size is not rebuilt
    // again soon after): between two rebuilds or compactions come at least
    // as many operations as there are entries, which keeps them linear in
    // the operations. The order list costs 4 bytes a place; a compaction
    // costs a write to every live entry, at random places of a large table.
    size_t bucketCount = minimumBucketCount;
    while (bucketCount * Bucket::laneCount * 2 < liveCount * 3) {
        // Slot numbers (bucket * 4 + lane) and order places stay below 2^32.
        if (bucketCount >= (size_t(1) << 29))
            throw std::bad_alloc();
        bucketCount *= 2;
    }
    ExecutionBudget::spend(m_usedPlaces + 1);
    if (bucketCount == m_bucketCount && (m_liveCount + m_tombstones) * 3 <= slotCount() * 2
        && m_orderCapacity >= liveCount * 2 && m_orderCapacity <= liveCount * 6)
        compactOrder();
    else
        rebuild(bucketCount, std::max(liveCount * 3, bucketCount * Bucket::laneCount * 3 / 2));
}

void OrderedHashTable::recordRemovedPlaces()
{
    size_t stale = m_usedPlaces - m_liveCount;
    if (!m_record || !stale)
        return;
    uint32_t* removed = allocate<uint32_t>(stale, false);
    size_t removedCount = 0;
    size_t ahead = m_bucketCount * sizeof(Bucket) >= fetchedTableBytes ? fetchDistance : 0;
    for (size_t place = 0; place < m_usedPlaces; place++) {
        if (ahead && place + ahead < m_usedPlaces)
            __builtin_prefetch(&m_buckets[m_order[place + ahead] >> 2]);
        if (slotAt(m_order[place]).mark() != place + 1)
            removed[removedCount++] = static_cast<uint32_t>(place);
    }
    CompactionRecord* next = newRecord();
    m_record->removed = removed;
    m_record->removedCount = removedCount;
    m_record->closed = true;
    m_record->next = next;
    m_record = next;
}

void OrderedHashTable::compactOrder()
{
    recordRemovedPlaces();
    size_t count = 0;
    size_t ahead = m_bucketCount * sizeof(Bucket) >= fetchedTableBytes ? fetchDistance : 0;
    for (size_t place = 0; place < m_usedPlaces; place++) {
        if (ahead && place + ahead < m_usedPlaces)
            __builtin_prefetch(&m_buckets[m_order[place + ahead] >> 2], 1);
        uint32_t number = m_order[place];
        Slot slot = slotAt(number);
        if (slot.mark() != place + 1)
            continue;
        slot.mark() = static_cast<uint32_t>(count + 1);
        m_order[count++] = number;
    }
    m_usedPlaces = count;
}

void OrderedHashTable::rebuild(size_t bucketCount, size_t orderCapacity)
{
    // Lookups read a large table at random places: on large pages they do
    // not also miss the address translation. The buckets start at the first
    // line boundary of the block.
    HeapStress::countAllocation();
    size_t lineBytes = sizeof(Bucket);
    void* block = LargePages::allocateScanned(bucketCount * sizeof(Bucket) + lineBytes);
    if (!block)
        throw std::bad_alloc();
    auto* buckets = reinterpret_cast<Bucket*>((reinterpret_cast<uintptr_t>(block) + lineBytes - 1) & ~uintptr_t(lineBytes - 1));
    uint32_t* order = allocate<uint32_t>(orderCapacity, false);
    // Only once nothing can fail: a cursor must not replay a rebuild that
    // did not happen.
    recordRemovedPlaces();
    size_t mask = bucketCount - 1;
    // The walk reads the old bucket of each place and writes the new bucket
    // of its key: the old buckets are fetched two distances ahead, and one
    // distance ahead their keys are hashed (kept in `hashes`) and the new
    // home buckets fetched.
    uint64_t hashes[fetchDistance] = {};
    auto hashAhead = [&](size_t place) {
        Slot slot = slotAt(m_order[place]);
        if (slot.mark() != place + 1)
            return;
        uint64_t hash = hashOf(slot.entry().key);
        hashes[place % fetchDistance] = hash;
        __builtin_prefetch(&buckets[hash & mask], 1);
    };
    for (size_t place = 0; place < std::min(m_usedPlaces, 2 * fetchDistance); place++)
        __builtin_prefetch(&m_buckets[m_order[place] >> 2]);
    for (size_t place = 0; place < std::min(m_usedPlaces, fetchDistance); place++)
        hashAhead(place);
    size_t count = 0;
    for (size_t place = 0; place < m_usedPlaces; place++) {
        Slot old = slotAt(m_order[place]);
        if (old.mark() == place + 1) {
            uint64_t hash = hashes[place % fetchDistance];
            size_t index = hash & mask;
            unsigned lane = 0;
            for (;; index = (index + 1) & mask) {
                for (lane = 0; lane < Bucket::laneCount && buckets[index].marks[lane]; lane++) { }
                if (lane < Bucket::laneCount)
                    break;
            }
            Bucket& bucket = buckets[index];
            countPassed(buckets, bucketCount, hash, &bucket, 1);
            bucket.entries[lane] = old.entry();
            bucket.marks[lane] = static_cast<uint32_t>(count + 1);
            order[count++] = static_cast<uint32_t>(index << 2 | lane);
        }
        // After this place's hash is read: the next one shares its cell.
        if (place + 2 * fetchDistance < m_usedPlaces)
            __builtin_prefetch(&m_buckets[m_order[place + 2 * fetchDistance] >> 2]);
        if (place + fetchDistance < m_usedPlaces)
            hashAhead(place + fetchDistance);
    }
    if (m_block)
        GC_FREE(m_block);
    if (m_order)
        GC_FREE(m_order);
    m_block = block;
    m_buckets = buckets;
    m_order = order;
    m_bucketCount = bucketCount;
    m_orderCapacity = orderCapacity;
    m_usedPlaces = count;
    m_tombstones = 0;
}

} // namespace Kestrone
