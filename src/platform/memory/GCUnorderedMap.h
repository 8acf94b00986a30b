// A robin-map hash table whose buckets are collected memory, for maps whose
// keys or values are collected pointers (the collector sees them there).
// Engine thread only.
#pragma once

#include "platform/memory/GCAllocator.h"

#include <tsl/robin_map.h>

#include <functional>
#include <utility>

namespace Quendril {

template<typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using GCUnorderedMap = tsl::robin_map<Key, Value, Hash, Equal, GCAllocator<std::pair<Key, Value>>>;

} // namespace Quendril
