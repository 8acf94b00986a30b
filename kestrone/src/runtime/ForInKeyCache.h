// The key lists of recent for-in loops, by the structures of the object and
// its prototypes. For an object whose own keys all sit in its structure (a
// plain object or prototype, not an array, wrapper, proxy or host object),
// and whose prototypes are such objects too, the keys a for-in loop visits
// follow from those structures alone: a structure never changes its keys or
// their attributes (a change gives the object a new structure). A loop over
// an object of a shape met before then shares the list made then instead of
// walking the chain again.
//
// The entries live in an uncollectable block (scanned by the collector) and
// are dropped at the start of every collection, so they keep no structure
// or key alive on their own; a list a running loop shares stays alive
// through the loop's enumerator.
#pragma once

#include "kestrone/Value.h"

#include <cstddef>
#include <cstdint>

namespace Kestrone {

class ObjectStructure;

// An immutable list of keys, shared by the loops that use it.
struct ForInKeyList {
    size_t count;
    Value keys[1];

    // A collected list of `count` keys, copied from `keys`.
    static ForInKeyList* create(const Value* keys, size_t count);
};

class ForInKeyCache {
public:
    // Chains longer than this (the object and its prototypes) are not kept.
    static constexpr size_t maximumChainLength = 6;
    static constexpr size_t capacity = 64;

    // The list for an object and prototypes with these structures (in chain
    // order), or null.
    static ForInKeyList* find(ObjectStructure* const* chain, size_t length);
    static void insert(ObjectStructure* const* chain, size_t length, ForInKeyList* keys);
    // Drops every entry (a collection is starting, or a VM goes away).
    static void clear();

    struct Entry {
        ObjectStructure* chain[maximumChainLength];
        size_t length;
        ForInKeyList* keys;
    };
};

} // namespace Kestrone
