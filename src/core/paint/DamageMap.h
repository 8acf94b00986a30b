// Damage: the rectangles that must be repainted, keyed by the node of the
// frame in whose coordinates each is measured (0 for the view's canvas).
// Keys are only compared, never followed: a key may name a node that is
// gone.
#pragma once

#include "platform/geometry/LayoutGeometry.h"

#include <cstdint>
#include <unordered_map>

namespace Quendril {

using DamageMap = std::unordered_map<uintptr_t, LayoutRect>;

inline uintptr_t damageKey(const void* node) { return reinterpret_cast<uintptr_t>(node); }

// Adds rect to the entry of key: nothing for an empty rect; the entry
// becomes the rect when absent or empty, else the union of both.
inline void addDamage(DamageMap& map, uintptr_t key, const LayoutRect& rect)
{
    if (rect.isEmpty())
        return;
    LayoutRect& entry = map[key];
    entry = entry.isEmpty() ? rect : LayoutRect::unite(entry, rect);
}

// The entry of key, or the empty rectangle.
inline LayoutRect damageOf(const DamageMap& map, uintptr_t key)
{
    auto found = map.find(key);
    return found == map.end() ? LayoutRect() : found->second;
}

} // namespace Quendril
