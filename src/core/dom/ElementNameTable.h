// The shared name records of a document's elements and attributes. An
// element holds the number of its name's record in its document's table (32
// bits beside its flags), and each of its attributes a pointer to a record,
// instead of the three words of a name; elements and attributes of the same
// name share the record. The table keeps every record it made for the
// document's life; an element moving to another document takes the number
// of its name in the new document's table, its attributes keep their records.
// A plain href attribute takes the record of the table of elements without a
// document, whatever its document (see ElementAttributeStore).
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

    // The number of the record equal to name, made and entered on first use.
    uint32_t numberOf(const QualifiedName& name);
    // The record equal to name, made and entered on first use.
    const QualifiedName* find(const QualifiedName& name)
    {
        // The number first: making it may move the records array.
        uint32_t number = numberOf(name);
        return m_records[number];
    }
    // The record of a number numberOf gave.
    const QualifiedName* record(uint32_t number) const { return m_records[number]; }
    // The record's qualified name upper-cased in ASCII (an HTML element's
    // tagName in an HTML document), made on first use and then kept: scripts
    // read tagName and nodeName on nearly every element they walk.
    String* upperCasedName(uint32_t number)
    {
        String* name = m_upperCasedNames[number];
        return name ? name : makeUpperCasedName(number);
    }
    size_t size() const { return m_count; }

    // The table of elements made without a document (it lives as long as
    // the engine).
    static ElementNameTable& documentless();

private:
    static size_t hashOf(const QualifiedName&);
    uint32_t findInSlots(const QualifiedName&);
    void grow();
    String* makeUpperCasedName(uint32_t number);

    // Numbers found lately (plus one), two per local name's address bits: a
    // page uses a few dozen names over and over, and a hit here skips the
    // hash and the probe. Every entry is also in m_slots.
    static constexpr size_t recentCount = 64;
    uint32_t m_recent[recentCount] {};
    // The records by number.
    const QualifiedName** m_records { nullptr };
    // Beside the records: the upper-cased names made so far (null until
    // asked for).
    String** m_upperCasedNames { nullptr };
    // Open addressing, linear probing over numbers plus one (0 is a free
    // slot); a power-of-two count of slots, at most half of them used, and
    // as many records.
    uint32_t* m_slots { nullptr };
    uint32_t m_capacity { 0 };
    uint32_t m_count { 0 };
};

} // namespace Quendril
