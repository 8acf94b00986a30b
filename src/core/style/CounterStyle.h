// Counter styles: how an integer becomes the text of a list marker or of
// counter()/counters() content. The predefined styles are made on first use
// and live for the whole process; a string-valued list-style-type makes a
// style of its own (ListStyleData).
#pragma once

#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class String;

class CounterStyle : public Collected {
public:
    enum System : int32_t {
        SystemNone = 0,
        Cyclic = 1,
        Fixed = 2,
        Symbolic = 3,
        Alphabetic = 4,
        Numeric = 5,
        Additive = 6,
        Extends = 7,
    };
    // A range bound of -32769 is open below, 32768 open above.
    static constexpr int32_t kNoLowerBound = -32769;
    static constexpr int32_t kNoUpperBound = 32768;
    struct Range {
        int32_t min;
        int32_t max;
    };
    struct AdditiveSymbol {
        uint32_t weight;
        String* symbol;
    };

    CounterStyle();
    // A collected copy of another style (the predefined extends styles start
    // from their base this way).
    CounterStyle(const CounterStyle&) = default;

    String* name;
    int32_t system { SystemNone };
    // The first value of a fixed style; extends styles use `extended`.
    int32_t firstSymbolValue { 1 };
    CounterStyle* extended { nullptr };
    String* negativePrefix;
    String* negativeSuffix;
    String* prefix;
    String* suffix;
    std::vector<Range, GCAllocator<Range>> ranges;
    int32_t padLength { 0 };
    String* padSymbol;
    // Null means decimal.
    CounterStyle* fallback { nullptr };
    std::vector<String*, GCAllocator<String*>> symbols;
    std::vector<AdditiveSymbol, GCAllocator<AdditiveSymbol>> additiveSymbols;

    // The predefined style of a name: "none" exactly, the others ignoring
    // ASCII case; null for any other name.
    static CounterStyle* named(const String* name);
    static CounterStyle* none();
    static CounterStyle* disc();
    static CounterStyle* circle();
    static CounterStyle* square();
    static CounterStyle* decimal();
    static CounterStyle* decimalLeadingZero();
    static CounterStyle* lowerRoman();
    static CounterStyle* upperRoman();
    static CounterStyle* lowerGreek();
    static CounterStyle* lowerAlpha();
    static CounterStyle* upperAlpha();
    static CounterStyle* lowerLatin();
    static CounterStyle* upperLatin();
    static CounterStyle* armenian();
    static CounterStyle* georgian();

    // The symbols for a value, falling back (finally to decimal) when this
    // style cannot represent it; never fails.
    String* representation(int32_t value) const;
    // Negative sign, padding and representation: counter() and counters().
    String* counterText(int32_t value) const;
    // Prefix, counter text and suffix: list markers.
    String* markerText(int32_t value) const;

    bool isOutOfRange(int64_t value) const;
    // The system whose algorithm this style uses (extends followed).
    int32_t algorithmSystem() const;

    // Same object, or the same definition all the way down the fall-backs.
    static bool equals(const CounterStyle* a, const CounterStyle* b);

private:
    void appendCounterText(std::u32string& out, int32_t value) const;
};

// A counter() or counters() item of the content list.
struct ContentCounterData {
    // Interned: compared by identity.
    String* name;
    // Null for counter().
    String* separator;
    CounterStyle* style;

    bool operator==(const ContentCounterData& other) const;
    bool operator!=(const ContentCounterData& other) const { return !(*this == other); }
};

} // namespace Quendril
