// The pseudo-class and pseudo-element names selectors may use, numbered 1 to
// 64. Functional names include their "(".
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

struct CSSPseudoName {
    enum Kind : uint8_t {
        Element = 5,
        Class = 6,
    };
    const char* name;
    Kind kind;
    // A pseudo-element that may also be written after a single colon.
    bool alsoAfterOneColon;
};

// Id of a lower-case pseudo name (exact bytes); 0 when unknown.
uint32_t cssPseudoIdFromName(const char* bytes, size_t length);
// The entry of an id; the empty entry for 0 and unknown ids.
const CSSPseudoName& cssPseudoName(uint32_t id);

} // namespace Quendril
