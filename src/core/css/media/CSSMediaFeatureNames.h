// The media features that media query tests may name, with the kind of value
// each accepts. Ids 1 to 13 are the viewport features, 14 to 22 the device
// features; 0 is a name that is not in the table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendril {

enum class CSSMediaFeatureValue : uint8_t {
    None,
    Ratio,
    Length,
    Resolution,
    Integer,
    ZeroOrOne,
    Keyword,
};

struct CSSMediaFeature {
    const char* name;
    CSSMediaFeatureValue value;
    // The feature may be tested without a value, as in "(color)".
    bool acceptsNoValue;
    // Null-terminated list of accepted keywords for Keyword features.
    const char* const* keywords;
};

// Id of a feature name, ASCII case ignored; 0 when unknown.
uint32_t cssMediaFeatureFromName(const char* bytes, size_t length);
// The entry of an id; the empty entry for 0 and unknown ids.
const CSSMediaFeature& cssMediaFeature(uint32_t id);

} // namespace Quendril
