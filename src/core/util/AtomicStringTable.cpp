#include "core/util/AtomicStringTable.h"

#include <gc.h>

#include <new>

namespace Quendril {

namespace {

uint64_t nextSerial()
{
    static uint64_t serial = 0;
    return ++serial;
}

} // namespace

AtomicStringTable::AtomicStringTable()
    : m_set(0)
    , m_serial(nextSerial())
{
    m_set.max_load_factor(0.5f);
    m_set.min_load_factor(0.0f);
}

String* AtomicStringTable::find(const String* key) const
{
    auto found = m_set.find(const_cast<String*>(key));
    return found == m_set.end() ? nullptr : *found;
}

String* AtomicStringTable::find(const String* key, uint64_t placementHash) const
{
    auto found = m_set.find(const_cast<String*>(key), static_cast<size_t>(placementHash));
    return found == m_set.end() ? nullptr : *found;
}

void AtomicStringTable::add(String* string)
{
    m_set.insert(string);
}

void AtomicStringTable::releaseStorage()
{
    Set empty(0);
    empty.max_load_factor(0.5f);
    empty.min_load_factor(0.0f);
    m_set.swap(empty);
    m_serial = nextSerial();
}

namespace {

AtomicStringTable* installedTable;

} // namespace

AtomicStringTable& AtomicStringTable::current()
{
    if (installedTable)
        return *installedTable;
    // Static storage, never destroyed: interned strings may be used until the
    // process ends. The collector scans no static data, so the storage is
    // registered as a root to keep the buckets and strings reachable.
    alignas(AtomicStringTable) static unsigned char storage[sizeof(AtomicStringTable)];
    static AtomicStringTable* processTable = [] {
        GC_add_roots(storage, storage + sizeof(storage));
        AtomicStringTable* table = new (storage) AtomicStringTable;
        table->add(String::emptyString);
        return table;
    }();
    return *processTable;
}

void AtomicStringTable::setCurrent(AtomicStringTable* table)
{
    installedTable = table;
}

} // namespace Quendril
