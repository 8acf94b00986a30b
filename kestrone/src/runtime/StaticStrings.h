// A VM's pre-interned names: the special atoms, the 256 one-character strings,
// the numerals "0" to "127", the name atoms, a small number-to-text cache and
// the names interned only when first asked for. The lists come from
// StaticStrings.names through a generator.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/StaticStringNames.h"

namespace Kestrone {

class StaticStrings {
public:
    struct NumberCacheEntry {
        double number;
        Kestrone::String* text;
    };

    // Before initialize: every atom and lazy slot is the empty string, both
    // tables are filled with it and the cache is empty.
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

#define KESTRONE_DECLARE_ATOM(identifier, text) AtomicString identifier;
    KESTRONE_FOR_EACH_STATIC_SPECIAL_STRING(KESTRONE_DECLARE_ATOM)
    AtomicString* singleCharStrings;
    AtomicString* numeralStrings;
    KESTRONE_FOR_EACH_STATIC_NAME_STRING(KESTRONE_DECLARE_ATOM)
#undef KESTRONE_DECLARE_ATOM

    size_t numberCacheLimit;

private:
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
