#include "runtime/OrderedHashTable.h"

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
    while (m_position < table.m_usedSlots) {
        const Entry* entry = &table.m_entries[m_position++];
        if (!entry->key.isEmpty())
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

OrderedHashTable::Entry* OrderedHashTable::find(ExecutionState&, const Value& key)
{
    if (!m_liveCount)
        return nullptr;
    for (uint32_t index = m_buckets[bucketOf(hashOf(key))]; index != noEntry; index = m_entries[index].chain) {
        Entry& entry = m_entries[index];
        if (!entry.key.isEmpty() && sameValueZero(entry.key, key))
            return &entry;
    }
    return nullptr;
}

void OrderedHashTable::set(ExecutionState& state, const Value& key, const Value& value)
{
    if (Entry* entry = find(state, key)) {
        entry->value = value;
        return;
    }
    append(state, normalizedKey(key), value);
}

void OrderedHashTable::add(ExecutionState& state, const Value& key)
{
    if (!find(state, key))
        append(state, normalizedKey(key), Value());
}

void OrderedHashTable::append(ExecutionState&, const Value& key, const Value& value)
{
    if (m_usedSlots == m_capacity)
        rebuild(m_capacity ? (m_liveCount * 2 > m_capacity ? m_capacity * 2 : m_capacity) : minimumCapacity);
    uint32_t bucket = bucketOf(hashOf(key));
    uint32_t index = static_cast<uint32_t>(m_usedSlots++);
    m_entries[index] = Entry { key, value, m_buckets[bucket] };
    m_buckets[bucket] = index;
    m_liveCount++;
}

bool OrderedHashTable::remove(ExecutionState& state, const Value& key)
{
    Entry* entry = find(state, key);
    if (!entry)
        return false;
    // The entry stays in its bucket's chain as a hole until the next rebuild.
    entry->key = Value(Value::EmptyValue);
    entry->value = Value();
    m_liveCount--;
    size_t holes = m_usedSlots - m_liveCount;
    if (holes > m_liveCount && m_usedSlots >= minimumCapacity) {
        size_t capacity = minimumCapacity;
        while (capacity < m_liveCount * 2)
            capacity *= 2;
        rebuild(capacity);
    }
    return true;
}

void OrderedHashTable::clear()
{
    if (m_record && m_usedSlots) {
        m_record->clearedCount = m_usedSlots;
        m_record->closed = true;
        m_record->next = newRecord();
        m_record = m_record->next;
    }
    m_entries = nullptr;
    m_buckets = nullptr;
    m_capacity = 0;
    m_usedSlots = 0;
    m_liveCount = 0;
}

void OrderedHashTable::rebuild(size_t capacity)
{
    if (capacity > (size_t(1) << 31))
        throw std::bad_alloc();
    ExecutionBudget::spend(m_usedSlots + 1);
    Entry* entries = allocate<Entry>(capacity, true);
    uint32_t* buckets = allocate<uint32_t>(capacity, false);
    std::fill(buckets, buckets + capacity, noEntry);
    size_t holes = m_usedSlots - m_liveCount;
    uint32_t* removed = m_record && holes ? allocate<uint32_t>(holes, false) : nullptr;
    size_t removedCount = 0;
    size_t count = 0;
    for (size_t index = 0; index < m_usedSlots; index++) {
        const Entry& entry = m_entries[index];
        if (entry.key.isEmpty()) {
            if (removed)
                removed[removedCount++] = static_cast<uint32_t>(index);
            continue;
        }
        uint32_t bucket = static_cast<uint32_t>(hashOf(entry.key) & (capacity - 1));
        entries[count] = Entry { entry.key, entry.value, buckets[bucket] };
        buckets[bucket] = static_cast<uint32_t>(count++);
    }
    if (removed) {
        m_record->removed = removed;
        m_record->removedCount = removedCount;
        m_record->closed = true;
        m_record->next = newRecord();
        m_record = m_record->next;
    }
    if (m_entries)
        GC_FREE(m_entries);
    if (m_buckets)
        GC_FREE(m_buckets);
    m_entries = entries;
    m_buckets = buckets;
    m_capacity = capacity;
    m_usedSlots = count;
}

} // namespace Kestrone
