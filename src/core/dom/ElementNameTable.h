// The shared name records of a document's elements and attributes. An
// element, and each of its attributes, holds one pointer to a record instead
// of the three words of a name; elements and attributes of the same name
// share the record. The table keeps every record it made for the document's
// life, and moving an element to another document keeps its records.
#pragma once

#include "core/dom/QualifiedName.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class ElementNameTable {
public:
    ElementNameTable() = default;
    ElementNameTable(const ElementNameTable&) = delete;
    ElementNameTable& operator=(const ElementNameTable&) = delete;

    // The record equal to name, made and entered on first use.
    const QualifiedName* find(const QualifiedName& name);
    size_t size() const { return m_count; }

    // A record of its own for an element made without a document.
    static const QualifiedName* newRecord(const QualifiedName& name);

private:
    static size_t hashOf(const QualifiedName&);
    const QualifiedName* findInSlots(const QualifiedName&);
    void grow();

    // Records found lately, one per local name's address bits: a page uses
    // a few dozen names over and over, and a hit here skips the hash and
    // the probe. Every entry is also in m_slots.
    static constexpr size_t recentCount = 32;
    const QualifiedName* m_recent[recentCount] {};
    // Open addressing, linear probing; a power-of-two count of slots, at
    // most half of them used.
    const QualifiedName** m_slots { nullptr };
    uint32_t m_capacity { 0 };
    uint32_t m_count { 0 };
};

} // namespace Quendril
