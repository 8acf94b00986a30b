// One placement line of a grid item (row start, row end, column start or
// column end): a resolved line number when definite, the declared span and
// the custom identifier of the value.
#pragma once

#include <cstdint>
#include <string>

namespace Quendril {

struct GridLine {
    bool isDefinite { false };
    // Line numbers count from 1; 0 counts as no line.
    uint64_t line { 0 };
    uint64_t span { 1 };
    std::string name;

    void setLine(uint64_t number)
    {
        isDefinite = true;
        line = number;
    }
    // The line when definite, else 0.
    uint64_t lineOrZero() const { return isDefinite ? line : 0; }
    bool hasLine() const { return isDefinite && line; }

    // What parse found wrong, as bits.
    enum Problem : uint32_t {
        MissingSpanValue = 1,
        // A span beyond the definite-line limit, cut to the limit: no grid
        // here has more lines than that to span.
        SpanCut = 2,
    };
    static constexpr uint64_t kMaxSpan = 64;

    // Parses a line value text ("auto", "2", "span 3", "head", "2 head");
    // problems gets the Problem bits of what it met.
    static GridLine parse(const std::string& text, uint32_t& problems);
};

} // namespace Quendril
