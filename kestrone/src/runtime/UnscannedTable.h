#pragma once

#include "runtime/KestroneAssert.h"

#include <cstddef>
#include <cstdlib>

namespace Kestrone {

// A table of `count` zeroed entries in process memory the collector does
// not scan (the engine runs on one thread), made when the library loads;
// its pages are touched as entries are made. An entry that names heap
// memory must carry what tells whether that memory is still the same
// (the collection count when the entry was made).
template <typename Entry>
Entry* makeUnscannedTable(size_t count)
{
    auto* entries = static_cast<Entry*>(calloc(count, sizeof(Entry)));
    KESTRONE_RELEASE_ASSERT(entries);
    return entries;
}

} // namespace Kestrone
