/*
 * Finds keywords by spelling or by number with a linear walk over the table of the value kind; the
 * first match wins, so table order decides between keywords that share a number.
 */
#include "core/css/values/CSSKeywords.h"

#include <cstring>

namespace Quendril {

const CSSKeyword* findCSSKeyword(CSSStyleValuePair::ValueKind kind, const char* bytes, size_t length)
{
    CSSKeywordTable table = cssKeywordTable(kind);
    for (size_t i = 0; i < table.count; ++i) {
        const CSSKeyword& keyword = table.entries[i];
        // Lengths are compared first, so memcmp stays within both texts.
        if (keyword.length == length && !std::memcmp(keyword.name, bytes, length))
            return &keyword;
    }
    return nullptr;
}

const char* cssKeywordName(CSSStyleValuePair::ValueKind kind, uint32_t value)
{
    CSSKeywordTable table = cssKeywordTable(kind);
    for (size_t i = 0; i < table.count; ++i) {
        if (table.entries[i].value == value)
            return table.entries[i].name;
    }
    return nullptr;
}

} // namespace Quendril
