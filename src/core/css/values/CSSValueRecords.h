// The small records that pairs of the kinds ValuePair, Counter and
// TextOverflow point to.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstdint>

namespace Quendril {

class String;

// Two values written one after the other ("10px 20px").
struct CSSValuePairRecord {
    CSSStyleValuePair first;
    CSSStyleValuePair second;

    // Scanned collected memory: the two pairs' objects stay alive with it.
    static CSSValuePairRecord* create(const CSSStyleValuePair& first, const CSSStyleValuePair& second);
};

// A counter() or counters() item of a content value.
struct CSSCounterValue {
    String* name;
    // Null for counter().
    String* separator;
    uint8_t hasStyle;
    String* style;

    static CSSCounterValue* create(String* name, String* separator, String* style);
    // counter(name[, style]) or counters(name, "separator"[, style]).
    String* toString() const;
    // Same interned name and style, same separator text.
    bool equals(const CSSCounterValue& other) const;
};

// text-overflow keeps a tagged word: 1 clip, 3 ellipsis, or (even) a string
// pointer written in double quotes.
struct CSSTextOverflowValue {
    static constexpr uint64_t clip = 1;
    static constexpr uint64_t ellipsis = 3;

    static uint64_t fromString(String* text) { return reinterpret_cast<uintptr_t>(text); }
    static bool isKeyword(uint64_t word) { return word & 1; }
    static String* string(uint64_t word) { return isKeyword(word) ? nullptr : reinterpret_cast<String*>(word); }
    static String* toString(uint64_t word);
    static bool equals(uint64_t a, uint64_t b);
};

} // namespace Quendril
