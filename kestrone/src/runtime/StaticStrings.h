// A VM's pre-interned names: the special atoms, the 256 one-character strings,
// the numerals "0" to "127", the name atoms, a small number-to-text cache and
// the names interned only when first asked for. The lists come from
// StaticStrings.names through a generator.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/KestroneAssert.h"
#include "runtime/StaticStringNames.h"

namespace Kestrone {

class ExecutionState;

class StaticStrings {
public:
    struct NumberCacheEntry {
        double number;
        Kestrone::String* text;
    };

    // Before initialize: every atom and lazy slot is the empty string, and the
    // cache is empty.
    explicit StaticStrings(AtomicStringMap* atomicStringSet);
    ~StaticStrings();
    StaticStrings(const StaticStrings&) = delete;
    StaticStrings& operator=(const StaticStrings&) = delete;

    void initialize();

    // The shortest text of a finite number (negative zero already mapped to
    // zero) through the most-recently-used cache of at most `numberCacheLimit`.
    Kestrone::String* numberToString(double number);

#define KESTRONE_DECLARE_LAZY_GETTER(identifier, text) AtomicString identifier();
    KESTRONE_FOR_EACH_STATIC_LAZY_STRING(KESTRONE_DECLARE_LAZY_GETTER)
#undef KESTRONE_DECLARE_LAZY_GETTER

    size_t numberCacheCount() const { return numberCacheCount_; }
    const NumberCacheEntry* numberCacheEntries() const { return numberCacheEntries_; }

    // The one-character string of a code unit up to 255, and the numeral of
    // a value up to 127, each interned when first asked for: most runs ask
    // for few of the 384, and interning them all took a third of the atoms a
    // start makes. Their table is allocated with the first of them.
    AtomicString singleCharString(unsigned unit)
    {
        KESTRONE_ASSERT(unit < 256);
        if (smallAtoms_ && smallAtoms_[unit].string() != Kestrone::String::emptyString())
            return smallAtoms_[unit];
        return internSingleCharString(unit);
    }
    static constexpr unsigned numeralCount = 128;
    AtomicString numeral(unsigned value)
    {
        KESTRONE_ASSERT(value < numeralCount);
        if (smallAtoms_ && smallAtoms_[numeralBase + value].string() != Kestrone::String::emptyString())
            return smallAtoms_[numeralBase + value];
        return internNumeral(value);
    }
    // The atom of an index key's numeral: numeral() below numeralCount,
    // above it through a table by the index's low bits. An array-like object
    // of a few hundred elements (a library's wrapper filled with
    // `object[length++] = value`) names each of its keys on every write and
    // read, and formatting and interning the text each time cost more than
    // the rest of the access.
    AtomicString indexNumeral(ExecutionState& state, uint32_t index)
    {
        if (index < numeralCount)
            return numeral(index);
        if (indexNumerals_) {
            const IndexNumeral& entry = indexNumerals_[index & (indexNumeralSlots - 1)];
            if (entry.index == index)
                return entry.atom;
        }
        return internIndexNumeral(state, index);
    }

#define KESTRONE_DECLARE_ATOM(identifier, text) AtomicString identifier;
    KESTRONE_FOR_EACH_STATIC_SPECIAL_STRING(KESTRONE_DECLARE_ATOM)
    KESTRONE_FOR_EACH_STATIC_NAME_STRING(KESTRONE_DECLARE_ATOM)
#undef KESTRONE_DECLARE_ATOM

    size_t numberCacheLimit;

private:
    AtomicString internSingleCharString(unsigned unit);
    AtomicString internNumeral(unsigned value);
    AtomicString internIndexNumeral(ExecutionState& state, uint32_t index);
    // The slot of a small atom, allocating the table on first use.
    AtomicString& smallAtomSlot(size_t index);

    // The one-character strings, then the numerals; null until one is asked for.
    static constexpr size_t numeralBase = 256;
    AtomicString* smallAtoms_;
    // indexNumeral's table, in collected memory so that the atoms it names
    // stay alive while it does; an entry's index is 0 until it is filled
    // (index 0 never reaches the table).
    struct IndexNumeral {
        uint32_t index;
        AtomicString atom;
    };
    static constexpr size_t indexNumeralSlots = 1024;
    IndexNumeral* indexNumerals_;
    NumberCacheEntry* numberCacheEntries_;
    size_t numberCacheCount_;
    size_t numberCacheCapacity_;

public:
    AtomicStringMap* atomicStringSet;

private:
#define KESTRONE_DECLARE_LAZY_SLOT(identifier, text) AtomicString identifier##Slot_;
    KESTRONE_FOR_EACH_STATIC_LAZY_STRING(KESTRONE_DECLARE_LAZY_SLOT)
#undef KESTRONE_DECLARE_LAZY_SLOT
};

} // namespace Kestrone
