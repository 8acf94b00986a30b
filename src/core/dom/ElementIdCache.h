// The document's answers to getElementById: per id atom, the first element
// in tree order that carries it (or none), found by the walk over the
// document the first time the id is asked for and kept until an element
// with that id joins or leaves the document's tree or an element's id
// changes to or from it. Repeated lookups of an unchanged id cost one hash
// probe instead of a walk.
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <tsl/robin_map.h>

#include <cstdint>
#include <functional>

namespace Quendril {

class Document;
class Element;
class String;

class ElementIdCache : public Collected {
public:
    // The first element below document whose id atom is atom, or null.
    Element* find(const Document* document, String* atom);
    // An element with this id joined or left the tree, or took or dropped
    // the id: the next lookup walks again.
    void forget(String* atom);

private:
    // Collected blocks start on 16-byte boundaries: the address's low four
    // bits are always zero, and the table places keys by the hash's low bits.
    struct AtomHash {
        size_t operator()(String* atom) const { return reinterpret_cast<uintptr_t>(atom) >> 4; }
    };
    // Keys are atoms, compared by identity; a null value records that no
    // element carries the id. The buckets are collected memory, so the
    // collector sees the atoms and elements they hold.
    tsl::robin_map<String*, Element*, AtomHash, std::equal_to<String*>, GCAllocator<std::pair<String*, Element*>>>
        m_entries;
};

} // namespace Quendril
