/*
 * Creates and finalizes the collected record around a header map, and does the map work that needs
 * more than one step. Names are matched byte for byte, so callers must settle on one letter case
 * before they store or look up.
 */
#include "core/fetch/HeaderTable.h"

#include "platform/logging/Assertions.h"

#include <gc.h>
#include <new>

namespace Quendril {

HeaderTable* HeaderTable::create(Guard guard)
{
    // The record holds no collected pointer: the map's nodes live on the
    // process heap and hold only bytes.
    void* memory = GC_MALLOC_ATOMIC(sizeof(HeaderTable));
    RELEASE_ASSERT(memory);
    HeaderTable* table = new (memory) HeaderTable(guard);
    // The collector does not run C++ destructors by itself; without this the map's nodes would
    // never be freed.
    GC_register_finalizer_no_order(memory, finalize, nullptr, nullptr, nullptr);
    return table;
}

void HeaderTable::finalize(void* object, void*)
{
    static_cast<HeaderTable*>(object)->~HeaderTable();
}

void HeaderTable::addHeader(const std::string& name, const std::string& value)
{
    // Adding "b" to a stored "a" gives "a, b".
    auto found = m_map.find(name);
    if (found != m_map.end()) {
        found->second += ", ";
        found->second += value;
        return;
    }
    m_map.emplace(name, value);
}

const std::string* HeaderTable::find(const std::string& name) const
{
    auto found = m_map.find(name);
    // Points into the map, so it must not be used after the entry is erased or the table is
    // collected.
    return found == m_map.end() ? nullptr : &found->second;
}

String* HeaderTable::contentType() const
{
    // Finds only a name stored in lower case, which is how Headers stores its names.
    const std::string* value = find("content-type");
    if (!value)
        return String::emptyString;
    return String::fromUTF8(*value)->toLowerCase();
}

} // namespace Quendril
