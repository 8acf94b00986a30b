// The keyword vocabulary of the keyword value kinds: each keyword with the
// number a pair of that kind stores. Keywords compare exactly, byte for byte.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

struct CSSKeyword {
    const char* name;
    uint32_t length;
    uint32_t value;
    // Recognised, but the value parser refuses the declaration.
    bool refused;
};

struct CSSKeywordTable {
    const CSSKeyword* entries;
    size_t count;
};

// The keywords of a value kind in table order; empty for kinds without one.
CSSKeywordTable cssKeywordTable(CSSStyleValuePair::ValueKind kind);

// The keyword of that kind spelled exactly so, or null.
const CSSKeyword* findCSSKeyword(CSSStyleValuePair::ValueKind kind, const char* bytes, size_t length);
// The first keyword of that kind with that number, or null.
const char* cssKeywordName(CSSStyleValuePair::ValueKind kind, uint32_t value);
// The text a stored keyword number of that kind is written as (generated
// from the keyword tables and their written-form overrides); null for a
// number outside the kind's list, "" for a number that writes nothing.
const char* cssKeywordText(CSSStyleValuePair::ValueKind kind, uint32_t value);

} // namespace Quendril
