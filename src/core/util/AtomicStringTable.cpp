#include "core/util/AtomicStringTable.h"

#include <new>

namespace Quendril {

AtomicStringTable::AtomicStringTable()
    : m_set(0)
{
    m_set.max_load_factor(0.5f);
    m_set.min_load_factor(0.0f);
}

String* AtomicStringTable::find(const String* key) const
{
    String* probe = const_cast<String*>(key);
    auto found = m_set.find(probe, static_cast<size_t>(key->hash()));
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
}

namespace {

AtomicStringTable* installedTable;

} // namespace

AtomicStringTable& AtomicStringTable::current()
{
    if (installedTable)
        return *installedTable;
    // Static storage (a collector root, so the buckets stay reachable), never
    // destroyed: interned strings may be used until the process ends.
    alignas(AtomicStringTable) static unsigned char storage[sizeof(AtomicStringTable)];
    static AtomicStringTable* processTable = [] {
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
