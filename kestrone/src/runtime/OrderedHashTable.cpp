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
#include <cstring>
#include <gc.h>
#include <new>

namespace Kestrone {

namespace {

constexpr size_t minimumCapacity = 8;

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
        const Entry* entry = &table.m_slots[table.m_order[place]];
        if (entry->mark == place + 1)
            return entry;
    }
    return nullptr;
}

// Keys -------------------------------------------------------------------------------

Value OrderedHashTable::normalizedKey(const Value& key)
{
    if (key.isDouble() && key.asDouble() == 0)
        return Value(static_cast<int32_t>(0));
    return key;
}

uint64_t OrderedHashTable::hashOf(const Value& key)
{
    if (key.isNumber()) {
        double number = key.asNumber();
        if (std::isnan(number))
            return 0x7ff8000000000000ull;
        if (number == 0)
            return 0;
        uint64_t bits;
        memcpy(&bits, &number, sizeof bits);
        return mix(bits);
    }
    if (key.isString())
        return seededStringHash(key.asString()->bufferAccess());
    if (key.isBigInt()) {
        auto* bigInt = static_cast<BigInt*>(key.asPointerValue());
        return mix(bigInt->toUint64() ^ (bigInt->isNegative() ? 0x5555555555555555ull : 0));
    }
    uint64_t word;
    memcpy(&word, &key, sizeof word);
    return mix(word);
}

bool OrderedHashTable::sameValueZero(const Value& a, const Value& b)
{
    if (a == b)
        return true;
    if (a.isNumber())
        return b.isNumber() && (a.asNumber() == b.asNumber() || (std::isnan(a.asNumber()) && std::isnan(b.asNumber())));
    if (a.isString())
        return b.isString() && a.asString()->equals(b.asString());
    if (a.isBigInt())
        return b.isBigInt()
            && static_cast<BigInt*>(a.asPointerValue())->equals(static_cast<BigInt*>(b.asPointerValue()));
    return false;
}

// Operations -------------------------------------------------------------------------

OrderedHashTable::Entry* OrderedHashTable::lookup(const Value& key, uint64_t hash)
{
    size_t mask = m_capacity - 1;
    Entry* tombstone = nullptr;
    size_t index = hash & mask;
    for (;; index = (index + 1) & mask) {
        Entry& entry = m_slots[index];
        if (!entry.mark)
            return tombstone ? tombstone : &entry;
        if (entry.mark == removedMark) {
            if (!tombstone)
                tombstone = &entry;
        } else if (entry.key == key || sameValueZero(entry.key, key)) {
            return &entry;
        }
        // No key stored further on comes through here: the key is absent.
        if (!entry.passed)
            break;
    }
    if (tombstone)
        return tombstone;
    for (;; index = (index + 1) & mask) {
        Entry& entry = m_slots[index];
        if (!entry.mark || entry.mark == removedMark)
            return &entry;
    }
}

void OrderedHashTable::countPassed(Entry* slots, size_t capacity, uint64_t hash, const Entry* slot, uint32_t delta)
{
    size_t mask = capacity - 1;
    for (size_t index = hash & mask; &slots[index] != slot; index = (index + 1) & mask)
        slots[index].passed += delta;
}

OrderedHashTable::Entry* OrderedHashTable::find(ExecutionState&, const Value& key)
{
    if (!m_liveCount)
        return nullptr;
    Value normalized = normalizedKey(key);
    Entry* entry = lookup(normalized, hashOf(normalized));
    return isLive(*entry) ? entry : nullptr;
}

void OrderedHashTable::set(ExecutionState&, const Value& key, const Value& value)
{
    Value normalized = normalizedKey(key);
    uint64_t hash = hashOf(normalized);
    Entry* slot = m_capacity ? lookup(normalized, hash) : nullptr;
    if (slot && isLive(*slot)) {
        slot->value = value;
        return;
    }
    insert(normalized, hash, slot, value);
}

void OrderedHashTable::add(ExecutionState&, const Value& key)
{
    Value normalized = normalizedKey(key);
    uint64_t hash = hashOf(normalized);
    Entry* slot = m_capacity ? lookup(normalized, hash) : nullptr;
    if (!slot || !isLive(*slot))
        insert(normalized, hash, slot, Value());
}

void OrderedHashTable::insert(const Value& key, uint64_t hash, Entry* slot, const Value& value)
{
    if (m_usedPlaces == m_orderCapacity || m_liveCount + m_tombstones == m_capacity / 4 * 3) {
        makeRoom(m_liveCount + 1);
        slot = lookup(key, hash);
    }
    if (slot->mark == removedMark)
        m_tombstones--;
    uint32_t place = static_cast<uint32_t>(m_usedPlaces++);
    countPassed(m_slots, m_capacity, hash, slot, 1);
    *slot = Entry { key, value, place + 1, slot->passed };
    m_order[place] = static_cast<uint32_t>(slot - m_slots);
    m_liveCount++;
}

bool OrderedHashTable::remove(ExecutionState&, const Value& key)
{
    if (!m_liveCount)
        return false;
    Value normalized = normalizedKey(key);
    uint64_t hash = hashOf(normalized);
    Entry* entry = lookup(normalized, hash);
    if (!isLive(*entry))
        return false;
    // The slot stays a tombstone (probe paths run through it) and the order
    // place goes stale until the next rebuild.
    countPassed(m_slots, m_capacity, hash, entry, UINT32_MAX);
    *entry = Entry { Value(), Value(), removedMark, entry->passed };
    m_liveCount--;
    m_tombstones++;
    // A table left with few entries shrinks.
    if (m_capacity > minimumCapacity && m_liveCount * 8 < m_capacity)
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
    m_slots = nullptr;
    m_order = nullptr;
    m_capacity = 0;
    m_orderCapacity = 0;
    m_usedPlaces = 0;
    m_liveCount = 0;
    m_tombstones = 0;
}

void OrderedHashTable::makeRoom(size_t liveCount)
{
    // At least twice the live entries, so that the table is at most half full
    // after a rebuild, and an order list of three times the live entries:
    // between two rebuilds or compactions come at least as many operations
    // as there are entries, which keeps them linear in the operations. The
    // order list costs 4 bytes a place; a compaction costs a write to every
    // live entry, at random places of a large table.
    size_t capacity = minimumCapacity;
    while (capacity < liveCount * 2) {
        if (capacity >= (size_t(1) << 31))
            throw std::bad_alloc();
        capacity *= 2;
    }
    ExecutionBudget::spend(m_usedPlaces + 1);
    if (capacity == m_capacity && (m_liveCount + m_tombstones) * 2 <= m_capacity && m_orderCapacity >= liveCount * 2
        && m_orderCapacity <= liveCount * 6)
        compactOrder();
    else
        rebuild(capacity, std::max(minimumCapacity, liveCount * 3));
}

void OrderedHashTable::recordRemovedPlaces()
{
    size_t stale = m_usedPlaces - m_liveCount;
    if (!m_record || !stale)
        return;
    uint32_t* removed = allocate<uint32_t>(stale, false);
    size_t removedCount = 0;
    for (size_t place = 0; place < m_usedPlaces; place++) {
        if (m_slots[m_order[place]].mark != place + 1)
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
    for (size_t place = 0; place < m_usedPlaces; place++) {
        uint32_t index = m_order[place];
        Entry& entry = m_slots[index];
        if (entry.mark != place + 1)
            continue;
        entry.mark = static_cast<uint32_t>(count + 1);
        m_order[count++] = index;
    }
    m_usedPlaces = count;
}

void OrderedHashTable::rebuild(size_t capacity, size_t orderCapacity)
{
    // Lookups read a large table at random places: on large pages they do
    // not also miss the address translation.
    HeapStress::countAllocation();
    auto* slots = static_cast<Entry*>(LargePages::allocateScanned(capacity * sizeof(Entry)));
    if (!slots)
        throw std::bad_alloc();
    uint32_t* order = allocate<uint32_t>(orderCapacity, false);
    // Only once nothing can fail: a cursor must not replay a rebuild that
    // did not happen.
    recordRemovedPlaces();
    size_t count = 0;
    size_t mask = capacity - 1;
    for (size_t place = 0; place < m_usedPlaces; place++) {
        const Entry& entry = m_slots[m_order[place]];
        if (entry.mark != place + 1)
            continue;
        uint64_t hash = hashOf(entry.key);
        size_t index = hash & mask;
        while (slots[index].mark)
            index = (index + 1) & mask;
        countPassed(slots, capacity, hash, &slots[index], 1);
        slots[index] = Entry { entry.key, entry.value, static_cast<uint32_t>(count + 1), 0 };
        order[count++] = static_cast<uint32_t>(index);
    }
    if (m_slots)
        GC_FREE(m_slots);
    if (m_order)
        GC_FREE(m_order);
    m_slots = slots;
    m_order = order;
    m_capacity = capacity;
    m_orderCapacity = orderCapacity;
    m_usedPlaces = count;
    m_tombstones = 0;
}

} // namespace Kestrone
